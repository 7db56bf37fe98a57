/*
 * Opens one database file, plain or keyed, runs SQL on it, and manages such files by name inside
 * one folder. Execute, ExecuteMany and Query need a successful Open first; without it they give 0
 * or an empty table. Each run takes a command from TryGetCmd, which lends it out of the cache, and
 * must hand it to ReturnCmd even after a failure. Writes run in a transaction and turn errors into
 * a log entry and 0, while Query lets them through. Open, Close and the destructor keep a
 * process-wide list of open paths, which ChangePwd consults before it replaces a file.
 */
#include "HUD/DataBase/Sqlite/SqliteDataBase.h"

#include <sqlcipher/sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>

#include "HUD/DataBase/Sqlite/DataTable.h"
#include "platform/core/Application.h"
#include "platform/core/Debug.h"

namespace fs = std::filesystem;

namespace Tarvik::Database {

namespace {

using Connection = std::unique_ptr<sqlite3, void (*)(sqlite3*)>;

void CloseConnection(sqlite3* con) { sqlite3_close_v2(con); }

// Full paths of the files open in this process: a password change must not replace one of them.
struct OpenRegistry {
    // Guards paths; held for each lookup, insert and erase.
    std::mutex mutex;
    // A multiset because two objects may have the same file open: the path then stands here twice,
    // and closing one must leave the other entry.
    std::multiset<std::string> paths;
};
OpenRegistry& Registry() {
    static OpenRegistry r;
    return r;
}
bool IsOpenHere(const std::string& path) {
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    return r.paths.count(path) > 0;
}

void LogInvalidName(const std::string& fileName) { Engine::Debug::LogError("invalid db file name: " + fileName); }

// Without a handle there is no connection message to ask for, so the text comes from the result
// code alone.
std::string ErrorText(sqlite3* con, int rc) { return con ? sqlite3_errmsg(con) : sqlite3_errstr(rc); }

// Opens an existing file; keyed when pwd is not empty. The first read shows whether the key fits.
Connection OpenChecked(const std::string& path, const std::string& pwd) {
    sqlite3* raw = nullptr;
    // Each connection is used by the main thread only: no per-call locking needed.
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Owned before rc is checked: SQLite usually hands out a handle even when opening fails, and
    // it must be closed too.
    Connection con(raw, &CloseConnection);
    if (rc != SQLITE_OK) throw std::runtime_error(ErrorText(raw, rc));
    if (!pwd.empty()) {
        // Has to come before the first read of the file. Success here does not prove the key
        // right.
        rc = sqlite3_key_v2(raw, "main", pwd.data(), static_cast<int>(pwd.size()));
        if (rc != SQLITE_OK) throw std::runtime_error(ErrorText(raw, rc));
    }
    rc = sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw std::runtime_error(ErrorText(raw, rc));
    return con;
}

void ExecOn(sqlite3* con, const char* sql) {
    if (sqlite3_exec(con, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(con));
}

std::int64_t QueryInt(sqlite3* con, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(con, sql, -1, &raw, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(con));
    // Finalizes the statement on the throwing path as well.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, &sqlite3_finalize);
    if (sqlite3_step(raw) != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(con));
    return sqlite3_column_int64(raw, 0);
}

// The temporary file lies in the same folder, so the final rename stays within one file system and
// can replace the target in one step. Process id, counter and random number keep parallel runs
// apart.
std::string TempPathBeside(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    return path + ".changepwd-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(rd());
}

bool StartsPlain(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char header[16] = {};
    in.read(header, sizeof header);
    // The literal has 15 characters plus its closing zero, which together make the 16 header bytes
    // compared. A shorter file is not plain by this test.
    return in.gcount() == 16 && std::memcmp(header, "SQLite format 3", 16) == 0;
}

// ATTACH only of files inside the folder of the open file (user: its path), in memory, or temporary. A name
// computed by an expression or bound reaches here as null and is refused. DETACH names a schema: allowed.
int AttachAuthorizer(void* user, int action, const char* file, const char*, const char*, const char*) {
    if (action != SQLITE_ATTACH) return SQLITE_OK;
    if (!file) {
        Engine::Debug::LogError("ATTACH refused: the file name must be a literal text");
        return SQLITE_DENY;
    }
    const std::string_view name(file);
    if (name.empty() || name == ":memory:") return SQLITE_OK;
    std::error_code ec;
    // Canonical paths resolve links and "..", so neither can lead out of the folder unnoticed.
    const fs::path folder = fs::weakly_canonical(fs::path(*static_cast<const std::string*>(user)).parent_path(), ec);
    fs::path target;
    if (!ec) target = fs::weakly_canonical(fs::absolute(fs::path(name), ec), ec);
    if (!ec) {
        // Compares whole path components, not characters. With folder /a/db, the target /a/db/x.db
        // uses up the folder and leaves x.db, so it is allowed; /a/db2/x.db differs at db2 and is
        // refused. The folder itself leaves nothing over and is refused too.
        auto [f, t] = std::mismatch(folder.begin(), folder.end(), target.begin(), target.end());
        if (f == folder.end() && t != target.end()) return SQLITE_OK;
    }
    Engine::Debug::LogError("ATTACH refused: " + std::string(name) + " is outside " + SqliteDataBase::sDbDir);
    return SQLITE_DENY;
}

}  // namespace

void SqliteDataBase::ConnectionCloser::operator()(sqlite3* con) const { sqlite3_close_v2(con); }

SqliteDataBase::SqliteDataBase(std::string dbPath, std::string pwd) : mDbPath(std::move(dbPath)), mPwd(std::move(pwd)) {}

// Repeats the steps of Close without its path check, which can throw and must not do so in a
// destructor.
SqliteDataBase::~SqliteDataBase() {
    if (!mCon) return;
    // Cached statements go first: sqlite3_close_v2 keeps a connection alive until its last
    // statement is finalized.
    mCmdCache.clear();
    mCon.reset();
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    // Erasing by iterator removes one entry; erasing by value would also drop those of other
    // objects on the same file.
    if (auto it = r.paths.find(mOpenPath); it != r.paths.end()) r.paths.erase(it);
}

// ---- files -----------------------------------------------------------------------------------------

bool SqliteDataBase::IsValidFileName(const std::string& fileName) {
    if (fileName.empty() || fileName == "." || fileName == "..") return false;
    // The explicit length 3 makes the zero character part of the set; without it the string would
    // end before it. Barring separators keeps the name a single path component.
    return fileName.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Returns an empty string for an invalid name, which callers must treat as failure.
std::string SqliteDataBase::GetDbPath(const std::string& fileName) {
    if (!IsValidFileName(fileName)) {
        LogInvalidName(fileName);
        return {};
    }
    return (fs::path(Engine::Application::persistentDataPath()) / sDbDir / fileName).string();
}

bool SqliteDataBase::Exists(const std::string& fileName) {
    std::string path = GetDbPath(fileName);
    if (path.empty()) return false;
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Leaves a file of zero length, which SQLite accepts as an empty database. An existing file of
// that name is emptied.
bool SqliteDataBase::CreateDBFile(const std::string& fileName) {
    std::string path = GetDbPath(fileName);
    if (path.empty()) return false;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot create db file " + path);
    return true;
}

bool SqliteDataBase::DeleteDBFile(const std::string& fileName) {
    std::string path = GetDbPath(fileName);
    if (path.empty()) return false;
    // A file that is already missing is no error, so the result is still true; other failures
    // throw.
    fs::remove(path);
    return true;
}

// Encrypts a plain file by exporting it into a keyed temporary copy, checking the copy, and
// renaming it over the original. Bad names, missing files and an empty password return quietly or
// with a log entry; later failures throw.
void SqliteDataBase::ChangePwd(const std::string& fileName, const std::string& pwd) {
    if (!IsValidFileName(fileName)) {
        LogInvalidName(fileName);
        return;
    }
    const std::string path = GetDbPath(fileName);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        Engine::Debug::LogError("changepwd error not exists db ");
        return;
    }
    if (pwd.empty()) return;  // a password-less file stays as it is
    // Replacing the file would leave an open connection writing to the old one.
    if (IsOpenHere(path)) throw std::runtime_error("changepwd error db is open " + fileName);

    const std::string tmp = TempPathBeside(path);
    try {
        std::int64_t schemaCount = 0;
        {
            // Opened without a key, so a file that is already encrypted fails its first read and
            // ends the change here. The block closes this connection before the copy is checked
            // and renamed.
            Connection src = OpenChecked(path, {});
            schemaCount = QueryInt(src.get(), "SELECT count(*) FROM sqlite_master");
            const std::int64_t userVersion = QueryInt(src.get(), "PRAGMA user_version");
            const std::int64_t appId = QueryInt(src.get(), "PRAGMA application_id");
            // Connections here do not create files: the export goes into an empty one made first.
            if (!std::ofstream(tmp, std::ios::binary | std::ios::trunc)) throw std::runtime_error("cannot create " + tmp);
            // Path and key are bound, never part of the SQL text.
            sqlite3_stmt* raw = nullptr;
            // AttachAuthorizer would refuse a bound name, but Open alone installs it, so this
            // connection may attach the copy.
            if (sqlite3_prepare_v2(src.get(), "ATTACH DATABASE ?1 AS pwd_export KEY ?2", -1, &raw, nullptr) != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(src.get()));
            std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> attach(raw, &sqlite3_finalize);
            sqlite3_bind_text64(raw, 1, tmp.data(), tmp.size(), SQLITE_STATIC, SQLITE_UTF8);
            sqlite3_bind_text64(raw, 2, pwd.data(), pwd.size(), SQLITE_STATIC, SQLITE_UTF8);
            if (sqlite3_step(raw) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(src.get()));
            attach.reset();
            ExecOn(src.get(), "SELECT sqlcipher_export('pwd_export')");
            // The export leaves these header fields behind; they are plain integers.
            ExecOn(src.get(), ("PRAGMA pwd_export.user_version = " + std::to_string(userVersion)).c_str());
            ExecOn(src.get(), ("PRAGMA pwd_export.application_id = " + std::to_string(appId)).c_str());
            // Detaching releases the copy before it is opened again under its new key.
            ExecOn(src.get(), "DETACH DATABASE pwd_export");
        }
        {
            // Opening the copy afresh proves that the new password reads it. The schema count then
            // shows whether objects got lost: 12 in the source and 11 here stop the change.
            Connection check = OpenChecked(tmp, pwd);
            if (QueryInt(check.get(), "SELECT count(*) FROM sqlite_master") != schemaCount)
                throw std::runtime_error("changepwd error export incomplete");
            sqlite3_stmt* raw = nullptr;
            if (sqlite3_prepare_v2(check.get(), "PRAGMA quick_check", -1, &raw, nullptr) != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(check.get()));
            std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> quick(raw, &sqlite3_finalize);
            // quick_check gives a single row "ok" for a sound file, otherwise rows that describe
            // the damage.
            if (sqlite3_step(raw) != SQLITE_ROW ||
                std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)), "ok") != 0)
                throw std::runtime_error("changepwd error export damaged");
        }
        // SQLCipher by default starts a file with a random salt, so the plain header means that
        // the key had no effect.
        if (StartsPlain(tmp)) throw std::runtime_error("changepwd error export not encrypted");
        // The original is replaced only now, after each check has passed; an earlier failure
        // leaves it in place.
        fs::rename(tmp, path);
    } catch (...) {
        // The error_code form does not throw, so a failed cleanup cannot hide the error being
        // passed on.
        fs::remove(tmp, ec);
        throw;
    }
}

