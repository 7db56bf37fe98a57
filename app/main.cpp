// hub: the client executable.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BaseFrame/Common/AppSettings.h"
#include "ContentCommands.h"
#include "HotReload.h"
#include "HUD/EasyLua/Src/LuaReloader.h"
#include "RunSettings.h"
#include "Startup.h"
#include "Unattended.h"
#include "Watchdog.h"
#include "platform/assets/SceneManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Application.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/package/PackageManager.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/ScreenCapture.h"
#include "platform/storage/PlayerPrefs.h"

namespace {

// Differs from the 1 and 2 that this file returns for failed work and bad usage, so a calling
// script can tell a stuck run apart.
constexpr int kWatchdogExitCode = 3;

void PrintHelp() {
    std::puts(
        "usage: hub <command> [options]\n"
        "\n"
        "commands:\n"
        "  run        start the client and tick frames\n"
        "  pack       hub pack SRC OUT: build content packages (hub pack --help)\n"
        "  serve      hub serve DIR --port P [--peers]: static content server on 127.0.0.1 (and echo peers)\n"
        "  paths      hub paths make DIR [--seed N] | dump FILE: ball-path package files\n"
        "\n"
        "run options (the client boots from the first built-in scene and runs until the scripts quit):\n"
        "  --frames N       stop after N frames\n"
        "  --seconds S      stop after S seconds of running time\n"
        "                   with either limit, a frame still running 2 s past S, or any frame running 30 s,\n"
        "                   ends the process with exit code 3 (\"hub: watchdog: ...\")\n"
        "  --data DIR       persistent-data folder (default: ~/.local/share/tarvik-hub)\n"
        "  --platform P     android (default), ios, linux, windows, webgl\n"
        "  --channel C      distribution channel (Google, Official, HM, Apple, Windows; default: the build setting)\n"
        "  --editor         editor run: content from the source folders, no update flow\n"
        "  --hot-reload     with --editor: watch the default package's scripts and reload each one changed\n"
        "  --cdn URL        content server base address (packages below URL, update settings and \"cdn\" at URL/cdn)\n"
        "  --answer A       answer the update confirm window unattended: yes or skip\n"
        "  --fps N          frames per second to aim for (default 60)\n"
        "  --shell FILE     answers of the stub native shell (JSON)\n"
        "  --audio-out FILE write the whole run's sound mix to FILE (16-bit PCM WAV)\n"
        "  --audio-device   play on the machine's sound output instead of rendering offline\n"
        "  --settings FILE  settings for this run (key TAB value per line); credentials go to the protected store\n"
        "  --mic FILE       the voice microphone: a 16 kHz mono WAV file (or tone, noise)\n"
        "  --size WxH       screen size in pixels (default 1920x1080)\n"
        "  --capture FILE   write the last frame drawn as PNG when the run ends\n"
        "  --help           this text\n"
        "\n"
        "environment:\n"
        "  HUB_APPDATA      the application's data folder: BuiltinContent/ (the built-in content packages, as\n"
        "                   `hub pack` writes them) and FrameWork/ (the content source folders, for --editor);\n"
        "                   default: appdata/ next to the executable or its parent folder");
}

// Tries XDG_DATA_HOME, then HOME, then the temporary folder. A variable that is set but empty
// counts as unset; otherwise the result would be a path relative to the working folder.
std::filesystem::path DefaultDataRoot() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::filesystem::path(x) / "tarvik-hub";
    if (const char* h = std::getenv("HOME"); h && *h) return std::filesystem::path(h) / ".local/share/tarvik-hub";
    return std::filesystem::temp_directory_path() / "tarvik-hub";
}

// The application's own read-only data (built-in content packages, content source folders): "appdata" next to
// the executable or its parent folder, or $HUB_APPDATA.
std::filesystem::path AppDataDir() {
    // An explicit folder is taken as given, with no test that it exists.
    if (const char* env = std::getenv("HUB_APPDATA"); env && *env) return env;
    std::error_code ec;
    // The link names the running executable itself, so the result does not depend on the working
    // folder. For /opt/hub/bin/hub the candidates are /opt/hub/bin/appdata and then
    // /opt/hub/appdata.
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        for (const auto& p : {exe.parent_path() / "appdata", exe.parent_path().parent_path() / "appdata"})
            if (std::filesystem::is_directory(p, ec)) return p;
    // Last resort, when the link cannot be read or neither candidate is a folder. The path is
    // returned even if nothing is there.
    return std::filesystem::current_path() / "appdata";
}

