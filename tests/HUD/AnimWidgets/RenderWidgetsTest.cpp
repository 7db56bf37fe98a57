// Clipping renderers by a rectangular UI mask, frame trails, the hit net's timing and clip-driven material values.
#include <gtest/gtest.h>

#include "HUD/Components/ClippableRenderers.h"
#include "HUD/Components/HistoryFrameRender.h"
#include "HUD/Components/SetHitNetShader.h"
#include "HUD/Components/UIMatAnimationBridge.h"
#include "WidgetsFixture.h"
#include "platform/anim/AnimTypes.h"
#include "platform/anim/Animation.h"
#include "platform/anim/AnimationClip.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectMask2D.h"
#include "support/PixelScene.h"
#include "support/UIObjects.h"

using namespace Engine;

namespace {

using TestSupport::MaskArea;

class RenderWidgetsTest : public WidgetsFixture {
protected:
    // An orthographic camera whose world units are screen pixels (origin bottom-left).
    Camera* PixelCamera(Color clear = Color::black()) { return TestSupport::PixelCamera(W, H, clear); }
    // A quad renderer over pixels [x0, x1) x [y0, y1).
    MeshRenderer* Quad(float x0, float y0, float x1, float y1, Material* m) { return TestSupport::PixelQuad(x0, y0, x1, y1, m); }
};

TEST_F(RenderWidgetsTest, ClippableRenderersCutRenderersAndImagesToTheMaskInWorldSpace) {
    PixelCamera();
    Canvas* canvas = MakeCanvas();
    GameObject* area = MaskArea(canvas, 10, 12);
    Material* unlit = MakeMaterial("Tarvik/ClippableUnlit");
    unlit->SetColor("_Color", Color(1, 0, 0, 1));
    MeshRenderer* quad = Quad(0, 0, 30, 20, unlit);
    Material* lacking = MakeMaterial("Unlit/Texture");  // no "_ClipRect": the calls still go through
    MeshRenderer* other = Quad(40, 0, 44, 4, lacking);
    Image* image = Box(canvas->transform(), 50, 20, 54, 24);
    Material* imageMat = MakeMaterial("UI/Default");
    image->SetMaterial(imageMat);
    RunFrames(1);
    ExpectPx(15, 5, {255, 0, 0, 255});  // not clipped before it registers
    auto* holder = GameObject::Create("Holder", area->transform());
    holder->AddComponent<RectTransform>();
    auto* clip = holder->AddComponent<ClippableRenderers>();
    clip->renderers = {Ref<Renderer>(quad), Ref<Renderer>(), Ref<Renderer>(other)};
    clip->images = {Ref<Image>(image)};
    RunFrames(3);
    ASSERT_EQ(clip->mask.get(), area->GetComponent<RectMask2D>());
    EXPECT_TRUE(quad->HasOwnMaterial());
    EXPECT_EQ(quad->sharedMaterial()->GetVector("_ClipRect"), Vector4(0, 0, 10, 12));
    EXPECT_EQ(quad->sharedMaterial()->GetInt("_Clipping"), 0);
    EXPECT_EQ(imageMat->GetVector("_ClipRect"), Vector4(0, 0, 10, 12));
    ExpectPx(5, 5, {255, 0, 0, 255});
    ExpectPx(15, 5, {0, 0, 0, 255});
    ExpectPx(5, 15, {0, 0, 0, 255});
    EXPECT_EQ(Count("Holder has null clip"), 1);  // told once: the rect has not changed since
    // A moved mask: told again, the cut follows.
    area->GetComponent<RectTransform>()->SetAnchoredPosition({10, 0});
    RunFrames(2);  // the canvas tells the mask's clippables as it draws, after the camera drew this frame
    EXPECT_EQ(Count("Holder has null clip"), 2);
    ExpectPx(5, 5, {0, 0, 0, 255});
    ExpectPx(15, 5, {255, 0, 0, 255});
    // Switched off: it leaves the mask.
    clip->SetEnabled(false);
    EXPECT_FALSE(clip->mask);
    EXPECT_FALSE(area->GetComponent<RectMask2D>()->HasClippable(clip));
    clip->SetEnabled(true);
    RunFrames(2);
    EXPECT_TRUE(area->GetComponent<RectMask2D>()->HasClippable(clip));
    // Not clippable: rects are not applied; destroyed: gone from the mask.
    clip->clippable = false;
    area->GetComponent<RectTransform>()->SetAnchoredPosition({0, 0});
    RunFrames(1);
    EXPECT_EQ(quad->sharedMaterial()->GetVector("_ClipRect"), Vector4(10, 0, 20, 12));
    Object::DestroyImmediate(holder);
    EXPECT_FALSE(area->GetComponent<RectMask2D>()->HasClippable(clip));
    RunFrames(1);
}

TEST_F(RenderWidgetsTest, HistoryFrameRenderKeepsEveryFrameUntilItIsEnabledAgain) {
    Camera* cam = PixelCamera(Color(0, 0, 1, 1));
    Material* red = MakeMaterial("Unlit/Texture");
    red->SetColor("_Color", Color(1, 0, 0, 1));
    MeshRenderer* mover = Quad(2, 2, 6, 6, red);
    auto* go = GameObject::Create("Trail");
    go->SetActive(false);
    auto* history = go->AddComponent<HistoryFrameRender>();
    history->mainCamera = Ref<Camera>(cam);
    Canvas* canvas = MakeCanvas();
    auto* raw = Box<RawImage>(canvas->transform(), 0, 0, 1, 1);
    history->rawImage = Ref<RawImage>(raw);
    go->SetActive(true);
    RenderTexture* acc = history->historyAccumulator();
    ASSERT_NE(acc, nullptr);
    EXPECT_EQ(acc->width(), W);
    EXPECT_EQ(raw->texture(), acc);
    EXPECT_EQ(cam->targetTexture(), acc);
    EXPECT_EQ(cam->clearFlags(), CameraClearFlags::Nothing);
    ExpectPx(30, 30, {0, 0, 0, 0}, acc);  // cleared to transparent black once
    RunFrames(1);
    mover->transform()->SetPosition({20, 2, 0});
    RunFrames(1);
    ExpectPx(3, 3, {255, 0, 0, 255}, acc);  // the old frame stays
    ExpectPx(21, 3, {255, 0, 0, 255}, acc);
    ExpectPx(40, 20, {0, 0, 0, 0}, acc);
    go->SetActive(false);
    go->SetActive(true);
    ExpectPx(3, 3, {0, 0, 0, 0}, acc);  // one clear frame drawn: only the quad where it is now
    ExpectPx(21, 3, {255, 0, 0, 255}, acc);
    Object::DestroyImmediate(go);
    EXPECT_EQ(cam->targetTexture(), nullptr);
    EXPECT_EQ(raw->texture(), nullptr);
    RunFrames(1);
}

TEST_F(RenderWidgetsTest, HitNetRunsForTotalTimeAfterAHitAndRemovesItselfWithoutAPicture) {
    RunFrames(10, 0.1);  // the clock past 0 (a start time of 0 means idle)
    Canvas* canvas = MakeCanvas();
    Image* image = Box(canvas->transform(), 0, 0, 8, 8);
    Material* net = MakeMaterial("Tarvik/HitNet");
    image->SetMaterial(net);
    auto* hit = image->gameObject()->AddComponent<SetHitNetShader>();
    RunFrames(1, 0.1);
    EXPECT_TRUE(hit->isUI);
    EXPECT_GE(hit->info.x, 0);
    EXPECT_LT(hit->info.x, 1);
    // The net shader: a line along the left edge (one cell) shows once the ring has passed it, fading.
    net->SetFloat("_NetCells", 1);
    net->SetColor("_NetColor", Color(1, 0, 0, 1));
    hit->Hit({0.5f, 0.5f});
    RunFrames(1, 0.2);
    ExpectPx(0, 4, {255, 255, 255, 255});  // the ring (radius 0.2) has not reached it
    RunFrames(4, 0.2);  // 1 s: the ring is past, the net at two thirds
    ExpectPx(0, 4, {255, 85, 85, 255}, nullptr, 4);
    ExpectPx(4, 4, {255, 255, 255, 255});  // no line here
    hit->Hit({0.25f, 0.75f});
    RunFrames(10, 0.5);
    EXPECT_EQ(net->GetVector("_HitNetSize"), Vector4(0.25f, 0.75f, 0.7f, 0.7f));
    EXPECT_NEAR(net->GetFloat("_HitNetTime"), 5, 1e-3);
    RunFrames(13, 0.5);  // past 10 s: one last write, then idle
    EXPECT_EQ(hit->startTime, 0);
    const float last = net->GetFloat("_HitNetTime");
    EXPECT_GT(last, 10);
    RunFrames(4, 0.5);
    EXPECT_EQ(net->GetFloat("_HitNetTime"), last);
    Host();
    Lua().SetGlobal("hit", hit);
    Run("hit:Hit(Host.Engine.Vector2(0.5, 0.5))");
    RunFrames(1, 0.5);
    EXPECT_NEAR(net->GetFloat("_HitNetTime"), 0.5f, 1e-3);  // restarted at 0
    // A sprite renderer without a sprite, or an object with neither: removed.
    auto* bare = GameObject::Create("Bare");
    bare->AddComponent<SpriteRenderer>();
    bare->AddComponent<SetHitNetShader>();
    auto* empty = GameObject::Create("Empty");
    empty->AddComponent<SetHitNetShader>();
    RunFrames(2);
    EXPECT_EQ(bare->GetComponent<SetHitNetShader>(), nullptr);
    EXPECT_EQ(empty->GetComponent<SetHitNetShader>(), nullptr);
    EXPECT_NE(image->GetComponent<SetHitNetShader>(), nullptr);
}

TEST_F(RenderWidgetsTest, AClipDrivenBridgeValueShowsInThePixels) {
    RegisterAnimTypes();
    Canvas* canvas = MakeCanvas();
    Image* image = Box(canvas->transform(), 0, 0, 8, 8);
    Material* own = MakeMaterial("UI/Default");
    image->SetMaterial(own);
    auto* go = GameObject::Create("Bridge");
    auto* bridge = go->AddComponent<UIMatAnimationBridge>();
    bridge->targetGraphic = Ref<Graphic>(image);
    bridge->propertyName = "_Color";
    bridge->propertyType = EMatPropertyType::Color;
    std::string error;
    auto clip = AnimationClip::FromJson(R"({"length":1,"wrapMode":"ClampForever","curves":[
        {"type":"UIMatAnimationBridge","field":"colorValue.r","keys":[[0,0],[1,1]]},
        {"type":"UIMatAnimationBridge","field":"colorValue.g","keys":[[0,1],[1,0]]},
        {"type":"UIMatAnimationBridge","field":"colorValue.b","keys":[[0,0],[1,0]]},
        {"type":"UIMatAnimationBridge","field":"colorValue.a","keys":[[0,1],[1,1]]}]})",
                                        "Pulse", &error);
    ASSERT_TRUE(clip) << error;
    auto* anim = go->AddComponent<Animation>();
    anim->AddClip(clip.get(), "Pulse");
    anim->Play("Pulse");
    // The bridge writes what the clip last wrote: a frame behind a clip sampled after it.
    RunFrames(2, 0.01);
    ExpectPx(4, 4, {3, 252, 0, 255}, nullptr, 4);
    RunFrames(3, 0.5);
    ExpectPx(4, 4, {255, 0, 0, 255});
    // What the material lacks is ignored; keywords always apply.
    bridge->propertyName = "_NoSuch";
    bridge->floatValue = 3;
    bridge->propertyType = EMatPropertyType::Float;
    RunFrames(1);
    EXPECT_FALSE(own->HasProperty("_NoSuch"));
    bridge->propertyName = "GLOW_ON";
    bridge->propertyType = EMatPropertyType::EnableKeyword;
    bridge->enableKeywordValue = true;
    RunFrames(1);
    EXPECT_TRUE(own->IsKeywordEnabled("GLOW_ON"));
    bridge->enableKeywordValue = false;
    RunFrames(1);
    EXPECT_FALSE(own->IsKeywordEnabled("GLOW_ON"));
    // Texture offset; no target graphic: nothing.
    bridge->propertyName = "_MainTex";
    bridge->propertyType = EMatPropertyType::TextureOffset;
    bridge->textureOffsetValue = {0.25f, 0.5f};
    RunFrames(1);
    EXPECT_EQ(own->GetTextureOffset("_MainTex"), Vector2(0.25f, 0.5f));
    EXPECT_EQ(bridge->TargetMaterial(), own);
    bridge->targetGraphic = {};
    EXPECT_EQ(bridge->TargetMaterial(), nullptr);
    RunFrames(1);
}

}  // namespace
