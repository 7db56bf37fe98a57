/*
 * Most calls forward to mLoader or mSorter, which exist only from Awake on; lookups, hiding and
 * stack calls check for them, while the Get and Show calls need the loader to be present.
 * Synchronous, Lua and blocking calls take plain window names, and the GetWindowAsync and
 * ShowWindowAsync calls take paths built with GetWindowPath. ShowBlockWindow and HideBlockWindow
 * must be called in pairs, as they share one counter. The public texture and material references
 * point to objects held by the private owning pointers.
 */
#pragma once
// The window facade of scripts and subsystems, on the UI root beside the layer manager: finds, loads, shows and
// hides windows of the default package, counts the users of the blocking wait window, remembers the last window
// shown and makes the one-shot blurred screen capture behind lobby-backdrop windows.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BaseFrame/Common/SingletonObject.h"
#include "HUD/Window/AsyncGetWindow.h"
#include "HUD/Window/AsyncShowWindow.h"
#include "HUD/Window/BaseWindow.h"
#include "HUD/Window/WindowLoader.h"
#include "platform/async/Task.h"

namespace Engine {
class Camera;
class Canvas;
class Material;
class RenderTexture;
class Shader;
}  // namespace Engine

namespace Tarvik {
class WindowSorter;
}

class WindowManager : public Tarvik::SingletonObject<WindowManager> {
public:
    // Relative to the window folder, like any plain name; lookups reduce it to "UIWaitWindow".
    static constexpr const char* kBlockWindowName = "UIWaitWindow/UIWaitWindow";
    static constexpr const char* kCaptureBufferName = "Grab screen and blur";

    // The camera whose output is captured; without it CanCapture is false.
    Engine::Ref<Engine::Camera> windowCamera;
    // Holds the blurred picture at half the screen's width and height, 960x540 for 1920x1080, and
    // is empty until the first capture is requested.
    Engine::Ref<Engine::RenderTexture> texture;
    Engine::Ref<Engine::Shader> m_BlurShader;
    Engine::Ref<Engine::Shader> m_CopyShader;
    Engine::Ref<Engine::Canvas> uiBaseCanvas;
    bool isBlur = false;
    Engine::Ref<Engine::Material> m_CopyMaterial;
    Engine::Ref<Engine::Material> m_Material;
    // Number of ShowBlockWindow calls not yet matched by a hide; the wait window is shown on
    // leaving 0 and hidden on returning to it.
    int mBlockWaitCount = 0;
    Engine::Ref<Tarvik::WindowLoader> mLoader;
    Engine::Ref<Tarvik::WindowSorter> mSorter;
    // Becomes empty if the window is destroyed, so HideLastWindow then does nothing.
    Engine::Ref<Tarvik::BaseWindow> m_LastWindow;

    WindowManager();
    ~WindowManager() override;

    static std::string DefaultDLC();
    static std::string GetWindowPath(const std::string& name) { return Tarvik::WindowLoader::GetWindowPath(name); }
    static std::string GetBlockWindowName() { return kBlockWindowName; }

    std::shared_ptr<AsyncShowWindow> LuaShowWindowAsync(const std::string& name,
                                                        std::function<void(Engine::Lua::LuaTable)> cb = {});
    std::shared_ptr<AsyncGetWindow> LuaGetWindowAsync(const std::string& name, std::function<void(Engine::Lua::LuaTable)> cb);
    void ShowWindowBlock(const std::string& name, std::function<void(Engine::Lua::LuaTable)> cb);
    Tarvik::BaseWindow* GetWindowSync(const std::string& name);
    Tarvik::BaseWindow* ShowWindowSync(const std::string& name);
    Tarvik::WindowLoader::WindowTask GetWindowAsync(const std::string& path);
    Tarvik::WindowLoader::WindowTask ShowWindowAsync(const std::string& path, std::function<void(Tarvik::BaseWindow*)> cb);
    // The typed forms give an empty reference when the window exists but is not a T.
    template <class T>
    Engine::Task<Engine::Ref<T>> GetWindowAsync(const std::string& path) {
        return mLoader->GetWindowAsync<T>(DefaultDLC(), path);
    }
    template <class T>
    Engine::Task<Engine::Ref<T>> ShowWindowAsync(const std::string& path, std::function<void(T*)> cb) {
        return mLoader->ShowWindowAsync<T>(DefaultDLC(), path, std::move(cb));
    }
    Tarvik::BaseWindow* FindWindow(const std::string& name) const;
    std::optional<Engine::Lua::LuaTable> FindLuaWindow(const std::string& name) const;
    bool IsActiveWindow(const std::string& name) const;
    void HideWindow(const std::string& name);
    void HideWindowByTag(Tarvik::EWindowTag tag);
    void HideLastWindow();
    // Keeps one window, not a history: each call replaces the previous one, and null clears it.
    void AddLastWindow(Tarvik::BaseWindow* window) { m_LastWindow = Engine::Ref<Tarvik::BaseWindow>(window); }
    std::vector<Tarvik::BaseWindow*> GetActiveWindows() const;
    void PushWindow(Tarvik::BaseWindow* window);
    void PopWindow(Tarvik::BaseWindow* window);
    void ShowBlockWindow();
    void HideBlockWindow();
    bool IsBlockWindowOpen() const;
    bool GetBlockWindowActive() const;
    Tarvik::WindowLoader* GetLoader() const { return mLoader.get(); }
    Tarvik::WindowSorter* GetSorter() const { return mSorter.get(); }
    // The camera and both shaders are there, so a capture can run.
    bool CanCapture() const;
    // Must be followed by RemoveCommandBuffer, or the camera goes on capturing every frame.
    void AddCopyScreenCommandBuffer();
    // The callback arrives a frame later, when the capture has run, with the active state of the
    // shared backdrop.
    void RemoveCommandBuffer(std::function<void(bool)> cb);

    void Awake() override;
    void OnDestroy() override;

private:
    Engine::Routine RemoveNextFrame(std::function<void(bool)> cb);
    // Static, with the manager passed in, so that the coroutine holds a checked reference across
    // its wait instead of relying on this.
    static Engine::Task<void> RunShowWindowBlock(WindowManager* manager, const std::string& name,
                                                 const std::function<void(Engine::Lua::LuaTable)>& cb);
    void FreeCapture();

    // Owners of the capture objects; FreeCapture releases them together with the public
    // references.
    std::unique_ptr<Engine::RenderTexture> mOwnedTexture;
    std::unique_ptr<Engine::Material> mOwnedMaterial, mOwnedCopyMaterial;
};
