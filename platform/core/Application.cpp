/*
 * Static access to the app, screen and quality state of the current World; nothing is stored here,
 * so values change with the world. Without a world, getters return a fallback and setters do
 * nothing. Focus and pause changes go further: the new state is stored, then active behaviours are
 * called, then the matching event fires. One table of platform names serves both printing and
 * parsing.
 */
#include "platform/core/Application.h"

#include <algorithm>
#include <cctype>

#include "platform/core/World.h"

namespace Engine {
namespace {
World* W() { return World::Current(); }

struct PlatformName {
    RuntimePlatform p;
    const char* name;
};
// Used in both directions: a platform without a row here prints as "Unknown" and cannot be parsed
// by its name.
constexpr PlatformName kPlatforms[] = {
    {RuntimePlatform::OSXEditor, "OSXEditor"},       {RuntimePlatform::OSXPlayer, "OSXPlayer"},
    {RuntimePlatform::WindowsPlayer, "WindowsPlayer"}, {RuntimePlatform::WindowsEditor, "WindowsEditor"},
    {RuntimePlatform::IPhonePlayer, "IPhonePlayer"}, {RuntimePlatform::Android, "Android"},
    {RuntimePlatform::LinuxPlayer, "LinuxPlayer"},   {RuntimePlatform::LinuxEditor, "LinuxEditor"},
    {RuntimePlatform::WebGLPlayer, "WebGLPlayer"},
};

std::string Lower(std::string s) {
    // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
    // char can hold for non-ASCII bytes.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Works in two passes, gathering references to the active behaviours and then calling them,
// because a handler may create or destroy objects or change scenes. Those created during the calls
// are not visited in this round.
template <class Fn>
void ForEachActiveBehaviour(Fn&& fn) {
    World* w = W();
    if (!w) return;
    std::vector<Ref<Behaviour>> live;
    // A copy of the list, so appending the DontDestroy scene leaves the world's own list alone.
    std::vector<SceneData*> scenes = w->Scenes();
    scenes.push_back(w->DontDestroyScene());
    for (SceneData* s : scenes)
        for (GameObject* root : s->roots)
            for (Behaviour* b : root->GetComponentsInChildren<Behaviour>())
                if (b->isActiveAndEnabled()) live.emplace_back(b);
    // Skips behaviours destroyed by an earlier handler. The active state is not tested again, so
    // one that was merely disabled meanwhile is still called.
    for (auto& r : live)
        if (Behaviour* b = r.get()) CallLogged([&] { fn(b); });
}
}  // namespace

const char* RuntimePlatformName(RuntimePlatform p) {
    for (const auto& e : kPlatforms)
        if (e.p == p) return e.name;
    return "Unknown";
}

bool ParseRuntimePlatform(const std::string& text, RuntimePlatform& out) {
    // Both sides are lowered, so "ANDROID" and "Android" meet as "android". On failure out keeps
    // its old value.
    std::string t = Lower(text);
    for (const auto& e : kPlatforms)
        if (Lower(e.name) == t) { out = e.p; return true; }
    // Short names the table does not contain. They select the player variants; an editor platform
    // needs its full name, such as "WindowsEditor".
    if (t == "ios" || t == "iphone") { out = RuntimePlatform::IPhonePlayer; return true; }
    if (t == "windows") { out = RuntimePlatform::WindowsPlayer; return true; }
    if (t == "webgl") { out = RuntimePlatform::WebGLPlayer; return true; }
    if (t == "linux") { out = RuntimePlatform::LinuxPlayer; return true; }
    return false;
}

std::string Application::persistentDataPath() { return W() ? W()->app().persistentDataPath : std::string(); }
std::string Application::dataPath() { return W() ? W()->app().dataPath : std::string(); }
std::string Application::temporaryCachePath() { return W() ? W()->app().temporaryCachePath : std::string(); }
std::string Application::streamingAssetsPath() { return W() ? W()->app().streamingAssetsPath : std::string(); }
// The fallback equals the default in AppState, so code running before a world exists sees the same
// platform as in an unconfigured one.
RuntimePlatform Application::platform() { return W() ? W()->app().platform : RuntimePlatform::LinuxPlayer; }
bool Application::isEditor() { return W() && W()->app().isEditor; }
bool Application::isMobilePlatform() {
    RuntimePlatform p = platform();
    return p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer;
}
bool Application::isDevelopmentBuild() { return W() && W()->app().isDevelopmentBuild; }
std::string Application::version() { return W() ? W()->app().version : std::string(); }
std::string Application::identifier() { return W() ? W()->app().identifier : std::string(); }
bool Application::isFocused() { return W() && W()->app().focused; }
// -1 is also the default in AppState.
int Application::targetFrameRate() { return W() ? W()->app().targetFrameRate : -1; }
void Application::SetTargetFrameRate(int fps) { if (W()) W()->app().targetFrameRate = fps; }
NetworkReachability Application::internetReachability() {
    return W() ? W()->app().reachability : NetworkReachability::NotReachable;
}
void Application::SetInternetReachability(NetworkReachability r) { if (W()) W()->app().reachability = r; }

// Only records the request; nothing is torn down here and the quitting event is not raised. A
// second call overwrites the exit code.
void Application::Quit(int exitCode) {
    if (!W()) return;
    W()->app().quitRequested = true;
    W()->app().exitCode = exitCode;
}
bool Application::IsQuitRequested() { return W() && W()->app().quitRequested; }

void Application::SetFocus(bool focused) {
    // Repeating the current state does nothing, so handlers hear of changes only. The world starts
    // focused, so a first SetFocus(true) is silent.
    if (!W() || W()->app().focused == focused) return;
    // Stored before the calls, so a handler that asks isFocused() already gets the new value.
    W()->app().focused = focused;
    ForEachActiveBehaviour([focused](Behaviour* b) { b->OnApplicationFocus(focused); });
    W()->app().focusChanged.Invoke(focused);
}

void Application::SetPause(bool paused) {
    // Pause is kept apart from focus: neither setter touches the other's flag, and a shell that
    // wants both must call both. The order is the same as in SetFocus, behaviours before event
    // listeners.
    if (!W() || W()->app().paused == paused) return;
    W()->app().paused = paused;
    ForEachActiveBehaviour([paused](Behaviour* b) { b->OnApplicationPause(paused); });
    W()->app().pauseChanged.Invoke(paused);
}

// These point into the current world's state: null without a world, and not to be kept beyond its
// life.
Event<bool>* Application::focusChanged() { return W() ? &W()->app().focusChanged : nullptr; }
Event<bool>* Application::pauseChanged() { return W() ? &W()->app().pauseChanged : nullptr; }
Event<>* Application::quitting() { return W() ? &W()->app().quitting : nullptr; }

// Defines a getter with a fallback and a setter that stores the value unchecked. The Screen class
// must declare both with matching types.
#define SCREEN_PROP(Type, getter, Setter, field, fallback)                  \
    Type Screen::getter() { return W() ? W()->screen().field : fallback; } \
    void Screen::Setter(Type v) { if (W()) W()->screen().field = v; }

// Without a world the size is 0 by 0, so callers that divide by it need a guard.
int Screen::width() { return W() ? W()->screen().width : 0; }
int Screen::height() { return W() ? W()->screen().height : 0; }
float Screen::dpi() { return W() ? W()->screen().dpi : 0.f; }
// Width and height are set together; neither has a setter of its own.
void Screen::SetResolution(int width, int height) {
    if (!W()) return;
    W()->screen().width = width;
    W()->screen().height = height;
}
SCREEN_PROP(ScreenOrientation, orientation, SetOrientation, orientation, ScreenOrientation::Unknown)
SCREEN_PROP(bool, autorotateToPortrait, SetAutorotateToPortrait, autorotateToPortrait, false)
SCREEN_PROP(bool, autorotateToPortraitUpsideDown, SetAutorotateToPortraitUpsideDown, autorotateToPortraitUpsideDown, false)
SCREEN_PROP(bool, autorotateToLandscapeLeft, SetAutorotateToLandscapeLeft, autorotateToLandscapeLeft, false)
SCREEN_PROP(bool, autorotateToLandscapeRight, SetAutorotateToLandscapeRight, autorotateToLandscapeRight, false)
SCREEN_PROP(int, sleepTimeout, SetSleepTimeout, sleepTimeout, SleepTimeout::SystemSetting)
#undef SCREEN_PROP

DeviceOrientation Input::deviceOrientation() { return W() ? W()->screen().deviceOrientation : DeviceOrientation::Unknown; }
// Kept beside the screen's orientation but independent of it: reporting a turned device does not
// turn the screen.
void Input::SetDeviceOrientation(DeviceOrientation o) { if (W()) W()->screen().deviceOrientation = o; }

int QualitySettings::GetQualityLevel() { return W() ? W()->quality().level : 0; }
// The second argument is ignored and the level is not range-checked. The pipeline asset and vSync
// count stay as they were.
void QualitySettings::SetQualityLevel(int level, bool) { if (W()) W()->quality().level = level; }
Object* QualitySettings::renderPipeline() { return W() ? W()->quality().renderPipeline.get() : nullptr; }
void QualitySettings::SetRenderPipeline(Object* asset) {
    if (W()) W()->quality().renderPipeline = Ref<Object>(asset);
}
int QualitySettings::vSyncCount() { return W() ? W()->quality().vSyncCount : 0; }
void QualitySettings::SetVSyncCount(int v) { if (W()) W()->quality().vSyncCount = v; }

}  // namespace Engine
