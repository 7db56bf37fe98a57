/*
 * Queues scene loads and carries them out in the frame's scene-switch step. LoadScene reads the
 * file during the call and queues the parsed template; LoadSceneAsync by index or name reads it in
 * a next-frame callback, and the template form queues what it is given. RunPending takes the ready
 * front of the queue, and Perform builds, swaps, wakes and announces each scene. Build list, queue
 * and events sit in one State, which St() replaces when the world's serial changes, so handlers
 * and queued loads do not carry over to a new world.
 */
#include "platform/assets/SceneManager.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/assets/Instantiate.h"
#include "platform/assets/Resources.h"
#include "platform/assets/TemplateReader.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"

namespace Engine {
namespace {

struct BuildScene {
    std::string name, path;
};

struct Pending {
    std::shared_ptr<const ObjectTemplate> tpl;
    std::string name, path;
    int buildIndex = -1;
    LoadSceneMode mode = LoadSceneMode::Single;
    std::shared_ptr<AsyncOperation> op;  // null for LoadScene
    long long notBefore = 0;             // first frame it may run in
};

struct State {
    unsigned long long world = 0;
    bool buildRead = false;
    std::vector<BuildScene> build;
    std::vector<Pending> pending;
    Event<Scene, LoadSceneMode> sceneLoaded;
    Event<Scene> sceneUnloaded;
    Event<Scene, Scene> activeSceneChanged;
};

void RunPending();

// One state per world: reset when a new world runs.
State& St() {
    static std::unique_ptr<State> s;
    World* w = World::Current();
    // Without a current world the existing state stays in use, or a blank one with serial 0 and no
    // hook is made. The first call under a world with another serial replaces it, dropping its
    // queue and handlers.
    if (!s || (w && s->world != w->Serial())) {
        s = std::make_unique<State>();
        if (w) {
            s->world = w->Serial();
            w->AddHook(FramePhase::SceneSwitch, [] { RunPending(); });
        }
    }
    return *s;
}

// Takes what lies between the last slash and the first dot after it: "Scenes/Main.v2.json" gives
// "Main". A file name that starts with a dot is kept whole.
std::string StemOf(const std::string& path) {
    std::string n = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    if (auto dot = n.find('.'); dot != std::string::npos && dot > 0) n.resize(dot);
    return n;
}

void ReadBuildList(State& s) {
    // Set before anything can fail, so a missing or malformed list counts as empty and is not read
    // again until RefreshBuildScenes.
    s.buildRead = true;
    s.build.clear();
    std::filesystem::path file = Resources::rootPath() / "Scenes" / "build.json";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    nlohmann::json doc;
    std::string error;
    if (!TemplateReader::ParseJson(ss.str(), doc, error) || !doc.is_object() || !doc.contains("scenes") ||
        !doc["scenes"].is_array()) {
        Debug::LogError("Scenes/build.json: " + (error.empty() ? std::string("expected {\"scenes\":[names]}") : error));
        return;
    }
    // A skipped entry takes up no index: if the second of three entries is bad, the third gets
    // build index 1.
    for (const auto& e : doc["scenes"]) {
        if (!e.is_string() || !FolderAssetResolver::IsSafeKey(e.get<std::string>())) {
            Debug::LogError("Scenes/build.json: bad scene entry " + e.dump());
            continue;
        }
        std::string n = e.get<std::string>();
        s.build.push_back({StemOf(n), "Scenes/" + n + ".json"});
    }
}

const std::vector<BuildScene>& Build() {
    State& s = St();
    if (!s.buildRead) ReadBuildList(s);
    return s.build;
}

int FindBuildIndex(std::string_view name) {
    // Matches the short name or the whole path, first entry first, so of two scenes with the same
    // stem the later one has to be asked for by path.
    const auto& b = Build();
    for (size_t i = 0; i < b.size(); ++i)
        if (b[i].name == name || b[i].path == name) return static_cast<int>(i);
    return -1;
}

bool ReadFile(const std::filesystem::path& file, std::string& out, std::string& error) {
    std::error_code ec;
    // The size is checked before reading, so an oversized file is refused without being pulled
    // into memory.
    auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = "cannot read " + file.string() + ": " + ec.message();
        return false;
    }
    if (size > TemplateReader::kMaxBytes) {
        error = "scene file too large";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

std::shared_ptr<const ObjectTemplate> ReadScene(const nlohmann::json& doc, const std::string& path, std::string& error) {
    TemplateReadOptions o;
    o.name = path;
    o.scene = true;
    o.assets = &Resources::resolver();
    return TemplateReader::Read(doc, o, &error);
}

void Perform(Pending& p) {
    World* w = World::Current();
    State& s = St();
    // The new scene is built next to the old ones, so a failed build is undone by unloading just
    // the new scene, before any old scene has been touched.
    SceneData* scene = w->CreateScene(p.name, p.buildIndex, p.path);
    std::vector<GameObject*> roots;
    try {
        roots = TemplateBuilder::BuildInactive(*p.tpl, scene);
    } catch (const std::exception& e) {
        std::string why = "loading scene " + p.name + ": " + e.what();
        Debug::LogError(why);
        w->UnloadScene(scene);
        if (p.op) p.op->Fail(why);
        return;
    }
    Scene previous(w->ActiveScene());
    if (p.mode == LoadSceneMode::Single) {
        for (SceneData* old : w->Scenes()) {
            if (old == scene) continue;
            // Copied before unloading, because the handlers still need the name and path once the
            // record is gone.
            Scene gone(old);
            w->UnloadScene(old);
            CallLogged([&] { s.sceneUnloaded.Invoke(gone); });
        }
        w->SetActiveScene(scene);
    }
    // Waking one root may run code that destroys another. The refs are asked again for each root
    // and give null for a destroyed one.
    std::vector<Ref<GameObject>> refs(roots.begin(), roots.end());
    // Built roots come in template order, so refs[i] belongs to roots()[i], itself an index into
    // objects(). With roots {0, 3}, the second root takes its active flag from objects()[3].
    for (size_t i = 0; i < refs.size(); ++i)
        if (GameObject* go = refs[i].get())
            go->SetActive(p.tpl->objects()[static_cast<size_t>(p.tpl->roots()[i])].active);
    Scene loaded(scene);
    // An additive load leaves the active scene as it was, so this event belongs to single mode.
    if (p.mode == LoadSceneMode::Single && !(previous == loaded))
        CallLogged([&] { St().activeSceneChanged.Invoke(previous, loaded); });
    CallLogged([&] { St().sceneLoaded.Invoke(loaded, p.mode); });
    if (p.op) p.op->Finish();
}

void RunPending() {
    State& s = St();
    // Loads queued by handlers of a load run in the next frame's step.
    size_t n = 0;
    const long long frame = World::Current()->time().frameCount;
    // Entries leave in queue order: an operation at the front that withholds activation also holds
    // back whatever is queued behind it, including a plain LoadScene.
    while (n < s.pending.size()) {
        if (s.pending[n].op && !s.pending[n].op->allowSceneActivation()) break;
        if (s.pending[n].notBefore > frame) break;
        ++n;
    }
    if (n == 0) return;
    // The batch is moved out first because handlers run by Perform may append to s.pending, which
    // could reallocate it during the loop.
    std::vector<Pending> now(std::make_move_iterator(s.pending.begin()),
                             std::make_move_iterator(s.pending.begin() + static_cast<long>(n)));
    s.pending.erase(s.pending.begin(), s.pending.begin() + static_cast<long>(n));
    for (Pending& p : now) Perform(p);
}

// Read and built in the next frame, so the caller's frame never sees the switch.
std::shared_ptr<AsyncOperation> StartAsync(int index, LoadSceneMode mode) {
    World* w = World::Current();
    // Copied by value: the build list may be replaced before the callback runs.
    const BuildScene b = Build()[static_cast<size_t>(index)];
    auto op = std::make_shared<AsyncOperation>();
    const unsigned long long serial = w->Serial();
    w->PostNextFrame([op, b, index, mode, serial] {
        World* cw = World::Current();
        if (!cw || cw->Serial() != serial) return;
        std::string text, error;
        nlohmann::json doc;
        if (!ReadFile(Resources::rootPath() / b.path, text, error) || !TemplateReader::ParseJson(text, doc, error)) {
            std::string why = b.path + ": " + error;
            Debug::LogError(why);
            op->Fail(why);
            return;
        }
        op->SetProgress(0.5f);
        auto tpl = ReadScene(doc, b.path, error);
        // TemplateReader::Read has logged the error already, so it is just passed on to the
        // operation.
        if (!tpl) {
            op->Fail(error);
            return;
        }
        op->SetProgress(0.9f);
        // A notBefore of 0 adds no wait, since this callback already runs a frame after the
        // request.
        St().pending.push_back({std::move(tpl), b.name, b.path, index, mode, op, 0});
    });
    return op;
}

bool CheckIndex(int buildIndex, const char* what) {
    if (!World::Current()) {
        Debug::LogError(std::string(what) + ": no running world");
        return false;
    }
    if (buildIndex < 0 || buildIndex >= static_cast<int>(Build().size())) {
        Debug::LogError(std::string(what) + ": no scene with build index " + std::to_string(buildIndex) + " (" +
                        std::to_string(Build().size()) + " in the build list)");
        return false;
    }
    return true;
}

}  // namespace

Scene SceneManager::GetActiveScene() {
    World* w = World::Current();
    return w ? Scene(w->ActiveScene()) : Scene();
}

bool SceneManager::SetActiveScene(const Scene& scene) {
    World* w = World::Current();
    SceneData* d = scene.data();
    if (!w || !d || d == w->DontDestroyScene()) return false;
    Scene previous(w->ActiveScene());
    w->SetActiveScene(d);
    // Choosing the scene that is already active succeeds without raising the event.
    if (!(previous == scene)) CallLogged([&] { St().activeSceneChanged.Invoke(previous, scene); });
    return true;
}

int SceneManager::sceneCount() {
    World* w = World::Current();
    return w ? static_cast<int>(w->Scenes().size()) : 0;
}

Scene SceneManager::GetSceneAt(int index) {
    World* w = World::Current();
    if (!w || index < 0) return {};
    auto scenes = w->Scenes();
    return static_cast<size_t>(index) < scenes.size() ? Scene(scenes[static_cast<size_t>(index)]) : Scene();
}

Scene SceneManager::GetSceneByName(std::string_view name) {
    World* w = World::Current();
    if (!w) return {};
    for (SceneData* s : w->Scenes())
        if (s->name == name || s->path == name) return Scene(s);
    return {};
}

Scene SceneManager::GetSceneByBuildIndex(int buildIndex) {
    World* w = World::Current();
    if (!w || buildIndex < 0) return {};
    for (SceneData* s : w->Scenes())
        if (s->buildIndex == buildIndex) return Scene(s);
    return {};
}

int SceneManager::sceneCountInBuildSettings() { return static_cast<int>(Build().size()); }

std::string SceneManager::GetBuildSceneName(int buildIndex) {
    const auto& b = Build();
    return buildIndex >= 0 && buildIndex < static_cast<int>(b.size()) ? b[static_cast<size_t>(buildIndex)].name : "";
}

void SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
    if (!CheckIndex(buildIndex, "LoadScene")) return;
    const BuildScene b = Build()[static_cast<size_t>(buildIndex)];
    std::string text, error;
    nlohmann::json doc;
    // Reading and parsing happen inside the call, so a bad file is reported at once and queues
    // nothing; the switch itself waits for RunPending.
    if (!ReadFile(Resources::rootPath() / b.path, text, error) || !TemplateReader::ParseJson(text, doc, error)) {
        Debug::LogError(b.path + ": " + error);
        return;
    }
    auto tpl = ReadScene(doc, b.path, error);
    if (!tpl) return;
    St().pending.push_back({std::move(tpl), b.name, b.path, buildIndex, mode, nullptr, 0});
}

void SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    int index = FindBuildIndex(name);
    if (index < 0) {
        Debug::LogError("LoadScene: no scene named '" + std::string(name) + "' in the build list");
        return;
    }
    LoadScene(index, mode);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
    if (!CheckIndex(buildIndex, "LoadSceneAsync")) return nullptr;
    return StartAsync(buildIndex, mode);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    int index = FindBuildIndex(name);
    if (index < 0) {
        Debug::LogError("LoadSceneAsync: no scene named '" + std::string(name) + "' in the build list");
        return nullptr;
    }
    return LoadSceneAsync(index, mode);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::shared_ptr<const ObjectTemplate> scene,
                                                             std::string name, std::string path, LoadSceneMode mode) {
    auto op = std::make_shared<AsyncOperation>();
    // This form hands back a failed operation instead of null, so the caller can read the reason
    // from it.
    if (!World::Current() || !scene) {
        op->Fail(scene ? "no running world" : "no scene");
        Debug::LogError("LoadSceneAsync " + name + ": " + op->error());
        return op;
    }
    op->SetProgress(0.9f);
    // Requested in frame 10, the load runs in frame 11 at the earliest, even if frame 10 has yet
    // to reach its switch step. The build index is -1 because the scene does not come from the
    // build list.
    St().pending.push_back({std::move(scene), std::move(name), std::move(path), -1, mode, op,
                            World::Current()->time().frameCount + 1});
    return op;
}

void SceneManager::MoveGameObjectToScene(GameObject* go, const Scene& scene) {
    World* w = World::Current();
    if (SceneData* d = scene.data(); w && d) w->MoveGameObjectToScene(go, d);
}

Event<Scene, LoadSceneMode>& SceneManager::sceneLoaded() { return St().sceneLoaded; }
Event<Scene>& SceneManager::sceneUnloaded() { return St().sceneUnloaded; }
Event<Scene, Scene>& SceneManager::activeSceneChanged() { return St().activeSceneChanged; }

void SceneManager::RefreshBuildScenes() { ReadBuildList(St()); }

void SceneManager::SetBuildScenes(std::vector<std::string> paths) {
    State& s = St();
    // Marks the list as read so that Build() does not replace it with build.json. The paths are
    // used as given, without the "Scenes/" prefix and ".json" suffix that ReadBuildList adds.
    s.buildRead = true;
    s.build.clear();
    for (auto& p : paths) s.build.push_back({StemOf(p), p});
}

}  // namespace Engine
