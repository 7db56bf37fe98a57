// The script reloader: its setting file, the reload prerequisites, and which components get fresh instances.
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "ScriptWindowsFixture.h"
#include "app/HotReload.h"
#include "platform/assets/TextAsset.h"

using namespace WinTest;
using Tarvik::LuaReloader;

namespace {

// Checks the reloader from three sides: the on/off setting kept in a text file, the choice of
// components that get a new script instance after a reload, and the demo's own reload script
// working on a live class. The setting is a static flag read from a relative path, so its tests
// move to a temporary folder and put the flag back. The component tests replace the Lua reload
// function with a recording stub and number every instance made, so a higher number means a fresh
// instance. The last test uses the real script instead and goes on to the handler for changed
// files.
std::string ReadAll(const std::filesystem::path& p) {
    // Binary mode keeps the bytes as written, so the comparisons below also notice a stray line
    // ending. A file that cannot be opened reads as an empty string.
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs in a temporary working folder.
class Settings : public ::testing::Test {
protected:
    // The settings path is relative, so the working folder has to change before a test touches it.
    // The flag is static and would otherwise carry over from an earlier test.
    void SetUp() override {
        old = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        LuaReloader::IsOpenLuaReloader = false;
    }
    // Leaves the temporary folder before the fixture's members are destroyed, and gives later
    // tests the working folder they expect.
    void TearDown() override {
        std::filesystem::current_path(old);
        LuaReloader::IsOpenLuaReloader = false;
    }
    TestSupport::TempDir dir;
    std::filesystem::path old;
};

TEST_F(Settings, FileValuesParseErrorsAndCreation) {
    const std::string path = "Assets/LuaReloaderSettings.txt";
    EXPECT_EQ(LuaReloader::SETTINGS_FILE_PATH, path);
    // In the two rows that parse, before and after differ, so a load that changed nothing would
    // fail. In the two that do not, they are equal, which shows that a bad text keeps the current
    // value whether it is true or false.
    struct Case {
        const char* text;
        bool before, after;
        const char* message;
        Engine::LogType type;
    } cases[] = {
        {" true \n", false, true, "成功从 Assets/LuaReloaderSettings.txt 读取到 Lua 热重载设置，当前状态: True", Engine::LogType::Log},
        {"FALSE", true, false, "成功从 Assets/LuaReloaderSettings.txt 读取到 Lua 热重载设置，当前状态: False", Engine::LogType::Log},
        {"yes", true, true, "无法解析 Assets/LuaReloaderSettings.txt 中的内容为布尔值。", Engine::LogType::Error},
        {"", false, false, "无法解析 Assets/LuaReloaderSettings.txt 中的内容为布尔值。", Engine::LogType::Error},
    };
    for (const auto& c : cases) {
        FsTest::WriteFile(path, c.text);
        // Set after the file is written and before the load, so the result can come only from this
        // row's text or from the value kept.
        LuaReloader::IsOpenLuaReloader = c.before;
        Engine::LogCapture log;
        LuaReloader::LoadSettings();
        EXPECT_EQ(LuaReloader::IsOpenLuaReloader, c.after) << c.text;
        EXPECT_TRUE(log.Contains(c.message, c.type)) << c.text << log.Dump();
    }

    // Missing: created with the current value, both lines logged.
    std::filesystem::remove_all("Assets");
    LuaReloader::IsOpenLuaReloader = false;
    {
        Engine::LogCapture log;
        LuaReloader::LoadSettings();
        // The file holds the bare word, capitalised and without a line break.
        EXPECT_EQ(ReadAll(path), "False");
        EXPECT_TRUE(log.Contains("未找到 Assets/LuaReloaderSettings.txt 文件，将创建一个新文件并使用默认的 Lua 热重载设置: False"));
        EXPECT_TRUE(log.Contains("已创建新的设置文件 Assets/LuaReloaderSettings.txt 并写入默认值。"));
    }
    // Flipped so that saving must replace the "False" left by the block above.
    LuaReloader::IsOpenLuaReloader = true;
    {
        Engine::LogCapture log;
        LuaReloader::SaveSettings();
        EXPECT_EQ(ReadAll(path), "True");
        EXPECT_TRUE(log.Contains("已将 Lua 热重载设置保存到 Assets/LuaReloaderSettings.txt，当前状态: True"));
    }
    // The path is a folder: reading and saving fail with their messages, the value stays.
    std::filesystem::remove_all("Assets");
    // A folder under the file's name makes both opening for reading and opening for writing fail.
    // The flag is still true from the save above, so a fallback to false would show.
    std::filesystem::create_directories(path);
    {
        Engine::LogCapture log;
        LuaReloader::LoadSettings();
        LuaReloader::SaveSettings();
        // The text is matched only up to the colon, as the reason that follows may differ between
        // systems.
        EXPECT_TRUE(log.Contains("读取 Assets/LuaReloaderSettings.txt 时出错: ", Engine::LogType::Error)) << log.Dump();
        EXPECT_TRUE(log.Contains("保存 Assets/LuaReloaderSettings.txt 时出错: ", Engine::LogType::Error)) << log.Dump();
        EXPECT_TRUE(LuaReloader::IsOpenLuaReloader);
    }
}

// Boots two small script classes with a stub reload function and gives the tests ways to bind
// components and read instance numbers.
class Reloader : public ScriptWindowsFixture {
protected:
    // Must run before Bind or Run are used. The class files and the window are added first, then
    // the scripts are booted, and the stub is installed last because it needs a running Lua state.
    void BootScripts() {
        // Each instance takes the next number; hooks are recorded.
        AddFile("Lua/LobbyWindow.lua.txt", R"(---@class LobbyWindow
LobbyWindow = {}
function LobbyWindow:ctor() made = (made or 0) + 1 self.n = made end
function LobbyWindow:Awake() events = (events or '') .. 'Awake ' end
function LobbyWindow:OnDestroy() events = (events or '') .. 'OnDestroy ' end
)");
        // Counts with the same global as LobbyWindow, so an unwanted new instance of this class
        // would also leave a gap in the numbers.
        AddFile("Lua/Other.lua.txt", "---@class Other\nOther = {}\nfunction Other:ctor() made = (made or 0) + 1 self.n = made end\n");
        AddWindow("UIWindow/LobbyWindow", Window("LobbyWindow", R"("mLuaCode":{"asset":"Lua/LobbyWindow.lua"},"needBG":false,"needEnterAnim":false)"));
        Boot();
        // The stub notes path:true only when all three options are set. For 'boom' it raises after
        // noting the call; level 0 keeps Lua from putting a position before the message, which a
        // test compares exactly.
        Run(R"(
reloads = {}
HotReLoad = { smart_reload = function(path, opts)
    table.insert(reloads, path .. ':' .. tostring(opts.deep_reload and opts.keep_metatable and opts.update_references))
    if path == 'boom' then error('reload failed: ' .. path, 0) end
end })");
        // These texts define no class. The classes come from the files added above, and the assets
        // serve as the code that components refer to.
        code = std::make_unique<Engine::TextAsset>("LobbyWindow.lua", "-- class text");
        other = std::make_unique<Engine::TextAsset>("Other.lua", "-- class text");
    }
    // The object stays inactive until its code is set, so the component never wakes without a
    // class. A null parent leaves it at the root of the scene.
    Tarvik::LuaBehaviour* Bind(const std::string& name, Engine::Transform* parent, Engine::TextAsset* asset) {
        auto* go = Engine::GameObject::Create(name);
        if (parent) go->transform()->SetParent(parent);
        go->SetActive(false);
        auto* b = go->AddComponent<Tarvik::LuaBehaviour>();
        b->SetLuaCode(asset);
        go->SetActive(true);
        return b;
    }
    // Reads the instance held now, so the number changes when a component is re-bound.
    static int N(EasyLua::EasyBehaviour* b) { return b->GetLuaInstance()->Get<int>("n"); }
    // Empties the list as it reads it: each call reports only the reloads since the previous one.
    std::string Reloads() { return Lua().Eval<std::string>("local r = table.concat(reloads, ' ') reloads = {} return r", "test"); }
    // The fixture owns both assets, while Bind hands out plain pointers; they have to outlive
    // their use by the components.
    std::unique_ptr<Engine::TextAsset> code, other;
};

TEST_F(Reloader, MissingPrerequisitesLogAndAreTriedAgain) {
    // No script host at all.
    {
        Engine::LogCapture log;
        LuaReloader::Reload("UI.Lobby.LobbyWindow");
        EXPECT_TRUE(log.Contains("找不到lua虚拟机!", Engine::LogType::Error));
    }
    BootScripts();
    // A global that is absent and one of the wrong type give the same message, and so do an absent
    // member and one that is no function.
    const std::pair<const char*, const char*> cases[] = {
        {"HotReLoad = nil", "找不到HotReLoad!"},
        {"HotReLoad = 5", "找不到HotReLoad!"},
        {"HotReLoad = {}", "找不到smart_reload!"},
        {"HotReLoad = { smart_reload = 'x' }", "找不到smart_reload!"},
    };
    // Keeps the stub reachable, since each setup overwrites the whole global.
    Run("saved = HotReLoad");
    for (auto [setup, message] : cases) {
        Run(setup);
        Engine::LogCapture log;
        LuaReloader::Reload("LobbyWindow");
        EXPECT_TRUE(log.Contains(message, Engine::LogType::Error)) << setup;
    }
    Run("HotReLoad = saved");
    // Works after four failed attempts, so a failed lookup is not remembered. The single entry
    // below also shows that none of those attempts reached the stub.
    LuaReloader::Reload("UI.Lobby.LobbyWindow");
    EXPECT_EQ(Reloads(), "UI.Lobby.LobbyWindow:true");
    // Cached: a later change of the global is not seen.
    Run("HotReLoad = nil");
    LuaReloader::Reload("LobbyWindow");
    EXPECT_EQ(Reloads(), "LobbyWindow:true");
}

TEST_F(Reloader, AnOpenWindowIsTheOnlyOneReBound) {
    BootScripts();
    Tarvik::BaseWindow* w = ShowNow("LobbyWindow");
    ASSERT_NE(w, nullptr);
    // Uses the same class as the open window, so only the rule that an open window comes first can
    // keep it from being re-bound.
    auto* inScene = Bind("Other", nullptr, code.get());
    const int windowBefore = N(w), sceneBefore = N(inScene);
    // Drops the hooks recorded while the instances were made, so the check below speaks of the
    // reload alone.
    Run("events = ''");
    LuaReloader::Reload("UI.Lobby.LobbyWindow");
    EXPECT_GT(N(w), windowBefore);
    EXPECT_EQ(N(inScene), sceneBefore);
    EXPECT_EQ(Lua().Eval<std::string>("return events", "test"), "");  // no Awake for the new, no OnDestroy for the old
    // The fresh instance has its engine fields.
    EXPECT_TRUE(Lua().Eval<bool>("return wm:FindWindow('LobbyWindow').Table.this == wm:FindWindow('LobbyWindow')", "test"));
}

TEST_F(Reloader, WithoutAWindowEveryNestedUserIsReBoundDepthFirst) {
    BootScripts();
    // The tree is A with children B and E, C under B, and D under C. B runs the other class, so
    // the search has to pass through it to find C and D.
    auto* a = Bind("A", nullptr, code.get());
    auto* b = Bind("B", a->transform(), other.get());
    auto* c = Bind("C", b->transform(), code.get());
    auto* d = Bind("D", c->transform(), code.get());
    auto* e = Bind("E", a->transform(), code.get());
    const int otherBefore = b->GetLuaInstance()->Get<int>("n");
    Run("events = ''");
    for (const char* path : {"UI.Lobby.LobbyWindow", "LobbyWindow"}) {
        // E is visited last and holds the highest number. If that is 5, the first reload gives A
        // 6, C 7, D 8 and E 9, and the second goes on from 10; B takes none.
        const int before = N(e);
        LuaReloader::Reload(path);
        // An object before its children, children in order.
        EXPECT_GT(N(a), before) << path;
        EXPECT_EQ(N(c), N(a) + 1) << path;
        EXPECT_EQ(N(d), N(c) + 1) << path;
        EXPECT_EQ(N(e), N(d) + 1) << path;
    }
    EXPECT_EQ(b->GetLuaInstance()->Get<int>("n"), otherBefore);
    EXPECT_EQ(Lua().Eval<std::string>("return events", "test"), "");
    EXPECT_EQ(Reloads(), "UI.Lobby.LobbyWindow:true LobbyWindow:true");

    // No segment: the reload function runs, nothing is re-bound.
    const int last = N(e);
    // An empty path and one ending in a dot both leave nothing after the last dot, so there is no
    // class to look for.
    for (const char* path : {"", "a."}) LuaReloader::Reload(path);
    EXPECT_EQ(N(e), last);
    EXPECT_EQ(Reloads(), ":true a.:true");
}

TEST_F(Reloader, ReloadErrorsReachTheCaller) {
    BootScripts();
    auto* a = Bind("A", nullptr, code.get());
    const int before = N(a);
    // Caught by hand because the message is compared too; the failure line covers a call that
    // returns normally.
    try {
        LuaReloader::Reload("boom");
        ADD_FAILURE() << "no error";
    } catch (const Engine::Lua::LuaError& e) {
        EXPECT_STREQ(e.what(), "reload failed: boom");
    }
    // The error leaves before any re-binding, so the component keeps its instance.
    EXPECT_EQ(N(a), before);
    EXPECT_TRUE(Lua().Eval<bool>("return Host.Tarvik.LuaReloader.IsOpenLuaReloader == false", "test"));
}

// The demo's HotReLoad: the fresh text's functions go into the live class; a broken text leaves it as it was.
TEST_F(Reloader, DemoHotReloadUpdatesTheLiveClassAndSurvivesBrokenText) {
    // The real script from the source tree takes the place of the stub, as BootScripts is not
    // called here.
    AddFile("Lua/HotReLoad.lua.txt", ReadAll(std::filesystem::path(HUB_SOURCE_DIR) /
                                             "content/demo/FrameWork/ResourceAsset/Lua/HotReLoad.lua.txt"));
    AddFile("Lua/Greeter.lua.txt", "---@class Greeter\nGreeter = {}\nfunction Greeter:Text() return 'v1' end\n");
    Boot();
    // This has to be the package's own asset: changing its bytes below is what gives the reload a
    // new text.
    auto* asset = dynamic_cast<Engine::TextAsset*>(Fs().GetDefaultDLC()->GetObjectAsset("Lua/Greeter.lua", nullptr));
    ASSERT_NE(asset, nullptr);
    auto* g = Bind("G", nullptr, asset);
    // Keeps the old instance at hand, because re-binding changes what GetLuaInstance returns.
    Engine::Lua::LuaTable before = *g->GetLuaInstance();
    EXPECT_EQ(before.CallMethod<std::string>("Text"), "v1");

    asset->SetBytes("---@class Greeter\nGreeter = {}\nfunction Greeter:Text() return 'v2' end\n");
    LuaReloader::Reload("Lua.Greeter");
    EXPECT_EQ(before.CallMethod<std::string>("Text"), "v2");  // the instance made earlier runs the new code
    // Two effects are told apart here: the class was updated in place for the old instance, and
    // the component also received a new one.
    EXPECT_NE(g->GetLuaInstance()->Id(), before.Id());
    EXPECT_EQ(g->GetLuaInstance()->CallMethod<std::string>("Text"), "v2");

    // The first text does not even parse. The second runs, redefines Greeter and raises only then,
    // so it checks that a half-finished run leaves no trace.
    struct Case {
        const char* text;
    } broken[] = {{"---@class Greeter\nGreeter = {}\nfunction Greeter:Text( return 'v3' end\n"},
                  {"---@class Greeter\nGreeter = {}\nfunction Greeter:Text() return 'v3' end\nerror('half way')\n"}};
    for (const auto& c : broken) {
        asset->SetBytes(c.text);
        EXPECT_THROW(LuaReloader::Reload("Lua.Greeter"), Engine::Lua::LuaError) << c.text;
        EXPECT_EQ(g->GetLuaInstance()->CallMethod<std::string>("Text"), "v2") << c.text;
        // A new instance is checked as well as the old, since the global class name could have
        // been replaced while the bound instance still worked.
        EXPECT_EQ(Lua().Eval<std::string>("return NewClass('Greeter'):Text()", "test"), "v2") << c.text;
    }
    // The watcher's handler logs the failure with the file's name and goes on.
    FsTest::WriteFile(content->path() / "watch/Lua/Greeter.lua.txt", broken[0].text);
    Engine::LogCapture log;
    // Gone.lua.txt was never written; it is passed over without a log line. The broken file comes
    // first, so its error must not end the call.
    HubApp::HotReload::OnChanged(content->path() / "watch", {"Lua/Greeter.lua.txt", "Lua/Gone.lua.txt"});
    EXPECT_TRUE(log.Contains("hot reload: Lua/Greeter.lua.txt: ", Engine::LogType::Error)) << log.Dump();
    EXPECT_FALSE(log.Contains("Gone"));
    // Drops the .lua.txt ending and turns slashes into dots, giving the form of path that Reload
    // takes.
    EXPECT_EQ(HubApp::HotReload::ModulePath("Lua/Lobby.lua.txt"), "Lua.Lobby");
    EXPECT_EQ(HubApp::HotReload::ModulePath("UI/Lobby/LobbyWindow.lua.txt"), "UI.Lobby.LobbyWindow");
}

}  // namespace
