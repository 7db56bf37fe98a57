/*
 * Paints a repeatable picture using nothing but scissored clears, and links GL programs from
 * source strings. The two functions share no state, but both need a current GL context.
 */
#include <GLES3/gl3.h>

#include "bench/support/BenchSupport.h"
#include "platform/core/Application.h"
#include "platform/render/GraphicsDevice.h"

namespace BenchSupport {

void PaintStructuredScreen() {
    Engine::Screen::SetResolution(1920, 1080);
    Engine::GraphicsDevice::BindScreen();
    for (int i = 0; i < 24; ++i) {
        glEnable(GL_SCISSOR_TEST);
        // The moduli scatter the blocks yet keep them on screen: at most 1699 + 220 = 1919 across
        // and 899 + 180 = 1079 up.
        glScissor((i * 137) % 1700, (i * 71) % 900, 220, 180);
        glClearColor((i % 5) / 5.f, (i % 3) / 3.f, (i % 7) / 7.f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
}

unsigned LinkProgram(const char* vertexSource, const char* fragmentSource) {
    auto sh = [](GLenum k, const char* src) {
        GLuint s = glCreateShader(k);
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        return s;
    };
    GLuint p = glCreateProgram();
    glAttachShader(p, sh(GL_VERTEX_SHADER, vertexSource));
    glAttachShader(p, sh(GL_FRAGMENT_SHADER, fragmentSource));
    glLinkProgram(p);
    return p;
}

}  // namespace BenchSupport
