// A content server that breaks the rules: redirects to another host, endless bodies, impossible sizes.
#include "PackageTestSupport.h"

#include <nlohmann/json.hpp>

#include "platform/core/Debug.h"
#include "platform/package/ContentFiles.h"
#include "platform/package/ResourcePackage.h"

using namespace Engine;
using namespace Engine::Package;
using PackageTest::PackageFixture;

namespace {

// Runs two servers: the base fixture's own, which publishes v1, and `other`, which offers
// different content under the same file names. The tests make the first one misbehave through
// faults and use the second to see whether a client ever strays to it.
class HostileServerTest : public PackageFixture {
public:
    void SetUp() override {
        PackageFixture::SetUp();
        PackageTest::WriteDefaultSource(Src("v1"), "v1");
        v1 = Build("v1", kV1);
        StartServer();
        Publish(v1);
        // Another host with content of its own under the same names.
        PackageTest::WriteDefaultSource(Src("evil"), "v2");
        const auto evil = Build("evil", kV1);
        other = std::make_unique<Net::ContentServer>(evil / "server");
        // Port 0 lets the system choose a free port, so OtherHost can build its address only after
        // this has succeeded.
        ASSERT_TRUE(other->Start(0));
        // The published manifest is kept as parsed JSON. Tests take real file names and sizes from
        // it and edit copies of it.
        manifest = nlohmann::json::parse(PackageTest::ReadFile(Line(v1) / (std::string("Default_") + kV1 + ".json")));
    }
    void TearDown() override {
        other.reset();
        PackageFixture::TearDown();
    }
    std::string OtherHost() const { return "http://0.0.0.0:" + std::to_string(other->port()); }
    std::string Bundle(size_t i) const { return manifest["bundles"][i]["file"]; }
    // Serves `m` as the manifest of kV1, with its matching hash.
    void ServeManifest(const nlohmann::json& m) {
        const std::string text = m.dump();
        const std::string base = std::string("Default_") + kV1;
        server->SetFault(UrlPath(base + ".json"), Net::ContentReply::Body(text));
        server->SetFault(UrlPath(base + ".hash"), Net::ContentReply::Body(ContentFiles::Sha256Hex(text)));
    }
    std::vector<std::string> CachedBundles() {
        std::vector<std::string> out;
        std::error_code ec;
        // The error code form yields an empty list when the folder does not exist yet, where the
        // plain form would throw.
        for (const auto& e : std::filesystem::directory_iterator(CacheDir() / "Bundles", ec)) out.push_back(e.path().filename().string());
        return out;
    }

    std::filesystem::path v1;
    std::unique_ptr<Net::ContentServer> other;
    nlohmann::json manifest;
};

TEST_F(HostileServerTest, ARedirectToAnotherHostFailsEveryKindOfFileWithItsReason) {
    const std::string base = std::string("Default_") + kV1;
    struct Case {
        // `step` is the prefix Update puts before the message, so it shows which stage failed: the
        // .hash and .json files both belong to the manifest stage.
        std::string file, step;
    } cases[] = {
        {"Default.version", "version: "},
        {base + ".hash", "manifest: "},
        {base + ".json", "manifest: "},
        {Bundle(0), "download: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A new client and a cleared fault list mean that each case breaks exactly one file and
        // everything before it works.
        RestartClient();
        server->ClearFaults();
        const std::string target = OtherHost() + UrlPath(c.file);
        server->SetFault(UrlPath(c.file), Net::ContentReply::Redirect(target));
        ResourcePackage* pkg = HostPackage(Base(), false);
        LogCapture log;
        const std::string error = Update(pkg, 1);
        EXPECT_TRUE(error.starts_with(c.step)) << error;
        // The failed try is logged with its reason too, not only the failure of the step.
        size_t tries = 0;
        // Each comparison adds 0 or 1, so `tries` counts the log messages that carry the reason.
        for (const auto& m : log.Messages()) tries += m.condition.find("refused: content addresses must be https") != std::string::npos;
        EXPECT_GE(tries, 1u) << log.Dump();
        EXPECT_NE(error.find("refused: content addresses must be https (or loopback): " + target), std::string::npos) << error;
        // An error alone would not prove that the redirect was refused in time. The empty log of
        // the second server shows that no request ever reached it.
        EXPECT_EQ(other->Log().size(), 0u);
        for (const auto& f : CachedBundles()) EXPECT_NE(f, Bundle(0));
    }
}

TEST_F(HostileServerTest, AnEndlessBundleStopsAtItsManifestSize) {
    // Read from the manifest rather than written as a number, since it changes with the built
    // content. The client must use this same size as its limit, because the reply itself has no
    // end.
    const std::int64_t size = manifest["bundles"][0]["size"];
    server->SetFault(UrlPath(Bundle(0)), Net::ContentReply::Endless());
    ResourcePackage* pkg = HostPackage(Base(), false);
    const std::string error = Update(pkg, 1);
    EXPECT_EQ(error, "download: download failed: " + Bundle(0) + ": size over " + std::to_string(size) + " bytes (" +
                         server->BaseUrl() + UrlPath(Bundle(0)) + ")");
    // Nothing of it stays: no bundle, no part file.
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(CacheDir() / "Bundles" / Bundle(0), ec));
    EXPECT_FALSE(std::filesystem::exists(CacheDir() / "Temp" / (Bundle(0) + ".part"), ec));
}

TEST_F(HostileServerTest, EndlessTextRepliesStopAtTheirCaps) {
    for (const std::string& file : {std::string("Default.version"), std::string("Default_") + kV1 + ".json"}) {
        SCOPED_TRACE(file);
        RestartClient();
        server->ClearFaults();
        server->SetFault(UrlPath(file), Net::ContentReply::Endless());
        ResourcePackage* pkg = HostPackage(Base(), false);
        const std::string error = Update(pkg);
        // The two caps differ: 16777216 bytes (16 MiB) for the manifest and 1048576 bytes (1 MiB)
        // for the version text.
        EXPECT_NE(error.find(file.ends_with(".json") ? "response larger than 16777216 bytes" : "response larger than 1048576 bytes"),
                  std::string::npos)
            << error;
    }
}

// All three edits must give the same message, which shows that each size is judged by itself. With
// INT64_MAX twice, a check that began by adding would already have overflowed.
TEST_F(HostileServerTest, AManifestWithImpossibleSizesIsRefused) {
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> edit;
    } cases[] = {
        {"two bundles of INT64_MAX", [](nlohmann::json& m) {
             m["bundles"][0]["size"] = INT64_MAX;
             m["bundles"][1]["size"] = INT64_MAX;
         }},
        {"1e30", [](nlohmann::json& m) { m["bundles"][0]["size"] = 1e30; }},
        {"negative", [](nlohmann::json& m) { m["bundles"][0]["size"] = -365; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestartClient();
        // Edits go to a copy, so the next case starts again from the published manifest.
        auto m = manifest;
        c.edit(m);
        ServeManifest(m);
        ResourcePackage* pkg = HostPackage(Base(), false);
        const std::string error = Update(pkg);
        EXPECT_EQ(error, "manifest: manifest is not valid: bundle size is not an integer from 0 to " +
                             std::to_string(PackageManifest::kMaxBundleBytes));
        // The client is new in each case, so no earlier manifest is active and a refused one must
        // leave the pointer null.
        EXPECT_EQ(pkg->ActiveManifest(), nullptr);
    }
}

}  // namespace
