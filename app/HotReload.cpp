/*
 * Turns batches of changed script paths into module reloads while the program runs. Start ties a
 * ScriptWatcher to the source folder, and the watcher passes each settled batch to OnChanged.
 * OnChanged refreshes the package's text first and then asks the script reloader for the module.
 */
#include "HotReload.h"

#include "BaseFrame/FileSystem/FileSystem.h"
#include "HUD/EasyLua/Src/LuaReloader.h"
#include "platform/core/Application.h"
#include "platform/core/Debug.h"

namespace HubApp {

namespace fs = std::filesystem;

std::string HotReload::ModulePath(const fs::path& relative) {
    std::string s = relative.generic_string();
    static constexpr std::string_view kSuffix = ".lua.txt";
    // A path without the suffix keeps its full name and just has its slashes turned into dots.
    if (s.size() >= kSuffix.size() && s.compare(s.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
        s.resize(s.size() - kSuffix.size());
    for (char& c : s)
        if (c == '/') c = '.';
    return s;
}

fs::path HotReload::DefaultSourceFolder() { return fs::path(Engine::Application::dataPath()) / "FrameWork/ResourceAsset"; }

void HotReload::OnChanged(const fs::path& root, const std::vector<fs::path>& files) {
    for (const auto& rel : files) {
        const fs::path full = root / rel;
        std::error_code ec;
        if (!fs::is_regular_file(full, ec)) continue;  // deleted meanwhile
        const std::string module = ModulePath(rel);
        try {
            // The refresh comes before Reload so that the reloader can find the new text; with no
            // package present it is skipped.
            if (auto dlc = Tarvik::FileSystem::Get().GetDefaultDLC())
                if (dlc->Package() && dlc->Package()->Package) dlc->Package()->Package->RefreshEditorText(full);
            Tarvik::LuaReloader::Reload(module);
            Engine::Debug::Log("hot reload: " + module);
        } catch (const std::exception& e) {
            // Caught per file, so one broken script does not stop the rest of the batch.
            Engine::Debug::LogError("hot reload: " + rel.generic_string() + ": " + e.what());
        }
    }
}

std::unique_ptr<ScriptWatcher> HotReload::Start(Engine::World& world, bool forcePoll) {
    ScriptWatcher::Options o;
    o.root = DefaultSourceFolder();
    o.forcePoll = forcePoll;
    const fs::path root = o.root;
    // root is captured by value because the handler outlives this function.
    auto w = std::make_unique<ScriptWatcher>(world, o, [root](const std::vector<fs::path>& files) { OnChanged(root, files); });
    Engine::Debug::Log("hub: hot reload watching " + root.string() + (w->UsingInotify() ? "" : " (polling)"));
    return w;
}

}  // namespace HubApp
