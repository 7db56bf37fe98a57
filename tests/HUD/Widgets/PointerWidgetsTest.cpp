// Pointer widgets and small UI widgets driven by injected pointer events on a manual clock, with real Lua
// scripts receiving the calls.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BaseFrame/Common/AppSettings.h"
#include "HUD/Common/UI/AutoScrollToggle.h"
#include "HUD/Common/UI/ChannelSwitch.h"
#include "HUD/Common/UI/Clickable.h"
#include "HUD/Common/UI/ColorTintGraphicHelper.h"
#include "HUD/Common/UI/Hoverable.h"
#include "HUD/Common/UI/PassThroughPointer.h"
#include "HUD/Common/UI/SoundButton.h"
#include "HUD/Common/UI/TransformUtil.h"
#include "HUD/Common/UI/UIPolygonGraphicRaycast.h"
#include "WidgetsFixture.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/render/Camera.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Toggle.h"

using namespace Engine;

namespace {

// Writes each callback as a word into one string, so a single comparison proves order, count and
// position together. The x of a drag is truncated to an int, which is exact here because the tests
// use whole pixels.
class DragProbe : public MonoBehaviour, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    std::string log;
    void OnBeginDrag(PointerEventData&) override { log += "begin "; }
    void OnDrag(PointerEventData& e) override { log += "drag@" + std::to_string(static_cast<int>(e.position.x)) + " "; }
    void OnEndDrag(PointerEventData&) override { log += "end "; }
};

class PointerWidgetsTest : public WidgetsFixture {};

// One Clickable serves all the cases, so each must put back whatever the case before it could
// leave behind: the flags, the time of the last press, the time scale and the recorded log. Time
// moves only through RunFrames, in steps of 0.05 s, which makes every hold an exact number of
// frames.
TEST_F(PointerWidgetsTest, ClickableTimelinesOnRealTime) {
    struct Case {
        const char* name;
        bool usePress, useDouble;
        float timeScale;
        std::vector<float> holds;  // seconds held per press, 0.05 s apart
        const char* expected;
    } cases[] = {
        {"long press", true, false, 1, {0.8f}, "Down Press Up"},
        {"short press", true, false, 1, {0.5f}, "Down Up Click"},
        {"long press at time scale 0", true, false, 0, {0.8f}, "Down Press Up"},
        {"no press detection", false, false, 1, {0.8f}, "Down Up Click"},
        // Each release against the previous one: 0.15 s apart, two double clicks.
        {"three releases", false, true, 1, {0.1f, 0.1f, 0.1f}, "Down Up Click Down Up Double Click Down Up Double Click"},
    };
    auto* target = Box("target", 0, 0, 100, 100);
    auto* c = target->gameObject()->AddComponent<Clickable>();
    c->lua = Recorder();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c->usePress = k.usePress;
        c->useDouble = k.useDouble;
        // Moves the remembered press far into the past. Otherwise the last press of one case could
        // pair with the first of the next and turn its Click into a Double Click.
        c->mLastDownTime = -1e9f;
        // At scale 0 the game clock stands still, yet the 0.8 s hold must still give Press. A
        // detector that summed scaled frame time would never get there.
        Time::SetTimeScale(k.timeScale);
        ClearLog();
        for (float hold : k.holds) {
            Es().PointerDown({50, 50});
            // Rounds to the nearest frame: 0.8 s gives 16, 0.5 s gives 10 and 0.1 s gives 2.
            // Without the added half, a float quotient just below a whole number would be
            // truncated and the hold would lose a frame.
            RunFrames(static_cast<int>(hold / 0.05f + 0.5f), 0.05);
            Es().PointerUp({50, 50});
            // The gap between presses. With a hold of two frames this makes releases three frames,
            // or 0.15 s, apart.
            RunFrames(1, 0.05);
        }
        EXPECT_EQ(Log(), k.expected);
    }
    Time::SetTimeScale(1);
    // Selection moves elsewhere: a deselect.
    c->useDouble = false;
    ClearLog();
    Es().Click({50, 50});
    // This point lies outside the 100 x 100 box, so the second click adds nothing but the Deselect
    // of the target.
    Es().Click({300, 200});
    EXPECT_EQ(Log(), "Down Up Click Deselect");
}

