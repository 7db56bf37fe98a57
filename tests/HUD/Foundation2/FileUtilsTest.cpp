/*
 * Checks what FileUtils copies, creates, writes and deletes, and that it refuses paths beyond the
 * app's persistent and temporary folders. The fixture keeps those two as root and cache and adds a
 * further folder, outside, that the calls must leave untouched. Put and Get use the standard
 * library directly, so what they see does not depend on the code under test. Copying reports
 * failure by throwing, while the other calls return an optional error: nullopt means success, and
 * a value carries a Message.
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "HUD/Common/Utils/FileUtils.h"
#include "platform/core/Application.h"
#include "support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using Tarvik::FileUtils;

class FileUtilsTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        root = Engine::Application::persistentDataPath();
        cache = Engine::Application::temporaryCachePath();
        outside = dir->path() / "Outside";
        fs::create_directories(outside);
    }
    static void Put(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        // The temporary stream closes at the end of this statement, so the text is written out
        // before the caller goes on.
        std::ofstream(p, std::ios::binary) << text;
    }
    // A file that cannot be opened reads as an empty string, so a missing copy shows up as a
    // content mismatch.
    static std::string Get(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path root, cache, outside;
};

TEST_F(FileUtilsTest, CopyMapsByRelativePath) {
    // The source path's text also occurs deeper in the tree.
    const fs::path src = root / "src";
    Put(src / "a.txt", "A");
    Put(src / "inner" / "src" / "b.bin", "B");
    Put(src / "noext", "C");
    fs::create_directories(src / "empty");
    Put(root / "dst" / "a.txt", "old");
    FileUtils::CopyFilesRecursively(src.string(), (root / "dst").string());
    EXPECT_EQ(Get(root / "dst" / "a.txt"), "A");
    EXPECT_EQ(Get(root / "dst" / "inner" / "src" / "b.bin"), "B");
    EXPECT_EQ(Get(root / "dst" / "noext"), "C");
    EXPECT_TRUE(fs::is_directory(root / "dst" / "empty"));
    // Replacing the text "src" throughout the path would have put b.bin under dst/inner/dst
    // instead of dst/inner/src.
    EXPECT_FALSE(fs::exists(root / "dst" / "inner" / "dst"));
    // Into a folder of its own: copied once, no endless nesting.
    FileUtils::CopyFilesRecursively(src.string(), (src / "inner" / "copy").string());
    EXPECT_EQ(Get(src / "inner" / "copy" / "a.txt"), "A");
    EXPECT_FALSE(fs::exists(src / "inner" / "copy" / "inner" / "copy"));
    EXPECT_THROW(FileUtils::CopyFilesRecursively((root / "missing").string(), (root / "x").string()), std::exception);
    // The outside folder exists, so this refusal is due to its location and not to a missing
    // source.
    EXPECT_THROW(FileUtils::CopyFilesRecursively(outside.string(), (root / "x").string()), std::runtime_error);
    EXPECT_THROW(FileUtils::CopyFilesRecursively(src.string(), outside.string()), std::runtime_error);
}

TEST_F(FileUtilsTest, DeleteInDirEmptiesTheFolder) {
    const fs::path d = cache / "work";
    Put(d / "one" / "x.txt", "x");
    fs::create_directories(d / "two");
    for (const char* f : {"a", "b", "c.txt"}) Put(d / f, f);
    EXPECT_EQ(FileUtils::DeleteInDir(d.string()), std::nullopt);
    EXPECT_TRUE(fs::is_directory(d));
    EXPECT_TRUE(fs::is_empty(d));
    auto missing = FileUtils::DeleteInDir((d / "nope").string());
    ASSERT_TRUE(missing);
    EXPECT_NE(missing->Message.find("nope"), std::string::npos);
}

TEST_F(FileUtilsTest, DeleteCreateAndWrite) {
    const fs::path d = root / "made" / "deep";
    EXPECT_EQ(FileUtils::CreateDir(d.string()), std::nullopt);
    EXPECT_TRUE(fs::is_directory(d));
    // The explicit length of 3 matters: the data starts with a zero byte, at which a plain C
    // string would end.
    EXPECT_EQ(FileUtils::WriteAllBytes((d / "f.bin").string(), std::string("\0\1\2", 3)), std::nullopt);
    EXPECT_EQ(Get(d / "f.bin"), std::string("\0\1\2", 3));
    EXPECT_EQ(FileUtils::WriteAllBytes((d / "f.bin").string(), "new"), std::nullopt);
    EXPECT_EQ(Get(d / "f.bin"), "new");
    EXPECT_TRUE(FileUtils::WriteAllBytes((root / "nofolder" / "f.bin").string(), "x"));
    EXPECT_TRUE(FileUtils::CreateDir((d / "f.bin").string()));  // a file is in the way
    EXPECT_TRUE(FileUtils::Delete((root / "made").string(), false));  // not empty
    EXPECT_TRUE(fs::exists(d / "f.bin"));
    EXPECT_EQ(FileUtils::DeleteFile((d / "f.bin").string()), std::nullopt);
    EXPECT_EQ(FileUtils::DeleteFile((d / "f.bin").string()), std::nullopt);  // already gone: fine
    EXPECT_TRUE(FileUtils::DeleteFile(d.string()));                           // a folder
    EXPECT_EQ(FileUtils::Delete((root / "made").string(), true), std::nullopt);
    EXPECT_FALSE(fs::exists(root / "made"));
    // Unlike DeleteFile, Delete reports a target that is already gone.
    EXPECT_TRUE(FileUtils::Delete((root / "made").string(), true));
}

TEST_F(FileUtilsTest, PathsOutsideTheAppFoldersAreRefused) {
    Put(outside / "keep.txt", "keep");
    // Judged by its text, root/link/keep.txt lies under root; only following the link shows that
    // it leads outside.
    fs::create_directory_symlink(outside, root / "link");
    const std::string rootText = root.string();
    const std::string escapes[] = {
        (outside / "keep.txt").string(),
        rootText + "/../Outside/keep.txt",
        (root / "link" / "keep.txt").string(),
        "relative.txt",
        "",
    };
    for (const std::string& p : escapes) {
        // The list is built in full before the loop body runs, so all five calls have been tried
        // on p by the time of the first check.
        for (auto result : {FileUtils::DeleteFile(p), FileUtils::WriteAllBytes(p, "x"), FileUtils::CreateDir(p + "d"),
                            FileUtils::Delete(fs::path(p).parent_path().string(), true),
                            FileUtils::DeleteInDir(fs::path(p).parent_path().string())}) {
            ASSERT_TRUE(result) << p;
            // The text is checked too, so that an ordinary failure such as a missing folder does
            // not pass for a refusal.
            EXPECT_NE(result->Message.find("is denied"), std::string::npos) << p << ": " << result->Message;
        }
    }
    EXPECT_EQ(Get(outside / "keep.txt"), "keep");
    // The folders themselves cannot be removed, only emptied.
    EXPECT_TRUE(FileUtils::Delete(rootText, true));
    EXPECT_TRUE(fs::is_directory(root));
    EXPECT_EQ(FileUtils::DeleteInDir(cache.string()), std::nullopt);
}

}  // namespace