// ---- connection ------------------------------------------------------------------------------------

void SqliteDataBase::ThrowOnNullPath() const {
    if (!QueryParam::IsValidName(mDbPath)) throw std::runtime_error("sqlite dbPath not specified");
}

// True only when this call opened the connection. An already open database, an invalid name, a
// missing file or a wrong key gives false; a blank path throws.
bool SqliteDataBase::Open() {
    ThrowOnNullPath();
    if (mCon) return false;
    std::string path = GetDbPath(mDbPath);
    if (path.empty()) return false;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        Engine::Debug::LogError("db file not exists" + path);
        return false;
    }
    try {
        Connection con = OpenChecked(path, mPwd);
        mCon.reset(con.release());
    } catch (const std::exception& e) {
        Engine::Debug::LogError(std::string("open sqlite error") + e.what());
        return false;
    }
    mOpenPath = path;
    // SQLite keeps the address of mOpenPath, not a copy, so the member must stay in place and
    // filled while the connection is open.
    sqlite3_set_authorizer(mCon.get(), &AttachAuthorizer, &mOpenPath);
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    r.paths.insert(mOpenPath);
    return true;
}

// Does nothing when already closed, but a blank path throws even then.
void SqliteDataBase::Close() {
    ThrowOnNullPath();
    if (!mCon) return;
    mCmdCache.clear();
    mCon.reset();
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    if (auto it = r.paths.find(mOpenPath); it != r.paths.end()) r.paths.erase(it);
    // Cleared last: the registry lookup needs the path, and so does the authorizer while the
    // connection lives.
    mOpenPath.clear();
}

