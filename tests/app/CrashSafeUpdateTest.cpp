// A client killed (SIGKILL) or out of disk space in the middle of a resource update still boots afterwards,
// offline and online, and its version record names a version whose files are all there.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/net/ContentServer.h"
#include "platform/package/PackageBuilder.h"
#include "support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ChildResult {
    bool killed = false;  // ended by SIGKILL
    int exitCode = -1;
    std::string output;
};

class CrashSafeUpdate : public ::testing::Test {
public:
    static constexpr const char* kV2 = "2_20261210T000000Z";
    static constexpr const char* kV3 = "3_20261220T000000Z";

    void SetUp() override {
        tmp = std::make_unique<TestSupport::TempDir>();
        data = tmp->path() / "data";
        www = tmp->path() / "www";
        fs::create_directories(www);
        server = std::make_unique<Engine::Net::ContentServer>(www);
        ASSERT_TRUE(server->Start(0));
    }
    void TearDown() override {
        server.reset();
        if (mounted) ::umount2(data.c_str(), MNT_DETACH);
        tmp.reset();
    }

    // Serves the demo content as `version`, its lobby logging "lobby: started (<version>)".
    void Serve(const std::string& version) {
        const fs::path src = tmp->path() / ("src-" + version);
        fs::remove_all(src);
        fs::copy(TestSupport::SourceDir() / "content/demo/FrameWork", src, fs::copy_options::recursive);
        const fs::path lobby = src / "ResourceAsset/Lua/Lobby.lua.txt";
        std::string text = ReadFile(lobby);
        const std::string line = "Debug.Log(\"lobby: started\")";
        const auto at = text.find(line);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, line.size(), "Debug.Log(\"lobby: started (" + version + ")\")");
        std::ofstream(lobby, std::ios::binary) << text;
        Engine::Package::PackOptions o;
        o.version = version;
        const fs::path out = tmp->path() / ("pack-" + version);
        ASSERT_EQ(Engine::Package::PackageBuilder::Build(src, out, o), "");
        fs::copy(out / "server", www, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }

    ChildResult RunChild(const std::string& cdn, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{HUB_BOOT_CHILD, "--data", data.string(), "--appdata", HUB_APPDATA_DIR,
                                      "--cdn", cdn, "--seconds", "90"};
        args.insert(args.end(), extra.begin(), extra.end());
        const fs::path out = tmp->path() / ("child-" + std::to_string(++runs) + ".log");
        const std::string resources = TestSupport::ResourcesDir().string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::setenv("HUB_RESOURCES", resources.c_str(), 0);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ChildResult r;
        r.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.output = ReadFile(out) + "\n[child wait status " + std::to_string(status) + "]\n";
        return r;
    }
    ChildResult Online(std::vector<std::string> extra = {}) { return RunChild(server->BaseUrl(), std::move(extra)); }
    ChildResult Offline() { return RunChild("http://127.0.0.1:1"); }

    // The recorded version, and whether every bundle its manifest names is on disk ("" when none is recorded).
    std::string Recorded() const {
        auto j = nlohmann::json::parse(ReadFile(data / "PersistentData/PlayerPrefs.json"), nullptr, false);
        if (!j.is_object() || !j.contains("GAME_VERSION_Default")) return "";
        return j["GAME_VERSION_Default"].value("v", "");
    }
    bool Complete(const std::string& version) const {
        const fs::path cache = data / "PersistentData/ContentCache/Default";
        auto m = nlohmann::json::parse(ReadFile(cache / ("Manifests/Default_" + version + ".json")), nullptr, false);
        if (!m.is_object()) return false;
        std::error_code ec;
        for (const auto& b : m["bundles"]) {
            const std::string file = b["file"];
            const auto size = b["size"].get<std::uintmax_t>();
            if (fs::file_size(cache / "Bundles" / file, ec) != size &&
                fs::file_size(fs::path(HUB_APPDATA_DIR) / "BuiltinContent/Default" / file, ec) != size)
                return false;
        }
        return true;
    }
    static bool LobbyRan(const ChildResult& r, const std::string& version = "") {
        const std::string line = version.empty() ? "lobby: started" : "lobby: started (" + version + ")";
        return !r.killed && r.exitCode == 0 && r.output.find(line) != std::string::npos;
    }
    // Restarts offline and online: the lobby runs and the record stays on a complete version.
    void ExpectBootsOfflineAndOnline() {
        const ChildResult offline = Offline();
        EXPECT_TRUE(LobbyRan(offline)) << offline.output;
        EXPECT_EQ(offline.output.find("主包不完整，强制更新"), std::string::npos);
        EXPECT_TRUE(Complete(Recorded())) << "recorded: " << Recorded();
        const ChildResult online = Online();
        EXPECT_TRUE(LobbyRan(online, kV3)) << online.output;
        EXPECT_TRUE(Complete(Recorded())) << "recorded: " << Recorded();
    }

