// The slide transition: "_Border", texture slots and callbacks frame by frame, and the wipe in pixels.
#include <gtest/gtest.h>

#include "HUD/UI/UISlideTexture.h"
#include "WidgetsFixture.h"
#include "platform/ui/RawImage.h"

using namespace Engine;
using Tarvik::UISlideTexture;

namespace {

// Both handlers append to the global `events`, so a test can compare the order and number of the
// calls as one string.
const char* kSlide = R"(---@class SlideScript
SlideScript = {}
function SlideScript:OnChangeStart() events[#events + 1] = 'start' end
function SlideScript:OnChangeFinish() events[#events + 1] = 'finish' end
)";

class SlideTest : public WidgetsFixture {
protected:
    void SetUp() override {
        WidgetsFixture::SetUp();
        Screen(100, 50, Color::black());
        auto* canvasGo = GameObject::Create("Overlay");
        canvasGo->AddComponent<RectTransform>();
        canvasGo->AddComponent<Canvas>();
        image = Rect(canvasGo->transform(), "Picture", 0, 0, 100, 50)->gameObject()->AddComponent<RawImage>();
        // Set before any slide component is added, because the component works on a copy of the
        // material it finds on the image.
        image->SetMaterial(MakeMaterial("Tarvik/Slide"));
        Load(kSlide);
        Run("events = {}");
        red = Solid(Color(1, 0, 0, 1));
        green = Solid(Color(0, 1, 0, 1));
        blue = Solid(Color(0, 0, 1, 1));
        RunFrames(1, kDt);
    }
    // The listener and direction are set before the frame in which the component starts. An
    // interval of 1 with frames of 0.25 makes a slide take four steps; pass `script` as false to
    // leave the listener unset.
    UISlideTexture* Slide(bool inverse, bool script = true) {
        auto* s = image->gameObject()->AddComponent<UISlideTexture>();
        s->inverseDir = inverse;
        if (script) s->luaBehaviour = Ref<Tarvik::LuaBehaviour>(Bound("Listener", "SlideScript.lua.txt"));
        s->SetSlideInterval(1);
        RunFrames(1, kDt);  // started: nothing to show yet
        return s;
    }
    std::string Events() { return Eval<std::string>("return table.concat(events, ',')"); }
    static float Border(UISlideTexture* s) { return s->material()->GetFloat("_Border"); }
    static Engine::Texture* Cur(UISlideTexture* s) { return s->material()->GetTexture("_CurTex"); }
    // The name fits forward slides only. With `inverseDir` the roles swap: the resting picture
    // stays in "_SlideTex" and the new one goes into "_CurTex".
    static Engine::Texture* Incoming(UISlideTexture* s) { return s->material()->GetTexture("_SlideTex"); }

    static constexpr double kDt = 0.25;
    RawImage* image = nullptr;
    Texture2D *red = nullptr, *green = nullptr, *blue = nullptr;
};

TEST_F(SlideTest, ForwardSlidesStepTheBorderAndSwapTheSlotsAtTheEnd) {
    UISlideTexture* s = Slide(false);
    EXPECT_NE(s->material(), nullptr);
    EXPECT_EQ(image->material(), s->material());  // a copy of the image's material
    // The first texture shows at once: only the finish.
    s->SetSlideTexture(red);
    EXPECT_EQ(Events(), "finish");
    EXPECT_EQ(Cur(s), red);
    EXPECT_EQ(Border(s), 0);
    EXPECT_FALSE(s->sliding());

    s->SetSlideTexture(green);
    EXPECT_EQ(Events(), "finish,start");
    EXPECT_EQ(Cur(s), red);
    EXPECT_EQ(Incoming(s), green);
    const float borders[] = {0.25f, 0.5f, 0.75f};
    EXPECT_FLOAT_EQ(Border(s), borders[0]);  // the first step in the same frame
    for (int i = 1; i < 3; ++i) {
        RunFrames(1, kDt);
        EXPECT_FLOAT_EQ(Border(s), borders[i]) << i;
        EXPECT_EQ(Events(), "finish,start");
    }
    // The wipe: the incoming picture left of the border.
    EXPECT_EQ(Px(60, 25), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(Px(90, 25), (std::vector<int>{255, 0, 0, 255}));
    // The fourth step reaches 1 and ends the slide: green moves into the current slot, the
    // incoming slot is emptied and the border returns to 0, which shows the same picture as the
    // full wipe did.
    RunFrames(1, kDt);
    EXPECT_EQ(Events(), "finish,start,finish");
    EXPECT_EQ(Border(s), 0);
    EXPECT_EQ(Cur(s), green);
    EXPECT_EQ(Incoming(s), nullptr);
    EXPECT_EQ(s->rightTexture(), green);
    EXPECT_EQ(s->leftTexture(), nullptr);
    RunFrames(2, kDt);
    EXPECT_EQ(Events(), "finish,start,finish");
    EXPECT_EQ(Px(10, 25), (std::vector<int>{0, 255, 0, 255}));

    // A new texture mid-slide restarts with the current one staying; the one sliding in is dropped.
    s->SetSlideTexture(blue);
    // Blue gets to 0.5 before red replaces it. The border then starts over at 0.25, so three more
    // frames complete the slide. Blue's start has no matching finish, hence two starts in a row in
    // the events.
    RunFrames(1, kDt);
    s->SetSlideTexture(red);
    EXPECT_EQ(Cur(s), green);
    EXPECT_EQ(Incoming(s), red);
    EXPECT_FLOAT_EQ(Border(s), 0.25f);
    RunFrames(3, kDt);
    EXPECT_EQ(Cur(s), red);
    EXPECT_EQ(Events(), "finish,start,finish,start,start,finish");
}

// Mirrors the forward case: the border rests at 1 and runs down, and the shown texture is the left
// one. Only the finish is reported, for the first texture as well as for the slide.
TEST_F(SlideTest, InverseSlidesRunTheBorderDownWithoutAStartCall) {
    UISlideTexture* s = Slide(true);
    s->SetSlideTexture(red);
    EXPECT_EQ(Events(), "finish");
    EXPECT_EQ(Border(s), 1);
    EXPECT_EQ(Incoming(s), red);
    EXPECT_EQ(Cur(s), nullptr);
    s->SetSlideTexture(green);
    EXPECT_EQ(Incoming(s), red);
    EXPECT_EQ(Cur(s), green);
    // Checks before it advances: setting green has already made the first step to 0.75. The third
    // frame of the loop brings the border to 0, which finishes the slide and puts it back to 1.
    for (float want : {0.75f, 0.5f, 0.25f}) {
        EXPECT_FLOAT_EQ(Border(s), want);
        RunFrames(1, kDt);
    }
    EXPECT_EQ(Events(), "finish,finish");
    EXPECT_EQ(Border(s), 1);
    EXPECT_EQ(Incoming(s), green);
    EXPECT_EQ(Cur(s), nullptr);
    EXPECT_EQ(s->leftTexture(), green);
}

TEST_F(SlideTest, AnIntervalAtOrBelowZeroFinishesAtOnceAndNoScriptIsFine) {
    UISlideTexture* s = Slide(false, false);
    s->SetSlideTexture(red);
    for (float interval : {0.f, -2.f}) {
        s->SetSlideInterval(interval);
        // Picks whichever picture is not showing, so both intervals cause a real change: red to
        // green for 0, then green to red for -2.
        Texture2D* next = s->rightTexture() == red ? green : red;
        s->SetSlideTexture(next);
        EXPECT_FALSE(s->sliding()) << interval;
        EXPECT_EQ(Cur(s), next);
        EXPECT_EQ(Border(s), 0);
    }
    Ref<Material> copy(s->material());
    // Destroys the component alone, so the image survives to be checked. The material copy belongs
    // to the component and must go with it.
    Object::DestroyImmediate(s);
    EXPECT_FALSE(copy);
    EXPECT_NE(image->material(), nullptr);  // the image's own material is back
}

TEST_F(SlideTest, ScriptsSetTexturesIntervalAndDirection) {
    UISlideTexture* s = Slide(false);
    Lua().SetGlobal("slide", s);
    Lua().SetGlobal("red", red);
    // The first texture shows at once whatever the interval is, so red is current without any
    // further frame. The 2 replaces the 1 set by the helper.
    Run("slide:SetSlideInterval(2) slide.inverseDir = false slide:SetSlideTexture(red)");
    EXPECT_EQ(Cur(s), red);
    EXPECT_FLOAT_EQ(s->interval(), 2);
    EXPECT_TRUE(Eval<bool>("return slide.luaBehaviour ~= nil and slide.inverseDir == false"));
}

}  // namespace