// No script is assigned here, so the event path must not depend on one being there.
TEST_F(PointerWidgetsTest, ClickableWithoutScriptStillRaisesItsEvents) {
    auto* c = Box("target", 0, 0, 100, 100)->gameObject()->AddComponent<Clickable>();
    int clicks = 0, downs = 0;
    // Counts only calls that bring event data, so a total of 1 proves both that the click was
    // raised once and that its argument was not null.
    c->onClick.AddListener([&](PointerEventData* e) { clicks += e != nullptr; });
    c->onDown.AddListener([&](PointerEventData*) { ++downs; });
    Es().Click({10, 10});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(downs, 1);
}

// The second move stays inside the box and must not repeat Enter. The third, at x 150, is past the
// right edge at 100 and gives the one Exit.
TEST_F(PointerWidgetsTest, HoverableReportsEnterAndExit) {
    Box("target", 0, 0, 100, 100)->gameObject()->AddComponent<Hoverable>()->lua = Recorder();
    Es().PointerMove({50, 50});
    Es().PointerMove({60, 50});
    Es().PointerMove({150, 50});
    EXPECT_EQ(Log(), "Enter Exit");
}

// The distance is measured from where the drag began, x 60, and not from the press at x 50. At x
// 179 the pointer is 129 px from the press but only 119 px from the start of the drag, so nothing
// is passed yet. At 180 it is exactly 120 px, which is enough, so the limit itself counts as
// reached.
TEST_F(PointerWidgetsTest, PassThroughHandsOnTheStartAtOnceAndDragsPastTheThreshold) {
    auto* under = Box("list", 0, 0, 400, 300);
    auto* probe = under->gameObject()->AddComponent<DragProbe>();
    // Covers the same rectangle and is created later, so it takes the pointer events first. The
    // list below sees only what is handed on to it.
    auto* top = Box("items", 0, 0, 400, 300);
    auto* pass = top->gameObject()->AddComponent<PassThroughPointer>();
    pass->passThroughGo = under->gameObject();
    Es().PointerDown({50, 100});
    Es().PointerMove({60, 100});  // the drag begins
    EXPECT_EQ(probe->log, "begin ");
    Es().PointerMove({179, 100});  // 119 px from where the drag began
    EXPECT_EQ(probe->log, "begin ");
    Es().PointerMove({180, 100});  // 120 px
    Es().PointerUp({180, 100});
    EXPECT_EQ(probe->log, "begin drag@180 end ");
    EXPECT_EQ(pass->dragStartPos, Vector2(60, 100));
    EXPECT_EQ(pass->dragEndPos, Vector2(180, 100));

    // Not under the pointer: nothing passed but the end; no target at all: nothing.
    probe->log.clear();
    // Takes the list out of the raycast results while it stays the configured target. The begin is
    // held back because the list is not hit, but the end is sent without that test, so a receiver
    // must cope with an end that had no begin.
    under->SetRaycastTarget(false);
    Es().PointerDown({50, 100});
    Es().PointerMove({300, 100});
    Es().PointerUp({300, 100});
    EXPECT_EQ(probe->log, "end ");
    // With the reference emptied even the end has nowhere to go, and every handler has to accept
    // that without an error.
    pass->passThroughGo.reset();
    probe->log.clear();
    Es().PointerDown({50, 100});
    Es().PointerMove({300, 100});
    Es().PointerUp({300, 100});
    EXPECT_EQ(probe->log, "");
}

