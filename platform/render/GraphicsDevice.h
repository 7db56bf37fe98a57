#pragma once
// The one OpenGL ES 3.0 context of the process (EGL, surfaceless when headless) and "the screen": an offscreen
// RGBA8 + depth/stencil framebuffer of the screen's size.
#include <string>

namespace Engine {

class GraphicsDevice {
public:
    // Makes the context on first use (main thread). False when there is no device; the reason is logged once.
    static bool Available();
    // The device string ("OpenGL ES 3.2 Mesa ..., llvmpipe"), empty without a device.
    static std::string Description();
    // Binds the screen framebuffer, made or resized to the current screen size. False without a device.
    static bool BindScreen();
    // GL name of the screen framebuffer (0 before the first BindScreen).
    static unsigned ScreenFramebuffer();
    static int ScreenWidth();
    static int ScreenHeight();
    // Frees every GL object still alive (the objects forget their names) and the screen, then destroys the
    // context: nothing is drawn afterwards and Available() is false. Runs at exit too, before the driver's own
    // teardown.
    static void Shutdown();
};

}  // namespace Engine
