/*
 * Opens an OpenGL ES context through EGL without a window and keeps a framebuffer object that
 * serves as the screen. Available() makes the context on the first request and records the outcome
 * in one shared state, which the other methods read. BindScreen() goes through Available(), then
 * allocates or resizes the renderbuffers before binding them. Shutdown() releases GL objects while
 * the context is still current and leaves the state so that no second context is made.
 */
#include "platform/render/GraphicsDevice.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>
#include <cstring>

#include "platform/core/Application.h"
#include "platform/core/Debug.h"
#include "platform/render/GL.h"
#include "platform/render/GpuResource.h"

namespace Engine {
namespace {

struct DeviceState {
    bool tried = false;
    bool ok = false;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    std::string description;
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
};

// Available() reaches this before it registers Shutdown with atexit, so at exit Shutdown runs
// first and the state is destroyed after it.
DeviceState& State() {
    static DeviceState s;
    return s;
}

EGLDisplay OpenDisplay(std::string& why) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // Without a display this returns the client extensions, or null where EGL cannot list them.
    // The extension is checked as well as the pointer because eglGetProcAddress may return
    // non-null for an unsupported function.
    const char* exts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    EGLDisplay d = EGL_NO_DISPLAY;
    if (getPlatformDisplay && exts && std::strstr(exts, "EGL_MESA_platform_surfaceless"))
        d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d == EGL_NO_DISPLAY) d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (d == EGL_NO_DISPLAY) why = "no EGL display";
    return d;
}

// Never eglTerminate: unloading the driver at exit leaves reports no one can attribute.
bool MakeContext(DeviceState& s, std::string& why) {
    s.display = OpenDisplay(why);
    if (s.display == EGL_NO_DISPLAY) return false;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(s.display, &major, &minor)) {
        why = "eglInitialize failed";
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        why = "no OpenGL ES API";
        return false;
    }
    const EGLint cfgAttrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
    EGLConfig cfg = nullptr;
    EGLint n = 0;
    // Finding no config is not fatal here: a null config is passed on, which works only where EGL
    // allows contexts without one; otherwise eglCreateContext fails below.
    if (!eglChooseConfig(s.display, cfgAttrs, &cfg, 1, &n) || n < 1) cfg = nullptr;
    const EGLint ctxAttrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    s.context = eglCreateContext(s.display, cfg, EGL_NO_CONTEXT, ctxAttrs);
    if (s.context == EGL_NO_CONTEXT) {
        why = "no OpenGL ES 3.0 context";
        return false;
    }
    if (!eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.context)) {
        why = "cannot make the context current without a surface";
        return false;
    }
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    s.description = std::string(version ? version : "?") + ", " + (renderer ? renderer : "?");
    // Pixel rows are tightly packed in both directions. With GL's default alignment of 4, a row of
    // three one-byte pixels would be taken as 4 bytes long.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    return true;
}

}  // namespace

bool GraphicsDevice::Available() {
    DeviceState& s = State();
    if (!s.tried) {
        // Set before the attempt, so a failure is logged once and later calls return false without
        // trying again.
        s.tried = true;
        std::string why;
        s.ok = MakeContext(s, why);
        // Registered after the driver's own exit handlers, so it runs before them.
        if (s.ok) std::atexit(GraphicsDevice::Shutdown);
        if (!s.ok) Debug::LogError("render: no OpenGL ES device (" + why + "); frames are not drawn");
    }
    return s.ok;
}

std::string GraphicsDevice::Description() { return Available() ? State().description : std::string(); }

bool GraphicsDevice::BindScreen() {
    if (!Available()) return false;
    DeviceState& s = State();
    // A 0 by 0 screen becomes 1 by 1, since a zero-sized attachment would leave the framebuffer
    // incomplete.
    const int w = Screen::width() > 0 ? Screen::width() : 1, h = Screen::height() > 0 ? Screen::height() : 1;
    if (!s.fbo || w != s.width || h != s.height) {
        if (!s.fbo) {
            glGenFramebuffers(1, &s.fbo);
            glGenRenderbuffers(1, &s.color);
            glGenRenderbuffers(1, &s.depth);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, s.color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, s.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s.depth);
        s.width = w;
        s.height = h;
        // Fresh storage has undefined contents, so it is cleared to opaque black; while the size
        // stays the same, the earlier picture is kept.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
    glViewport(0, 0, w, h);
    return true;
}

void GraphicsDevice::Shutdown() {
    DeviceState& s = State();
    s.tried = true;
    if (!s.ok) return;
    // Available() is false from here on, yet the context stays current so that the GL deletions
    // below still take effect.
    s.ok = false;
    GpuResource::ReleaseAll();
    if (s.fbo) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &s.fbo);
        glDeleteRenderbuffers(1, &s.color);
        glDeleteRenderbuffers(1, &s.depth);
        s.fbo = s.color = s.depth = 0;
        s.width = s.height = 0;
    }
    glFinish();
    // EGL puts off destroying a context that is still current, so it is unbound first.
    eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(s.display, s.context);
    s.context = EGL_NO_CONTEXT;
    eglReleaseThread();
}

// These getters start no device. The sizes are those of the last allocation, so they follow a
// screen resize only after the next BindScreen().
unsigned GraphicsDevice::ScreenFramebuffer() { return State().fbo; }
int GraphicsDevice::ScreenWidth() { return State().width; }
int GraphicsDevice::ScreenHeight() { return State().height; }

}  // namespace Engine