// The content is 1000 wide in a view of 200, which leaves 800 px to scroll. Toggle i of n is given
// the normalized position i / (n - 1), so it is the index that decides where the view goes and not
// the place where a tab is drawn.
TEST_F(PointerWidgetsTest, AutoScrollToggleSpreadsTogglesAndTweensToTheChosenOne) {
    auto* view = Box("view", 0, 0, 200, 100);
    auto* content = Box("content", 0, 0, 1000, 100, view->transform());
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    scroll->SetContent(content->rectTransform());
    auto* auto5 = view->gameObject()->AddComponent<AutoScrollToggle>();
    std::vector<Toggle*> toggles;
    for (int i = 0; i < 5; ++i) {
        toggles.push_back(Box("tab" + std::to_string(i), 200.f * i, 0, 200.f * i + 50, 50, content->transform())
                              ->gameObject()->AddComponent<Toggle>());
        // The list is filled before the first frame, because the positions are worked out from it
        // by the time that frame has run.
        auto5->toggles.emplace_back(toggles.back());
    }
    // A lone toggle is the edge case of the spread: i / (n - 1) would divide by zero, so it is
    // given the middle, 0.5.
    auto* single = GameObject::Create("single")->AddComponent<AutoScrollToggle>();
    single->toggles.emplace_back(GameObject::Create("only")->AddComponent<Toggle>());
    RunFrames(1);
    EXPECT_EQ(auto5->togglesPositionDic, (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}));
    EXPECT_EQ(single->togglesPositionDic, std::vector<float>{0.5f});

    EXPECT_FLOAT_EQ(scroll->normalizedPosition().x, 0);
    toggles[3]->SetIsOn(true);
    // The index changes at once with the toggle, while the scroll position follows over the next
    // frames.
    EXPECT_EQ(auto5->currentIndex, 3);
    RunFrames(3, 0.05);  // half of 0.3 s: out-quad is three quarters of the way
    // Halfway through, out-quad gives 1 - 0.5 * 0.5 = 0.75 of the path, and the path runs from 0
    // to 0.75, so about 0.5625 is expected.
    EXPECT_NEAR(scroll->normalizedPosition().x, 0.75f * 0.75f, 0.01f);
    // Together with the three frames before, this makes 0.4 s, past the end of the 0.3 s tween, so
    // the exact target can be compared.
    RunFrames(5, 0.05);
    EXPECT_FLOAT_EQ(scroll->normalizedPosition().x, 0.75f);
    // 0.75 of the 800 px overflow is 600, and the content moves left to show what lies on its
    // right.
    EXPECT_FLOAT_EQ(content->rectTransform()->anchoredPosition().x, -600);
    // Switched off: stays; a toggle not in the list counts as the first.
    toggles[3]->SetIsOn(false);
    RunFrames(10, 0.05);
    EXPECT_FLOAT_EQ(scroll->normalizedPosition().x, 0.75f);
    auto5->OnToggleValueChanged(single->toggles[0].get(), true);
    RunFrames(10, 0.05);
    EXPECT_EQ(auto5->currentIndex, 0);
    EXPECT_NEAR(scroll->normalizedPosition().x, 0, 1e-5f);
}

// The click point lies in both buttons. The upper one takes it alone until pressThrough is set,
// and from then on a single click reaches both.
TEST_F(PointerWidgetsTest, SoundButtonPressThroughClicksWhatLiesBelow) {
    auto* below = Box<Image>("below", 0, 0, 200, 200)->gameObject()->AddComponent<Button>();
    auto* top = Box<Image>("top", 50, 50, 150, 150)->gameObject()->AddComponent<SoundButton>();
    int belowClicks = 0, topClicks = 0;
    below->onClick.AddListener([&] { ++belowClicks; });
    top->onClick.AddListener([&] { ++topClicks; });
    Es().Click({100, 100});
    EXPECT_EQ(topClicks, 1);
    EXPECT_EQ(belowClicks, 0);
    top->pressThrough = true;
    Es().Click({100, 100});
    EXPECT_EQ(topClicks, 2);
    EXPECT_EQ(belowClicks, 1);
    // The selection goes down along with the click: the lower button ends up selected, although
    // the upper one was hit first.
    EXPECT_EQ(Es().currentSelectedGameObject(), below->gameObject());
    // Not interactable: its own click stops, the click still falls through.
    top->SetInteractable(false);
    Es().Click({100, 100});
    EXPECT_EQ(topClicks, 2);
    EXPECT_EQ(belowClicks, 2);
}