// ---- commands --------------------------------------------------------------------------------------

std::unique_ptr<SqliteCommand> SqliteDataBase::TryGetCmd(const std::string& sql, const QueryParam* param) {
    if (!mCon) return nullptr;
    std::unique_ptr<SqliteCommand> cmd;
    // Prefer an idle command already prepared for this text.
    for (auto it = mCmdCache.rbegin(); it != mCmdCache.rend(); ++it) {
        if ((*it)->Text() == sql) {
            cmd = std::move(*it);
            // A reverse iterator's base lies one element further on, so the next one's base is the
            // element just found. With three entries and a match on the last, it gives index 2.
            mCmdCache.erase(std::next(it).base());
            break;
        }
    }
    if (!cmd) {
        cmd = std::make_unique<SqliteCommand>(mCon.get());
        cmd->SetText(sql);
    }
    ParseParams(*cmd, param);
    return cmd;
}

void SqliteDataBase::ReturnCmd(std::unique_ptr<SqliteCommand> cmd) {
    if (!cmd) return;
    // Comes before caching, because the parameters belong to the caller and may be gone by the
    // next use.
    cmd->ClearParameters();
    if (!mCon) return;
    mCmdCache.push_back(std::move(cmd));
    // New entries go to the back, so the front is the one returned longest ago. One is added per
    // call, so removing one restores the limit.
    if (mCmdCache.size() > sCmdCacheLimit) mCmdCache.erase(mCmdCache.begin());
}

