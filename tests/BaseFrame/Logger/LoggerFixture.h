/*
 * Freezes the clock so that stamps can be compared as literals, and gives tests direct access to
 * the log file beside the logger under test.
 */
#pragma once
// A world with a fixed UTC clock and helpers to read the log file.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "BaseFrame/Common/DateTime.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "support/EngineFixture.h"

namespace LoggerTest {

class LoggerFixture : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        SetUtc(Tarvik::DateTime(2026, 3, 4, 5, 6, 7));
    }
    void TearDown() override {
        // The clock override is static; left in place, it would freeze time for later tests too.
        Tarvik::DateTime::SetClockForTests({});
        EngineFixture::TearDown();
    }
    void SetUtc(const Tarvik::DateTime& t) {
        // Ticks are 100 ns long, ten to a microsecond: 10,000,000 ticks past the epoch give
        // 1,000,000.
        const int64_t micros = (t.Ticks() - Tarvik::DateTime::UnixEpochTicks) / 10;
        Tarvik::DateTime::SetClockForTests([micros] { return micros; });
    }
    std::filesystem::path LogPath() const {
        return std::filesystem::path(Engine::Application::persistentDataPath()) / "tarviklog.txt";
    }
    std::string ReadFile() const {
        // A file that cannot be opened reads as empty text. Binary mode keeps CR LF visible.
        std::ifstream in(LogPath(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void WriteFile(const std::string& text) const {
        std::filesystem::create_directories(LogPath().parent_path());
        std::ofstream(LogPath(), std::ios::binary | std::ios::trunc) << text;
    }
    template <class T>
    T* AddLogger() {
        return Engine::GameObject::Create("Logger")->AddComponent<T>();
    }
};

inline size_t CountOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    // Matches do not overlap: "aa" occurs twice in "aaaa". The part must not be empty, or the
    // search would never advance.
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + part.size())) ++n;
    return n;
}

}  // namespace LoggerTest