// The colours and the multiplier come from the button's own block, but the fade time comes from
// the helper. The two durations are set far apart, 5 s and 0.2 s, so using the wrong one would
// show in the tint after two frames.
TEST_F(PointerWidgetsTest, ExtraColorTintHelpersFollowTheButtonState) {
    auto* button = Box<Image>("button", 0, 0, 100, 100)->gameObject()->AddComponent<SoundButton>();
    ColorBlock source;
    source.pressedColor = {1, 0, 0, 1};
    // The multiplier scales alpha as well as the colour, so the pressed red (1, 0, 0, 1) becomes
    // (0.5, 0, 0, 0.5).
    source.colorMultiplier = 0.5f;
    source.fadeDuration = 5;  // never used by the helpers
    button->SetColors(source);
    auto* icon = Box<Image>("icon", 10, 10, 20, 20, button->transform());
    icon->SetRaycastTarget(false);
    auto* helper = icon->gameObject()->AddComponent<ColorTintGraphicHelper>();
    helper->targetGraphic = icon;
    helper->m_Colors.fadeDuration = 0.2f;
    auto* idle = Box<Image>("idle", 0, 0, 1, 1, button->transform());
    idle->SetRaycastTarget(false);
    auto* idleHelper = idle->gameObject()->AddComponent<ColorTintGraphicHelper>();
    idleHelper->targetGraphic = idle;
    idle->gameObject()->SetActive(false);
    // The helpers are attached only after SetColors, so the icon still has its plain white tint
    // when the press arrives. The fade therefore starts at 1 and not at a normal colour already
    // halved.
    button->extraColorTintGraphicHelpers = {Ref<ColorTintGraphicHelper>(helper), Ref<ColorTintGraphicHelper>(idleHelper)};

    Es().PointerDown({50, 50});
    RunFrames(2, 0.05);  // half of the helper's own 0.2 s
    const Color mid = icon->drawTint();
    // Halfway from white to (0.5, 0, 0, 0.5): red and alpha are at 0.75, green at 0.5. The
    // tolerance allows for rounding in the fade.
    EXPECT_NEAR(mid.r, (1 + 0.5f) / 2, 0.02f);
    EXPECT_NEAR(mid.g, (1 + 0) / 2.f, 0.02f);
    EXPECT_NEAR(mid.a, (1 + 0.5f) / 2, 0.02f);
    // Brings the total to 0.25 s, beyond the 0.2 s fade, so the final tint can be compared
    // exactly.
    RunFrames(3, 0.05);
    EXPECT_EQ(icon->drawTint(), Color(0.5f, 0, 0, 0.5f));
    EXPECT_EQ(idle->drawTint(), Color::white());  // inactive: untouched
    Es().PointerUp({50, 50});
    RunFrames(5, 0.05);
    // The press also selected the button, so release leads to the selected colour and not back to
    // normal. The source block does not set one, so the default grey is halved, to about 0.48, and
    // alpha 1 becomes 0.5.
    EXPECT_EQ(icon->drawTint(), Color(0.9607843f * 0.5f, 0.9607843f * 0.5f, 0.9607843f * 0.5f, 0.5f));  // selected

    // Its own block when not using the source; a state outside the five gives black.
    helper->useSourceColors = false;
    // The last argument makes the change instant, so the tint can be read without running frames.
    // The source passed in still holds the halved red, which shows that it is ignored.
    helper->DoStateTransition(source, ColorTintGraphicSelectionState::Pressed, true);
    EXPECT_EQ(icon->drawTint(), helper->m_Colors.pressedColor);
    helper->DoStateTransition(source, static_cast<ColorTintGraphicSelectionState>(9), true);
    EXPECT_EQ(icon->drawTint(), Color(0, 0, 0, 1));
}

