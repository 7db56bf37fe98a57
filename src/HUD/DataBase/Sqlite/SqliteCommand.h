#pragma once
// A reusable command on one connection: the prepared statements of one SQL text and its bound parameters.
#include <memory>
#include <string>
#include <vector>

#include "HUD/DataBase/Sqlite/DataContainer.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Tarvik::Database {

class DataTable;

class SqliteCommand {
public:
    explicit SqliteCommand(sqlite3* con) : mCon(con) {}
    ~SqliteCommand() = default;
    SqliteCommand(const SqliteCommand&) = delete;
    SqliteCommand& operator=(const SqliteCommand&) = delete;

    // A new text drops the statements prepared for the old one.
    void SetText(const std::string& sql);
    const std::string& Text() const { return mText; }
    // Cells must outlive the run: values are bound without copying.
    void AddParameter(const DataContainer* cell) { mParams.push_back(cell); }
    // Forgets the parameters and resets the statements for the next use.
    void ClearParameters();

    // Runs every statement of the text in turn; the rows changed by them. Throws on failure.
    int ExecuteNonQuery();
    // Runs every statement; the rows of the first one that returns columns go to table. Throws on failure.
    void ExecuteReader(DataTable& table);

private:
    // The i-th statement, prepared on first use (a statement may need the ones before it to have run).
    sqlite3_stmt* StatementAt(size_t i);
    void Bind(size_t stmtIndex, sqlite3_stmt* stmt);
    [[noreturn]] void Fail(sqlite3_stmt* stmt);
    void ReadRows(sqlite3_stmt* stmt, DataTable& table);

    struct Finalizer {
        void operator()(sqlite3_stmt* stmt) const;
    };

    // Parameter positions of one statement for the last list of parameter names bound to it.
    struct BindPlan {
        std::vector<std::string> names;
        std::vector<int> positions;
        bool coversAll = false;  // every parameter of the statement gets a value
    };
    const BindPlan& PlanFor(size_t stmtIndex, sqlite3_stmt* stmt, int parameterCount);

    sqlite3* mCon;  // not owned
    std::string mText;
    std::vector<std::unique_ptr<sqlite3_stmt, Finalizer>> mStmts;
    std::vector<BindPlan> mPlans;
    size_t mTail = 0;
    bool mComplete = false;
    std::vector<const DataContainer*> mParams;
};

}  // namespace Tarvik::Database
