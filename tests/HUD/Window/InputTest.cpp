// Pointer input through the raycaster: a window's background takes the pointer before lower windows.
#include "WindowFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"

using namespace WinTest;
using Tarvik::BaseWindow;

namespace {

// Clicks at screen points and counts the presses that reach a button in a lower window, first with
// nothing above it, then under a transparent window that swallows the click, then under one that
// also hides on it.
class InputTest : public WindowFixture {};

TEST_F(InputTest, AClearBackgroundBlocksClicksAndClickHideHidesOnAClick) {
    AddWindow("UIWindow/Below", Window("Below", R"("needEnterAnim":false,"needBG":false)",
                                       Box(10, "Press", 0, 0, 64, 32, "0,1,0,1", R"(,{"id":12,"type":"Engine.UI.Button"})")));
    AddWindow("UIWindow/Glass", Window("Glass", R"("needEnterAnim":false,"windowType":"High","transprentBG":true)"));
    AddWindow("UIWindow/Sheet", Window("Sheet", R"("needEnterAnim":false,"windowType":"High","transprentBG":true,"clickHide":true)"));
    Boot();
    BaseWindow* below = ShowNow("Below");
    int presses = 0;
    below->transform()->Find("Press")->gameObject()->GetComponent<Engine::Button>()->onClick.AddListener([&] { ++presses; });
    RunFrames(1);
    // Proves that the button can be reached at this point, without which the blocked clicks below
    // would show nothing.
    Engine::EventSystem::current().Click({10, 10});
    EXPECT_EQ(presses, 1);

    BaseWindow* glass = ShowNow("Glass");
    RunFrames(1);
    ExpectPx(10, 10, {0, 255, 0});  // invisible...
    Engine::EventSystem::current().Click({10, 10});
    EXPECT_EQ(presses, 1);  // ...yet it takes the click
    EXPECT_TRUE(glass->IsShowing());
    glass->Hide();

    BaseWindow* sheet = ShowNow("Sheet");
    RunFrames(1);
    Engine::EventSystem::current().Click({40, 20});
    EXPECT_FALSE(sheet->IsShowing());
    // The click that hides the sheet is used up by it and does not also press the button
    // underneath.
    EXPECT_EQ(presses, 1);
    RunFrames(1);
    // The same point as before: with the sheet gone, the press gets through.
    Engine::EventSystem::current().Click({40, 20});
    EXPECT_EQ(presses, 2);
}

}  // namespace
