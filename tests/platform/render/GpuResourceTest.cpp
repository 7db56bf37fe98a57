// Live GL objects are freed by the device while its context exists; objects that outlive that forget their names.
#include <EGL/egl.h>

#include <cstdlib>

#include "platform/render/GpuResource.h"
#include "tests/platform/render/RenderFixture.h"

namespace {
using namespace Engine;
using TestSupport::RenderFixture;

class GpuResourceTest : public RenderFixture {
protected:
    // A quad mesh of its own over pixels [0, 8) x [0, 8), textured with `tex`.
    MeshRenderer* TexturedQuad(Mesh& mesh, Texture2D& tex) {
        mesh.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
        mesh.SetUVs({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        mesh.SetTriangles({0, 1, 2, 2, 3, 0});
        Material* m = MakeMaterial("Unlit/Texture", Color::white());
        m->SetTexture("_MainTex", &tex);
        MeshRenderer* r = Quad(0, 0, 8, 8, m);
        r->GetComponent<MeshFilter>()->SetSharedMesh(&mesh);
        return r;
    }
    static std::unique_ptr<Texture2D> Solid(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return std::make_unique<Texture2D>("solid", 1, 1, std::vector<std::uint8_t>{r, g, b, 255});
    }
};

TEST_F(GpuResourceTest, ReleasedObjectsDrawAgainWhenUsed) {
    PixelCamera(Color(0, 0, 1, 1));
    Mesh mesh;
    auto tex = Solid(255, 0, 0);
    TexturedQuad(mesh, *tex);
    RenderTexture rt(4, 4, 16);
    ASSERT_TRUE(rt.Create());
    RunFrames(1);
    ExpectPx(2, 2, {255, 0, 0, 255});
    GpuResource::ReleaseAll();
    EXPECT_FALSE(rt.IsCreated());
    RunFrames(1);
    ExpectPx(2, 2, {255, 0, 0, 255});
    ExpectPx(12, 2, {0, 0, 255, 255});
    EXPECT_TRUE(rt.Bind());
}

// In a child process: the device goes while a mesh, a texture and a target are still alive; nothing is drawn and
// no context is current afterwards, and the objects go quietly (under the sanitizer build, leaks fail the exit).
TEST_F(GpuResourceTest, ShutdownWithLiveObjectsLeavesNoContextAndNothingDrawn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto child = [&] {
        PixelCamera(Color(0, 0, 1, 1));
        auto mesh = std::make_unique<Mesh>();
        auto tex = Solid(255, 0, 0);
        TexturedQuad(*mesh, *tex);
        auto rt = std::make_unique<RenderTexture>(4, 4, 24);
        rt->Create();
        RunFrames(1);
        const bool drew = Px(2, 2) == std::vector<int>{255, 0, 0, 255};
        GraphicsDevice::Shutdown();
        const bool gone = !GraphicsDevice::Available() && eglGetCurrentContext() == EGL_NO_CONTEXT &&
                          !rt->IsCreated() && !rt->Create();
        RunFrames(1);
        const bool stillGone = eglGetCurrentContext() == EGL_NO_CONTEXT;
        mesh.reset();
        tex.reset();
        rt.reset();
        TearDown();
        std::exit(drew && gone && stillGone ? 0 : 1);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
