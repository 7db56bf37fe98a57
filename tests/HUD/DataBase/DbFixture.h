#pragma once
// A world in a temporary folder with helpers for database files.
#include <filesystem>
#include <memory>
#include <string>

#include "HUD/DataBase/Sqlite/SqliteDataBase.h"
#include "support/EngineFixture.h"

namespace DbTest {

class DbFixture : public TestSupport::EngineFixture {
protected:
    // A fresh empty file, opened with pwd.
    std::shared_ptr<Tarvik::Database::SqliteDataBase> OpenNew(const std::string& name, const std::string& pwd = "");
    std::filesystem::path DbDir() const;
    // The first 16 bytes of a file.
    static std::string Header(const std::string& path);
};

// Runs the sqlcipher command-line tool on a file with the given input; its output (stderr included)
// and exit status.
struct ToolResult {
    int status;
    std::string output;
};
ToolResult RunSqlcipherTool(const std::string& dbPath, const std::string& input, const std::filesystem::path& workDir);

}  // namespace DbTest