TEST_F(PointerWidgetsTest, PolygonHitAreaFollowsItsConcaveOutline) {
    auto* camGo = GameObject::Create("Camera");
    camGo->transform()->SetPosition({200, 150, -10});
    auto* cam = camGo->AddComponent<Camera>();
    cam->SetOrthographic(true);
    // Half the view height: centred on y 150, the camera sees world y 0 to 300. On a screen 300 px
    // high, one world unit is then one pixel.
    cam->SetOrthographicSize(150);
    canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(cam);
    canvas->SetPlaneDistance(5);
    auto* area = Box<UIPolygonGraphicRaycast>("area", 100, 100, 300, 200);
    auto* poly = area->gameObject()->AddComponent<PolygonCollider2D>();
    // A U in the rect's own pixels: its notch spans x 80..120 from y 40 up.
    poly->points = {{0, 0}, {200, 0}, {200, 100}, {120, 100}, {120, 40}, {80, 40}, {80, 100}, {0, 100}};
    RunFrames(1);
    // Checks that the list is not empty before reading its front, and demands that the area itself
    // is the foremost hit, so another object under the point would not count.
    auto hit = [&](float x, float y) {
        std::vector<RaycastResult> hits;
        Es().RaycastAll({x, y}, hits);
        return !hits.empty() && hits.front().gameObject.get() == area->gameObject();
    };
    // The lower left corner of the area is at (100, 100), so subtracting that gives polygon
    // coordinates. (200, 160) becomes (100, 60), inside the notch, and misses, while (200, 120)
    // becomes (100, 20), in the bar below it, and hits. (150, 180) and (250, 180) fall in the two
    // arms, and (50, 150) is outside the rectangle altogether.
    struct Case {
        float x, y;
        bool hit;
    } cases[] = {{110, 110, true}, {200, 120, true}, {200, 160, false}, {150, 180, true}, {250, 180, true},
                 {50, 150, false}};
    for (const Case& c : cases) EXPECT_EQ(hit(c.x, c.y), c.hit) << c.x << "," << c.y;
    // Draws nothing.
    VertexHelper vh;
    area->OnPopulateMesh(vh);
    EXPECT_EQ(vh.vertices().size(), 0u);
    // Without an event camera, or without a collider: never hit.
    EXPECT_FALSE(area->IsRaycastLocationValid({150, 180}, nullptr));
    // Destroyed at once because no frame runs before the check. The same point was a hit in the
    // table above, so only the missing collider can explain the miss.
    Object::DestroyImmediate(poly);
    EXPECT_FALSE(hit(150, 180));
}

// The object stays active only if isOn is set and the current channel is in the list. An empty
// list therefore matches no channel, and isOn false switches the object off even in a channel that
// is listed.
TEST_F(PointerWidgetsTest, ChannelSwitchKeepsObjectsOnlyInListedChannels) {
    using Tarvik::EAppChannel;
    struct Case {
        std::vector<EAppChannel> channels;
        bool isOn;
        const char* current;
        bool active;
    } cases[] = {
        {{EAppChannel::Google}, false, "Google", false}, {{EAppChannel::Google}, false, "Official", false},
        {{EAppChannel::Google}, true, "Google", true},   {{EAppChannel::Google}, true, "Apple", false},
        {{EAppChannel::Apple, EAppChannel::HM}, true, "HM", true}, {{}, true, "Google", false},
    };
    for (const Case& c : cases) {
        Tarvik::AppSettings::SetChannel(c.current);
        auto* go = GameObject::Create("switched");
        // Built inactive so that the switch cannot decide before its list and flag are filled in.
        // Activating the object then triggers the decision, which may turn it straight off again.
        go->SetActive(false);
        auto* sw = go->AddComponent<ChannelSwitch>();
        sw->channel = c.channels;
        sw->isOn = c.isOn;
        go->SetActive(true);
        EXPECT_EQ(go->activeSelf(), c.active) << c.current;
    }
}

