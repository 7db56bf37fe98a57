// The client as `hub run` boots it, for tests that crash it: it kills itself with SIGKILL, fills its disk, or
// makes its preference file unwritable, the moment a given line is logged.
//   hub_boot_child --data DIR --appdata DIR --cdn URL [--seconds S] [--kill-at TEXT] [--fill-disk-at TEXT]
//                  [--block-prefs-at TEXT]
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "BaseFrame/Common/AppSettings.h"
#include "app/Startup.h"
#include "platform/assets/SceneManager.h"
#include "platform/core/Application.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/package/PackageManager.h"
#include "platform/render/GraphicsDevice.h"

namespace {

// Writes into `folder` until the file system is full.
void FillDisk(const std::filesystem::path& folder) {
    const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    static const std::string block(64 * 1024, 'f');
    for (size_t piece = block.size(); piece > 0; piece /= 2)
        while (::write(fd, block.data(), piece) == static_cast<ssize_t>(piece)) {
        }
    ::fsync(fd);
    ::close(fd);
    std::fprintf(stderr, "boot child: disk full\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::string data, appdata, cdn, killAt, fillAt, blockAt;
    double seconds = 60;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--data") data = v;
        else if (a == "--appdata") appdata = v;
        else if (a == "--cdn") cdn = v;
        else if (a == "--seconds") seconds = std::atof(v.c_str());
        else if (a == "--kill-at") killAt = v;
        else if (a == "--fill-disk-at") fillAt = v;
        else if (a == "--block-prefs-at") blockAt = v;
    }
    Engine::WorldOptions wo;
    wo.root = data;
    wo.persistentDataPath = wo.root / "PersistentData";
    wo.dataPath = appdata;
    wo.platform = Engine::RuntimePlatform::Android;
    Engine::World world(std::move(wo));
    HubApp::RegisterSystem();
    auto shell = HubApp::StartServices(true, "");
    Tarvik::AppSettings::ExportURL(cdn);
    Tarvik::AppSettings::ExportCdn(cdn + "/cdn");
    bool filled = false;
    Engine::Debug::AddListener([&](const std::string& line, const std::string&, Engine::LogType) {
        if (!killAt.empty() && line.find(killAt) != std::string::npos) {
            std::fprintf(stderr, "boot child: killed at \"%s\"\n", line.c_str());
            std::raise(SIGKILL);
        }
        if (!fillAt.empty() && !filled && line.find(fillAt) != std::string::npos) {
            filled = true;
            FillDisk(data);
        }
        if (!blockAt.empty() && line.find(blockAt) != std::string::npos) {
            // A folder where the preference store writes its temp file: every save fails from here on.
            std::error_code ec;
            std::filesystem::create_directories(std::filesystem::path(data) / "PersistentData/PlayerPrefs.json.tmp/x", ec);
            std::fprintf(stderr, "boot child: preference writes fail\n");
        }
    });
    Engine::SceneManager::LoadScene(0);
    while (!Engine::Application::IsQuitRequested() && world.RealtimeSinceStartup() < seconds) {
        world.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int code = Engine::Application::IsQuitRequested() ? world.app().exitCode : 3;
    // As the hub ends: transfers still running end while the objects waiting on them are alive, and GPU objects
    // still held go while the context exists.
    Engine::Package::PackageManager::Destroy();
    world.Shutdown();
    Engine::GraphicsDevice::Shutdown();
    return code;
}
