/*
 * Passes window requests to the loader and stacking requests to the sorter, both created in Awake
 * on this object, and fills in the default package. On top of that it counts the users of the wait
 * window, so that overlapping loads share one, and records the screen blur as a command buffer on
 * windowCamera. A capture takes two calls: AddCopyScreenCommandBuffer attaches the buffer, and
 * RemoveCommandBuffer detaches it after the frame has rendered and reports back.
 */
#include "HUD/Window/WindowManager.h"

#include "BaseFrame/FileSystem/DLC/DownloadableContent.h"
#include "HUD/Window/WindowSorter.h"
#include "platform/core/Application.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/CommandBuffer.h"
#include "platform/render/Material.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Shader.h"
#include "platform/ui/Canvas.h"

using Tarvik::BaseWindow;

WindowManager::WindowManager() = default;
WindowManager::~WindowManager() = default;

std::string WindowManager::DefaultDLC() { return Tarvik::DownloadableContent::sDefaultDLCName; }

// The loader gets the sorter here, before any window is loaded, because a window is parented under
// its layer only at the moment it is adopted.
void WindowManager::Awake() {
    SingletonObject<WindowManager>::Awake();
    mLoader = Engine::Ref<Tarvik::WindowLoader>(gameObject()->AddComponent<Tarvik::WindowLoader>());
    mSorter = Engine::Ref<Tarvik::WindowSorter>(gameObject()->AddComponent<Tarvik::WindowSorter>());
    mLoader->SetWindowSorter(mSorter.get());
}

void WindowManager::OnDestroy() {
    SingletonObject<WindowManager>::OnDestroy();
    // The backdrop reference is static and shared by all windows, so it would otherwise outlive
    // this manager.
    if (BaseWindow::globleBG) BaseWindow::globleBG.reset();
    FreeCapture();
}

// Destroys only what this class created; the public references are merely cleared. With them
// empty, a later capture would build its texture and materials anew.
void WindowManager::FreeCapture() {
    if (mOwnedTexture) mOwnedTexture->Release();
    mOwnedTexture.reset();
    texture.reset();
    mOwnedMaterial.reset();
    mOwnedCopyMaterial.reset();
    m_Material.reset();
    m_CopyMaterial.reset();
}

std::shared_ptr<AsyncShowWindow> WindowManager::LuaShowWindowAsync(const std::string& name,
                                                                   std::function<void(Engine::Lua::LuaTable)> cb) {
    return mLoader->CoShowWindowAsync(DefaultDLC(), name, std::move(cb));
}

std::shared_ptr<AsyncGetWindow> WindowManager::LuaGetWindowAsync(const std::string& name,
                                                                 std::function<void(Engine::Lua::LuaTable)> cb) {
    return mLoader->CoGetWindowAsync(DefaultDLC(), name, std::move(cb));
}

// Returns at once; nobody awaits the task, so the callback is the only way to learn that the
// window is there.
void WindowManager::ShowWindowBlock(const std::string& name, std::function<void(Engine::Lua::LuaTable)> cb) {
    RunShowWindowBlock(this, name, cb).Forget();
}

// Takes references and copies them before its first suspension (see AsyncWindowLoad.cpp).
Engine::Task<void> WindowManager::RunShowWindowBlock(WindowManager* manager, const std::string& nameRef,
                                                     const std::function<void(Engine::Lua::LuaTable)>& cbRef) {
    const Engine::Ref<WindowManager> self(manager);
    const std::string name = nameRef;
    const std::function<void(Engine::Lua::LuaTable)> cb = cbRef;
    // The callback gets the window's table, or an empty one if it has none, and runs before the
    // window is shown.
    auto callAndShow = [&cb](BaseWindow* w) {
        if (cb) cb(w->Table().value_or(Engine::Lua::LuaTable{}));
        w->Show();
    };
    // A window that is already loaded needs no waiting, so the wait window does not appear at all.
    if (BaseWindow* loaded = self->FindWindow(name)) {
        callAndShow(loaded);
        co_return;
    }
    self->ShowBlockWindow();
    // An exception is held back until the wait window is released, then rethrown; otherwise the
    // count would stay raised and the wait window would never close.
    std::exception_ptr error;
    try {
        Tarvik::WindowLoader::WindowTask load = self->GetWindowAsync(GetWindowPath(name));
        Engine::Ref<BaseWindow> w = co_await load;
        // When the load yields no window, the callback is not called.
        if (BaseWindow* win = w.get()) callAndShow(win);
    } catch (...) {
        error = std::current_exception();
    }
    // The manager may have been destroyed during the wait, so it is looked up again.
    if (WindowManager* m = self.get()) m->HideBlockWindow();
    if (error) std::rethrow_exception(error);
}

