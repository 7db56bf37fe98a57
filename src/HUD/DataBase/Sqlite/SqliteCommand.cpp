#include "HUD/DataBase/Sqlite/SqliteCommand.h"

#include <sqlcipher/sqlite3.h>

#include <stdexcept>

#include "HUD/DataBase/Sqlite/DataTable.h"
#include "platform/core/Debug.h"

namespace Tarvik::Database {

namespace {

constexpr int kByStorageClass = -1;

// The rows of one result with their cells and the column names they share. Rows point back at it
// without owning it.
struct ResultStore {
    std::vector<std::string> columnNames;
    CellStore cells;
    ChunkStore<TableRow> rows;
    RowOwner owner;
};

bool Contains(const std::string& upper, const char* word) { return upper.find(word) != std::string::npos; }

// The cell kind of a column from its declared type, by SQLite's affinity rules; columns without
// a declared type (expressions) or with numeric affinity take the kind of each value.
int KindOfDeclared(const char* decl) {
    if (!decl || !*decl) return kByStorageClass;
    std::string t(decl);
    for (char& c : t) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (Contains(t, "INT")) return static_cast<int>(EContainerDataType::Long);
    if (Contains(t, "CHAR") || Contains(t, "CLOB") || Contains(t, "TEXT")) return static_cast<int>(EContainerDataType::String);
    if (Contains(t, "BLOB")) return static_cast<int>(EContainerDataType::Btyes);
    if (Contains(t, "REAL") || Contains(t, "FLOA") || Contains(t, "DOUB")) return static_cast<int>(EContainerDataType::Double);
    return kByStorageClass;
}

DataContainer& ReadCell(sqlite3_stmt* stmt, int col, int kind, const std::string& name, CellStore& out) {
    if (kind == kByStorageClass) {
        switch (const int storage = sqlite3_column_type(stmt, col)) {
            case SQLITE_INTEGER: kind = static_cast<int>(EContainerDataType::Long); break;
            case SQLITE_FLOAT: kind = static_cast<int>(EContainerDataType::Double); break;
            case SQLITE_TEXT: kind = static_cast<int>(EContainerDataType::String); break;
            case SQLITE_BLOB: kind = static_cast<int>(EContainerDataType::Btyes); break;
            case SQLITE_NULL: break;  // a null of no declared type has no kind
            default: Engine::Debug::LogError("unsupported type:" + std::to_string(storage)); break;
        }
    }
    // Built in place: no temporaries for the value or the name.
    DataContainer& cell = out.Emplace();
    cell.mType = kind == kByStorageClass ? EContainerDataType::None : static_cast<EContainerDataType>(kind);
    cell.mColumnName = &name;
    switch (cell.mType) {
        case EContainerDataType::Long: cell.mValue.emplace<std::int64_t>(sqlite3_column_int64(stmt, col)); break;
        case EContainerDataType::Double: cell.mValue.emplace<double>(sqlite3_column_double(stmt, col)); break;
        case EContainerDataType::String:
            // SQLite reads NULL as 0 for numbers and as no text here.
            if (const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)))
                cell.mValue.emplace<std::string>(text, static_cast<size_t>(sqlite3_column_bytes(stmt, col)));
            break;
        case EContainerDataType::Btyes:
            if (sqlite3_column_type(stmt, col) != SQLITE_NULL) {
                // By index: columns of the same name keep their own bytes.
                const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, col));
                const int len = sqlite3_column_bytes(stmt, col);
                auto& bytes = cell.mValue.emplace<Bytes>();
                if (data && len > 0) bytes.assign(data, data + len);
            }
            break;
        case EContainerDataType::None: break;
    }
    return cell;
}

}  // namespace

void SqliteCommand::Finalizer::operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }

void SqliteCommand::SetText(const std::string& sql) {
    if (sql == mText && (!mStmts.empty() || mComplete)) return;
    mStmts.clear();
    mPlans.clear();
    mText = sql;
    mTail = 0;
    mComplete = false;
}

void SqliteCommand::ClearParameters() {
    for (auto& stmt : mStmts) sqlite3_reset(stmt.get());
    mParams.clear();
}

sqlite3_stmt* SqliteCommand::StatementAt(size_t i) {
    if (i < mStmts.size()) return mStmts[i].get();
    while (!mComplete && mTail < mText.size()) {
        const char* start = mText.c_str() + mTail;
        const char* tail = nullptr;
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(mCon, start, static_cast<int>(mText.size() - mTail), &stmt, &tail);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            throw std::runtime_error(sqlite3_errmsg(mCon));
        }
        mTail = tail ? static_cast<size_t>(tail - mText.c_str()) : mText.size();
        if (stmt) {
            mStmts.emplace_back(stmt);
            mPlans.emplace_back();
            return stmt;
        }
        if (tail == start) break;  // nothing left but blanks or comments
    }
    mComplete = true;
    return nullptr;
}

