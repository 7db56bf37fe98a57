/*
 * Gives the tests freshly made databases and lets them judge the resulting files from outside the
 * library, by their raw first bytes and by running the sqlcipher tool on them.
 */
#include "DbFixture.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/core/Application.h"

namespace DbTest {

using Tarvik::Database::SqliteDataBase;

std::shared_ptr<SqliteDataBase> DbFixture::OpenNew(const std::string& name, const std::string& pwd) {
    EXPECT_TRUE(SqliteDataBase::CreateDBFile(name));
    auto db = std::make_shared<SqliteDataBase>(name, pwd);
    EXPECT_TRUE(db->Open());
    return db;
}

std::filesystem::path DbFixture::DbDir() const {
    return std::filesystem::path(Engine::Application::persistentDataPath()) / "ClientDataBase";
}

std::string DbFixture::Header(const std::string& path) {
    // gcount cuts the buffer to what was read, so an empty file gives "" and not 16 zero bytes.
    std::ifstream in(path, std::ios::binary);
    std::string h(16, '\0');
    in.read(h.data(), 16);
    h.resize(static_cast<size_t>(in.gcount()));
    return h;
}

namespace {
// For the shell: a quote inside s closes the string, adds an escaped quote and reopens it, so a'b
// becomes 'a'\''b'.
std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
}  // namespace

ToolResult RunSqlcipherTool(const std::string& dbPath, const std::string& input, const std::filesystem::path& workDir) {
    auto in = workDir / "tool-input.sql";
    auto out = workDir / "tool-output.txt";
    // The temporary stream closes with this statement, so the input is on disk before the tool
    // starts.
    std::ofstream(in) << input;
    std::string cmd = "sqlcipher -batch " + Quoted(dbPath) + " < " + Quoted(in.string()) + " > " + Quoted(out.string()) +
                      " 2>&1";
    int rc = std::system(cmd.c_str());
    std::ifstream res(out);
    std::stringstream ss;
    ss << res.rdbuf();
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ss.str()};
}

}  // namespace DbTest