// The synchronous calls take a plain name such as "Shop/Shop", whereas the asynchronous ones below
// take the result of GetWindowPath, "UIWindow/Shop/Shop".
BaseWindow* WindowManager::GetWindowSync(const std::string& name) { return mLoader->GetWindowSync(DefaultDLC(), name); }
BaseWindow* WindowManager::ShowWindowSync(const std::string& name) { return mLoader->ShowWindowSync(DefaultDLC(), name); }

Tarvik::WindowLoader::WindowTask WindowManager::GetWindowAsync(const std::string& path) {
    return mLoader->GetWindowAsync(DefaultDLC(), path);
}

Tarvik::WindowLoader::WindowTask WindowManager::ShowWindowAsync(const std::string& path,
                                                                std::function<void(BaseWindow*)> cb) {
    return mLoader->ShowWindowAsync(DefaultDLC(), path, std::move(cb));
}

// The queries and hide calls tolerate a missing loader, so they can be used before Awake and
// during teardown.
BaseWindow* WindowManager::FindWindow(const std::string& name) const {
    return mLoader ? mLoader->FindWindow(name) : nullptr;
}

std::optional<Engine::Lua::LuaTable> WindowManager::FindLuaWindow(const std::string& name) const {
    return mLoader ? mLoader->FindLuaWindow(name) : std::nullopt;
}

bool WindowManager::IsActiveWindow(const std::string& name) const { return mLoader && mLoader->IsActiveWindow(name); }

void WindowManager::HideWindow(const std::string& name) {
    if (mLoader) mLoader->HideWindow(name);
}

void WindowManager::HideWindowByTag(Tarvik::EWindowTag tag) {
    if (mLoader) mLoader->HideWindowByTag(tag);
}

void WindowManager::HideLastWindow() {
    BaseWindow* w = m_LastWindow.get();
    if (w && w->IsShowing()) w->Hide();
}

std::vector<BaseWindow*> WindowManager::GetActiveWindows() const {
    return mSorter ? mSorter->GetActiveWindows() : std::vector<BaseWindow*>{};
}

void WindowManager::PushWindow(BaseWindow* window) {
    if (mSorter) mSorter->PushWindow(window);
}

void WindowManager::PopWindow(BaseWindow* window) {
    if (mSorter) mSorter->PopWindow(window);
}

// Only the first user loads and shows the wait window; later ones just raise the count. With two
// users the count goes 1, 2, then 1 after the first hide, and the window closes when the second
// brings it to 0.
void WindowManager::ShowBlockWindow() {
    if (mBlockWaitCount == 0) {
        BaseWindow* w = FindWindow(GetBlockWindowName());
        if (!w && mLoader) w = mLoader->LoadWindowSync(DefaultDLC(), GetBlockWindowName());
        if (w) w->Show();
    }
    // Counted even when the window could not be loaded, so that each show still pairs with one
    // hide.
    ++mBlockWaitCount;
}

void WindowManager::HideBlockWindow() {
    --mBlockWaitCount;
    if (mBlockWaitCount <= 0) {
        // A surplus hide would leave the count at -1, and the next ShowBlockWindow, which tests
        // for 0, would then not show the window.
        mBlockWaitCount = 0;
        if (BaseWindow* w = FindWindow(GetBlockWindowName())) w->Hide();
    }
}

bool WindowManager::IsBlockWindowOpen() const {
    BaseWindow* w = FindWindow(GetBlockWindowName());
    return w && w->gameObject()->activeSelf();
}

bool WindowManager::GetBlockWindowActive() const { return IsActiveWindow(GetBlockWindowName()); }

bool WindowManager::CanCapture() const { return windowCamera && m_BlurShader && m_CopyShader; }

