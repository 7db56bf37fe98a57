// Alpha controllers and darkening: the colours and alphas renderers and graphics are left with.
#include "EffectsFixture.h"
#include "HUD/Components/ObjectAlphaCtrl.h"
#include "HUD/Components/ObjectAlphaCtrlPro.h"
#include "HUD/Components/RendererColorChange.h"
#include "HUD/Components/TarvikAlphaGroup.h"
#include "HUD/Components/UISetDark.h"
#include "platform/anim/Animation.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/Image.h"

using namespace Engine;

namespace {

// Tests here build a small hierarchy, put a controller on its root and read back the colours it
// leaves. For the alpha controllers the expected value is the object's own alpha times the
// controller's.
class AlphaTest : public EffectsFixture {
protected:
    // No sprite image is assigned, so a test that wants to see pixels has to set one; the others
    // need the colour alone.
    SpriteRenderer* Sprite(Transform* parent, float alpha) {
        auto* go = GameObject::Create("Sprite", parent);
        auto* s = go->AddComponent<SpriteRenderer>();
        s->SetColor(Color(1, 1, 1, alpha));
        return s;
    }
    GameObject* Root() { return GameObject::Create("Root"); }
};

TEST_F(AlphaTest, ObjectAlphaCtrlScalesSavedAlphasAndRestoresThem) {
    GameObject* root = Root();
    SpriteRenderer* s = Sprite(root->transform(), 0.8f);
    Material* shared = MakeMaterial("Unlit/Texture", Color(1, 0, 0, 1));
    MeshRenderer* inside = Cube({0, 0, 0}, shared);
    inside->transform()->SetParent(root->transform());
    // Inactive while the controller is added, so alphaValue is already 0.5 when it is enabled: 0.8
    // * 0.5 = 0.4 for the sprite and 1 * 0.5 for the material.
    root->SetActive(false);
    auto* ctrl = root->AddComponent<ObjectAlphaCtrl>();
    ctrl->alphaValue = 0.5f;
    root->SetActive(true);  // applies on enable
    EXPECT_FLOAT_EQ(s->color().a, 0.4f);
    EXPECT_FLOAT_EQ(shared->color().a, 0.5f);
    ASSERT_NE(root->GetComponent<CanvasGroup>(), nullptr);
    EXPECT_FLOAT_EQ(root->GetComponent<CanvasGroup>()->alpha(), 0.5f);
    // Saved values survive a disable and enable; a later renderer on the faded material is not taken as faded.
    ctrl->SetEnabled(false);
    ctrl->SetEnabled(true);
    // This renderer joins while the material stands at 0.5. If that were saved as its base, the
    // next pass would give 0.25 and alpha 1 could not bring back 1.
    MeshRenderer* later = Cube({2, 0, 0}, shared);
    later->transform()->SetParent(root->transform());
    ctrl->InitParticleRenderers();
    RunFrames(1);
    EXPECT_FLOAT_EQ(shared->color().a, 0.5f);
    ctrl->alphaValue = 1;
    RunFrames(1);
    EXPECT_FLOAT_EQ(s->color().a, 0.8f);
    EXPECT_FLOAT_EQ(shared->color().a, 1.f);
    ctrl->alphaValue = 0.25f;
    RunFrames(1);
    // Destroyed while faded to 0.25: the colours are back at once, while the added group is
    // checked only after a frame.
    Object::DestroyImmediate(ctrl);
    EXPECT_FLOAT_EQ(s->color().a, 0.8f);
    EXPECT_FLOAT_EQ(shared->color().a, 1.f);
    RunFrames(1);
    EXPECT_EQ(root->GetComponent<CanvasGroup>(), nullptr);  // the group it added is gone
    // An existing group gets its own alpha back.
    auto* group = root->AddComponent<CanvasGroup>();
    group->SetAlpha(0.7f);
    // The group takes the controller's alpha as it is, 0.1, not 0.7 * 0.1.
    root->AddComponent<ObjectAlphaCtrl>()->alphaValue = 0.1f;
    RunFrames(1);
    EXPECT_FLOAT_EQ(group->alpha(), 0.1f);
    Object::DestroyImmediate(root->GetComponent<ObjectAlphaCtrl>());
    EXPECT_FLOAT_EQ(group->alpha(), 0.7f);
}

TEST_F(AlphaTest, ObjectAlphaCtrlShowsTheFadedSprite) {
    Texture2D tex("white", 1, 1, std::vector<std::uint8_t>{255, 255, 255, 255});
    Engine::Sprite sprite("s", &tex, Rect(0, 0, 1, 1), {0.5f, 0.5f});
    TopCamera(Color::black());
    GameObject* root = Root();
    SpriteRenderer* s = Sprite(root->transform(), 0.8f);
    s->SetSprite(&sprite);
    s->transform()->SetRotation(Quaternion::Euler(90, 0, 0));
    // One texel at 100 pixels a unit is 0.01 units, and 800 times that is the 8 units the camera
    // sees from top to bottom, so the sprite fills the screen.
    s->transform()->SetLocalScale({800, 800, 800});  // 100 pixels a unit: 8 units
    root->AddComponent<ObjectAlphaCtrl>()->alphaValue = 0.5f;
    RunFrames(1);
    // White over black shows the alpha as grey: 0.8 * 0.5 * 255 = 102, and 0.8 * 255 = 204 once
    // the controller is gone.
    ExpectPx(16, 16, {102, 102, 102, -1});
    Object::DestroyImmediate(root->GetComponent<ObjectAlphaCtrl>());
    RunFrames(1);
    ExpectPx(16, 16, {204, 204, 204, -1});
}

TEST_F(AlphaTest, ObjectAlphaCtrlProScalesEveryRecordAndRefreshesWithoutCompounding) {
    auto* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    auto* pic = GameObject::Create("Pic", canvas->transform());
    pic->AddComponent<RectTransform>();
    auto* image = pic->AddComponent<Image>();
    image->SetColor(Color(1, 1, 1, 0.8f));
    auto* cr = pic->AddComponent<CanvasRenderer>();
    SpriteRenderer* s = Sprite(canvas->transform(), 0.6f);
    auto* fx = GameObject::Create("Fx", canvas->transform())->AddComponent<ParticleSystem>();
    fx->main().startColor = Color(1, 0.5f, 0, 0.8f);
    // Four kinds of record under one controller: image 0.8, canvas renderer 1, sprite 0.6 and
    // particle start colour 0.8, each halved by SetAlpha(0.5).
    auto* pro = canvas->AddComponent<ObjectAlphaCtrlPro>();
    Lua().SetGlobal("pro", pro);
    Run("pro:SetAlpha(0.5)");
    EXPECT_FLOAT_EQ(image->color().a, 0.4f);
    EXPECT_FLOAT_EQ(cr->GetAlpha(), 0.5f);
    EXPECT_FLOAT_EQ(s->color().a, 0.3f);
    EXPECT_EQ(fx->main().startColor, Color(1, 0.5f, 0, 0.4f));
    // The refresh happens while everything is at half alpha. Taking those values as the new base
    // would leave the image at 0.4 instead of 0.8.
    Run("pro:RefreshRendererList() pro:SetAlpha(1)");
    EXPECT_FLOAT_EQ(image->color().a, 0.8f);
    EXPECT_FLOAT_EQ(s->color().a, 0.6f);
    // Below zero is clamped, so alphaValue reads 0.
    Run("pro:SetAlpha(-1)");
    EXPECT_FLOAT_EQ(Eval<float>("return pro.alphaValue"), 0.f);
    EXPECT_FLOAT_EQ(s->color().a, 0.f);
    RunFrames(1);  // applied every frame
    EXPECT_FLOAT_EQ(cr->GetAlpha(), 0.f);
    // Destroyed at alpha 0, from which no division could recover the old values; they have to come
    // from saved ones.
    Object::DestroyImmediate(pro);
    EXPECT_FLOAT_EQ(image->color().a, 0.8f);
    EXPECT_FLOAT_EQ(cr->GetAlpha(), 1.f);
    EXPECT_FLOAT_EQ(s->color().a, 0.6f);
    EXPECT_EQ(fx->main().startColor, Color(1, 0.5f, 0, 0.8f));
}

TEST_F(AlphaTest, AlphaGroupRoundTripsExactlyAndSavesNewcomersOnce) {
    GameObject* root = Root();
    SpriteRenderer* s = Sprite(root->transform(), 0.8f);
    auto* cvGo = GameObject::Create("Cv", root->transform());
    auto* cv = cvGo->AddComponent<CanvasRenderer>();
    cv->SetColor(Color(0.2f, 0.4f, 0.6f, 0.3f));
    cvGo->SetActive(false);  // inactive ones too
    auto* group = root->AddComponent<TarvikAlphaGroup>();
    Lua().SetGlobal("group", group);
    for (float a : {1.f, 0.5f}) {
        Run("group.alpha = " + std::to_string(a));
        RunFrames(1);
    }
    EXPECT_FLOAT_EQ(s->color().a, 0.4f);
    EXPECT_FLOAT_EQ(cv->GetColor().a, 0.15f);
    // Created while the group is at 0.5, yet its own 0.5 counts as unfaded: 0.5 * 0.25 = 0.125.
    SpriteRenderer* late = Sprite(root->transform(), 0.5f);
    Run("group.alpha = 0.25");
    RunFrames(1);
    EXPECT_FLOAT_EQ(late->color().a, 0.125f);
    Run("group.alpha = 1");
    RunFrames(1);
    EXPECT_EQ(s->color(), Color(1, 1, 1, 0.8f));
    EXPECT_EQ(cv->GetColor(), Color(0.2f, 0.4f, 0.6f, 0.3f));
    Run("group.alpha = 0.5");
    RunFrames(1);
    Object::DestroyImmediate(group);
    EXPECT_EQ(late->color(), Color(1, 1, 1, 0.5f));
}

TEST_F(AlphaTest, RendererColorChangeFadesSlotsThroughBlocksOnly) {
    Material* red = MakeMaterial("Unlit/Texture", Color(1, 0, 0, 1));
    Material* plain = MakeMaterial("Hidden/BlitCopy", Color(1, 0, 0, 1));  // no "_Color"
    GameObject* root = Root();
    MeshRenderer* r = Cube({0, 0, 0}, red);
    // Slot 1 uses a shader without the colour property, so its block has to stay empty while slot
    // 0 gets one.
    r->SetSharedMaterials({red, plain});
    r->transform()->SetParent(root->transform());
    auto* change = root->AddComponent<RendererColorChange>();
    change->alpha = 0.25f;
    RunFrames(1);
    MaterialPropertyBlock b0, b1;
    r->GetPropertyBlock(b0, 0);
    r->GetPropertyBlock(b1, 1);
    EXPECT_EQ(b0.GetColor("_Color"), Color(1, 0, 0, 0.25f));
    EXPECT_TRUE(b1.isEmpty());
    // The fade lives in the block, and the shared material keeps alpha 1 for its other users.
    EXPECT_FLOAT_EQ(red->color().a, 1.f);
    // An unchanged alpha does nothing (a block set by someone else stays).
    MaterialPropertyBlock mark;
    mark.SetFloat("_Mark", 1);
    // This replaces the block of slot 0, fade included; writing the fade again with a fresh block
    // would lose the mark.
    r->SetPropertyBlock(mark, 0);
    RunFrames(2);
    r->GetPropertyBlock(b0, 0);
    EXPECT_FLOAT_EQ(b0.GetFloat("_Mark"), 1.f);
    MeshRenderer* added = Cube({1, 0, 0}, red);
    added->transform()->SetParent(root->transform());
    Lua().SetGlobal("change", change);
    // The reload comes with a new alpha, since an unchanged one writes nothing.
    Run("change:ReLoadRendererList() change.alpha = 0.5");
    RunFrames(1);
    added->GetPropertyBlock(b0, 0);
    EXPECT_FLOAT_EQ(b0.GetColor("_Color").a, 0.5f);
    // The shorter text is also part of the completion message, so a single reload counts as 2 here
    // and 1 below.
    EXPECT_EQ(Count("重新加载RendererList"), 2);
    EXPECT_EQ(Count("重新加载RendererList完毕"), 1);
}

TEST_F(AlphaTest, UISetDarkGreysOnceStopsPartsAndRestores) {
    GameObject* root = Root();
    root->AddComponent<RectTransform>();
    root->AddComponent<Canvas>();
    auto* a = GameObject::Create("A", root->transform());
    a->AddComponent<RectTransform>();
    auto* white = a->AddComponent<Image>();
    auto* b = GameObject::Create("B", root->transform());
    b->AddComponent<RectTransform>();
    auto* orange = b->AddComponent<Image>();
    orange->SetColor(Color(1, 0.5f, 0, 0.9f));
    MeshRenderer* mesh = Cube({0, 0, 0}, MakeMaterial("Unlit/Texture", Color::white()));
    mesh->transform()->SetParent(root->transform());
    auto* anim = root->AddComponent<Animation>();
    auto* fx = GameObject::Create("Fx", root->transform())->AddComponent<ParticleSystem>();
    // Gives the emitter time to have live particles, so that the later zero means something.
    RunFrames(30);
    ASSERT_GT(fx->particleCount(), 0);
    auto* dark = root->AddComponent<UISetDark>();
    Lua().SetGlobal("dark", dark);
    // The second call must not darken again, or white would end at 0.25 instead of 0.5.
    Run("dark:SetDark(true) dark:SetDark(true)");
    EXPECT_EQ(white->color(), Color(0.5f, 0.5f, 0.5f, 1));
    // Orange (1, 0.5, 0) goes to (0.5, 0.25, 0) and keeps alpha 0.9.
    const Color o = orange->color();
    EXPECT_NEAR(o.r, 0.5f, 1e-5);
    EXPECT_NEAR(o.g, 0.25f, 1e-5);
    EXPECT_NEAR(o.b, 0.f, 1e-5);
    EXPECT_FLOAT_EQ(o.a, 0.9f);
    EXPECT_FALSE(mesh->enabled());
    EXPECT_FALSE(anim->enabled());
    EXPECT_EQ(fx->particleCount(), 0);
    // Ten more frames without particles show that emission has stopped, not just that the old ones
    // were cleared.
    RunFrames(10);
    EXPECT_EQ(fx->particleCount(), 0);
    EXPECT_NEAR(Eval<float>("return dark:TranColorToDark({0, 0, 1, 1}).b"), 0.5f, 1e-5);
    Run("dark:SetDark(false)");
    EXPECT_EQ(white->color(), Color::white());
    EXPECT_EQ(orange->color(), Color(1, 0.5f, 0, 0.9f));
    EXPECT_TRUE(mesh->enabled());
    EXPECT_TRUE(anim->enabled());
    EXPECT_TRUE(dark->mCache.empty());
    EXPECT_TRUE(fx->isPlaying());
    RunFrames(10);
    EXPECT_GT(fx->particleCount(), 0);
}

}  // namespace
