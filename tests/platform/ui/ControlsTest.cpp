// Controls: colour-tint states drawn through the cross-fade tint, selection and deselect events, raycast
// filters, toggle groups and scroll positions.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UITypes.h"
#include "tests/platform/render/RenderFixture.h"
#include "support/UIObjects.h"

namespace {
using namespace Engine;

// Appends a word for each event to one string, so a single comparison checks both the order and
// the number of calls.
class SelectProbe : public MonoBehaviour, public ISelectHandler, public IDeselectHandler {
public:
    std::string log;
    void OnSelect(BaseEventData&) override { log += "select "; }
    void OnDeselect(BaseEventData&) override { log += "deselect "; }
};

// Takes hits only on the left half of its rect.
class LeftHalf : public MonoBehaviour, public ICanvasRaycastFilter {
public:
    bool IsRaycastLocationValid(Vector2 p, Camera*) override { return p.x < 8; }
};

class ControlsTest : public TestSupport::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        Screen::SetResolution(64, 32);
        RegisterUITypes();
        canvas = TestSupport::NewCanvas();
        canvas->gameObject()->AddComponent<GraphicRaycaster>();
        RunFrames(1);
    }
    // The four numbers are pixel edges, so {0, 0, 16, 16} is 16 wide and high. With no parent
    // given the box hangs under the fixture's canvas, which carries the raycaster.
    template <class G = Image>
    G* Box(float x0, float y0, float x1, float y1, Transform* parent = nullptr) {
        return TestSupport::PixelBox<G>("Box", parent ? parent : canvas->transform(), x0, y0, x1, y1);
    }
    Canvas* canvas = nullptr;
};

TEST_F(ControlsTest, ButtonStatesTintItsGraphicOnScreen) {
    PixelCamera(Color::black());
    Image* img = Box(0, 0, 16, 16);
    img->SetColor({1, 1, 0, 1});  // authored colour, multiplied by the state's tint
    auto* button = img->gameObject()->AddComponent<Button>();
    button->SetTargetGraphic(img);
    ColorBlock block;
    block.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    block.disabledColor = {1, 0, 0, 1};
    block.fadeDuration = 0.2f;
    button->SetColors(block);
    RunFrames(1);
    ExpectPx(4, 4, {255, 255, 0, 255});
    EventSystem::current().PointerDown({4, 4});
    // 0.1 s of the 0.2 s fade: the tint is half way from 1 to 0.5, so 0.75, and 0.75 * 255 = 191.
    // Blue stays 0 because the authored colour has none.
    RunFrames(2, 0.05);  // half way to pressed
    ExpectPx(4, 4, {191, 191, 0, 255});
    // 0.25 s in total, past the end of the fade: the tint rests at 0.5, which draws as 128.
    RunFrames(3, 0.05);
    ExpectPx(4, 4, {128, 128, 0, 255});
    EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Pressed);
    EventSystem::current().PointerUp({4, 4});
    // Disabling starts another fade, so the next frames again run for 0.25 s. The red tint times
    // the authored yellow leaves red alone.
    button->SetInteractable(false);
    RunFrames(5, 0.05);
    ExpectPx(4, 4, {255, 0, 0, 255});
    EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Disabled);
}

TEST_F(ControlsTest, SelectionSendsDeselectThenSelect) {
    auto* a = Box(0, 0, 8, 8)->gameObject()->AddComponent<SelectProbe>();
    auto* b = Box(20, 0, 28, 8)->gameObject()->AddComponent<SelectProbe>();
    EventSystem& es = EventSystem::current();
    es.SetSelectedGameObject(a->gameObject());
    es.SetSelectedGameObject(a->gameObject());  // unchanged: nothing
    es.SetSelectedGameObject(b->gameObject());
    // Clearing the selection still tells the old object, which is why b's log ends in a deselect
    // with nothing selected after it.
    es.SetSelectedGameObject(nullptr);
    EXPECT_EQ(a->log, "select deselect ");
    EXPECT_EQ(b->log, "select deselect ");
}

