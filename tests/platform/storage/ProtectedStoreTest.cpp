#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "platform/core/Debug.h"
#include "platform/storage/ProtectedStore.h"
#include "support/EngineFixture.h"

namespace {

std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

unsigned Mode(const std::filesystem::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

TEST(ProtectedStoreTest, RoundTripEncryptedAndPrivate) {
    TestSupport::TempDir dir;
    const auto folder = dir.path() / "data";
    std::string firstFile;
    {
        Engine::ProtectedStore store(folder);
        store.SetString("uploadAccessKeySecret", "s3cr3t-Value-0123456789abcdefgh");
        store.SetInt("expire", 4102444800LL);
        firstFile = Read(folder / Engine::ProtectedStore::kStoreFileName);
        store.SetString("other", "x");
    }
    Engine::ProtectedStore again(folder);
    EXPECT_EQ(again.GetString("uploadAccessKeySecret").value_or(""), "s3cr3t-Value-0123456789abcdefgh");
    EXPECT_EQ(again.GetInt("expire").value_or(0), 4102444800LL);
    EXPECT_FALSE(again.GetString("missing").has_value());
    again.DeleteKey("other");
    EXPECT_FALSE(Engine::ProtectedStore(folder).HasKey("other"));

    const std::string file = Read(folder / Engine::ProtectedStore::kStoreFileName);
    EXPECT_EQ(file.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(file.find("uploadAccessKeySecret"), std::string::npos);
    EXPECT_NE(file.substr(4, 12), firstFile.substr(4, 12)) << "a fresh nonce per write";
    EXPECT_EQ(Read(folder / Engine::ProtectedStore::kKeyFileName).size(), 32u);
    EXPECT_EQ(Mode(folder / Engine::ProtectedStore::kStoreFileName), 0600u);
    EXPECT_EQ(Mode(folder / Engine::ProtectedStore::kKeyFileName), 0600u);
    EXPECT_TRUE(again.IsStoreFile(folder / "protected.key"));
    EXPECT_TRUE(again.IsStoreFile(folder / "sub/../protected.store"));
    EXPECT_FALSE(again.IsStoreFile(folder / "other.txt"));
}

TEST(ProtectedStoreTest, DamagedFilesReadEmptyWithOneErrorLine) {
    Engine::Debug::SetMainThread();
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& folder)> damage;
    } cases[] = {
        {"flipped byte", [](const std::filesystem::path& f) {
             std::string s = Read(f / "protected.store");
             s[s.size() / 2] ^= 1;
             std::ofstream(f / "protected.store", std::ios::binary) << s;
         }},
        {"truncated", [](const std::filesystem::path& f) {
             std::string s = Read(f / "protected.store");
             std::ofstream(f / "protected.store", std::ios::binary) << s.substr(0, s.size() - 5);
         }},
        {"other key", [](const std::filesystem::path& f) {
             std::ofstream(f / "protected.key", std::ios::binary) << std::string(32, 'k');
         }},
        {"key gone", [](const std::filesystem::path& f) { std::filesystem::remove(f / "protected.key"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        {
            Engine::ProtectedStore store(dir.path());
            store.SetString("token", "tok-123456");
        }
        c.damage(dir.path());
        Engine::LogCapture capture;
        Engine::ProtectedStore store(dir.path());
        EXPECT_FALSE(store.HasKey("token"));
        EXPECT_EQ(capture.Count(Engine::LogType::Error), 1u) << capture.Dump();
        EXPECT_EQ(capture.Dump().find("tok-123456"), std::string::npos);
        // Writable again.
        store.SetString("token", "new");
        EXPECT_EQ(Engine::ProtectedStore(dir.path()).GetString("token").value_or(""), "new");
    }
}

}  // namespace