// Only records the work; the camera executes it after its rendering and repeats it each frame
// until the buffer is removed. Does nothing without the camera or either shader.
void WindowManager::AddCopyScreenCommandBuffer() {
    Engine::Camera* cam = windowCamera.get();
    if (!cam || !CanCapture()) return;
    auto cb = std::make_shared<Engine::CommandBuffer>(kCaptureBufferName);
    // Materials are created on the first capture and reused. The unique_ptr owns the object and
    // the public reference only points to it.
    if (!m_Material) {
        mOwnedMaterial = std::make_unique<Engine::Material>(m_BlurShader.get());
        m_Material = Engine::Ref<Engine::Material>(mOwnedMaterial.get());
    }
    if (!m_CopyMaterial) {
        mOwnedCopyMaterial = std::make_unique<Engine::Material>(m_CopyShader.get());
        m_CopyMaterial = Engine::Ref<Engine::Material>(mOwnedCopyMaterial.get());
    }
    const int w = Engine::Screen::width(), h = Engine::Screen::height();
    if (!texture) {
        // Made once: later captures keep the first size.
        mOwnedTexture = std::make_unique<Engine::RenderTexture>(w / 2, h / 2, 0, Engine::RenderTextureFormat::ARGB32);
        texture = Engine::Ref<Engine::RenderTexture>(mOwnedTexture.get());
    }
    const int screenCopy = Engine::Shader::PropertyToID("_ScreenCopyTexture");
    cb->GetTemporaryRT(screenCopy, -1, -1, 0, Engine::FilterMode::Bilinear);
    cb->Blit(Engine::BuiltinRenderTextureType::CurrentActive, screenCopy);
    const int temp1 = Engine::Shader::PropertyToID("_Temp1"), temp2 = Engine::Shader::PropertyToID("_Temp2");
    cb->GetTemporaryRT(temp1, -2, -2, 0, Engine::FilterMode::Bilinear);
    cb->GetTemporaryRT(temp2, -2, -2, 0, Engine::FilterMode::Bilinear);
    cb->Blit(screenCopy, temp1);
    // The full-size copy is no longer needed once its contents are in temp1, as the blur works
    // between temp1 and temp2 alone.
    cb->ReleaseTemporaryRT(screenCopy);
    // Steps in units of the full screen: horizontal, vertical, then both again at twice the step.
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // Each vector is recorded in sequence with the blits, so a pass reads the value set just
    // before it. On a 1920x1080 screen the four steps are 1/1920 across, 1/1080 down, 2/1920
    // across and 2/1080 down.
    cb->SetGlobalVector("offsets", {1.f / fw, 0, 0, 0});
    // The passes alternate between two targets because a pass cannot read the target it writes;
    // after an even number of them the result is back in temp1.
    cb->Blit(temp1, temp2, m_Material.get());
    cb->SetGlobalVector("offsets", {0, 1.f / fh, 0, 0});
    cb->Blit(temp2, temp1, m_Material.get());
    cb->SetGlobalVector("offsets", {2.f / fw, 0, 0, 0});
    cb->Blit(temp1, temp2, m_Material.get());
    cb->SetGlobalVector("offsets", {0, 2.f / fh, 0, 0});
    cb->Blit(temp2, temp1, m_Material.get());
    // The result goes to the lasting texture, since both temporaries are released right after.
    cb->Blit(temp1, Engine::RenderTargetIdentifier(texture.get()), m_CopyMaterial.get());
    cb->ReleaseTemporaryRT(temp2);
    cb->ReleaseTemporaryRT(temp1);
    cam->AddCommandBuffer(Engine::CameraEvent::AfterEverything, std::move(cb));
}

void WindowManager::RemoveCommandBuffer(std::function<void(bool)> cb) { StartCoroutine(RemoveNextFrame(std::move(cb))); }

Engine::Routine WindowManager::RemoveNextFrame(std::function<void(bool)> cb) {
    // Past the render of the frame that asked (the capture runs there), then one frame on.
    co_await Engine::WaitForEndOfFrame{};
    co_await Engine::NextFrame{};
    // Every buffer of the camera goes, other components' included; the capture buffer is freed with it.
    if (Engine::Camera* cam = windowCamera.get()) cam->RemoveAllCommandBuffers();
    const bool bgActive = BaseWindow::globleBG && BaseWindow::globleBG->activeSelf();
    // Tells the caller whether the shared backdrop is active at this point; it runs even if the
    // camera has gone.
    if (cb) cb(bgActive);
}
