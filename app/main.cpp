// hub: the client executable.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ContentCommands.h"
#include "Startup.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/storage/PlayerPrefs.h"

namespace {

void PrintHelp() {
    std::puts(
        "usage: hub <command> [options]\n"
        "\n"
        "commands:\n"
        "  run        start the client and tick frames\n"
        "  pack       hub pack SRC OUT: build content packages (hub pack --help)\n"
        "  serve      hub serve DIR --port P: static content server on 127.0.0.1\n"
        "\n"
        "run options:\n"
        "  --frames N     stop after N frames\n"
        "  --seconds S    stop after S seconds of running time\n"
        "  --data DIR     persistent-data folder (default: ~/.local/share/tarvik-hub)\n"
        "  --fps N        frames per second to aim for (default 60)\n"
        "  --shell FILE   answers of the stub native shell (JSON)\n"
        "  --help         this text");
}

std::filesystem::path DefaultDataRoot() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::filesystem::path(x) / "tarvik-hub";
    if (const char* h = std::getenv("HOME"); h && *h) return std::filesystem::path(h) / ".local/share/tarvik-hub";
    return std::filesystem::temp_directory_path() / "tarvik-hub";
}

struct RunOptions {
    long long frames = -1;
    double seconds = -1;
    double fps = 60;
    std::filesystem::path data;
    std::string shell;
};

bool ParseNumber(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end && *end == '\0' && end != text;
}

int Run(const RunOptions& opt) {
    Engine::WorldOptions wo;
    wo.root = opt.data.empty() ? DefaultDataRoot() : opt.data;
    wo.persistentDataPath = wo.root / "PersistentData";
    wo.platform = Engine::RuntimePlatform::Android;
    Engine::World world(std::move(wo));
    HubApp::RegisterSystem();
    HubApp::StartServices(world.app().platform == Engine::RuntimePlatform::Android, opt.shell);
    Engine::Debug::Log("hub: engine started, persistent data in " + world.app().persistentDataPath);

    const auto frameTime = std::chrono::duration<double>(1.0 / opt.fps);
    auto next = std::chrono::steady_clock::now();
    long long frames = 0;
    while (!Engine::Application::IsQuitRequested()) {
        if (opt.frames >= 0 && frames >= opt.frames) break;
        if (opt.seconds >= 0 && world.RealtimeSinceStartup() >= opt.seconds) break;
        world.Tick();
        ++frames;
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(frameTime);
        std::this_thread::sleep_until(next);
    }
    Engine::Debug::Log("hub: stopped after " + std::to_string(frames) + " frames");
    int code = world.app().exitCode;
    world.Shutdown();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintHelp();
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "pack") return PackCommand(args);
    if (args[0] == "serve") return ServeCommand(args);
    if (args[0] == "run") {
        RunOptions opt;
        for (size_t i = 1; i < args.size(); ++i) {
            const std::string& a = args[i];
            auto value = [&](const char* name) -> const char* {
                if (i + 1 >= args.size()) {
                    std::fprintf(stderr, "hub: %s needs a value\n", name);
                    std::exit(2);
                }
                return args[++i].c_str();
            };
            double n = 0;
            if (a == "--help") { PrintHelp(); return 0; }
            else if (a == "--frames" && ParseNumber(value("--frames"), n) && n >= 0) opt.frames = static_cast<long long>(n);
            else if (a == "--seconds" && ParseNumber(value("--seconds"), n) && n >= 0) opt.seconds = n;
            else if (a == "--fps" && ParseNumber(value("--fps"), n) && n > 0) opt.fps = n;
            else if (a == "--data") opt.data = value("--data");
            else if (a == "--shell") opt.shell = value("--shell");
            else {
                std::fprintf(stderr, "hub: bad option or value: %s\n", a.c_str());
                return 2;
            }
        }
        return Run(opt);
    }
    std::fprintf(stderr, "hub: unknown command '%s' (try hub --help)\n", args[0].c_str());
    return 2;
}
