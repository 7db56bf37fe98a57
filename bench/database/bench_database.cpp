// The database layer against the raw sqlite3 API on the same library: a 100,000-insert batch in one
// transaction, and a 10,000-row query read into a result table.
#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "HUD/DataBase/Sqlite/SqliteDataBase.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "support/EngineFixture.h"

using namespace Tarvik::Database;

namespace {

constexpr int kInserts = 100000;
constexpr int kQueryRows = 10000;

struct RowData {
    std::int64_t id;
    std::string name;
    double score;
};

std::vector<RowData> MakeRows(int n) {
    std::vector<RowData> rows;
    rows.reserve(static_cast<size_t>(n));
    // Ids run from 0 without repeats, as the primary key needs. The multiplication scatters the
    // names: row 1 is player-7919, row 13 is player-2944 (102947 % 100003). 100003 is prime and
    // larger than either row count, so no name repeats, and the largest product, about 792
    // million, still fits an int.
    for (int i = 0; i < n; ++i) rows.push_back({i, "player-" + std::to_string(i * 7919 % 100003), i * 0.25});
    return rows;
}

// The folder is declared before the world so that it outlives it; databases opened through Db
// depend on both.
struct Env {
    TestSupport::TempDir dir;
    std::unique_ptr<Engine::World> world;
    Env() {
        Engine::Debug::SetStderrEnabled(false);
        world = std::make_unique<Engine::World>(TestSupport::ManualOptions(dir.path()));
    }
    // Creates the file, opens it through the layer and adds the one table used by all benchmarks
    // here. The raw variants start from this too, so both sides work on the same schema.
    std::shared_ptr<SqliteDataBase> Db(const std::string& name) {
        SqliteDataBase::CreateDBFile(name);
        auto db = std::make_shared<SqliteDataBase>(name, "");
        if (!db->Open()) throw std::runtime_error("open failed");
        db->Execute("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, score REAL)", nullptr);
        return db;
    }
};

void Check(int rc, sqlite3* con) {
    // A step reports success as ROW or DONE, not OK, so all three pass. Anything else throws with
    // the connection's own error text.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(con));
}

struct RawDb {
    sqlite3* con = nullptr;
    explicit RawDb(const std::string& path) {
        // The same flags as the layer's connections.
        Check(sqlite3_open_v2(path.c_str(), &con, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr), con);
    }
    // sqlite3_close_v2 accepts a null handle, and with a statement still open it postpones the
    // close until that statement is finalized.
    ~RawDb() { sqlite3_close_v2(con); }
    void Exec(const char* sql) { Check(sqlite3_exec(con, sql, nullptr, nullptr, nullptr), con); }
};

// SQLite numbers named parameters in order of first appearance, so :id is 1, :name 2 and :score 3.
// The raw benchmarks bind by these numbers, and reordering the names here would break them.
const char* kInsert = "INSERT INTO t VALUES(:id, :name, :score)";

void BM_ExecuteMany100k(benchmark::State& state) {
    Env env;
    auto db = env.Db("layer.db");
    const auto rows = MakeRows(kInserts);
    // The parameter objects are built once, before the loop, so their construction is not timed.
    ListQueryParam list;
    for (const auto& r : rows) {
        auto p = std::make_shared<QueryParam>();
        p->AddLong(":id", r.id);
        p->AddString(":name", r.name);
        p->AddDouble(":score", r.score);
        list.AddParam(std::move(p));
    }
    for (auto _ : state) {
        // Emptying the table is left out of the timing, but it is needed: the same ids are
        // inserted every iteration and would otherwise clash on the primary key.
        state.PauseTiming();
        db->Execute("DELETE FROM t", nullptr);
        state.ResumeTiming();
        // The returned count must equal the batch size, or a partly inserted batch would pass for
        // a fast one.
        if (db->ExecuteMany(kInsert, &list) != kInserts) state.SkipWithError("batch failed");
    }
    state.SetItemsProcessed(state.iterations() * kInserts);
}

void BM_RawInsert100k(benchmark::State& state) {
    Env env;
    // The layer creates the file and table, then closes, so the raw connection below is the only
    // one on the file.
    env.Db("raw.db")->Close();
    RawDb raw(SqliteDataBase::GetDbPath("raw.db"));
    const auto rows = MakeRows(kInserts);
    for (auto _ : state) {
        state.PauseTiming();
        raw.Exec("DELETE FROM t");
        state.ResumeTiming();
        // One transaction for the whole batch; without it SQLite would commit after each insert,
        // and commits would dominate the time.
        raw.Exec("BEGIN");
        sqlite3_stmt* stmt = nullptr;
        // Prepared once per batch and reused for every row, so parsing the SQL is timed but spread
        // over 100,000 inserts.
        Check(sqlite3_prepare_v2(raw.con, kInsert, -1, &stmt, nullptr), raw.con);
        for (const auto& r : rows) {
            sqlite3_bind_int64(stmt, 1, r.id);
            // SQLITE_STATIC makes SQLite use the string in place without copying. That holds
            // because rows is not changed before the step has finished.
            sqlite3_bind_text(stmt, 2, r.name.data(), static_cast<int>(r.name.size()), SQLITE_STATIC);
            sqlite3_bind_double(stmt, 3, r.score);
            Check(sqlite3_step(stmt), raw.con);
            // A stepped statement must be reset before new values can be bound; otherwise the next
            // bind is rejected as misuse.
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        raw.Exec("COMMIT");
    }
    state.SetItemsProcessed(state.iterations() * kInserts);
}

// The raw API fed from the same parameter objects as the layer (separates the layer's own cost from
// reading its input).
void BM_RawInsertFromParams100k(benchmark::State& state) {
    Env env;
    env.Db("rawp.db")->Close();
    RawDb raw(SqliteDataBase::GetDbPath("rawp.db"));
    ListQueryParam list;
    for (const auto& r : MakeRows(kInserts)) {
        auto p = std::make_shared<QueryParam>();
        p->AddLong(":id", r.id);
        p->AddString(":name", r.name);
        p->AddDouble(":score", r.score);
        list.AddParam(std::move(p));
    }
    for (auto _ : state) {
        state.PauseTiming();
        raw.Exec("DELETE FROM t");
        state.ResumeTiming();
        raw.Exec("BEGIN");
        sqlite3_stmt* stmt = nullptr;
        Check(sqlite3_prepare_v2(raw.con, kInsert, -1, &stmt, nullptr), raw.con);
        for (const auto& p : list.GetParams()) {
            const auto& cells = p->GetParams();
            // Cells keep the order of the Add calls above: id, name, score. std::get throws if the
            // cell holds another type. The reference points into list, so the text stays valid for
            // SQLITE_STATIC.
            const auto& name = std::get<std::string>(cells[1].mValue);
            sqlite3_bind_int64(stmt, 1, cells[0].GetLong());
            sqlite3_bind_text(stmt, 2, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
            sqlite3_bind_double(stmt, 3, cells[2].GetDouble());
            Check(sqlite3_step(stmt), raw.con);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        raw.Exec("COMMIT");
    }
    state.SetItemsProcessed(state.iterations() * kInserts);
}

// Inserts the 10,000 rows through the layer and returns the open database. The raw benchmarks
// close it at once and reopen the file themselves.
std::shared_ptr<SqliteDataBase> FilledDb(Env& env, const std::string& name) {
    auto db = env.Db(name);
    ListQueryParam list;
    for (const auto& r : MakeRows(kQueryRows)) {
        auto p = std::make_shared<QueryParam>();
        p->AddLong(":id", r.id);
        p->AddString(":name", r.name);
        p->AddDouble(":score", r.score);
        list.AddParam(std::move(p));
    }
    db->ExecuteMany(kInsert, &list);
    return db;
}

const char* kSelect = "SELECT id, name, score FROM t";

void BM_Query10k(benchmark::State& state) {
    Env env;
    auto db = FilledDb(env, "q.db");
    for (auto _ : state) {
        // A new result table for each iteration, so building and freeing it are both part of the
        // measured time.
        auto table = db->Query(kSelect, nullptr);
        if (table->GetRows().size() != kQueryRows) state.SkipWithError("short result");
        benchmark::DoNotOptimize(table);
    }
    state.SetItemsProcessed(state.iterations() * kQueryRows);
}

// Raw stepping that keeps the values (ids, copied texts, doubles), as a caller would.
void BM_RawStep10k(benchmark::State& state) {
    Env env;
    FilledDb(env, "rq.db")->Close();
    RawDb raw(SqliteDataBase::GetDbPath("rq.db"));
    for (auto _ : state) {
        std::vector<RowData> out;
        // Reserved up front, so the raw figure does not include the vector growing.
        out.reserve(kQueryRows);
        sqlite3_stmt* stmt = nullptr;
        Check(sqlite3_prepare_v2(raw.con, kSelect, -1, &stmt, nullptr), raw.con);
        // Any result other than ROW ends the loop, errors included; the size check after it
        // catches a scan that stopped early.
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // The text is fetched before its byte length, so the length is that of the UTF-8 form.
            // It is copied because the pointer is valid only until the next step.
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
            out.push_back({sqlite3_column_int64(stmt, 0), std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, 1))),
                           sqlite3_column_double(stmt, 2)});
        }
        sqlite3_finalize(stmt);
        if (out.size() != kQueryRows) state.SkipWithError("short result");
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * kQueryRows);
}

// Raw stepping that only touches the values (a lower bound).
void BM_RawStepNoCopy10k(benchmark::State& state) {
    Env env;
    FilledDb(env, "rn.db")->Close();
    RawDb raw(SqliteDataBase::GetDbPath("rn.db"));
    for (auto _ : state) {
        std::int64_t sum = 0;
        sqlite3_stmt* stmt = nullptr;
        Check(sqlite3_prepare_v2(raw.con, kSelect, -1, &stmt, nullptr), raw.con);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // The sum and the DoNotOptimize calls use each value, so the compiler cannot drop the
            // reads, yet nothing is stored per row.
            sum += sqlite3_column_int64(stmt, 0) + sqlite3_column_bytes(stmt, 1);
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, 1));
            benchmark::DoNotOptimize(sqlite3_column_double(stmt, 2));
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kQueryRows);
}

}  // namespace

// One item is one row in all six benchmarks, so their items per second can be compared directly
// within the insert group and within the query group.
BENCHMARK(BM_ExecuteMany100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInsert100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInsertFromParams100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Query10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawStep10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawStepNoCopy10k)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
