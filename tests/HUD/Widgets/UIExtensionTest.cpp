// The UI behaviour widgets and script extensions from real Lua: callbacks on one button, toggle companions,
// the dropdown's hide, the keyboard hider, the bounds and tablet tools.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "BaseFrame/Common/AndroidNativeHelper.h"
#include "HUD/Common/UIExtension/TarvikDropdown.h"
#include "HUD/Common/UIExtension/ToggleActive.h"
#include "HUD/Common/UIExtension/ToggleColors.h"
#include "HUD/Common/UIExtension/ToggleDisable.h"
#include "HUD/Common/UIExtension/UIInputfieldHider.h"
#include "HUD/Common/UIExtension/UITool.h"
#include "WidgetsFixture.h"
#include "platform/anim/Animation.h"
#include "platform/anim/AnimationClip.h"
#include "platform/anim/TweenAnimation.h"
#include "platform/core/Debug.h"
#include "platform/core/Gizmos.h"
#include "platform/core/World.h"
#include "platform/shell/MessageRouter.h"
#include "platform/skeleton/SkeletonDataAsset.h"
#include "platform/skeleton/SkeletonGraphic.h"
#include "platform/shell/StubShell.h"
#include "platform/ui/Button.h"
#include "platform/ui/RichTextInputField.h"
#include "platform/ui/Toggle.h"

using namespace Engine;
namespace Android = Engine::Android;

