// The loader's cache and shared loads, the blocking wait window and the script wait objects.
#include "WindowFixture.h"

using namespace WinTest;
using Tarvik::BaseWindow;

namespace {

// Loads windows by name through the manager, synchronously, asynchronously and from scripts, and
// checks that one raw file name never leads to more than one instance and that a failed load
// leaves neither a pending task nor a stray object.
class ManagerTest : public WindowFixture {
protected:
    // Two templates share the file name Shop on purpose, Odd has a window type without a layer,
    // and Plain has a root without a window component. All are registered before Boot.
    void Prepare() {
        AddWindow("UIWindow/UIWaitWindow/UIWaitWindow", Window("UIWaitWindow", R"("needEnterAnim":false,"windowType":"Top")"));
        AddWindow("UIWindow/Folder/Shop", Window("Shop", std::string(R"("mLuaCode":{"asset":"Lua/Probe.lua"},"needEnterAnim":false)")));
        AddWindow("UIWindow/Other/Shop", Window("Shop", R"("needEnterAnim":false)"));
        AddWindow("UIWindow/Bag", Window("Bag", R"("needEnterAnim":false)"));
        AddWindow("UIWindow/Odd", Window("Odd", R"("windowType":"End")"));
        AddWindow("UIWindow/Plain", R"({"format":1,"root":{"id":1,"name":"Plain","transform":{"rect":true}}})");
        Boot();
    }
    // Counts the instances under the Normal layer, to catch a duplicate that the cache itself
    // would not reveal.
    size_t Named(const std::string& name) {
        size_t n = 0;
        for (Engine::Transform* t : wm->GetSorter()->GetWindowLayer(EWindowType::Normal)->Children())
            if (t->gameObject()->name() == name + "(Clone)") ++n;
        return n;
    }
};

TEST_F(ManagerTest, NameFormsFindOneCachedWindow) {
    Prepare();
    BaseWindow* w = Get("Folder/Shop");
    ASSERT_NE(w, nullptr);
    for (const char* n : {"UIWindow/Folder/Shop", "Folder/Shop", "Shop", "Shop.prefab"}) EXPECT_EQ(wm->FindWindow(n), w) << n;
    EXPECT_EQ(w->transform()->parent(), wm->GetSorter()->GetWindowLayer(EWindowType::Normal));
    EXPECT_TRUE(wm->FindLuaWindow("Shop").has_value());
    // Loaded is not active: a window that was only fetched stays hidden until it is shown.
    EXPECT_FALSE(wm->IsActiveWindow("Shop"));
    // Another template with the same file name is the cached window: the two cannot both be loaded.
    EXPECT_EQ(Get("Other/Shop"), w);
    EXPECT_EQ(Named("Shop"), 1u);
    EXPECT_EQ(wm->GetWindowSync("Folder/Shop"), w);
    // A showing window stays showing.
    w->Show();
    // Fetching a cached window must not put it back into the hidden state of a fresh instance.
    EXPECT_EQ(Get("Folder/Shop"), w);
    EXPECT_TRUE(w->IsActive());
    EXPECT_EQ(WindowManager::GetWindowPath("A/B"), "UIWindow/A/B");
    EXPECT_EQ(Tarvik::WindowLoader::GetRawWindowName(WindowManager::GetBlockWindowName()), "UIWaitWindow");
}

TEST_F(ManagerTest, SharedAsyncLoadsSyncDuringAsyncAndFailures) {
    Prepare();
    auto t1 = wm->GetWindowAsync("UIWindow/Bag");
    // The second request joins the load in flight: both tasks yield the same window and one
    // instance exists.
    auto t2 = wm->GetWindowAsync("UIWindow/Bag");
    EXPECT_FALSE(t1.IsCompleted());
    BaseWindow* w1 = Await(t1).get();
    ASSERT_NE(w1, nullptr);
    EXPECT_EQ(Await(t2).get(), w1);
    EXPECT_EQ(Named("Bag"), 1u);
    // A finished task has to leave the dictionary, as the finished load is served from the cache
    // from then on.
    EXPECT_TRUE(wm->GetLoader()->mWindowTaskDic->empty());
    EXPECT_EQ(Await(wm->GetWindowAsync("Bag")).get(), w1);  // served from the cache at once

    // A synchronous load while an asynchronous one is in flight: the synchronous instance is the window.
    auto pending = wm->GetWindowAsync("UIWindow/Folder/Shop");
    BaseWindow* sync = Get("Folder/Shop");
    ASSERT_NE(sync, nullptr);
    // The asynchronous request loses: it ends with null instead of a second window, so callers
    // must expect null even when the window exists.
    EXPECT_EQ(Await(pending).get(), nullptr);
    EXPECT_EQ(wm->FindWindow("Shop"), sync);
    EXPECT_EQ(Named("Shop"), 1u);

    // Failures end with none and are tried again by the next request.
    Engine::LogCapture log;
    EXPECT_EQ(Await(wm->GetLoader()->GetWindowAsync("Nope", "UIWindow/Bag2")).get(), nullptr);
    EXPECT_TRUE(log.Contains("加载window时Dlc不存在dlc:Nope win:UIWindow/Bag2", Engine::LogType::Error));
    EXPECT_EQ(wm->GetLoader()->LoadWindowSync("Nope", "Bag2"), nullptr);
    EXPECT_EQ(Await(wm->GetWindowAsync("UIWindow/Missing")).get(), nullptr);
    // The failed loads left no task behind either; a stale one would answer later requests with
    // the old failure.
    EXPECT_TRUE(wm->GetLoader()->mWindowTaskDic->empty());
    // A template whose type has no layer, and a root without a window, leave nothing behind.
    EXPECT_EQ(Get("Odd"), nullptr);
    EXPECT_TRUE(log.Contains("has a window type without layer", Engine::LogType::Error));
    // The lookup by name shows that no rejected instance is left in the scene.
    EXPECT_EQ(Engine::GameObject::Find("Odd"), nullptr);
    EXPECT_EQ(Get("Plain"), nullptr);
    EXPECT_EQ(Engine::GameObject::Find("Plain"), nullptr);
    // Asked as a type it is not: none, and the window stays cached.
    EXPECT_EQ(Await(wm->GetWindowAsync<Tarvik::BaseUpdateWindow>("UIWindow/Bag")).get(), nullptr);
    EXPECT_EQ(wm->FindWindow("Bag"), w1);
    EXPECT_EQ(Await(wm->GetWindowAsync<BaseWindow>("UIWindow/Bag")).get(), w1);
}

TEST_F(ManagerTest, BlockWindowCountsItsUsers) {
    Prepare();
    struct Step {
        const char* op;
        int count;
        bool shown;
    };
    // The count runs 1, 2, 1, 0, 0, 1. The extra hide must stop at 0: at -1 the last show would
    // only bring it back to 0 and the wait window would stay closed.
    const std::vector<Step> steps = {{"show", 1, true}, {"show", 2, true}, {"hide", 1, true},
                                     {"hide", 0, false}, {"hide", 0, false}, {"show", 1, true}};
    for (const Step& s : steps) {
        if (std::string(s.op) == "show") wm->ShowBlockWindow();
        else wm->HideBlockWindow();
        EXPECT_EQ(wm->mBlockWaitCount, s.count) << s.op;
        EXPECT_EQ(wm->IsBlockWindowOpen(), s.shown) << s.op;
        EXPECT_EQ(wm->GetBlockWindowActive(), s.shown) << s.op;
    }
}

TEST_F(ManagerTest, ShowWindowBlockLoadedUnloadedAndFailing) {
    Prepare();
    // gsub also returns the number of replacements, but inside a concatenation only its first
    // result is used, so cb adds just the name and a space.
    Run(R"lua(seen = "" function cb(t) seen = seen .. t.gameObject.name:gsub("%(Clone%)", "") .. " " end)lua");
    // Not loaded: the wait window covers the load, then the table reaches cb before the window shows.
    Run(R"(wm:ShowWindowBlock("Folder/Shop", function(t) cb(t) seen = seen .. tostring(t.this:IsShowing()) .. " " end))");
    EXPECT_TRUE(wm->IsBlockWindowOpen());
    ASSERT_TRUE(RunUntil([&] { return wm->IsActiveWindow("Shop"); }));
    EXPECT_FALSE(wm->IsBlockWindowOpen());
    EXPECT_EQ(wm->mBlockWaitCount, 0);
    // The false was read inside the callback: the script gets the table before the window shows
    // and can still prepare it.
    EXPECT_EQ(Lua().Eval<std::string>("return seen", "test"), "Shop false ");
    // Loaded: at once, without the wait window.
    wm->FindWindow("Shop")->Hide();
    Run(R"(seen = "" wm:ShowWindowBlock("Shop", cb))");
    EXPECT_TRUE(wm->IsActiveWindow("Shop"));
    EXPECT_EQ(Lua().Eval<std::string>("return seen", "test"), "Shop ");
    EXPECT_FALSE(wm->IsBlockWindowOpen());
    // Failing: no callback, nothing shown, the user released.
    Run(R"(seen = "" wm:ShowWindowBlock("Missing", cb))");
    // The load only fails later, so the wait window opens first; the failure has to release it or
    // it would block the screen for good.
    EXPECT_TRUE(wm->IsBlockWindowOpen());
    RunFrames(10);
    EXPECT_FALSE(wm->IsBlockWindowOpen());
    EXPECT_EQ(wm->mBlockWaitCount, 0);
    EXPECT_EQ(Lua().Eval<std::string>("return seen", "test"), "");
}

TEST_F(ManagerTest, ScriptRoutinesWaitOnTheWaitObjects) {
    Prepare();
    // Each step appends to order, so the final string proves the sequence: the callback runs
    // before the routine resumes, a fetched window is not active, Bag passes nil because it has no
    // script table, and the failed load resumes the routine without running its callback.
    Run(R"(
        order = ""
        Host.StartCoroutine(function()
            local op = wm:LuaGetWindowAsync("Folder/Shop", function(t) order = order .. "cb " end)
            coroutine.yield(op)
            order = order .. "resumed " .. tostring(op.Table ~= nil) .. " " .. tostring(op.window:IsActive()) .. " "
            local shown = wm:LuaShowWindowAsync("Bag", function(t) order = order .. "show-cb " .. tostring(t) .. " " end)
            coroutine.yield(shown)
            order = order .. tostring(shown.window:IsShowing()) .. " "
            local bad = wm:LuaGetWindowAsync("Missing", function(t) order = order .. "never " end)
            coroutine.yield(bad)
            order = order .. tostring(bad.window == nil) .. " " .. tostring(bad.Table == nil)
        end))");
    // "true true" appears only once the last step has run. The complete string has 48 characters,
    // so passing 60 means a wrong result and ends the wait early.
    ASSERT_TRUE(Pump([&] { return Lua().Eval<std::string>("return order", "test").find("true true") != std::string::npos ||
                                  Lua().Eval<std::string>("return order", "test").size() > 60; }));
    EXPECT_EQ(Lua().Eval<std::string>("return order", "test"), "cb resumed true false show-cb nil true true true");
}

TEST_F(ManagerTest, WithoutAManagerTheWaitObjectsEndAtOnce) {
    Prepare();
    // Immediate destruction, so that the instance is gone before the wait objects start in the
    // same frame.
    Engine::Object::DestroyImmediate(wm->gameObject());
    EXPECT_EQ(WindowManager::Instance(), nullptr);
    bool called = false;
    auto op = AsyncGetWindow::Start("Default", "UIWindow/Bag", [&](Engine::Lua::LuaTable) { called = true; });
    // Nothing to wait for: a routine yielding on this object would go on with no window instead of
    // hanging forever.
    EXPECT_FALSE(op->keepWaiting());
    EXPECT_FALSE(op->window);
    EXPECT_FALSE(called);
    // The callback is optional, and null takes the same early end.
    auto show = AsyncShowWindow::Start("Default", "UIWindow/Bag", nullptr);
    EXPECT_FALSE(show->keepWaiting());
}

}  // namespace