const SqliteCommand::BindPlan& SqliteCommand::PlanFor(size_t stmtIndex, sqlite3_stmt* stmt, int parameterCount) {
    BindPlan& plan = mPlans[stmtIndex];
    bool same = plan.names.size() == mParams.size();
    for (size_t i = 0; same && i < mParams.size(); ++i) same = plan.names[i] == mParams[i]->mFieldName;
    if (same) return plan;
    plan.names.clear();
    plan.positions.clear();
    std::vector<bool> bound(static_cast<size_t>(parameterCount) + 1, false);
    for (const DataContainer* cell : mParams) {
        plan.names.push_back(cell->mFieldName);
        const int position = sqlite3_bind_parameter_index(stmt, cell->mFieldName.c_str());
        plan.positions.push_back(position);
        if (position > 0) bound[static_cast<size_t>(position)] = true;
    }
    plan.coversAll = true;
    for (int p = 1; p <= parameterCount; ++p) plan.coversAll = plan.coversAll && bound[static_cast<size_t>(p)];
    return plan;
}

void SqliteCommand::Bind(size_t stmtIndex, sqlite3_stmt* stmt) {
    const int parameterCount = sqlite3_bind_parameter_count(stmt);
    if (parameterCount == 0) return;
    const BindPlan& plan = PlanFor(stmtIndex, stmt, parameterCount);
    // Values are bound without copying: whatever this run does not bind must not keep an earlier
    // run's value (nor its pointer), so it goes back to NULL.
    if (!plan.coversAll) sqlite3_clear_bindings(stmt);
    for (size_t i = 0; i < mParams.size(); ++i) {
        const DataContainer* cell = mParams[i];
        const int index = plan.positions[i];
        if (index <= 0) continue;  // the statement has no parameter of that name
        int rc = SQLITE_OK;
        const DataValue& v = cell->mValue;
        switch (cell->mType) {
            case EContainerDataType::Long:
                rc = sqlite3_bind_int64(stmt, index, cell->GetLong());
                break;
            case EContainerDataType::Double:
                rc = sqlite3_bind_double(stmt, index, cell->GetDouble());
                break;
            case EContainerDataType::String: {
                const auto* s = std::get_if<std::string>(&v);
                // An empty text is stored as NULL.
                if (!s || s->empty()) rc = sqlite3_bind_null(stmt, index);
                else rc = sqlite3_bind_text64(stmt, index, s->data(), s->size(), SQLITE_STATIC, SQLITE_UTF8);
                break;
            }
            case EContainerDataType::Btyes: {
                const auto* b = std::get_if<Bytes>(&v);
                if (!b) rc = sqlite3_bind_null(stmt, index);
                else if (b->empty()) rc = sqlite3_bind_zeroblob(stmt, index, 0);
                else rc = sqlite3_bind_blob64(stmt, index, b->data(), b->size(), SQLITE_STATIC);
                break;
            }
            case EContainerDataType::None:
                break;
        }
        if (rc != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(mCon));
    }
}

void SqliteCommand::Fail(sqlite3_stmt* stmt) {
    std::string message = sqlite3_errmsg(mCon);
    sqlite3_reset(stmt);
    throw std::runtime_error(message);
}

int SqliteCommand::ExecuteNonQuery() {
    int affected = 0;
    for (size_t i = 0;; ++i) {
        sqlite3_stmt* stmt = StatementAt(i);
        if (!stmt) break;
        Bind(i, stmt);
        // sqlite3_changes keeps the last INSERT/UPDATE/DELETE count across other statements:
        // count it only when this statement changed rows.
        int before = sqlite3_total_changes(mCon);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {}
        if (rc != SQLITE_DONE) Fail(stmt);
        if (sqlite3_total_changes(mCon) != before) affected += sqlite3_changes(mCon);
        // Finished statements are reset when the command is given back.
    }
    return affected;
}

void SqliteCommand::ExecuteReader(DataTable& table) {
    bool read = false;
    for (size_t i = 0;; ++i) {
        sqlite3_stmt* stmt = StatementAt(i);
        if (!stmt) break;
        Bind(i, stmt);
        if (!read && sqlite3_column_count(stmt) > 0) {
            read = true;
            ReadRows(stmt, table);
        } else {
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {}
            if (rc != SQLITE_DONE) Fail(stmt);
        }
        sqlite3_reset(stmt);
    }
}

void SqliteCommand::ReadRows(sqlite3_stmt* stmt, DataTable& table) {
    const int count = sqlite3_column_count(stmt);
    // The rows of a result and their cells live in one shared store: a few allocations per result.
    auto store = std::make_shared<ResultStore>();
    std::vector<int> kinds(static_cast<size_t>(count));  // EContainerDataType, or by each value's storage class
    store->columnNames.reserve(static_cast<size_t>(count));  // cells point at these names: no reallocation
    for (int c = 0; c < count; ++c) {
        const char* name = sqlite3_column_name(stmt, c);
        store->columnNames.emplace_back(name ? name : "");
        kinds[static_cast<size_t>(c)] = KindOfDeclared(sqlite3_column_decltype(stmt, c));
    }
    store->owner.store = store;
    store->owner.table = table.weak_from_this();
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        store->cells.Prepare(static_cast<size_t>(count));
        DataContainer* first = nullptr;
        for (int c = 0; c < count; ++c) {
            DataContainer& cell = ReadCell(stmt, c, kinds[static_cast<size_t>(c)], store->columnNames[static_cast<size_t>(c)], store->cells);
            if (!first) first = &cell;
        }
        store->rows.Prepare(1);
        TableRow& row = store->rows.Emplace(&store->owner, first, count);
        table.mRows.emplace_back(store, &row);
    }
    if (rc != SQLITE_DONE) Fail(stmt);
}

}  // namespace Tarvik::Database
