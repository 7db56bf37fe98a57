// Command-buffer shadows seen from a camera above a white ground.
#include "EffectsFixture.h"
#include "HUD/Common/Render/RenderCommandBlurQuad.h"
#include "HUD/Common/Render/RenderCommandBufferMgr.h"

using namespace Engine;
using namespace Tarvik;

namespace {

// Draws red cubes on a white ground and checks where their shadows fall and when the manager
// rebuilds its command buffers. A caster joins the manager when enabled and leaves when disabled;
// such changes are gathered and turned into commands in the next frame, while UpdateAll and
// SetShadowMeshHW rebuild at once. No shadow shows until SetTargetCamera names the camera the
// buffers attach to. Shadow properties are static, so one call covers the casters of that kind.
class ShadowsTest : public EffectsFixture {
protected:
    void SetUp() override {
        EffectsFixture::SetUp();
        AssetMaterial("Material/ShadowMat", "Tarvik/PlanarShadow");
        AssetMaterial("Material/ShadowRTMat", "Tarvik/PlanarShadowRT");
        AssetMaterial("Material/ShadowQuad", "Tarvik/ShadowQuad");
        mgr = GameObject::Create("Shadows")->AddComponent<RenderCommandBufferMgr>();
        cam = TopCamera();
        red = MakeMaterial("Unlit/Texture", Color(1, 0, 0, 1));
    }
    // A red unit cube at (x, 0, z) casting kind T.
    template <class T>
    T* Caster(float x, float z) {
        MeshRenderer* r = Cube({x, 0, z}, red);
        return r->gameObject()->AddComponent<T>();
    }
    RenderCommandBufferMgr* mgr = nullptr;
    Camera* cam = nullptr;
    Material* red = nullptr;
};

TEST_F(ShadowsTest, ShadowSitsBesideItsCasterWithTheAlphaAndFollowsNewValuesNextFrame) {
    mgr->SetTargetCamera(cam);
    Caster<RenderShadowCommandBuffer>(0, 0);
    // The first three arguments are the x offset, the z offset and the alpha. A unit cube at 0
    // throws its shadow over x 1 to 2, clear of the caster, at 255 * 0.5 = 128. The next call
    // moves it to (-1.5, 1.5) at 255 * 0.25 = 64.
    RenderShadowCommandBuffer::SetShadowProperties(1.5f, 0, 0.5f, -1, 1, 1);
    RunFrames(1);
    ExpectPx(PxX(0), PxY(0), {255, 0, 0, -1});      // the caster
    ExpectPx(PxX(1.5f), PxY(0), {128, 128, 128, -1});  // its shadow, once, half dark
    ExpectPx(PxX(-1.5f), PxY(0), {255, 255, 255, -1});
    RenderShadowCommandBuffer::SetShadowProperties(-1.5f, 1.5f, 0.75f, -1, 1, 1);
    RunFrames(1);
    ExpectPx(PxX(1.5f), PxY(0), {255, 255, 255, -1});
    ExpectPx(PxX(-1.5f), PxY(1.5f), {64, 64, 64, -1});
    // Scale widens the footprint around the caster's origin.
    RenderShadowCommandBuffer::SetShadowProperties(0, 1.5f, 0.5f, -1, 3, 1);
    RunFrames(1);
    ExpectPx(PxX(1.2f), PxY(1.5f), {128, 128, 128, -1});
}

TEST_F(ShadowsTest, EnablingTwiceDarkensOnceAndTheLastCasterOffLeavesAnEmptyAttachedBuffer) {
    mgr->SetTargetCamera(cam);
    auto* caster = Caster<RenderShadowCommandBuffer>(0, 0);
    RenderShadowCommandBuffer::SetShadowProperties(1.5f, 0, 0.5f, -1, 1, 1);
    // The caster was already registered when it was created enabled. A second entry would darken
    // the ground twice, to 64 instead of 128.
    mgr->AddCommandBuffer(caster);
    RunFrames(1);
    ExpectPx(PxX(1.5f), PxY(0), {128, 128, 128, -1});
    caster->SetEnabled(false);
    RunFrames(1);
    ExpectPx(PxX(1.5f), PxY(0), {255, 255, 255, -1});
    auto attached = cam->GetCommandBuffers(CameraEvent::AfterForwardOpaque);
    ASSERT_EQ(attached.size(), 1u);
    EXPECT_EQ(attached[0]->name, "Shadow");
    EXPECT_EQ(attached[0]->sizeInCommands(), 0);
}

TEST_F(ShadowsTest, BuffersMadeBeforeACameraAttachAtTheFirstAndMoveToTheNext) {
    auto* a = Caster<RenderShadowCommandBuffer>(0, 0);
    RenderShadowCommandBuffer::SetShadowProperties(1.5f, 0, 0.5f, -1, 1, 1);
    RunFrames(1);
    ExpectPx(PxX(1.5f), PxY(0), {255, 255, 255, -1});  // no camera yet
    mgr->SetTargetCamera(cam);
    RunFrames(1);
    ExpectPx(PxX(1.5f), PxY(0), {128, 128, 128, -1});
    RenderTexture rt(32, 32, 24);
    Camera* other = TopCamera();
    other->SetTargetTexture(&rt);
    // Changing the target detaches the buffers from cam, so the new caster's shadow shows in rt
    // and not on the screen, which cam still draws.
    mgr->SetTargetCamera(other);
    a->SetEnabled(false);
    Caster<RenderShadowCommandBuffer>(0, -2.5f);
    RunFrames(1);
    ExpectPx(PxX(1.5f), PxY(-2.5f), {255, 255, 255, -1});
    ExpectPx(PxX(1.5f), PxY(-2.5f), {128, 128, 128, -1}, &rt);
    EXPECT_TRUE(cam->GetCommandBuffers(CameraEvent::AfterForwardOpaque).empty());
}

TEST_F(ShadowsTest, MissingMaterialLogsPerCasterPerRebuildAndInvalidTypesOnlyLog) {
    // Removing the material after SetUp still takes effect, because the manager looks it up when
    // it builds a buffer, not when it is created.
    assetMaterials.erase("Material/ShadowMat");
    mgr->SetTargetCamera(cam);
    Caster<RenderShadowCommandBuffer>(0, 0)->gameObject()->SetName("CubeA");
    Caster<RenderShadowCommandBuffer>(0, 2)->gameObject()->SetName("CubeB");
    RunFrames(1);
    EXPECT_EQ(Count("未能取到buffer的Material"), 2);
    EXPECT_EQ(Count("未能取到buffer的MaterialCubeA"), 1);
    // Rebuilds at once, without a frame, and logs again for both casters: 2 + 2 = 4.
    mgr->UpdateAll();
    EXPECT_EQ(Count("未能取到buffer的Material"), 4);
    RenderShadowCommandBuffer::SetShadowProperties(1, 0, 0.5f, 0, 1, 1);  // nothing to set
    EXPECT_EQ(mgr->TryGetBufferMaterial(RenderCommandBufferMgr::EBufferType::Shadow), nullptr);
    ExpectPx(PxX(1), PxY(0), {255, 255, 255, -1});
    auto* plain = GameObject::Create("Plain")->AddComponent<RenderCommandBuffer>();
    mgr->ForceUpdateBuffer(plain);
    EXPECT_EQ(Count("错误的Renderbuffer类型"), 2);  // enabling it, forcing it
}

TEST_F(ShadowsTest, ScriptsDriveTheManagerAndACasterWokenWithItsTreeCollectsItsChildren) {
    auto* group = GameObject::Create("Group");
    group->SetActive(false);
    Cube({0, 0, 0}, red)->transform()->SetParent(group->transform());
    Cube({0, 0, 2}, red)->transform()->SetParent(group->transform());
    group->AddComponent<RenderShadowCommandBuffer>();
    // The group wakes only when both cubes are in place, so that the caster finds them as it is
    // enabled.
    group->SetActive(true);
    Lua().SetGlobal("cam", cam);
    // A nil material is ignored, so m stays in place after the second SetBufferMaterial. nilError
    // becomes the error message when the pcall fails, and false if the call goes through.
    Run(R"(
        local Mgr = Host.Tarvik.RenderCommandBufferMgr
        local T = Mgr.EBufferType
        local mgr = Host.Tarvik.Singleton_RenderCommandBufferMgr.Get()
        mgr:SetTargetCamera(nil)
        mgr:SetTargetCamera(cam)
        Host.Tarvik.RenderShadowCommandBuffer.SetShadowProperties(1.5, 0, 0.5, -1, 1, 1)
        local m = mgr:TryGetBufferMaterial(T.Shadow)
        mgr:SetBufferMaterial(T.Shadow, m)
        mgr:SetBufferMaterial(T.Shadow, nil)
        same = mgr:TryGetBufferMaterial(T.Shadow) == m and m:GetFloat('_Alpha') == 0.5
        none = mgr:TryGetBufferMaterial(T.BlurQuad) == nil and Host.Tarvik.RenderCommandBlurQuad.GetShadowRT() == nil
        local ok, err = pcall(mgr.AddCommandBuffer, mgr, nil)
        nilError = not ok and err
    )");
    EXPECT_EQ(Eval<std::string>("return nilError"), "AddCommandBuffer: argument is nil or destroyed");
    EXPECT_TRUE(Eval<bool>("return same"));
    EXPECT_TRUE(Eval<bool>("return none"));
    RunFrames(1);
    ExpectPx(PxX(1.5f), PxY(0), {128, 128, 128, -1});
    ExpectPx(PxX(1.5f), PxY(2), {128, 128, 128, -1});
}

TEST_F(ShadowsTest, AHundredMembershipChangesInAFrameRebuildOnce) {
    mgr->SetTargetCamera(cam);
    auto* caster = Caster<RenderShadowCommandBuffer>(0, 0);
    RunFrames(1);
    const long long before = mgr->rebuilds();
    // Starts with a disable at i = 0 and ends with an enable at i = 99, so each call is a real
    // change. The frame run before the count settles earlier changes; the hundred changes then
    // cost one rebuild, and the second frame adds none.
    for (int i = 0; i < 100; ++i) caster->SetEnabled(i % 2 == 1);
    RunFrames(2);
    EXPECT_EQ(mgr->rebuilds(), before + 1);
}

TEST_F(ShadowsTest, ShadowTextureHoldsOnlyBlurShadowFootprintsAndIsClearedEveryFrame) {
    mgr->SetTargetCamera(cam);
    auto* quad = GameObject::Create("Quad")->AddComponent<RenderCommandBlurQuad>();
    auto* caster = Caster<RenderBlurShadowBuffer>(0, 0);
    Caster<RenderShadowCommandBuffer>(0, -2.5f);
    RenderBlurShadowBuffer::SetShadowProperties(1.5f, 0, 0.5f, -1, 1, 1);
    RenderShadowCommandBuffer::SetShadowProperties(1.5f, 0, 0.5f, -1, 1, 1);
    RunFrames(1);
    RenderTexture* rt = RenderCommandBlurQuad::GetShadowRT();
    ASSERT_EQ(rt, quad->GetRT());
    EXPECT_EQ(rt->width(), 1024);
    EXPECT_EQ(Shader::GetGlobalTexture("_OrthShadowTex"), rt);
    // Maps ground units to texels: 4 screen pixels a unit around centre 16, and 1024 / 32 = 32
    // texels a pixel. x = 1.5 gives (16 + 6) * 32 = 704, and z = -2.5 gives (16 - 10) * 32 = 192.
    auto at = [](float x, float z) { return std::pair<int, int>{static_cast<int>((16 + x * 4) * 32), static_cast<int>((16 + z * 4) * 32)}; };
    auto [fx, fy] = at(1.5f, 0);
    ExpectPx(fx, fy, {0, 0, 0, 128}, rt);
    auto [sx, sy] = at(1.5f, -2.5f);
    ExpectPx(sx, sy, {0, 0, 0, 0}, rt);  // the plain shadow is not in the texture
    // The quad shows the footprint on the ground (softened at its edges only).
    ExpectPx(PxX(1.5f), PxY(0), {128, 128, 128, -1});
    caster->SetEnabled(false);
    RunFrames(1);
    ExpectPx(fx, fy, {0, 0, 0, 0}, rt);
    Object::DestroyImmediate(quad->gameObject());
    EXPECT_EQ(Shader::GetGlobalTexture("_OrthShadowTex"), nullptr);
    EXPECT_EQ(RenderCommandBlurQuad::GetShadowRT(), nullptr);
}

TEST_F(ShadowsTest, ShadowMeshHWBuildsATurnedQuadAtOnce) {
    Camera* wide = TopCamera(Color::white(), 8);  // 2 pixels a unit
    cam->SetEnabled(false);
    mgr->SetTargetCamera(wide);
    auto* quad = GameObject::Create("Quad")->AddComponent<RenderCommandBlurQuad>();
    mgr->SetBufferMaterial(RenderCommandBufferMgr::EBufferType::BlurQuad, MakeMaterial("Unlit/Texture", Color(0, 0, 1, 1)));
    RunFrames(1);
    const long long before = mgr->rebuilds();
    quad->SetShadowMeshHW(640, 1386, 30, 10);
    EXPECT_EQ(mgr->rebuilds(), before + 1);
    // The height comes first in the call, and lengths are divided by 100: 1386 gives a width of
    // 13.86 and 640 a height of 6.4.
    EXPECT_FLOAT_EQ(quad->mMeshW, 13.86f);
    EXPECT_FLOAT_EQ(quad->mMeshH, 6.4f);
    EXPECT_FLOAT_EQ(quad->mMeshY, 0.1f);
    RunFrames(1);
    auto px = [](float x, float z) { return std::pair<int, int>{static_cast<int>(16 + x * 2), static_cast<int>(16 + z * 2)}; };
    // 6.5 units along the turned long axis is inside; mirrored across it, outside; the unturned corner too.
    const float c = 0.8660254f, s = 0.5f;
    // Half the width is 6.93 and half the height 3.2. Along the axis turned by 30 degrees, 6.5
    // stays under 6.93. The mirrored point lies 6.5 * sin(60) = 5.63 off that axis, past 3.2. The
    // corner (6.6, 3.0) would be inside an unturned quad but lies about 5.9 off the turned axis.
    auto [ax, ay] = px(6.5f * c, -6.5f * s);
    ExpectPx(ax, ay, {0, 0, 255, -1});
    auto [bx, by] = px(6.5f * c, 6.5f * s);
    ExpectPx(bx, by, {255, 255, 255, -1});
    auto [cx, cy] = px(6.6f, 3.0f);
    ExpectPx(cx, cy, {255, 255, 255, -1});
}

}  // namespace
