// Name rules, manifest validation, the bundle container, the authoring scan and the build.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "PackageTestSupport.h"
#include "platform/package/BundleFile.h"
#include "platform/package/ContentFiles.h"
#include "platform/package/ContentScanner.h"
#include "platform/package/PackageManifest.h"

using namespace Engine::Package;

namespace {

// Has the shape of a SHA-256 in lower-case hex, so it can stand both as a hash field and as the
// stem of a bundle file name.
const std::string kHash(64, 'a');

// Each text is put to all three rules, since they differ: a bare 64-character hash passes as path,
// bundle name and version, while adding ".bundle" makes 71 characters and is too long for a
// version. Upper-case hex is still a fine path but not a bundle name.
TEST(ContentFilesTest, NameRules) {
    struct Case {
        std::string text;
        bool path, bundle, version;
    } cases[] = {
        {"Lua/Login.lua.txt", true, false, false},
        {kHash + ".bundle", true, true, false},  // versions are at most 64 characters
        {kHash, true, true, true},
        {kHash + ".mp4", true, true, false},
        {std::string(64, 'A') + ".bundle", true, false, false},
        {kHash + ".", true, false, false},
        {kHash + ".a-b", true, false, false},
        {"../etc/passwd", false, false, false},
        {"a/../b", false, false, false},
        {"/abs", false, false, false},
        {"a//b", false, false, false},
        {"a\\b", false, false, false},
        {std::string("a\0b", 3), false, false, false},
        {"3_20261225T120000Z", true, false, true},
        {".hidden", true, false, false},
        {"", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ContentFiles::IsSafeRelativePath(c.text), c.path);
        EXPECT_EQ(ContentFiles::IsValidBundleFileName(c.text), c.bundle);
        EXPECT_EQ(ContentFiles::IsValidVersion(c.text), c.version);
    }
    // A published test vector pins both the digest and its lower-case hex form, which the file
    // name rule depends on.
    EXPECT_EQ(ContentFiles::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The smallest manifest that Parse accepts for package "Default" and version "3_x". The validation
// cases start from it and spoil one thing, so a change that makes this text invalid would break
// the "valid" case and blur the others. No bundle of 10 bytes exists: parsing looks at the text
// alone.
std::string ValidManifest() {
    nlohmann::json j = {{"format", "PKG-MANIFEST-1"},
                        {"package", "Default"},
                        {"version", "3_x"},
                        {"bundles", {{{"name", "lua"}, {"file", kHash + ".bundle"}, {"size", 10}, {"sha256", kHash}, {"raw", false}}}},
                        {"assets", {{{"address", "Default/Lua/A.lua"}, {"path", "Lua/A.lua.txt"}, {"type", "TextAsset"}, {"bundle", 0}, {"tags", {"Lua"}}}}}};
    return j.dump();
}

TEST(PackageManifestTest, ValidationTable) {
    struct Case {
        const char* name;
        // Works on a copy parsed afresh for each case, so edits never add up from one case to the
        // next.
        std::function<void(nlohmann::json&)> edit;
        // A part of the expected message, not the whole of it.
        const char* error;  // "" = valid
    } cases[] = {
        {"valid", [](nlohmann::json&) {}, ""},
        {"other package", [](nlohmann::json& j) { j["package"] = "Other"; }, "expected 'Default'"},
        {"other version", [](nlohmann::json& j) { j["version"] = "4_x"; }, "expected '3_x'"},
        {"format", [](nlohmann::json& j) { j["format"] = "X"; }, "format"},
        {"file escapes", [](nlohmann::json& j) { j["bundles"][0]["file"] = "../../x.bundle"; }, "file name is not valid"},
        {"file upper-case", [](nlohmann::json& j) { j["bundles"][0]["file"] = std::string(64, 'A') + ".bundle"; }, "file name is not valid"},
        {"hash", [](nlohmann::json& j) { j["bundles"][0]["sha256"] = "zz"; }, "hash is not valid"},
        {"negative size", [](nlohmann::json& j) { j["bundles"][0]["size"] = -1; }, "bundle size is not an integer from 0"},
        {"index out of range", [](nlohmann::json& j) { j["assets"][0]["bundle"] = 1; }, "out of range"},
        {"negative index", [](nlohmann::json& j) { j["assets"][0]["bundle"] = -1; }, "index is not an integer from 0"},
        // Sizes from a hostile server: floats, beyond 64 bits, past the cap, sums that would overflow.
        {"float size", [](nlohmann::json& j) { j["bundles"][0]["size"] = 1e30; }, "bundle size is not an integer"},
        {"fraction size", [](nlohmann::json& j) { j["bundles"][0]["size"] = 365.5; }, "bundle size is not an integer"},
        {"size past 64 bits", [](nlohmann::json& j) { j["bundles"][0]["size"] = 18446744073709551615ull; }, "bundle size is not an integer"},
        {"size past the cap", [](nlohmann::json& j) { j["bundles"][0]["size"] = PackageManifest::kMaxBundleBytes + 1; }, "bundle size is not an integer"},
        {"sizes overflow", [](nlohmann::json& j) {
             // The size is set before the entry is copied, so both bundles carry it. Their sum
             // would not fit a signed 64-bit integer, and the expected message shows that the
             // single size is refused before any sum matters.
             j["bundles"][0]["size"] = INT64_MAX;
             j["bundles"].push_back(j["bundles"][0]);
         }, "bundle size is not an integer"},
        {"sum past the cap", [](nlohmann::json& j) {
             // Each size sits exactly on the cap and passes by itself, which leaves the total as
             // the only thing to refuse. Here too the copy must come after the edit.
             j["bundles"][0]["size"] = PackageManifest::kMaxBundleBytes;
             j["bundles"].push_back(j["bundles"][0]);
         }, "sizes add up to more than"},
        {"float index", [](nlohmann::json& j) { j["assets"][0]["bundle"] = 1e30; }, "index is not an integer"},
        {"address repeats", [](nlohmann::json& j) { j["assets"].push_back(j["assets"][0]); }, "repeats"},
        {"path escapes", [](nlohmann::json& j) { j["assets"][0]["path"] = "../a"; }, "path is not valid"},
        {"missing field", [](nlohmann::json& j) { j["assets"][0].erase("type"); }, "not valid"},
        {"wrong kind", [](nlohmann::json& j) { j["bundles"][0]["size"] = "ten"; }, "not valid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto j = nlohmann::json::parse(ValidManifest());
        c.edit(j);
        std::string err;
        // The edited JSON is turned back into text so that Parse meets it the way it would meet a
        // downloaded file.
        auto m = PackageManifest::Parse(j.dump(), "Default", "3_x", err);
        if (std::string(c.error).empty()) {
            ASSERT_TRUE(m) << err;
            EXPECT_EQ(m->FindAsset("Default/Lua/A.lua"), 0);
            // An asset is also found by its address with the file's extension added: the address
            // ends in "A.lua" and the path in "A.lua.txt", and both spellings give index 0.
            EXPECT_EQ(m->FindAsset("Default/Lua/A.lua.txt"), 0);
            EXPECT_EQ(m->FindAsset("Default/Lua/B.lua"), -1);
        } else {
            EXPECT_FALSE(m);
            EXPECT_NE(err.find(c.error), std::string::npos) << err;
        }
    }
    std::string err;
    // Broken JSON and well-formed JSON of the wrong shape must both come back as an empty result.
    // An exception escaping from Parse would fail the test.
    EXPECT_FALSE(PackageManifest::Parse("{not json", "Default", "3_x", err));
    EXPECT_FALSE(PackageManifest::Parse("[]", "Default", "3_x", err));
}

// Holds one plain entry, one stored with LZ4 and one empty entry. The tests below address them by
// position 0, 1 and 2, so the order of the Add calls matters. The run of 5000 equal bytes gives
// the codec something that shrinks well.
std::string SampleBundle() {
    BundleWriter w;
    w.Add("A.lua", "P/A.lua", "TextAsset", "print('a')");
    w.Add("B.lua", "P/B.lua", "TextAsset", std::string(5000, 'b'), true);
    w.Add("Empty", "P/Empty", "TextAsset", "");
    return w.Build();
}

TEST(BundleFileTest, RoundTripKeepsOrderAndCodecs) {
    const std::string bytes = SampleBundle();
    BundleReader r;
    std::string err;
    ASSERT_TRUE(r.OpenMemory(bytes, err)) << err;
    ASSERT_EQ(r.entries().size(), 3u);
    EXPECT_EQ(r.entries()[0].name, "A.lua");
    EXPECT_FALSE(r.entries()[0].lz4);
    EXPECT_TRUE(r.entries()[1].lz4);
    std::string out;
    ASSERT_TRUE(r.Read(1, out, err));
    EXPECT_EQ(out, std::string(5000, 'b'));
    // `out` still holds the 5000 bytes of the previous read, so the empty result also shows that
    // Read replaces the old content instead of appending to it.
    ASSERT_TRUE(r.Read(2, out, err));
    EXPECT_EQ(out, "");
    // Find goes by the second argument given to Add, not by the entry's name.
    EXPECT_EQ(r.Find("P/A.lua"), 0);
    EXPECT_EQ(SampleBundle(), bytes);  // deterministic
}

TEST(BundleFileTest, CorruptContainersAreRejected) {
    const std::string good = SampleBundle();
    // Overwrites as many bytes as `with` holds, so the container keeps its length. Replacements
    // with a zero byte need an explicit string length, or they would end at that byte.
    auto patch = [&](size_t at, std::string with) {
        std::string b = good;
        b.replace(at, with.size(), with);
        return b;
    };
    // Edits the JSON index in place and leaves the 32 bytes before it and the data after it as
    // they were, so a case can damage one index field under an untouched header.
    auto indexText = [&](const std::function<void(nlohmann::json&)>& edit) {
        std::string idxLen(good, 16, 8);
        size_t len = 0;
        // The index length is stored low byte first at offset 16, so the loop runs from the
        // highest byte down: bytes 2C 01 followed by zeros give 1 * 256 + 44 = 300.
        for (int i = 7; i >= 0; --i) len = len * 256 + static_cast<unsigned char>(idxLen[static_cast<size_t>(i)]);
        auto j = nlohmann::json::parse(good.substr(32, len));
        edit(j);
        std::string text = j.dump();
        // Trailing spaces are legal after a JSON value, so an index that became shorter still
        // parses.
        text.resize(len, ' ');  // same length keeps the header valid
        return good.substr(0, 32) + text + good.substr(32 + len);
    };
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"magic", patch(0, "PKGBNDL2")},
        {"flags", patch(12, std::string("\x01", 1))},
        {"count", patch(8, std::string("\x09", 1))},
        {"index length", patch(16, std::string("\xff\xff\xff\x7f", 4))},
        {"data offset", patch(24, std::string("\x00", 1))},
        {"codec", indexText([](nlohmann::json& j) { j[0]["codec"] = "zip"; })},
        {"entry out of bounds", indexText([](nlohmann::json& j) { j[0]["size"] = 1 << 20; })},
        {"offset overflow", indexText([](nlohmann::json& j) { j[0]["offset"] = 0xffffffffffffff00ull; })},
        {"lz4 raw size", indexText([](nlohmann::json& j) { j[1]["rawSize"] = 4999; })},
        {"lz4 raw size huge", indexText([](nlohmann::json& j) { j[1]["rawSize"] = 1ull << 40; })},
        {"none raw size", indexText([](nlohmann::json& j) { j[0]["rawSize"] = 3; })},
        {"index not array", indexText([](nlohmann::json& j) { j = nlohmann::json::object(); })},
        {"lz4 payload", patch(good.size() - 10, "\xff\xff\xff\xff\xff\xff\xff")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BundleReader r;
        std::string err, out;
        bool ok = r.OpenMemory(c.bytes, err);
        // Damage may show on opening or only when an entry is decoded, so every entry is read
        // until the first failure. `ok` stops the loop before a reader that failed to open is
        // used.
        for (size_t i = 0; ok && i < r.entries().size(); ++i) ok = r.Read(i, out, err);
        EXPECT_FALSE(ok);
        // Callers get the same text whichever check failed, so they can compare for it.
        EXPECT_EQ(err, "corrupt bundle");
    }
    // Every truncation fails cleanly.
    for (size_t n = 0; n < good.size(); ++n) {
        std::string cut = good.substr(0, n);
        BundleReader r;
        std::string err, out;
        bool ok = r.OpenMemory(cut, err);
        for (size_t i = 0; ok && i < r.entries().size(); ++i) ok = r.Read(i, out, err);
        EXPECT_FALSE(ok) << n;
    }
}

class ScannerTest : public ::testing::Test {
protected:
    // The test framework makes a new fixture object for each test, so no test sees the files of
    // another.
    TestSupport::TempDir dir;
    // The source sits one level below the temporary folder, which leaves room beside it for the
    // attached roots that bundles.json names with "../".
    std::filesystem::path root() { return dir.path() / "ResourceAsset"; }
};

// The address is the package name plus the path without its extension. A double extension such as
// ".prefab.json" goes as a whole, but ".lua.txt" loses only ".txt", so "Lua/Login.lua.txt" becomes
// "Default/Lua/Login.lua". "a.PNG" shows that the case of the extension does not matter.
TEST_F(ScannerTest, TypesAddressesAndBundles) {
    struct Case {
        const char* file;
        const char* type;
        const char* address;
        const char* name;
    } cases[] = {
        {"Lua/Login.lua.txt", "TextAsset", "Default/Lua/Login.lua", "Login.lua"},
        {"Configs/appConfigs.txt", "TextAsset", "Default/Configs/appConfigs", "appConfigs"},
        {"UIWindow/W.prefab.json", "Template", "Default/UIWindow/W", "W"},
        {"SceneStreamed/Main.scene.json", "Scene", "Default/SceneStreamed/Main", "Main"},
        {"UI/a.PNG", "Texture", "Default/UI/a", "a"},
        {"UI/b.jpg", "Texture", "Default/UI/b", "b"},
        {"Sound/s.ogg", "AudioClip", "Default/Sound/s", "s"},
        {"Mat/m.mat.json", "Material", "Default/Mat/m", "m"},
        {"AnimationClip/c.anim.json", "AnimationClip", "Default/AnimationClip/c", "c"},
        {"Anim/hero.controller.json", "AnimatorController", "Default/Anim/hero", "hero"},
        {"README", "TextAsset", "Default/README", "README"},
    };
    // Every file gets the same two characters, which are valid JSON for the kinds that need it.
    // The image and sound files pass with them too, so their type here follows from the name.
    for (const auto& c : cases) PackageTest::WriteFile(root() / c.file, "{}");
    PackageTest::WriteFile(root() / ".git/x", "hidden");
    ScanResult r = ContentScanner::Scan("Default", root());
    ASSERT_EQ(r.error, "");
    // Equal counts also prove that the file under ".git" was skipped.
    ASSERT_EQ(r.assets.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Assets are looked up by path, so this test does not depend on the order of the scan.
        auto it = std::find_if(r.assets.begin(), r.assets.end(), [&](const ScannedAsset& a) { return a.info.path == c.file; });
        ASSERT_NE(it, r.assets.end());
        EXPECT_EQ(it->info.type, c.type);
        EXPECT_EQ(it->info.address, c.address);
        EXPECT_EQ(it->name, c.name);
        // Without a bundles.json the first folder names the bundle: "UI/a.PNG" goes to "UI". A
        // file directly in the root, such as README, goes to "root".
        EXPECT_EQ(r.bundles[static_cast<size_t>(it->info.bundle)].name, std::string(c.file).find('/') == std::string::npos
                                                                            ? "root"
                                                                            : std::string(c.file).substr(0, std::string(c.file).find('/')));
    }
}

TEST_F(ScannerTest, AttachedRootsAndExplicitOrder) {
    // "order" lists only Z, so Z comes first and B follows although it sorts before it. The
    // attached folder is given relative to the root and resolves to its sibling.
    PackageTest::WriteFile(root() / "bundles.json",
                           R"({"bundles":[{"folder":"Lua","bundle":"lua","tags":["Lua"]}],"order":["Lua/Z.lua.txt"],"attach":{"A":"../ResourceAssetA"}})");
    PackageTest::WriteFile(root() / "Lua/B.lua.txt", "b");
    PackageTest::WriteFile(root() / "Lua/Z.lua.txt", "z");
    PackageTest::WriteFile(dir.path() / "ResourceAssetA/UI/x.txt", "x");
    ScanResult r = ContentScanner::Scan("Default", root());
    ASSERT_EQ(r.error, "");
    std::vector<std::string> order;
    for (const auto& a : r.assets) order.push_back(a.info.address);
    EXPECT_EQ(order, (std::vector<std::string>{"Default/Lua/Z.lua", "Default/Lua/B.lua", "A/UI/x"}));
    EXPECT_EQ(r.assets[0].info.tags, std::vector<std::string>{"Lua"});
    // The bundle takes the attachment's name as a prefix, which keeps it apart from a "UI" bundle
    // of the main root.
    EXPECT_EQ(r.bundles[static_cast<size_t>(r.assets[2].info.bundle)].name, "A_UI");
}

// Scripts of attached roots join the one script bundle; `order` names them by "{attach}/{path}".
TEST_F(ScannerTest, AttachedScriptsShareTheScriptBundle) {
    PackageTest::WriteFile(root() / "bundles.json",
                           R"({"bundles":[{"folder":"Lua","bundle":"lua","tags":["Lua"]}],)"
                           R"("order":["A/Lua/Base.lua.txt","Lua/Mid.lua.txt"],"attach":{"A":"../ResourceAssetA","B":"../ResourceAssetB"}})");
    PackageTest::WriteFile(root() / "Lua/Mid.lua.txt", "m");
    PackageTest::WriteFile(root() / "Lua/Top.lua.txt", "t");
    PackageTest::WriteFile(dir.path() / "ResourceAssetA/Lua/Base.lua.txt", "a");
    PackageTest::WriteFile(dir.path() / "ResourceAssetA/Lua/Game.lua.txt", "g");
    PackageTest::WriteFile(dir.path() / "ResourceAssetB/Lua/Bonus.lua.txt", "b");
    PackageTest::WriteFile(dir.path() / "ResourceAssetB/UI/x.txt", "x");
    ScanResult r = ContentScanner::Scan("Default", root());
    ASSERT_EQ(r.error, "");
    std::vector<std::string> scripts, bundles;
    for (const auto& b : r.bundles) {
        bundles.push_back(b.name);
        if (b.name != "lua") continue;
        // A bundle holds indexes into `r.assets`, in the order its entries are to be loaded.
        for (size_t i : b.assets) scripts.push_back(r.assets[i].info.address);
    }
    // No "A_Lua" or "B_Lua" appears: scripts leave the usual prefix rule for attached folders,
    // while "B_UI" still follows it.
    EXPECT_EQ(bundles, (std::vector<std::string>{"lua", "B_UI"}));
    // The two ordered scripts lead, even though one belongs to an attachment. The rest follow root
    // by root: Top from the main root, then Game from A, then Bonus from B.
    EXPECT_EQ(scripts, (std::vector<std::string>{"A/Lua/Base.lua", "Default/Lua/Mid.lua", "Default/Lua/Top.lua",
                                                 "A/Lua/Game.lua", "B/Lua/Bonus.lua"}));
    // The tag of the script rule must reach attached scripts as well, so the one asset without
    // tags is the text file under B/UI.
    for (const auto& a : r.assets)
        EXPECT_EQ(a.info.tags.empty(), a.info.address == "B/UI/x") << a.info.address;
}

// Each expected text names the offending file, address or type. "UI/a.txt" and "UI/a.json" clash
// because addresses drop the extension.
TEST_F(ScannerTest, ErrorsNameTheFile) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        const char* error;
    } cases[] = {
        {"duplicate address", {{"UI/a.txt", ""}, {"UI/a.json", ""}}, "duplicate address Default/UI/a"},
        {"unknown data type", {{"Configs/x.asset.json", R"({"$type":"Nope"})"}}, "unknown data type 'Nope'"},
        {"data without type", {{"Configs/x.asset.json", R"({"a":1})"}}, "x.asset.json"},
        {"script bundle with an image", {{"bundles.json", R"({"bundles":[{"folder":"Lua","bundle":"lua","tags":["Lua"]}]})"}, {"Lua/a.png", ""}}, "Lua/a.png"},
        {"bad bundles.json", {{"bundles.json", "{"}}, "bundles.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so leftovers of the previous case would be scanned along
        // with the new files.
        std::filesystem::remove_all(root());
        for (const auto& [f, text] : c.files) PackageTest::WriteFile(root() / f, text);
        ScanResult r = ContentScanner::Scan("Default", root());
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
    EXPECT_NE(ContentScanner::Scan("Default", dir.path() / "none").error.find("not found"), std::string::npos);
}

// Two builds of the same source go to separate folders and must match byte for byte. File names
// come from content hashes, so any run-dependent byte would also rename bundles and force clients
// to download them again.
TEST_F(ScannerTest, BuildsAreDeterministic) {
    PackageTest::WriteDefaultSource(root());
    PackOptions o;
    o.version = "3_x";
    ASSERT_EQ(PackageBuilder::Build(dir.path(), dir.path() / "o1", o), "");
    ASSERT_EQ(PackageBuilder::Build(dir.path(), dir.path() / "o2", o), "");
    size_t files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path() / "o1")) {
        if (!e.is_regular_file()) continue;
        ++files;
        auto rel = e.path().lexically_relative(dir.path() / "o1");
        // The comparison sits inside EXPECT_TRUE so that a mismatch prints the path and not two
        // whole binary files.
        EXPECT_TRUE(PackageTest::ReadFile(e.path()) == PackageTest::ReadFile(dir.path() / "o2" / rel)) << rel;
    }
    // Without this, an output folder with hardly any files would let the loop pass while comparing
    // next to nothing.
    EXPECT_GT(files, 10u);
    auto catalog = nlohmann::json::parse(PackageTest::ReadFile(dir.path() / "o1/BuiltinContent/Default/catalog.json"));
    EXPECT_EQ(catalog["package"], "Default");
    EXPECT_EQ(catalog["version"], "3_x");
    // Each hash in the catalog is recomputed from the file it names, which ties the catalog to
    // what was really written.
    for (const auto& f : catalog["files"])
        EXPECT_EQ(ContentFiles::Sha256File(dir.path() / "o1/BuiltinContent/Default" / f["file"].get<std::string>()), f["sha256"]);
    // The .hash file holds the bare hex digest of the manifest's exact bytes, with no line break.
    EXPECT_EQ(PackageTest::ReadFile(dir.path() / "o1/server/android/Default/1.1.0.0/Default_3_x.hash"),
              ContentFiles::Sha256Hex(PackageTest::ReadFile(dir.path() / "o1/server/android/Default/1.1.0.0/Default_3_x.json")));
}

}  // namespace
