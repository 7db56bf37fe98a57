// Meshes and materials a script made, still held by the script when the graphics device goes.
#include <EGL/egl.h>

#include <cstdlib>

#include "EffectsFixture.h"

namespace {

class ScriptGpuObjectsTest : public EffectsFixture {};

// In a child process: the device shuts down under a script-made mesh and material on screen; afterwards nothing
// draws, no context is current, and closing the script environment frees them quietly (under the sanitizer build
// a leak fails the exit code).
TEST_F(ScriptGpuObjectsTest, DeviceShutdownUnderAScriptMeshAndMaterialFreesThemQuietly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto child = [&] {
        TopCamera(Engine::Color::white());
        Run(R"(
            local Engine = Host.Engine
            local mesh = Engine.Mesh()
            mesh:SetVertices({{x = -1, y = 0, z = -1}, {x = -1, y = 0, z = 1}, {x = 1, y = 0, z = 1},
                              {x = 1, y = 0, z = -1}})
            mesh:SetTriangles({0, 1, 2, 0, 2, 3}, 0)
            local material = Engine.Material(Engine.Shader.Find("Unlit/Texture"))
            material:SetColor("_Color", {r = 1, g = 0, b = 0, a = 1})
            local go = Engine.GameObject("ScriptQuad")
            go:AddComponent("Engine.MeshFilter").sharedMesh = mesh
            go:AddComponent("Engine.MeshRenderer").sharedMaterial = material
            kept = {mesh = mesh, material = material}
        )");
        RunFrames(1);
        const bool drew = Px(16, 16) == std::vector<int>{255, 0, 0, 255};
        Engine::GraphicsDevice::Shutdown();
        const bool gone = !Engine::GraphicsDevice::Available() && eglGetCurrentContext() == EGL_NO_CONTEXT;
        RunFrames(1);
        Run("kept.mesh:SetTriangles({0, 2, 1}, 0) kept = nil collectgarbage()");
        RunFrames(1);
        const bool stillGone = eglGetCurrentContext() == EGL_NO_CONTEXT;
        TearDown();
        std::exit(drew && gone && stillGone ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
