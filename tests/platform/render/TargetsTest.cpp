// Multisampled targets and their resolve, instanced draws, max blending, the command-buffer pool and immediate
// command buffers.
#include <memory>
#include <string>

#include "platform/render/CommandBuffer.h"
#include "platform/render/CommandBufferPool.h"
#include "platform/render/Graphics.h"
#include "support/PixelReads.h"
#include "tests/platform/render/RenderFixture.h"

namespace {
using namespace Engine;
using TestSupport::RenderFixture;

// Value _V (red), instanced when INSTANCING_ON, max-blended when `blendMax`.
std::unique_ptr<Shader> ValueShader(bool blendMax) {
    std::string err;
    // The pass lines are the same in both variants except for the two blend lines. _V defaults to
    // 1, so a material that never sets it writes 255 to the red channel, which is what the
    // coverage and instancing tests look for.
    auto sh = Shader::Parse(std::string("Shader \"Test/Value\"\nProperties\n  _V Float 1\nEnd\nQueue 2000\n"
                                        "Keywords INSTANCING_ON\nPass\n  Cull Off\n  ZWrite Off\n  ZTest Always\n") +
                                (blendMax ? "  Blend One One\n  BlendOp Max\n" : "") +
                                "  Vertex\nvoid main() { gl_Position = _MatrixVP * _ObjectToWorld * vec4(a_position, 1.0); }\n"
                                "  Fragment\nuniform float _V;\nout vec4 c;\nvoid main() { c = vec4(_V, 0.0, 0.0, 1.0); }\n"
                                "  EndPass\n",
                            &err);
    EXPECT_NE(sh, nullptr) << err;
    return sh;
}

// Red channel of one pixel as 0 to 255. It is enough for these tests because the shader writes its
// value to red alone.
int Red(RenderTexture* rt, int x, int y) { return TestSupport::ReadPixel(x, y, rt)[0]; }

class TargetsTest : public RenderFixture {};

// The same triangle is drawn into a target with one sample and one with two. Only the second may
// show a value between empty and full on the diagonal.
TEST_F(TargetsTest, AMultisampledTargetResolvesPartlyCoveredPixelsForReadsAndSampling) {
    auto shader = ValueShader(false);
    Material m(shader.get());
    // A triangle over the lower-right half of a 4 x 4 target: pixels on the diagonal are half covered.
    Mesh tri;
    // The projection below maps one unit to one pixel, so the long edge runs exactly through the
    // centre of pixel (1,1), at (1.5, 1.5). Pixel (3,0) is wholly inside the triangle and (0,3)
    // wholly outside.
    tri.SetVertices({{0, 0, 0}, {4, 4, 0}, {4, 0, 0}});
    tri.SetTriangles({0, 1, 2});
    struct Case {
        int samples;
        bool partial;
    };
    for (const Case c : {Case{1, false}, Case{2, true}}) {
        RenderTextureDescriptor d{4, 4, 0, RenderTextureFormat::R8};
        d.msaaSamples = c.samples;
        RenderTexture rt(d);
        ASSERT_TRUE(Graphics::BindTarget(&rt));
        EXPECT_EQ(rt.samples() > 1, c.partial);
        Graphics::DrawMeshNow(tri, 0, Matrix4x4::identity(), Graphics::Ortho(0, 4, 0, 4, -1, 1), m, -1, nullptr);
        const int diagonal = Red(&rt, 1, 1);
        if (c.partial) {
            EXPECT_GT(diagonal, 0);
            EXPECT_LT(diagonal, 255);
        } else {
            // With a single sample on the edge itself, either answer is a valid rasterisation, but
            // nothing in between is.
            EXPECT_TRUE(diagonal == 0 || diagonal == 255) << diagonal;
        }
        EXPECT_EQ(Red(&rt, 3, 0), 255);
        EXPECT_EQ(Red(&rt, 0, 3), 0);
        // Sampled as a texture it shows the resolved values too.
        RenderTexture copy(4, 4, 0);
        Graphics::Blit(&rt, &copy);
        EXPECT_EQ(Red(&copy, 1, 1), diagonal);
    }
}

TEST_F(TargetsTest, InstancedDrawsPlaceEveryMatrixIn200PerDraw) {
    auto shader = ValueShader(false);
    Material m(shader.get());
    std::vector<Matrix4x4> at;
    // Instances fill a grid of 25 columns and 10 rows, one pixel each. The last, i = 249, lands at
    // column 249 % 25 = 24 and row 249 / 25 = 9.
    for (int i = 0; i < 250; ++i)
        at.push_back(Matrix4x4::TRS({static_cast<float>(i % 25), static_cast<float>(i / 25), 0}, Quaternion::identity(),
                                    {1, 1, 1}));
    struct Case {
        bool instancing;
        int draws;
    };
    // 250 matrices at 200 per draw need two draws, 200 and then 50. Without instancing each matrix
    // costs a draw of its own.
    for (const Case c : {Case{true, 2}, Case{false, 250}}) {
        m.enableInstancing = c.instancing;
        RenderTexture rt(32, 16, 0);
        auto cb = std::make_shared<CommandBuffer>("stamps");
        cb->SetRenderTarget(&rt);
        cb->ClearRenderTarget(true, true, Color(0, 0, 0, 0));
        cb->SetViewProjectionMatrices(Matrix4x4::identity(), Graphics::Ortho(0, 32, 0, 16, -1, 1));
        cb->DrawMeshInstanced(Mesh::Quad(), 0, &m, 0, at);
        // The buffer is only recorded up to here. Resetting right before it runs makes the counter
        // cover this replay alone.
        Graphics::ResetStats();
        Graphics::ExecuteCommandBuffer(*cb);
        EXPECT_EQ(Graphics::drawCalls(), c.draws);
        EXPECT_EQ(Red(&rt, 0, 0), 255);
        EXPECT_EQ(Red(&rt, 24, 9), 255);  // the last instance
        EXPECT_EQ(Red(&rt, 12, 5), 255);
        // One column right of the grid, and below it one row above the grid: both must stay clear,
        // so no instance was misplaced or stretched.
        EXPECT_EQ(Red(&rt, 25, 0), 0);
        EXPECT_EQ(Red(&rt, 0, 10), 0);
    }
}

TEST_F(TargetsTest, MaxBlendingKeepsTheLargestValue) {
    auto shader = ValueShader(true);
    Material m(shader.get());
    RenderTexture rt(2, 2, 0, RenderTextureFormat::R8);
    ASSERT_TRUE(Graphics::BindTarget(&rt));
    // The largest value comes second, so neither the first nor the last draw gives the right
    // answer. 0.6 * 255 = 153, while overwriting would leave 102 and adding would saturate at 255.
    for (float v : {0.3f, 0.6f, 0.4f}) {
        m.SetFloat("_V", v);
        Graphics::DrawMeshNow(*Mesh::Quad(), 0, Matrix4x4::identity(), Graphics::Ortho(0, 1, 0, 1, -1, 1), m, -1, nullptr);
    }
    EXPECT_NEAR(Red(&rt, 1, 1), 153, 1);
}

TEST_F(TargetsTest, PooledBuffersComeBackClearedUnderTheirNewName) {
    auto a = CommandBufferPool::Get("first");
    a->ClearRenderTarget(true, true, Color::black());
    const int before = CommandBufferPool::pooledCount();
    CommandBufferPool::Release(a);
    // Releasing the same buffer twice must pool it once; otherwise two later Get calls could hand
    // out one buffer to two users.
    CommandBufferPool::Release(a);
    EXPECT_EQ(CommandBufferPool::pooledCount(), before + 1);
    auto b = CommandBufferPool::Get("second");
    // The same object comes back, so the empty command list and new name checked below belong to
    // the recycled buffer, not to a fresh one.
    EXPECT_EQ(b, a);
    EXPECT_EQ(b->name, "second");
    EXPECT_EQ(b->sizeInCommands(), 0);
    CommandBufferPool::Release(nullptr);
}

TEST_F(TargetsTest, AnImmediateBufferRunsOnTheActiveTargetAndLeavesItActive) {
    RenderTexture target(4, 4, 0), other(4, 4, 0);
    RenderTexture::SetActive(&target);
    auto cb = std::make_shared<CommandBuffer>("now");
    // No target has been set in the buffer yet, so this clear goes to the target that was active
    // when execution began. The later green clear goes to the other one.
    cb->ClearRenderTarget(false, true, Color(1, 0, 0, 1));
    cb->SetRenderTarget(&other);
    cb->ClearRenderTarget(false, true, Color(0, 1, 0, 1));
    Graphics::ExecuteCommandBuffer(*cb);
    EXPECT_EQ(RenderTexture::active(), &target);
    EXPECT_EQ(Px(0, 0), (std::vector<int>{255, 0, 0, 255}));
    RenderTexture::SetActive(&other);
    EXPECT_EQ(Px(0, 0), (std::vector<int>{0, 255, 0, 255}));
    // Both targets are locals, so the active target is reset before they go out of scope.
    RenderTexture::SetActive(nullptr);
}

}  // namespace