    std::unique_ptr<TestSupport::TempDir> tmp;
    fs::path data, www;
    std::unique_ptr<Engine::Net::ContentServer> server;
    bool mounted = false;
    int runs = 0;
};

struct KillCase {
    const char* name;
    const char* line;  // the child dies the moment it logs this
};

class KillDuringUpdate : public CrashSafeUpdate, public ::testing::WithParamInterface<KillCase> {};

// Version 2 is on record and on disk; the update to version 3 is killed at one of its steps.
TEST_P(KillDuringUpdate, TheNextStartsRunTheLobbyOnACompleteVersion) {
    Serve(kV2);
    const ChildResult first = Online();
    ASSERT_TRUE(LobbyRan(first, kV2)) << first.output;
    ASSERT_EQ(Recorded(), kV2);
    Serve(kV3);
    const std::string line = GetParam().line;
    const ChildResult killed = Online({"--kill-at", line});
    ASSERT_TRUE(killed.killed) << killed.output;
    ExpectBootsOfflineAndOnline();
}

INSTANTIATE_TEST_SUITE_P(Steps, KillDuringUpdate,
                         ::testing::Values(KillCase{"DownloadDone", "Default本地版本更新为"},
                                           KillCase{"ReloadStart", "【ReloadScene】 start"},
                                           KillCase{"ReloadEnd", "【ReloadScene】 end"},
                                           KillCase{"InTheNewLobby", "lobby: started (3_20261220T000000Z)"}),
                         [](const auto& p) { return std::string(p.param.name); });

// The disk fills up (a small tmpfs where the test may mount one; otherwise the preference file is made
// unwritable) as the finished download's version is recorded: the record stays on version 2, whose files are
// kept, and every later start runs.
TEST_F(CrashSafeUpdate, AFailedVersionRecordKeepsThePreviousVersion) {
    fs::create_directories(data);
    mounted = ::mount("tmpfs", data.c_str(), "tmpfs", 0, "size=16m") == 0;
    Serve(kV2);
    const ChildResult first = Online();
    ASSERT_TRUE(LobbyRan(first, kV2)) << first.output;
    ASSERT_EQ(Recorded(), kV2);
    Serve(kV3);
    const ChildResult full = Online({mounted ? "--fill-disk-at" : "--block-prefs-at", "Default本地版本更新为"});
    EXPECT_NE(full.output.find(mounted ? "disk full" : "preference writes fail"), std::string::npos) << full.output;
    EXPECT_NE(full.output.find("the files of the previous version are kept"), std::string::npos) << full.output;
    EXPECT_TRUE(LobbyRan(full, kV3)) << full.output;
    EXPECT_EQ(Recorded(), kV2);
    EXPECT_TRUE(Complete(kV2));
    // Offline with the disk still full, then online with space again.
    const ChildResult offline = Offline();
    EXPECT_TRUE(LobbyRan(offline, kV2)) << offline.output;
    fs::remove(data / "filler");
    fs::remove_all(data / "PersistentData/PlayerPrefs.json.tmp");
    ExpectBootsOfflineAndOnline();
}

}  // namespace