// What the command line asked for, filled by main and read by Run. A negative frames or seconds
// means no limit, and an empty string or path means the option was not given, which is what Run
// tests before it applies one.
struct RunOptions {
    long long frames = -1;
    double seconds = -1;
    double fps = 60;
    std::filesystem::path data;
    std::string shell;
    std::string settings;
    std::string mic;
    Engine::RuntimePlatform platform = Engine::RuntimePlatform::Android;
    bool editor = false;
    bool hotReload = false;
    std::string channel, cdn, answer;
    std::filesystem::path audioOut;
    bool audioDevice = false;
    int width = 1920, height = 1080;
    std::string capture;
};


// Accepts text only if strtod consumes it to the end: "1.5" and "1e3" pass, "12x" leaves a rest
// and fails, and empty text fails because nothing was read. out is written even on failure.
bool ParseNumber(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end && *end == '\0' && end != text;
}

// Splits at the first x, so "1280x720" gives 1280 and 720. w and h are written only once both
// halves have passed, so a refused size leaves the defaults in place.
bool ParseSize(const std::string& text, int& w, int& h) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    double a = 0, b = 0;
    if (!ParseNumber(text.substr(0, x).c_str(), a) || !ParseNumber(text.substr(x + 1).c_str(), b)) return false;
    // Each side must be a whole number from 1 to 16384: "0x720" and "1280.5x720" are both refused.
    if (a < 1 || b < 1 || a > 16384 || b > 16384 || a != static_cast<int>(a) || b != static_cast<int>(b)) return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

