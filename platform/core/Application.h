#pragma once
// Application paths, platform profile, focus/pause/quit; screen; quality settings.
#include <string>

#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace Engine {

// Codes of the platforms the client knows.
enum class RuntimePlatform : int {
    OSXEditor = 0, OSXPlayer = 1, WindowsPlayer = 2, WindowsEditor = 7, IPhonePlayer = 8,
    Android = 11, LinuxPlayer = 13, LinuxEditor = 16, WebGLPlayer = 17,
};
const char* RuntimePlatformName(RuntimePlatform p);
// Accepts the names above (case-insensitive) and "ios", "windows", "webgl", "linux".
bool ParseRuntimePlatform(const std::string& text, RuntimePlatform& out);

enum class ScreenOrientation : int {
    Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4, AutoRotation = 5,
};

// How the device is held (what the accelerometer says), apart from the screen's orientation.
enum class DeviceOrientation : int {
    Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4, FaceUp = 5, FaceDown = 6,
};

struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

enum class NetworkReachability : int { NotReachable = 0, ReachableViaCarrierDataNetwork = 1, ReachableViaLocalAreaNetwork = 2 };

struct AppState {
    std::string persistentDataPath, dataPath, temporaryCachePath, streamingAssetsPath;
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    bool isEditor = false;
    bool isDevelopmentBuild = false;
    std::string version = "1.0.0";
    std::string identifier = "com.tarvik.hub";
    bool focused = true;
    bool paused = false;
    bool quitRequested = false;
    int exitCode = 0;
    int targetFrameRate = -1;
    bool runInBackground = false;
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    Event<bool> focusChanged;
    Event<bool> pauseChanged;
    Event<> quitting;
};

struct ScreenState {
    int width = 1920, height = 1080;
    float dpi = 320;
    ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
    bool autorotateToPortrait = true, autorotateToPortraitUpsideDown = true;
    bool autorotateToLandscapeLeft = true, autorotateToLandscapeRight = true;
    int sleepTimeout = SleepTimeout::SystemSetting;
    DeviceOrientation deviceOrientation = DeviceOrientation::LandscapeLeft;
};

struct QualityState {
    int level = 2;
    int vSyncCount = 1;
    Ref<Object> renderPipeline;  // the level's scriptable pipeline asset; none: the built-in pipeline
};

class Application {
public:
    static std::string persistentDataPath();
    static std::string dataPath();
    static std::string temporaryCachePath();
    static std::string streamingAssetsPath();
    static RuntimePlatform platform();
    static bool isEditor();
    static bool isMobilePlatform();
    static bool isDevelopmentBuild();
    static std::string version();
    static std::string identifier();
    static bool isFocused();
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    static NetworkReachability internetReachability();
    static void SetInternetReachability(NetworkReachability r);
    // Requests the end of the run; the host loop stops after the current frame.
    static void Quit(int exitCode = 0);
    static bool IsQuitRequested();
    // Delivered by the shell: calls OnApplicationFocus / OnApplicationPause on every active behaviour.
    static void SetFocus(bool focused);
    static void SetPause(bool paused);
    static Event<bool>* focusChanged();
    static Event<bool>* pauseChanged();
    static Event<>* quitting();
};

class Screen {
public:
    static int width();
    static int height();
    static float dpi();
    static void SetResolution(int width, int height);
    static ScreenOrientation orientation();
    static void SetOrientation(ScreenOrientation o);
    static bool autorotateToPortrait();
    static void SetAutorotateToPortrait(bool v);
    static bool autorotateToPortraitUpsideDown();
    static void SetAutorotateToPortraitUpsideDown(bool v);
    static bool autorotateToLandscapeLeft();
    static void SetAutorotateToLandscapeLeft(bool v);
    static bool autorotateToLandscapeRight();
    static void SetAutorotateToLandscapeRight(bool v);
    static int sleepTimeout();
    static void SetSleepTimeout(int v);
};

// Key codes: letters and digits are their lower-case ASCII codes.
enum class KeyCode : int {
    None = 0, Backspace = 8, Tab = 9, Return = 13, Escape = 27, Space = 32,
    Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    UpArrow = 273, DownArrow, RightArrow, LeftArrow,
};

class Input {
public:
    static DeviceOrientation deviceOrientation();
    // The shell (or a test) reports how the device is held.
    static void SetDeviceOrientation(DeviceOrientation o);

    // Held now / went down / went up in this frame. Mouse buttons: 0 left, 1 right, 2 middle.
    static bool GetKey(KeyCode k);
    static bool GetKeyDown(KeyCode k);
    static bool GetKeyUp(KeyCode k);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    // The pointer in screen pixels from the bottom-left.
    static Vector2 mousePosition();
    // Injected presses, releases and pointer positions; they show in the next frame's input step.
    static void InjectKey(KeyCode k, bool down);
    static void InjectMouseButton(int button, bool down);
    static void InjectMousePosition(Vector2 screenPoint);
    // The frame's input step: queued changes become this frame's edges.
    static void BeginFrame();
    // Forgets held keys, edges and queued changes.
    static void Reset();
};

class QualitySettings {
public:
    static int GetQualityLevel();
    static void SetQualityLevel(int level, bool applyExpensiveChanges = true);
    static int vSyncCount();
    static void SetVSyncCount(int v);
    static Object* renderPipeline();
    static void SetRenderPipeline(Object* asset);
};

}  // namespace Engine
