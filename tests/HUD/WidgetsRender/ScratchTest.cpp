// The scratch card: strokes from injected pointer input into the mask, the cover opening, cell reports and the effect.
#include <gtest/gtest.h>

#include "HUD/UI/ScratchImage.h"
#include "WidgetsFixture.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/render/Graphics.h"
#include "platform/ui/Image.h"

using namespace Engine;

namespace {

const char* kCard = R"(---@class Card
Card = {}
function Card:UpDataFillRate(n) fills[#fills + 1] = n end
)";

class ScratchTest : public WidgetsFixture {
protected:
    void SetUp() override {
        WidgetsFixture::SetUp();
        cam = Screen(250, 250, Color(1, 0, 0, 1));
        canvas = CameraCanvas(cam);
        Load(kCard);
        Run("fills = {}");
    }
    // A w x h card at the canvas's lower-left (mask w x h x 0.4), a 10-unit brush, started.
    ScratchImage* Card(float w = 250, float h = 250) {
        RectTransform* rect = Rect(canvas->transform(), "Cover", 0, 0, w, h);
        cover = rect->gameObject()->AddComponent<Image>();
        cover->SetMaterial(MakeMaterial("Tarvik/ScratchCover"));
        auto* s = Bound<ScratchImage>("Card", "Card.lua.txt");
        s->mouseTagTransform = Ref<RectTransform>(rect);
        s->uiCamera = Ref<Camera>(cam);
        s->maskImage = Ref<Image>(cover);
        s->paintMaterial = Ref<Material>(MakeMaterial("Tarvik/ScratchStamp"));
        s->canvasHandle = Ref<Canvas>(canvas);
        s->brushSize = 10;
        s->startScratch = true;
        s->Init();
        RunFrames(1);  // the canvas laid out in front of the camera
        return s;
    }
    void Press(Vector2 p) { Pointer(p, 1); }
    void Move(Vector2 p) { Pointer(p, 0); }
    void Release(Vector2 p) { Pointer(p, -1); }
    void Pointer(Vector2 p, int button) {
        Input::InjectMousePosition(p);
        if (button != 0) Input::InjectMouseButton(0, button > 0);
        RunFrames(1);
    }
    static int Uncovered(const ScratchImage& s) {
        int n = 0;
        for (auto v : s.maskPixels()) n += v != 0;
        return n;
    }
    static int At(const ScratchImage& s, int x, int y) {
        return s.maskPixels()[static_cast<size_t>(y) * static_cast<size_t>(s.maskWidth()) + static_cast<size_t>(x)];
    }
    // Writes the first `u` pixels (rows from the bottom-left) of a 50 x 20 block at the mask's corner, the rest 0.
    void Blit(ScratchImage& s, int u) {
        const int W = s.maskWidth(), H = s.maskHeight();
        std::vector<std::uint8_t> px(static_cast<size_t>(W) * static_cast<size_t>(H) * 4, 0);
        for (int i = 0; i < u; ++i) {
            const int x = i % 50, y = i / 50;
            std::fill_n(&px[(static_cast<size_t>(H - 1 - y) * static_cast<size_t>(W) + static_cast<size_t>(x)) * 4], 4, 255);
        }
        Graphics::Blit(Texture(W, H, std::move(px)), s.GetRt());
    }
    Camera* cam = nullptr;
    Canvas* canvas = nullptr;
    Image* cover = nullptr;
};

TEST_F(ScratchTest, AHeldMovePaintsABandTheCoverOpensATapPaintsNothing) {
    ScratchImage* s = Card();
    ASSERT_EQ(s->maskWidth(), 100);
    ASSERT_EQ(s->maskHeight(), 100);
    EXPECT_EQ(s->GetRt()->format(), RenderTextureFormat::R8);
    EXPECT_GE(s->GetRt()->samples(), 2);
    EXPECT_EQ(s->GetCommandB()->name, "PaintOncb");
    // A tap, and a held pointer moved by less than the threshold: nothing.
    Press({50, 125});
    Move({58, 125});
    Release({58, 125});
    s->LuaCheckScratchedArea();
    EXPECT_EQ(Uncovered(*s), 0);
    RunFrames(1);
    EXPECT_EQ(Px(125, 125), (std::vector<int>{255, 255, 255, 255}));

    Press({50, 125});
    Move({200, 125});
    // The band: x 50..200, y 125 +- 5 in card units, 0.4 of that in mask pixels.
    EXPECT_EQ(At(*s, 50, 50), 255);
    EXPECT_EQ(At(*s, 21, 50), 255);
    EXPECT_EQ(At(*s, 78, 50), 255);
    EXPECT_EQ(At(*s, 50, 55), 0);
    EXPECT_EQ(At(*s, 15, 50), 0);
    EXPECT_EQ(At(*s, 85, 50), 0);
    // The cover shows the camera's red through the band only.
    EXPECT_EQ(Px(125, 125), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(Px(125, 160), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(Px(30, 125), (std::vector<int>{255, 255, 255, 255}));
    // A release ends the stroke without painting; the next press starts a new one.
    const int before = Uncovered(*s);
    Release({220, 125});
    EXPECT_EQ(Uncovered(*s), before);

    s->ResetMask();
    s->LuaCheckScratchedArea();
    EXPECT_EQ(Uncovered(*s), 0);
}

TEST_F(ScratchTest, StampsFallEveryStepAlongTheSegmentInBatchesOf200) {
    ScratchImage* s = Card(1100, 250);
    // A brush one mask pixel wide on pixel centres: every stamp is one dot.
    s->brushSize = 2.5f;
    struct Case {
        float length;
        int dots, draws;
    };
    for (const Case c : {Case{12, 3, 1}, Case{1000, 201, 2}}) {
        s->ResetMask();
        Press({26.25f, 126.25f});
        Move({26.25f + c.length, 126.25f});
        EXPECT_EQ(Uncovered(*s), c.dots) << c.length;
        EXPECT_EQ(At(*s, 10, 50), 255);
        EXPECT_EQ(At(*s, 11, 50), 0);
        EXPECT_EQ(At(*s, 12, 50), 255);
        EXPECT_EQ(s->GetCommandB()->sizeInCommands(), 2 + c.draws) << "target, matrices, then the draws";
        Release({26.25f + c.length, 126.25f});
    }
    const auto stamps = s->StampsOf({10, 10}, {22, 10});
    ASSERT_EQ(stamps.size(), 3u);
    EXPECT_FLOAT_EQ(stamps[2].At(0, 3), 10 + 10 - 1.25f);
    EXPECT_FLOAT_EQ(stamps[2].At(0, 0), 2.5f);
    EXPECT_EQ(s->StampsOf({10, 10}, {10, 10}).size(), 1u);
    // A step <= 0 gives one stamp instead of never ending.
    s->paintStep = 0;
    EXPECT_EQ(s->StampsOf({10, 10}, {60, 10}).size(), 1u);
    s->paintStep = -3;
    s->ResetMask();
    Press({26.25f, 126.25f});
    Move({126.25f, 126.25f});
    EXPECT_EQ(Uncovered(*s), 1);
}

TEST_F(ScratchTest, InputOutsideTheMaskWithoutCameraOrBeforeStartIsIgnored) {
    ScratchImage* s = Card();
    struct Case {
        const char* what;
        Vector2 press, move;
        std::function<void()> setup;
    };
    const Case cases[] = {
        {"x at the mask width", {250, 125}, {250, 60}, [] {}},
        {"x below zero", {-1, 125}, {-1, 60}, [] {}},
        {"y at the mask height", {125, 250}, {60, 250}, [] {}},
        {"no camera", {50, 125}, {200, 125}, [s] { s->uiCamera.reset(); }},
        {"not started", {50, 125}, {200, 125}, [s] { s->startScratch = false; }},
    };
    for (const Case& c : cases) {
        c.setup();
        Press(c.press);
        Move(c.move);
        Release(c.move);
        s->LuaCheckScratchedArea();
        EXPECT_EQ(Uncovered(*s), 0) << c.what;
    }
}

TEST_F(ScratchTest, ACellIsReportedOnceAbove90PercentAndAgainAfterAReset) {
    ScratchImage* s = Card();
    // Cell 2 is the 50 x 20 block at the corner (1000 pixels).
    s->checkAreas = {Engine::Rect(0.5f, 0.5f, 0.5f, 0.5f), Engine::Rect(0, 0, 0.5f, 0.2f)};
    Blit(*s, 900);
    s->LuaCheckScratchedArea();
    EXPECT_EQ(Eval<int>("return #fills"), 0);
    Blit(*s, 901);
    s->LuaCheckScratchedArea();
    s->LuaCheckScratchedArea();
    EXPECT_EQ(Eval<std::string>("return table.concat(fills, ',')"), "2");
    EXPECT_EQ(Count("第2格刮除率足够"), 1);
    s->ResetMask();
    Blit(*s, 1000);
    s->LuaCheckScratchedArea();
    EXPECT_EQ(Eval<std::string>("return table.concat(fills, ',')"), "2,2");
    // Without cells nothing is checked.
    s->checkAreas.clear();
    s->ResetMask();
    Blit(*s, 1000);
    s->LuaCheckScratchedArea();
    EXPECT_EQ(Eval<int>("return #fills"), 2);
}

TEST_F(ScratchTest, TheEffectRunsWhileTheCountChangesOverTheColliderTintedFromTheBox) {
    ScratchImage* s = Card();
    // The box picture: top red, green; bottom blue, yellow.
    Texture2D* tex = Texture(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255});
    auto sprite = std::make_unique<Sprite>("box", tex, Engine::Rect(0, 0, 2, 2), Vector2{0.5f, 0.5f});
    auto* box = Rect(canvas->transform(), "Box", 0, 0, 250, 250)->gameObject()->AddComponent<Image>();
    box->SetSprite(sprite.get());
    RectTransform* holder = Rect(canvas->transform(), "Eff", 0, 0, 10, 10);
    auto* fxGo = GameObject::Create("Particles");
    fxGo->transform()->SetParent(holder, false);
    auto* fx = fxGo->AddComponent<ParticleSystem>();
    auto* detect = GameObject::Create("Detect");
    detect->transform()->SetPosition({125, 125, 0});
    detect->AddComponent<BoxCollider2D>()->size = {250, 250};
    s->boxMaskImage = Ref<Image>(box);
    s->effObj = Ref<RectTransform>(holder);
    s->mouseDetectionCollider = Ref<Collider2D>(detect->GetComponent<BoxCollider2D>());
    s->effOpen = true;
    s->effCheckAreas = {Engine::Rect(0, 0, 1, 1)};
    s->Init();
    EXPECT_FALSE(fx->emission().enabled);

    Press({25, 25});
    Move({100, 25});  // the first check after a reset only records
    EXPECT_FALSE(fx->emission().enabled);
    const float z = holder->position().z;
    Move({200, 25});
    EXPECT_TRUE(fx->emission().enabled);
    EXPECT_EQ(fx->main().startColor, Color(1, 1, 0, 1));  // bottom right, under the finger
    EXPECT_FLOAT_EQ(holder->position().x, 200);
    EXPECT_FLOAT_EQ(holder->position().y, 25);
    EXPECT_FLOAT_EQ(holder->position().z, z);
    Move({100, 25});  // over painted ground: no change
    EXPECT_FALSE(fx->emission().enabled);
    Move({100, 60});
    EXPECT_TRUE(fx->emission().enabled);
    EXPECT_EQ(fx->main().startColor, Color(0, 0, 1, 1));
    detect->transform()->SetPosition({1000, 1000, 0});
    Move({100, 120});
    EXPECT_FALSE(fx->emission().enabled);

    // At the far edge the colour is the rect's last pixel, not one past it.
    Move({300, 300});
    s->SetEffColor();
    EXPECT_EQ(fx->main().startColor, Color(0, 1, 0, 1));
    // An unreadable picture: the log, the colour kept.
    Texture2D unreadable("unreadable", 2, 2, std::vector<std::uint8_t>{});
    Sprite blank("blank", &unreadable, Engine::Rect(0, 0, 2, 2), Vector2{0.5f, 0.5f});
    box->SetSprite(&blank);
    s->SetEffColor();
    EXPECT_EQ(Count("Texture2D 不可读"), 1);
    EXPECT_EQ(fx->main().startColor, Color(0, 1, 0, 1));
    box->SetSprite(nullptr);
}

TEST_F(ScratchTest, ASecondInitReleasesTheFirstMaskAndDestroyFreesTheSecond) {
    ScratchImage* s = Card();
    Ref<RenderTexture> first(s->GetRt());
    s->Init();
    EXPECT_FALSE(first);
    Ref<RenderTexture> second(s->GetRt());
    ASSERT_TRUE(second);
    EXPECT_EQ(cover->material()->GetTexture("_AlphaTex"), second.get());
    Object::DestroyImmediate(s->gameObject());
    EXPECT_FALSE(second);
}

TEST_F(ScratchTest, ScriptsDriveTheCardAndAutoModeFollowsItsObject) {
    ScratchImage* s = Card();
    RectTransform* follow = Rect(canvas->transform(), "Follow", 40, 125, 1, 1);
    s->autoObj = Ref<RectTransform>(follow);
    Lua().SetGlobal("card", s);
    Run("card.autoAnim = true card.checkAreas = {{x = 0, y = 0.4, width = 1, height = 0.2}}"
        " card.brushSize = 60 card:ResetMask()");
    for (int x = 40; x <= 250; x += 15) {
        follow->SetAnchoredPosition({static_cast<float>(x), 125});
        RunFrames(1);
    }
    EXPECT_EQ(Eval<std::string>("return table.concat(fills, ',')"), "1");
    EXPECT_EQ(Count("第1格刮除率足够"), 1);
    EXPECT_EQ(Eval<std::string>("return card:GetCommandB().name"), "PaintOncb");
    EXPECT_TRUE(Eval<bool>("return card:GetRt() ~= nil"));
}

}  // namespace