// Sets up the world and its services, ticks frames until a quit or a limit, then tears down in a
// fixed order. Returns 2 if the settings file cannot be applied, 1 if a requested sound file
// cannot be opened, and otherwise the application's exit code, which a failed capture turns from 0
// into 1.
int Run(const RunOptions& opt) {
    Engine::WorldOptions wo;
    wo.root = opt.data.empty() ? DefaultDataRoot() : opt.data;
    wo.persistentDataPath = wo.root / "PersistentData";
    wo.dataPath = AppDataDir();
    wo.platform = opt.platform;
    wo.isEditor = opt.editor;
    wo.screenWidth = opt.width;
    wo.screenHeight = opt.height;
    // The options are moved into the world, so from here on the paths and platform are read back
    // through world.app().
    Engine::World world(std::move(wo));
    // Kept for the end of the run, where it decides whether a capture is tried and which error
    // text is logged.
    const bool drawing = Engine::GraphicsDevice::Available();
    HubApp::RegisterSystem();
    HubApp::StartServices(world.app().platform == Engine::RuntimePlatform::Android, opt.shell);
    if (!opt.settings.empty() && !HubApp::ApplyRunSettings(opt.settings)) return 2;
    // The microphone and channel options are set after the settings file has been applied, so the
    // command line has the last word.
    if (!opt.mic.empty()) Tarvik::AppSettings::SetValue(std::string("voiceMic"), opt.mic);
    if (!opt.channel.empty()) Tarvik::AppSettings::SetChannel(opt.channel);
    if (!opt.cdn.empty()) {
        // Trailing slashes are cut so that adding "/cdn" below gives exactly one: a base ending in
        // "/files//" becomes "/files" and then "/files/cdn".
        std::string base = opt.cdn;
        while (!base.empty() && base.back() == '/') base.pop_back();
        Tarvik::AppSettings::ExportURL(base);
        Tarvik::AppSettings::ExportCdn(base + "/cdn");
    }
    if (!opt.answer.empty()) {
        Engine::GameObject* go = Engine::GameObject::Create("UnattendedAnswer");
        // The object is made before the first scene is loaded and has to survive that load and
        // later ones, or nothing would be there to answer the window.
        Engine::Object::DontDestroyOnLoad(go);
        go->AddComponent<HubApp::UnattendedAnswer>()->answer =
            opt.answer == "skip" ? HubApp::UnattendedAnswer::Answer::Skip : HubApp::UnattendedAnswer::Answer::Yes;
    }
    Engine::Debug::Log(std::string("hub: engine started (") + Engine::RuntimePlatformName(opt.platform) +
                       (opt.editor ? ", editor" : "") + ", channel " + Tarvik::AppSettings::GetChannel() +
                       "), persistent data in " + world.app().persistentDataPath + ", content from " +
                       world.app().dataPath);
    Engine::AudioOptions ao;
    ao.outputDevice = opt.audioDevice;
    ao.wavOut = opt.audioOut;
    std::unique_ptr<Engine::AudioSystem> audio;
    // Failing to open sound is logged and the run goes on with a null audio pointer, unless a
    // sound file was asked for: then the run could not deliver its result, so it stops with 1.
    try {
        audio = Engine::AudioSystem::Open(ao);
    } catch (const std::exception& e) {
        Engine::Debug::LogError(std::string("hub: ") + e.what());
        if (!opt.audioOut.empty()) return 1;
    }
    // Editor runs only: --hot-reload, or a reloader setting of the working folder that reads True.
    std::unique_ptr<HubApp::ScriptWatcher> scriptWatcher;
    if (opt.editor) {
        std::error_code ec;
        // The option wins over the settings file, which is read only when the option is absent and
        // the file exists.
        if (opt.hotReload) Tarvik::LuaReloader::IsOpenLuaReloader = true;
        else if (std::filesystem::exists(Tarvik::LuaReloader::SETTINGS_FILE_PATH, ec)) Tarvik::LuaReloader::LoadSettings();
        if (Tarvik::LuaReloader::IsOpenLuaReloader) scriptWatcher = HubApp::HotReload::Start(world);
    } else if (opt.hotReload) {
        Engine::Debug::LogWarning("hub: --hot-reload needs --editor; ignored");
    }
    // Comes after the registrations, settings and content addresses, because the first scene's
    // objects and scripts may use them as soon as they start.
    Engine::SceneManager::LoadScene(0);

    // A limited run ends even when a frame is stuck.
    std::unique_ptr<HubApp::Watchdog> watchdog;
    // Built after the set-up, so a slow start does not count towards the watchdog's limits. Only
    // seconds is passed, which leaves the grace at 2 s and the longest frame at 30 s. With
    // --frames alone seconds is -1 and just the frame rule applies.
    if (opt.frames >= 0 || opt.seconds >= 0)
        watchdog = std::make_unique<HubApp::Watchdog>(HubApp::Watchdog::Limits{opt.seconds}, [](const std::string& reason) {
            std::fprintf(stderr, "hub: watchdog: %s; ending the process\n", reason.c_str());
            // Ends the process without running destructors or exit handlers. This is called on the
            // watchdog's thread while the main thread may be stuck in a frame, and orderly
            // clean-up could wait for it forever.
            std::_Exit(kWatchdogExitCode);
        });
    // At the default 60 frames per second this is about 16.7 ms.
    const auto frameTime = std::chrono::duration<double>(1.0 / opt.fps);
    auto next = std::chrono::steady_clock::now();
    long long frames = 0;
    while (!Engine::Application::IsQuitRequested()) {
        // Both limits are tested before the tick, so --frames 0 draws nothing and --frames 5 ticks
        // exactly five times unless something else ends the run earlier.
        if (opt.frames >= 0 && frames >= opt.frames) break;
        if (opt.seconds >= 0 && world.RealtimeSinceStartup() >= opt.seconds) break;
        if (watchdog) watchdog->FrameStarted();
        world.Tick();
        if (watchdog) watchdog->FrameEnded();
        ++frames;
        // The deadline moves on from the previous deadline, not from now, so a late frame is made
        // up for. At 60 frames per second, a first frame of 20 ms overruns its 16.7 ms, and the
        // second still aims for 33.3 ms. A deadline already past makes the sleep return at once.
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(frameTime);
        std::this_thread::sleep_until(next);
    }
    // Stopped before the capture and shutdown, which would otherwise run on against the --seconds
    // limit and could be cut off.
    watchdog.reset();
    scriptWatcher.reset();
    Engine::Debug::Log("hub: stopped after " + std::to_string(frames) + " frames");
    // Read while the world is still up; the shutdown comes further down.
    int code = world.app().exitCode;
    if (!opt.capture.empty()) {
        // Has to happen before the world and the graphics device are shut down, while there is
        // still a picture to read.
        if (drawing && Engine::ScreenCapture::CaptureScreenshot(opt.capture)) {
            Engine::Debug::Log("hub: captured " + opt.capture + " (" + std::to_string(opt.width) + "x" +
                               std::to_string(opt.height) + ")");
        } else {
            Engine::Debug::LogError("hub: cannot capture " + opt.capture + (drawing ? "" : ": no graphics device"));
            // Only a successful run is turned into a failure; a nonzero code set by the
            // application is kept.
            if (code == 0) code = 1;
        }
    }
    // Transfers still running end while the objects waiting on them are alive.
    Engine::Package::PackageManager::Destroy();
    world.Shutdown();
    // GPU objects still held (statics, caches) go while the context exists.
    Engine::GraphicsDevice::Shutdown();
    // Closed after the world's shutdown, so sound is still there for objects that end during it.
    audio.reset();
    return code;
}

}  // namespace