namespace {

class UIExtensionTest : public WidgetsFixture {};

// Callbacks are grouped by their object, in the order the objects first registered. The
// registrations are a.f, b.f, a.g, yet the calls run a.f, a.g, b.f. The click works on the set it
// started with, so a removal made by a callback takes effect from the next click.
TEST_F(UIExtensionTest, ScriptsShareOneButtonInRegistrationOrder) {
    auto* button = Box("button", 0, 0, 100, 100)->gameObject()->AddComponent<Button>();
    Lua().SetGlobal("btn", button);
    LogCapture log;
    // The log inside the script is the Lua table that Log() reads, not the LogCapture beside it,
    // which collects engine messages. The tables a and b are globals because later chunks use them
    // again to remove or check callbacks.
    Run(R"(
        a = {name = "a"} b = {name = "b"}
        function a.f(self) log[#log + 1] = self.name .. "1" end
        function a.g(self) log[#log + 1] = self.name .. "2" btn:RemoveClick(b.f, b) end
        function b.f(self) log[#log + 1] = self.name end
        btn:RemoveClick(a.f, a)       -- nothing registered yet: silent
        btn:OnClick(a.f, a)
        btn:OnClick(b.f, b)
        btn:OnClick(a.f, a)           -- a duplicate pair: once
        btn:OnClick(a.g, a)
    )");
    EXPECT_EQ(log.Count(LogType::Error), 0u);
    Es().Click({50, 50});
    // a's functions come first (a registered first); b, removed during the click, still ran for it.
    EXPECT_EQ(Log(), "a1 a2 b");
    ClearLog();
    // The second click shows that the removal of b made during the first one has taken hold.
    Es().Click({50, 50});
    EXPECT_EQ(Log(), "a1 a2");
    // A missing function and a missing object each log one error and return, so the second call
    // still runs and the count reaches 2.
    Run("btn:OnClick(nil, a) btn:RemoveClick(a.f, nil)");
    EXPECT_EQ(log.Count(LogType::Error), 2u);
    EXPECT_TRUE(log.Contains("OnClick参数不能为空", LogType::Error));
    EXPECT_TRUE(Eval<bool>("return not Host.UIComponentExtension.UIExtensionCbParamValid(nil, a) and "
                           "Host.UIComponentExtension.UIExtensionCbParamValid(a.f, a)"));
}

TEST_F(UIExtensionTest, TweenEditsFromScripts) {
    auto* go = GameObject::Create("mover");
    // Set up while inactive so that the tween starts with its final settings when the object is
    // switched on.
    go->SetActive(false);
    auto* tween = go->AddComponent<TweenAnimation>();
    tween->SetKind(TweenKind::LocalMove);
    tween->SetEndValue({100, 0, 0, 0});
    tween->SetDuration(1);
    tween->SetEase(Ease::Linear);
    go->SetActive(true);
    RunFrames(5, 0.1);  // half way: x 50
    EXPECT_NEAR(go->transform()->localPosition().x, 50, 1);
    Lua().SetGlobal("tw", tween);
    // The last argument makes the current position, about 50, the new start, so the object goes on
    // without jumping back to 0.
    Run("tw:ChangeEndValue({x = 200, y = 0, z = 0, w = 0}, true)");  // on from here to 200
    // Ten frames of 0.1 s cover a whole duration of 1 s, enough to arrive even if the edit
    // restarts the clock.
    RunFrames(10, 0.1);
    EXPECT_NEAR(go->transform()->localPosition().x, 200, 1);

    // A legacy animation's clip state by name; none for an empty or unknown name.
    auto* anim = go->AddComponent<Animation>();
    AnimationClip clip("wave");
    clip.SetLength(2);
    anim->AddClip(&clip, "wave");
    Lua().SetGlobal("anim", anim);
    EXPECT_FLOAT_EQ(Eval<float>("return anim:GetAnimationState('wave').length"), 2);
    EXPECT_TRUE(Eval<bool>("return anim:GetAnimationState('') == nil and anim:GetAnimationState('none') == nil"));
}

// The companions have to apply the toggle's present state when they wake, because a toggle that is
// already on raises no change event for them to hear.
TEST_F(UIExtensionTest, ToggleCompanionsApplyAtOnceAndFollowTheToggle) {
    auto* tgo = Box("tab", 0, 0, 50, 50)->gameObject();
    tgo->SetActive(false);
    auto* toggle = tgo->AddComponent<Toggle>();
    // Turned on without an event, so whatever the companions do on waking comes from reading the
    // state.
    toggle->SetIsOnWithoutNotify(true);
    auto* shown = GameObject::Create("shown");
    auto* hidden = GameObject::Create("hidden");
    // Both objects start in the opposite of the state expected after waking, one off and one on,
    // so the checks cannot pass unless the companion has acted.
    shown->SetActive(false);
    auto* active = tgo->AddComponent<ToggleActive>();
    active->activeWhenSelectedGos = {Ref<GameObject>(shown)};
    active->inactiveWhenSelectedGos = {Ref<GameObject>(hidden)};
    auto* label = Box("label", 0, 0, 10, 10);
    auto* colors = tgo->AddComponent<ToggleColors>();
    colors->targets = {Ref<Graphic>(label)};
    colors->selectedColor = {1, 0, 0, 1};
    colors->unselectedColor = {0, 0, 1, 1};
    tgo->SetActive(true);  // wakes: the toggle is on already
    EXPECT_TRUE(shown->activeSelf());
    EXPECT_FALSE(hidden->activeSelf());
    EXPECT_EQ(label->color(), Color(1, 0, 0, 1));
    // Goes through a real pointer click, so the companions are driven by the same event that a
    // user would cause.
    Es().Click({25, 25});
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(shown->activeSelf());
    EXPECT_TRUE(hidden->activeSelf());
    EXPECT_EQ(label->color(), Color(0, 0, 1, 1));
    // Woken again: still one handler.
    int changes = 0;
    toggle->onValueChanged.AddListener([&](bool) { ++changes; });
    active->Awake();
    toggle->SetIsOn(true);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(shown->activeSelf());
}

// The component changes allowSwitchOff on the group, which all members share: disabling b changes
// what a is allowed to do. Enabling b again puts the rule back.
TEST_F(UIExtensionTest, ToggleDisableLetsTheGroupSwitchOffWhileDisabled) {
    auto* group = GameObject::Create("group")->AddComponent<ToggleGroup>();
    auto make = [&](const char* name) {
        auto* go = GameObject::Create(name);
        // The group is assigned before the toggle is first enabled, so it joins the group with
        // everything in place.
        go->SetActive(false);
        auto* t = go->AddComponent<Toggle>();
        t->SetGroup(group);
        go->SetActive(true);
        return t;
    };
    Toggle* a = make("a");
    Toggle* b = make("b");
    b->gameObject()->AddComponent<ToggleDisable>();
    a->SetIsOn(true);
    // Refused because a is the only one on and the group does not yet allow switching off.
    a->SetIsOn(false);
    EXPECT_TRUE(a->isOn());  // the group keeps one on
    // Disabling b is enough to lift the rule. After that a can go off, which leaves the group with
    // none on.
    b->gameObject()->SetActive(false);
    EXPECT_TRUE(group->allowSwitchOff());
    a->SetIsOn(false);
    EXPECT_FALSE(a->isOn());
    b->gameObject()->SetActive(true);
    EXPECT_FALSE(group->allowSwitchOff());
    a->SetIsOn(true);
    b->SetIsOn(true);
    EXPECT_FALSE(a->isOn());  // one at a time
}

// Opening and closing happen twice, once ended by a choice and once by a cancel, with a single
// counter running through both. A final count of 1 therefore belongs to the cancel alone.
TEST_F(UIExtensionTest, DropdownRaisesOnHideAfterACancelOnly) {
    auto* dgo = Box("dropdown", 0, 0, 100, 30)->gameObject();
    auto* list = Box("list", 0, -100, 100, 0, dgo->transform());
    // Hidden at first, so that its active state can show whether the dropdown is open.
    list->gameObject()->SetActive(false);
    auto* dd = dgo->AddComponent<TarvikDropdown>();
    dd->options = {"<b>一</b>", "二"};
    dd->SetListTemplate(list->rectTransform());
    Lua().SetGlobal("dd", dd);
    Run("hides = 0 dd.onHide = function() hides = hides + 1 end");
    Es().Click({50, 15});
    EXPECT_TRUE(dd->IsExpanded());
    // The list given as template is itself switched on, not a copy, so its state can be checked
    // directly.
    EXPECT_TRUE(list->gameObject()->activeSelf());
    dd->Choose(1);  // closed by choosing: no hide event
    EXPECT_EQ(dd->value(), 1);
    EXPECT_EQ(Eval<int>("return hides"), 0);
    Es().Click({50, 15});
    // Cancel is sent to the selected object, and the click just before made that the dropdown.
    Es().Cancel();
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_FALSE(list->gameObject()->activeSelf());
    EXPECT_EQ(Eval<int>("return hides"), 1);
}

class KeyboardTest : public UIExtensionTest {
protected:
    void Configure(WorldOptions& o) override { o.platform = RuntimePlatform::Android; }
    void SetUp() override {
        UIExtensionTest::SetUp();
        java = std::make_shared<Android::RecordingJavaRuntime>();
        java->AddClass("com.vantle.pellory.JavaBridge");
        // The runtime is installed for the whole process, not for one world. It has to be in place
        // before a test creates the bridge object and must be taken out again in TearDown, or
        // later tests would find it.
        Android::JavaRuntime::Set(java);
    }
    void TearDown() override {
        Android::JavaRuntime::Set(nullptr);
        UIExtensionTest::TearDown();
    }
    // Each recorded call is expected to carry its message as a string in the first argument; at
    // and get throw if it does not. The search includes the quotation marks, so a longer name that
    // merely contains this one is not counted.
    int HideRequests() const {
        int n = 0;
        for (const auto& c : java->Calls())
            if (std::get<std::string>(c.args.at(0)).find("\"hideKeyboard\"") != std::string::npos) ++n;
        return n;
    }
    std::shared_ptr<Android::RecordingJavaRuntime> java;
};

TEST_F(KeyboardTest, HidesTheKeyboardATenthOfASecondAfterTheFieldLosesFocus) {
    GameObject::Create("bridge")->AddComponent<Tarvik::AndroidNativeHelper>();
    auto* fgo = Box("field", 0, 0, 100, 30)->gameObject();
    // Kept inactive until both components are present, so the hider can find its input field when
    // it wakes.
    fgo->SetActive(false);
    auto* field = fgo->AddComponent<RichTextInputField>();
    fgo->AddComponent<UIInputfieldHider>();
    fgo->SetActive(true);
    Es().Click({50, 15});
    EXPECT_TRUE(field->isFocused());
    Es().Click({300, 200});  // elsewhere: deselected
    EXPECT_FALSE(field->isFocused());
    // At 0.05 s the delay is still running and nothing has been sent. Two more frames make 0.15 s,
    // past the tenth of a second, and exactly one request follows.
    RunFrames(1, 0.05);
    EXPECT_EQ(HideRequests(), 0);
    RunFrames(2, 0.05);
    EXPECT_EQ(HideRequests(), 1);
    // Without the flag nothing is hidden.
    auto* other = Box("other", 0, 100, 100, 130)->gameObject();
    other->SetActive(false);
    other->AddComponent<RichTextInputField>();
    other->AddComponent<UIInputfieldHider>()->mHideKeyoardOnEnter = false;
    other->SetActive(true);
    Es().Click({50, 115});
    Es().Click({300, 200});
    // A quarter of a second is well past the delay, so a request that was merely late would have
    // shown up. The count stays at the 1 left from the first field.
    RunFrames(5, 0.05);
    EXPECT_EQ(HideRequests(), 1);
}

// The diagonal of 1920 x 1080 is about 2203 px: at 320 dpi that is 6.88 inches, at 300 dpi 7.34,
// so the limit lies between them. An unknown density of 0 gives no usable size and counts as a
// tablet.
TEST_F(UIExtensionTest, IsPadByScreenDiagonal) {
    struct Case {
        float dpi;
        bool pad;
    } cases[] = {{320, false}, {300, true}, {0, true}};  // 1920 x 1080: 6.9 and 7.3 inches
    Screen::SetResolution(1920, 1080);
    for (const Case& c : cases) {
        World::Current()->screen().dpi = c.dpi;
        EXPECT_EQ(UITool::IsPad(), c.pad) << c.dpi;
        EXPECT_EQ(Eval<bool>("return Host.UITool.IsPad()"), c.pad) << c.dpi;
    }
}

// The root covers 100 x 100 and the child reaches x 200 and y 300, so together they span 200 x
// 300. The left edge stays at the root's in both results.
TEST_F(UIExtensionTest, ChildrenBoundsSkipInactiveObjectsUnlessAsked) {
    auto* root = Box("root", 0, 0, 100, 100);
    auto* child = Box("child", 150, 0, 200, 300, root->transform());
    child->gameObject()->SetActive(false);
    const Bounds only = UITool::CalculateChildrenBounds(root->transform(), false);
    const Bounds all = UITool::CalculateChildrenBounds(root->transform(), true);
    EXPECT_EQ(only.size(), Vector3(100, 100, 0));
    EXPECT_EQ(all.size(), Vector3(200, 300, 0));
    EXPECT_EQ(all.min().x, only.min().x);
    root->gameObject()->SetActive(false);
    const Bounds none = UITool::CalculateChildrenBounds(root->transform(), false);
    // With nothing to measure the extents come back infinite, not zero. A caller has to test for
    // that before using the size.
    EXPECT_TRUE(std::isinf(none.extents.x));
    // From a script, the box as a ref parameter.
    Lua().SetGlobal("root", root->transform());
    // The root is inactive by now, so a height of 300 also shows that the flag applies to the root
    // itself and not only to its children.
    EXPECT_FLOAT_EQ(Eval<float>("return Host.UITool.CalculateChildrenBounds(root, true).size.y"), 300);

    // Drawn lines pile up, so the list is emptied first to make the count of 4 mean this one call.
    Gizmos::Clear();
    UITool::DrawBounds(all);
    const auto lines = Gizmos::Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].color, Color(0, 0, 1, 1));
    // The outline is flat, at the depth of the centre. It starts at the lower left, goes up the
    // left side to the upper left, and the fourth line ends where the first began, which closes
    // it.
    EXPECT_EQ(lines[0].from, Vector3(all.min().x, all.min().y, all.center.z));
    EXPECT_EQ(lines[1].from, Vector3(all.min().x, all.max().y, all.center.z));
    EXPECT_EQ(lines[3].to, lines[0].from);
    UITool::ResetOrientation();
    // Rotation is automatic but limited: portrait is ruled out while landscape right stays
    // allowed.
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::AutoRotation);
    EXPECT_FALSE(Screen::autorotateToPortrait());
    EXPECT_TRUE(Screen::autorotateToLandscapeRight());
}

TEST_F(UIExtensionTest, SkeletonCompletesReachEveryRegisteredScript) {
    // A very small skeleton: one bone, one slot and one animation whose last key is at 0.5 s,
    // which sets its length. The region name dot must match the one in the atlas text below, or
    // the attachment would have no image.
    TextAsset skel{"one.skel", R"({"format":"tarvik-skel 1","bones":[{"name":"root"}],
        "slots":[{"name":"body","bone":"root","attachment":"body"}],
        "skins":{"default":{"body":{"body":{"region":"dot","width":4,"height":4}}}},
        "animations":{"turn":{"bones":{"root":{"rotate":[[0,0],[0.5,90]]}}}}})"};
    TextAsset atlasText{"one.atlas", "page one.png 1 1\nregion dot 0 0 1 1\n"};
    AtlasAsset atlas;
    atlas.atlasFile = &atlasText;
    SkeletonDataAsset data;
    data.skeletonJSON = &skel;
    data.atlasAssets.emplace_back(&atlas);
    auto* sg = Box<SkeletonGraphic>("hero", 0, 0, 10, 10);
    sg->skeletonDataAsset = &data;
    Lua().SetGlobal("sg", sg);
    LogCapture log;
    // Registering the same pair twice must count once, or a:turn would appear twice for one
    // completion. The removal before any registration must pass without an error.
    Run(R"(
        local X = Host.UIComponentExtension
        a = {name = "a"} b = {name = "b"}
        function a.done(self, entry) log[#log + 1] = self.name .. ":" .. entry.name end
        function b.done(self, entry) log[#log + 1] = self.name .. ":" .. entry.name end
        X.RemoveComplete(sg, a, a.done)   -- nothing registered: silent
        X.AddComplete(sg, a, a.done)
        X.AddComplete(sg, a, a.done)
        X.AddComplete(sg, b, b.done)
    )");
    EXPECT_EQ(log.Count(LogType::Error), 0u);
    // No frame has run yet, so the animation state has to exist as soon as it is asked for.
    ASSERT_NE(sg->state(), nullptr);
    sg->state()->SetAnimation(0, "turn", false);
    // Twelve frames make 0.6 s, past the 0.5 s animation. It does not loop, so it completes
    // exactly once and each script is called once.
    RunFrames(12, 0.05);
    EXPECT_EQ(Log(), "a:turn b:turn");
    // Takes out a alone and empties the recorded log in the same chunk. The second run then shows
    // that b is still registered after its neighbour has gone.
    Run("Host.UIComponentExtension.RemoveComplete(sg, a, a.done) log = {}");
    sg->state()->SetAnimation(0, "turn", false);
    RunFrames(12, 0.05);
    EXPECT_EQ(Log(), "b:turn");
    Run("Host.UIComponentExtension.AddComplete(sg, nil, a.done)");
    EXPECT_TRUE(log.Contains("AddComplete参数不能为空", LogType::Error));
}

}  // namespace
