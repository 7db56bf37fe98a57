/*
 * Feeds messages to the log console, directly through OnLog or through Debug, and checks which are
 * listed, how they are coloured and what a click opens. SetUp builds the list, row template, stack
 * window, block and buttons by hand and connects them before Start, which leaves the console
 * switched off. A test therefore switches it on before it expects rows. Entries are also collected
 * while it is hidden; the mask, search text and case flag then choose which of them the list gets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HUD/UI/ConsoleLua.h"
#include "HUD/UI/UITestViewConsoleWindow.h"
#include "ListsFixture.h"
#include "platform/core/Debug.h"

using namespace Engine;
using W = UITestViewConsoleWindow;

namespace {

class ConsoleTest : public ListsFixture {
protected:
    void SetUp() override {
        ListsFixture::SetUp();
        RegisterConsoleTypes();
        EasyLua::EasyLuaGlobal::AddPublisher(PublishConsole);
        Host();
        view = MakeList<LuaChatScrollView>({600, 1000}, {600, 40}, "");
        RectTransform* label = NewRect("label", {600, 40}, itemTemplate);
        auto* item = itemTemplate->gameObject()->AddComponent<UITestViewConsoleItem>();
        item->txt = label->gameObject()->AddComponent<Text>();
        auto* panel = NewRect("stack", {600, 400});
        stack = panel->gameObject()->AddComponent<UITestViewConsoleStackWindow>();
        stack->txt = panel->gameObject()->AddComponent<Text>();
        // Set on the template, so the rows made from it open this same stack window when clicked.
        item->stackWindow = stack;
        block = GameObject::Create("block");
        auto* go = GameObject::Create("console");
        console = go->AddComponent<W>();
        console->logView = view;
        console->stackWindow = stack;
        console->goBlock = block;
        // The loop goes over the addresses of the four fields, so each one receives an Image of
        // its own.
        for (auto* b : {&console->btnCase, &console->btnLog, &console->btnWarn, &console->btnErr})
            *b = NewRect("button", {40, 40})->gameObject()->AddComponent<Image>();
        // Start comes last because it already works on the connected parts: it switches the list
        // off.
        console->Start();
    }
    void TearDown() override {
        // Destroying the console ends its log subscription, so nothing logged during the rest of
        // the teardown can reach it. The pointer must therefore name a live object at the end of
        // every test.
        Object::DestroyImmediate(console->gameObject());
        ListsFixture::TearDown();
    }
    // The messages the list shows, in order, without their time stamps.
    std::vector<std::string> Shown() {
        std::vector<std::string> out;
        for (const auto& m : view->Data().Models()) {
            auto info = m->Message().As<std::shared_ptr<W::ConsoleLogInfo>>();
            // In "[12:34:56] alpha" the first "] " is at 9, so the text from 11 on is "alpha". A
            // later "] " inside the message itself is kept.
            out.push_back(info->condition.substr(info->condition.find("] ") + 2));
        }
        return out;
    }
    void Fill() {
        // Tests rely on this order, as positions 0 to 5. Only eps has a stack trace, and "Foo"
        // occurs nowhere else, so finding it proves that traces are searched.
        console->OnLog("alpha", "", LogType::Log);
        console->OnLog("beta", "", LogType::Warning);
        console->OnLog("gamma", "", LogType::Error);
        console->OnLog("delta", "", LogType::Assert);
        console->OnLog("eps", "  at Game.Foo.Bar()", LogType::Exception);
        console->OnLog("zeta", "", LogType::Warning);
    }
    LuaChatScrollView* view = nullptr;
    UITestViewConsoleStackWindow* stack = nullptr;
    GameObject* block = nullptr;
    W* console = nullptr;
};

TEST_F(ConsoleTest, MaskAndSearchChooseTheEntries) {
    EXPECT_FALSE(view->gameObject()->activeSelf());  // the start switches the console off
    console->OnSwitchClick();
    EXPECT_TRUE(view->gameObject()->activeSelf());
    EXPECT_TRUE(block->activeSelf());
    Fill();
    // Assert and Exception pass under the Error bit, so just the two warnings are missing.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"alpha", "gamma", "delta", "eps"}));  // Log and Error at start
    struct Case {
        int mask;
        const char* search;
        bool caseSensitive;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {W::Warn, "", false, {"beta", "zeta"}},
        {W::Error, "", false, {"gamma", "delta", "eps"}},
        {W::Log | W::Warn, "", false, {"alpha", "beta", "zeta"}},
        {W::All, "FOO", false, {"eps"}},  // found in the stack trace
        {W::All, "FOO", true, {}},
        {W::All, "Foo", true, {"eps"}},
        {W::Error, "ALPHA", false, {}},
        {W::None, "", false, {}},
    };
    for (const Case& c : cases) {
        // All three settings are given for each case, so nothing carries over from the one before;
        // the list is read only after the last of them.
        console->SetCaseSensitive(c.caseSensitive);
        console->SetSearchStr(c.search);
        console->SetCurLogType(c.mask);
        EXPECT_EQ(Shown(), c.shown) << c.mask << " '" << c.search << "' " << c.caseSensitive;
    }
    // Button colours follow the mask.
    console->SetCurLogType(W::Warn);
    EXPECT_EQ(console->btnWarn->color(), W::kSelectedColor);
    EXPECT_EQ(console->btnLog->color(), W::kUnselectedColor);
    // The last case above left case sensitivity off, so this button starts unselected and the
    // click below turns it on.
    EXPECT_EQ(console->btnCase->color(), W::kUnselectedColor);
    console->OnCaseClick();
    EXPECT_EQ(console->btnCase->color(), W::kSelectedColor);
}

TEST_F(ConsoleTest, EntriesAreColouredByTypeAndOpenTheirStackTrace) {
    console->OnSwitchClick();
    // With every type shown, an item's index in the list equals its place in Fill. Six rows of 40
    // px fit in the 1000 px viewport, so all of them have holders.
    console->SetCurLogType(W::All);
    Fill();
    struct Case {
        int item;
        Color colour;
    };
    const Case cases[] = {{0, {0, 0, 0, 1}},
                          {1, {1, 0.921569f, 0.015686f, 1}},
                          {2, {0.754717f, 0.195087f, 0.195087f, 1}},
                          {3, {0, 0, 0, 1}},  // an Assert counts as Error but is drawn black
                          {4, {0.754717f, 0.195087f, 0.195087f, 1}}};
    for (const Case& c : cases) {
        auto* h = static_cast<LuaChatMessageViewsHolder*>(view->GetItemViewsHolderIfVisible(c.item));
        ASSERT_NE(h, nullptr);
        // The holder's handle is the row component from the template, which keeps the entry it was
        // bound to in mInfo.
        auto* item = static_cast<UITestViewConsoleItem*>(h->mHandle.get());
        EXPECT_EQ(item->txt->color(), c.colour) << c.item;
        EXPECT_EQ(item->txt->text(), item->mInfo->condition);
    }
    auto* eps = static_cast<UITestViewConsoleItem*>(
        static_cast<LuaChatMessageViewsHolder*>(view->GetItemViewsHolderIfVisible(4))->mHandle.get());
    EXPECT_FALSE(stack->gameObject()->activeSelf());
    eps->OnClick();
    EXPECT_TRUE(stack->gameObject()->activeSelf());
    // The window joins the stamped message and the trace with a line break and takes the colour of
    // the entry's type.
    EXPECT_EQ(stack->txt->text(), eps->mInfo->condition + "\n  at Game.Foo.Bar()");
    EXPECT_EQ(stack->txt->color(), W::GetLogTextColor(LogType::Exception));
    const std::string& c = eps->mInfo->condition;
    // The time differs from run to run, so only the shape is checked: a bracket, eight characters,
    // then "] eps" from index 9.
    ASSERT_EQ(c.size(), std::string("[00:00:00] eps").size());
    EXPECT_EQ(c[0], '[');
    EXPECT_EQ(c.substr(9), "] eps");
}

TEST_F(ConsoleTest, EngineMessagesWhileHiddenAppearAfterTheSwitch) {
    console->Start();  // a second start switches it on again, with still one subscription
    EXPECT_TRUE(view->gameObject()->activeSelf());
    console->OnSwitchClick();
    Debug::Log("first");
    Debug::LogError("second");
    // Two messages make two entries although Start ran twice; a second subscription would have
    // made four.
    EXPECT_EQ(console->Entries().size(), 2u);
    EXPECT_TRUE(Shown().empty());  // hidden
    console->OnSwitchClick();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"first", "second"}));
    Debug::Log("third");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"first", "second", "third"}));
    // LogError was given no trace here, so the text in this entry was supplied by the log.
    EXPECT_FALSE(console->Entries()[1]->stackTrace.empty());

    // A message logged by another listener during a delivery reaches the console too, after it.
    int id = Debug::AddListener([](const std::string& c, const std::string&, LogType) {
        // The test for "outer" keeps the listener from answering its own warning, which would
        // otherwise log without end.
        if (c == "outer") Debug::LogWarning("inner");
    });
    Debug::Log("outer");
    Debug::RemoveListener(id);
    // "inner" is a warning, which the starting mask leaves out, so the mask is widened before the
    // order is compared.
    console->SetCurLogType(W::All);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"first", "second", "third", "outer", "inner"}));

    // Clearing empties everything and toggles the console.
    console->OnClearClick();
    EXPECT_TRUE(console->Entries().empty());
    EXPECT_EQ(view->GetItemsCount(), 0);
    EXPECT_FALSE(view->gameObject()->activeSelf());
    console->OnClearClick();
    EXPECT_TRUE(view->gameObject()->activeSelf());

    // Destroyed, it leaves the log: later messages must not reach it.
    Object::DestroyImmediate(console->gameObject());
    // TearDown destroys the object behind console, so the pointer needs a live one again. This
    // console is not started here, so it does not take over the subscription.
    console = GameObject::Create("other")->AddComponent<W>();
    Debug::Log("after");
}

}  // namespace