// Dispatches on the first argument. Bad usage gives 2, and a known command gives its own result.
// The program name is left out of args, so args[0] is the command.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintHelp();
        // Calling with no command prints the same help as asking for it but counts as bad usage.
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "pack") return PackCommand(args);
    if (args[0] == "serve") return ServeCommand(args);
    if (args[0] == "paths") return PathsCommand(args);
    if (args[0] == "run") {
        RunOptions opt;
        for (size_t i = 1; i < args.size(); ++i) {
            const std::string& a = args[i];
            // Takes the argument after the current option and moves i onto it, so the loop's own
            // step then lands on the next option. A missing value ends the process with 2. The
            // returned pointer stays valid because args is not changed while parsing.
            auto value = [&](const char* name) -> const char* {
                if (i + 1 >= args.size()) {
                    std::fprintf(stderr, "hub: %s needs a value\n", name);
                    std::exit(2);
                }
                return args[++i].c_str();
            };
            // In the chain below a value is fetched only after the option's name has matched. If
            // the value is then refused, no later name matches either, so control falls through to
            // the error branch. A fractional --frames is cut down: 2.9 gives 2.
            double n = 0;
            if (a == "--help") { PrintHelp(); return 0; }
            else if (a == "--frames" && ParseNumber(value("--frames"), n) && n >= 0) opt.frames = static_cast<long long>(n);
            else if (a == "--seconds" && ParseNumber(value("--seconds"), n) && n >= 0) opt.seconds = n;
            else if (a == "--fps" && ParseNumber(value("--fps"), n) && n > 0) opt.fps = n;
            else if (a == "--data") opt.data = value("--data");
            else if (a == "--shell") opt.shell = value("--shell");
            else if (a == "--settings") opt.settings = value("--settings");
            else if (a == "--mic") opt.mic = value("--mic");
            else if (a == "--platform" && Engine::ParseRuntimePlatform(value("--platform"), opt.platform)) {}
            else if (a == "--channel") opt.channel = value("--channel");
            else if (a == "--editor") opt.editor = true;
            else if (a == "--hot-reload") opt.hotReload = true;
            else if (a == "--size" && ParseSize(value("--size"), opt.width, opt.height)) {}
            else if (a == "--capture") opt.capture = value("--capture");
            else if (a == "--cdn") opt.cdn = value("--cdn");
            else if (a == "--audio-out") opt.audioOut = value("--audio-out");
            else if (a == "--audio-device") opt.audioDevice = true;
            else if (a == "--answer" && (opt.answer = value("--answer"), opt.answer == "yes" || opt.answer == "skip")) {}
            else {
                // The name a still refers to the option, even when value() has moved i on, so the
                // message shows the option and not its value.
                std::fprintf(stderr, "hub: bad option or value: %s\n", a.c_str());
                return 2;
            }
        }
        return Run(opt);
    }
    std::fprintf(stderr, "hub: unknown command '%s' (try hub --help)\n", args[0].c_str());
    return 2;
}