TEST_F(ControlsTest, RaycastFiltersNarrowTheHitArea) {
    Image* under = Box(0, 0, 16, 16);
    Image* over = Box(0, 0, 16, 16);
    over->gameObject()->AddComponent<LeftHalf>();
    // Gives the frontmost object hit at height 4, or null when nothing is hit.
    auto top = [&](float x) {
        std::vector<RaycastResult> hits;
        EventSystem::current().RaycastAll({x, 4}, hits);
        return hits.empty() ? nullptr : hits.front().gameObject.get();
    };
    EXPECT_EQ(top(4), over->gameObject());
    // x = 12 lies inside both rects, but the filter refuses it for the upper image, so the hit
    // falls through to the one below.
    EXPECT_EQ(top(12), under->gameObject());
    // A disabled filter no longer takes part, and the whole rect of the upper image can be hit
    // again.
    over->GetComponent<LeftHalf>()->SetEnabled(false);
    EXPECT_EQ(top(12), over->gameObject());
}

TEST_F(ControlsTest, ToggleGroupsKeepOneOnUnlessAllowedOff) {
    auto* group = GameObject::Create("group")->AddComponent<ToggleGroup>();
    auto* a = Box(0, 0, 8, 8)->gameObject()->AddComponent<Toggle>();
    auto* b = Box(20, 0, 28, 8)->gameObject()->AddComponent<Toggle>();
    Image* check = Box(0, 0, 4, 4, a->transform());
    a->SetGraphic(check);
    a->SetGroup(group);
    b->SetGroup(group);
    std::string events;
    // The listeners join after the groups are set, so the log holds what the clicks cause and
    // nothing from the setup.
    a->onValueChanged.AddListener([&](bool v) { events += v ? "a+ " : "a- "; });
    b->onValueChanged.AddListener([&](bool v) { events += v ? "b+ " : "b- "; });
    EventSystem::current().Click({4, 4});
    // Turning b on switches a off first, hence "a- " before "b+ " in the log.
    EventSystem::current().Click({24, 4});
    EventSystem::current().Click({24, 4});  // the last one on stays on
    EXPECT_EQ(events, "a+ a- b+ ");
    EXPECT_TRUE(b->isOn());
    RunFrames(10, 0.05);
    EXPECT_EQ(check->drawTint().a, 0);  // the check mark faded with its toggle
    group->SetAllowSwitchOff(true);
    // The same click that was refused above now turns b off, and the group is left with none on.
    EventSystem::current().Click({24, 4});
    EXPECT_FALSE(b->isOn());
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(ControlsTest, ScrollPositionsMoveTheContent) {
    Image* view = Box(0, 0, 20, 10);
    Image* content = Box(0, 0, 100, 30, view->transform());
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    scroll->SetContent(content->rectTransform());
    std::vector<Vector2> seen;
    scroll->onValueChanged.AddListener([&](Vector2 v) { seen.push_back(v); });
    EXPECT_EQ(scroll->normalizedPosition(), Vector2(0, 0));
    // The content overhangs the view by 100 - 20 = 80 and 30 - 10 = 20. Half of 80 moves it 40
    // left, and all of 20 moves it 20 down.
    scroll->SetNormalizedPosition({0.5f, 1});
    EXPECT_EQ(content->rectTransform()->anchoredPosition(), Vector2(-40, -20));
    EXPECT_EQ(scroll->normalizedPosition(), Vector2(0.5f, 1));
    // Setting both axes in one call reports one change, not one for each axis.
    ASSERT_EQ(seen.size(), 1u);
    // The full 80 on x; y keeps the -20 from the earlier call.
    scroll->SetHorizontalNormalizedPosition(1);
    EXPECT_EQ(content->rectTransform()->anchoredPosition(), Vector2(-80, -20));
    // Content that fits on an axis: 0 there, nothing moves.
    content->rectTransform()->SetSizeDelta({10, 30});
    // Takes back the offset left by the scrolling above, so an x of 0 below means that the call
    // moved nothing.
    content->rectTransform()->SetAnchoredPosition({0, 0});
    scroll->SetHorizontalNormalizedPosition(1);
    EXPECT_EQ(content->rectTransform()->anchoredPosition().x, 0);
    EXPECT_EQ(scroll->horizontalNormalizedPosition(), 0);
}

}  // namespace