TEST_F(PointerWidgetsTest, TransformUtilCornersBoundsAndScreenRect) {
    auto* camGo = GameObject::Create("Camera");
    camGo->transform()->SetPosition({200, 150, -10});
    auto* cam = camGo->AddComponent<Camera>();
    cam->SetOrthographic(true);
    cam->SetOrthographicSize(150);
    auto* go = GameObject::Create("rect");
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetSizeDelta({100, 100});
    rt->SetPosition({200, 150, 0});
    // The corners run clockwise from the lower left: lower left, upper left, upper right, lower
    // right. A 100 x 100 rect centred on (200, 150) spans x 150 to 250 and y 100 to 200.
    auto corners = TransformUtil::GetWorldCorners(rt);
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_EQ(corners[0], Vector3(150, 100, 0));
    EXPECT_EQ(corners[1], Vector3(150, 200, 0));
    EXPECT_EQ(corners[2], Vector3(250, 200, 0));
    const Rect straight = TransformUtil::MapRectTransformToScreenByCam(rt, cam);
    EXPECT_NEAR(straight.x, 150, 1e-3f);
    EXPECT_NEAR(straight.width, 100, 1e-3f);
    // At 45 degrees the box around the square is as wide as its diagonal, 100 * sqrt(2), about
    // 141.4. Its left edge moves out from 150 to 200 - 70.7, about 129.3, while the centre stays
    // put.
    rt->SetRotation(Quaternion::Euler({0, 0, 45}));
    const Bounds b = TransformUtil::RectTransformToBounds(rt);
    EXPECT_NEAR(b.size().x, 100 * std::sqrt(2.f), 1e-3f);
    const Rect turned = TransformUtil::MapRectTransformToScreenByCam(rt, cam);
    EXPECT_NEAR(turned.width, 100 * std::sqrt(2.f), 1e-2f);
    EXPECT_NEAR(turned.height, 100 * std::sqrt(2.f), 1e-2f);
    EXPECT_NEAR(turned.x, 200 - 50 * std::sqrt(2.f), 1e-2f);
    // From a script.
    Lua().SetGlobal("rt", rt);
    EXPECT_NEAR(Eval<float>("return Host.TransformUtil.RectTransformToBounds(rt).size.x"), 100 * std::sqrt(2.f), 1e-3f);
    // The length operator must work on the result, so scripts can loop over the corners as over a
    // table.
    EXPECT_EQ(Eval<int>("return #Host.TransformUtil.GetWorldCorners(rt)"), 4);
}

TEST_F(PointerWidgetsTest, ScriptsBuildAndConfigureTheWidgets) {
    Lua().SetGlobal("parent", canvas->transform());
    // sb, c and pass are left as globals because the checks below read them in separate chunks,
    // while go is needed only here. Each component is added by its type name, and the
    // RectTransform comes first so that the object can be parented under the canvas.
    Run(R"(
        local go = Host.Engine.GameObject("scripted")
        go:AddComponent("Engine.RectTransform"):SetParent(parent, false)
        go:AddComponent("Engine.UI.Image")
        sb = go:AddComponent("SoundButton")
        clicks = 0
        sb.pressThrough = true
        sb.soundName = ""
        c = go:AddComponent("Clickable")
        c.usePress = true
        c.pressTime = 0.25
        pass = go:AddComponent("PassThroughPointer")
        pass.horizontalThresold = 40
        sb:OnPointerClick(nil)   -- no sound manager, no name: nothing, no error
    )");
    auto* c = Eval<Clickable*>("return c");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->usePress);
    EXPECT_FLOAT_EQ(c->pressTime, 0.25f);
    EXPECT_EQ(Eval<int>("return pass.horizontalThresold"), 40);
    // The script never sets isPlaySound, so the last term checks that it is on by default.
    EXPECT_TRUE(Eval<bool>("return sb.pressThrough and sb.soundName == '' and sb.isPlaySound"));
    // The object must reach Lua as its own type and not as a plain Button, or its extra fields
    // could not be found.
    EXPECT_EQ(Eval<std::string>("return getmetatable(sb).__name"), "SoundButton");
}

}  // namespace