void SqliteDataBase::ParseParams(SqliteCommand& cmd, const QueryParam* param) {
    if (!param) return;
    for (const DataContainer& cell : param->GetParams()) AddSingleParam(cmd, cell);
}

void SqliteDataBase::AddSingleParam(SqliteCommand& cmd, const DataContainer& cell) {
    // The cell is skipped and the run goes on; the statement's parameter of that name is then
    // NULL.
    if (cell.mType == EContainerDataType::None) {
        Engine::Debug::LogError("not supported dataContainer type");
        return;
    }
    cmd.AddParameter(&cell);
}

void SqliteDataBase::Exec(const char* sql) { ExecOn(mCon.get(), sql); }

// Failures are only logged, so the caller can still finish its own error path.
void SqliteDataBase::Rollback(const char* failureMessage) {
    // SQLite may already have ended the transaction itself (for instance on a full disk).
    if (sqlite3_get_autocommit(mCon.get())) return;
    if (sqlite3_exec(mCon.get(), "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK)
        Engine::Debug::LogError(std::string(failureMessage) + sqlite3_errmsg(mCon.get()));
}

// Runs without a transaction and throws on failure, leaving both to ExecuteMany. Needs an open
// connection, since the command is used without a null check.
int SqliteDataBase::UnSafeExecute(const std::string& sql, const QueryParam* param) {
    std::unique_ptr<SqliteCommand> cmd = TryGetCmd(sql, param);
    try {
        int n = cmd->ExecuteNonQuery();
        ReturnCmd(std::move(cmd));
        return n;
    } catch (...) {
        // Resets the failed statement before the caller rolls back.
        ReturnCmd(std::move(cmd));
        throw;
    }
}

std::int32_t SqliteDataBase::Execute(const std::string& sql, const QueryParam* param) {
    if (!mCon) return 0;
    std::unique_ptr<SqliteCommand> cmd = TryGetCmd(sql, param);
    bool began = false;
    std::int32_t result = 0;
    try {
        Exec("BEGIN");
        // Set only once BEGIN worked. If a transaction was already open, BEGIN fails, the flag
        // stays false, and that outer transaction is not rolled back.
        began = true;
        result = cmd->ExecuteNonQuery();
        Exec("COMMIT");
    } catch (const std::exception& e) {
        Engine::Debug::LogError(std::string("execute failed ") + e.what());
        if (began) Rollback("rollback failed ");
        // A failing COMMIT comes after the count was set, so it is cleared again.
        result = 0;
    }
    ReturnCmd(std::move(cmd));
    return result;
}

// All parameter sets share one transaction. Three sets changing one row each give 3; if the second
// fails, the first is undone and the result is 0. An empty list commits nothing and gives 0.
std::int32_t SqliteDataBase::ExecuteMany(const std::string& sql, const ListQueryParam* listParam) {
    if (!listParam || !mCon) return 0;
    bool began = false;
    try {
        Exec("BEGIN");
        began = true;
        std::int32_t sum = 0;
        // Each run hands its command back, so the next one can find it by text and skip preparing
        // the SQL again.
        for (const auto& param : listParam->GetParams()) sum += UnSafeExecute(sql, param.get());
        Exec("COMMIT");
        return sum;
    } catch (const std::exception& e) {
        Engine::Debug::LogError(std::string("executemany failed ") + e.what());
        if (began) Rollback("many execute rollback failed ");
        return 0;
    }
}

std::shared_ptr<IDataTable> SqliteDataBase::Query(const std::string& sql, const QueryParam* param) {
    // Must be owned by a shared_ptr before reading, because the rows take their weak link to the
    // table from it.
    auto table = std::make_shared<DataTable>();
    if (!mCon) return table;
    std::unique_ptr<SqliteCommand> cmd = TryGetCmd(sql, param);
    try {
        cmd->ExecuteReader(*table);
    } catch (...) {
        ReturnCmd(std::move(cmd));
        // Rows read before the failure are dropped with the table; the caller gets the exception
        // instead.
        throw;
    }
    ReturnCmd(std::move(cmd));
    return table;
}

}  // namespace Tarvik::Database
