#pragma once
// One SQLite (SQLCipher) database file in the "ClientDataBase" folder of the persistent data folder,
// with an optional password; one transaction per statement and one per batch.
// An object and its connection are used by one thread at a time (the main thread): the connection
// runs without SQLite's own locking.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "HUD/DataBase/Sqlite/DataBase.h"
#include "HUD/DataBase/Sqlite/SqliteCommand.h"

namespace Tarvik::Database {

class DataTable;

class SqliteDataBase : public DataBase {
public:
    static constexpr const char* sDbDir = "ClientDataBase";
    // Idle commands kept for reuse.
    static constexpr size_t sCmdCacheLimit = 16;

    // Opens nothing. dbPath is the file name inside the database folder; an empty pwd means none.
    SqliteDataBase(std::string dbPath, std::string pwd);
    ~SqliteDataBase() override;

    bool Open() override;
    void Close() override;
    // SQL failures reach the caller.
    std::shared_ptr<IDataTable> Query(const std::string& sql, const QueryParam* param) override;
    // SQL failures are logged and rolled back: the result is then 0.
    std::int32_t Execute(const std::string& sql, const QueryParam* param) override;
    std::int32_t ExecuteMany(const std::string& sql, const ListQueryParam* listParam) override;

    bool IsOpen() const { return mCon != nullptr; }
    bool IsValid() const { return mCon != nullptr; }
    const std::string& GetName() const { return mDbPath; }
    std::string GetPath() const { return GetDbPath(mDbPath); }

    // File operations by file name. A name that is not a plain file name is refused (error log,
    // empty path / false).
    static std::string GetDbPath(const std::string& fileName);
    static bool Exists(const std::string& fileName);
    // Creates the folder when missing, then an empty file (replacing one of that name).
    static bool CreateDBFile(const std::string& fileName);
    static bool DeleteDBFile(const std::string& fileName);
    // Encrypts a password-less file with pwd: the data goes to a new keyed file that is checked and then
    // replaces the original. Any failure leaves the original untouched and is thrown.
    static void ChangePwd(const std::string& fileName, const std::string& pwd);
    static bool IsValidFileName(const std::string& fileName);

private:
    struct ConnectionCloser {
        void operator()(sqlite3* con) const;
    };

    std::unique_ptr<SqliteCommand> TryGetCmd(const std::string& sql, const QueryParam* param);
    void ReturnCmd(std::unique_ptr<SqliteCommand> cmd);
    void ParseParams(SqliteCommand& cmd, const QueryParam* param);
    void AddSingleParam(SqliteCommand& cmd, const DataContainer& cell);
    int UnSafeExecute(const std::string& sql, const QueryParam* param);
    void ThrowOnNullPath() const;
    void Exec(const char* sql);
    void Rollback(const char* failureMessage);

    std::vector<std::unique_ptr<SqliteCommand>> mCmdCache;
    std::string mDbPath;
    std::string mPwd;
    std::unique_ptr<sqlite3, ConnectionCloser> mCon;
    std::string mOpenPath;  // the full path registered while open
};

}  // namespace Tarvik::Database
