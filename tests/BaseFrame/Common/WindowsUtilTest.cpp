// The open-file dialog record and its answers (headless, and a dialog program on the path), and the adapter address.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "BaseFrame/Common/Utf8Text.h"
#include "BaseFrame/Common/WindowsUtil.h"
#include "platform/lua/Lua.h"
#include "platform/shell/FileDialog.h"
#include "platform/shell/NetworkInterfaces.h"
#include "support/EngineFixture.h"

using namespace Tarvik;
using Engine::Shell::FileDialog;
using namespace std::string_literals;

namespace {

// An environment variable set for one test.
class ScopedEnv {
public:
    // Only the pointer to the name is kept, so the name must outlive this object; the tests pass
    // string literals.
    ScopedEnv(const char* name, const std::string& value) : mName(name) {
        // The old value is copied into a string first, because setenv may invalidate the pointer
        // that getenv returned.
        if (const char* v = std::getenv(name)) mOld = v;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // An empty mOld means the variable did not exist, which differs from one set to empty
        // text; it is then removed instead of being set to "".
        if (mOld) setenv(mName, mOld->c_str(), 1);
        else unsetenv(mName);
    }

private:
    const char* mName;
    std::optional<std::string> mOld;
};

class WindowsUtilTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Dialog answers, recorded requests and the interface provider are static state, so they
        // are reset before and after each test; otherwise an answer could leak into the next one.
        FileDialog::Reset();
        Engine::NetworkInterfaces::SetProvider(nullptr);
    }
    void TearDown() override {
        FileDialog::Reset();
        Engine::NetworkInterfaces::SetProvider(nullptr);
        EngineFixture::TearDown();
    }
};

TEST_F(WindowsUtilTest, FiltersKeepTheirNul) {
    // The s suffix keeps the embedded NUL in the expected text; a plain literal would end at it
    // when turned into a string.
    EXPECT_EQ(EOpenFileTypeFilter::All, "All files (*.*)\0*.*"s);
    EXPECT_EQ(EOpenFileTypeFilter::AllImg, "Images(*.jpg;*.jpeg;*.png;*.bmp)\0*.jpg;*.jpeg;*.png;*.bmp"s);
    Engine::Lua::LuaState lua;
    PublishWindowsUtil(lua);
    EXPECT_EQ(lua.Eval<std::string>("return Host.Tarvik.EOpenFileTypeFilter.AllImg", "t"), EOpenFileTypeFilter::AllImg);
    // The 15 characters of the label, one NUL and the 3 of the pattern make 19, so the filter
    // reaches Lua without being cut at the NUL.
    EXPECT_EQ(lua.Eval<int>("return #Host.Tarvik.EOpenFileTypeFilter.All", "t"), 19);
}

TEST_F(WindowsUtilTest, GetWindowsFileAnswers) {
    // One slash and 510 letters give 511 characters, which with the closing NUL fill a buffer of
    // 512. Adding "b" leaves no room for the NUL, and that row expects an empty result.
    const std::string longPath = "/" + std::string(510, 'a');  // 511 characters fit with the NUL
    struct Case {
        const char* name;
        Engine::Shell::FileDialogAnswer answer;
        // Several chosen files give their common folder, not a file: a.png and b.png in
        // /home/u/pics yield "/home/u/pics". Cancelling and an empty list both yield "".
        std::string expected;
    } cases[] = {
        {"cancel", std::nullopt, ""},
        {"one file", std::vector<std::string>{"/home/u/Desktop/save 1.dat"}, "/home/u/Desktop/save 1.dat"},
        {"several files", std::vector<std::string>{"/home/u/pics/a.png", "/home/u/pics/b.png"}, "/home/u/pics"},
        {"Chinese name", std::vector<std::string>{"/home/u/存档.dat"}, "/home/u/存档.dat"},
        {"511 characters", std::vector<std::string>{longPath}, longPath},
        {"512 characters", std::vector<std::string>{longPath + "b"}, ""},
        {"no path", std::vector<std::string>{}, ""},
    };
    for (const auto& c : cases) {
        // The first argument picks the dialog: false for open, true for save.
        FileDialog::SetAnswer(false, c.answer);
        EXPECT_EQ(WindowsUtil::GetWindowsFile(EOpenFileTypeFilter::AllImg), c.expected) << c.name;
    }
    // Each request carried the record's title, filter (NULs included), folder and flags.
    const auto requests = FileDialog::Requests();
    // Cancelled and failed dialogs are recorded too, so there is one request per row. The check is
    // fatal because front() needs at least one entry.
    ASSERT_EQ(requests.size(), std::size(cases));
    const auto& r = requests.front();
    EXPECT_FALSE(r.save);
    EXPECT_EQ(r.title, "Open File");
    EXPECT_EQ(r.filter, EOpenFileTypeFilter::AllImg);
    EXPECT_EQ(r.defExt, "dat");
    EXPECT_EQ(r.flags, 0x81A08u);
    EXPECT_EQ(r.initialDir, WindowsUtil::DesktopFolder());
}

TEST_F(WindowsUtilTest, RecordIsCopiedBackAndScriptsSeeIt) {
    FileDialog::SetAnswer(true, std::vector<std::string>{"/tmp/out/report.csv"});
    SaveFileDlg dlg;
    // The caller supplies the buffers: each string is filled to its full length, and the matching
    // max field gives that length in UTF-16 units.
    dlg.file.assign(64, u'\0');
    dlg.maxFile = 64;
    dlg.fileTitle.assign(16, u'\0');
    dlg.maxFileTitle = 16;
    ASSERT_TRUE(SaveFileDialog::GetSaveFileName(dlg));
    // The string keeps its 64 units after the call, so the path is the part before the first NUL.
    EXPECT_EQ(Utf8Text::FromUtf16(dlg.file.substr(0, dlg.file.find(u'\0'))), "/tmp/out/report.csv");
    EXPECT_EQ(Utf8Text::FromUtf16(dlg.fileTitle.substr(0, dlg.fileTitle.find(u'\0'))), "report.csv");
    // "/tmp/out/" is 9 units long, so the name starts at index 9; "report." adds 7, which puts the
    // extension at 16.
    EXPECT_EQ(dlg.fileOffset, 9);
    EXPECT_EQ(dlg.fileExtension, 16);
    EXPECT_TRUE(FileDialog::Requests().front().save);

    Engine::Lua::LuaState lua;
    PublishWindowsUtil(lua);
    FileDialog::SetAnswer(false, std::vector<std::string>{"/d/a.png"});
    // The script fills a 32-byte buffer itself and reads the same record after the call, so the
    // results must be copied back into the object Lua holds. "/d/" is 3 long, hence the offset 3,
    // and the unset owner reads as nil.
    EXPECT_EQ(lua.Eval<std::string>(R"(
local d = Host.Tarvik.OpenFileDlg()
d.filter = Host.Tarvik.EOpenFileTypeFilter.All
d.file = string.rep('\0', 32) d.maxFile = 32
d.title = '选择'
local ok = Host.Tarvik.OpenFileDialog.GetOpenFileName(d)
return tostring(ok) .. ' ' .. d.file:sub(1, d.file:find('\0') - 1) .. ' ' .. tostring(d.dlgOwner) .. ' ' .. d.fileOffset)", "t"),
              "true /d/a.png nil 3");
    EXPECT_EQ(FileDialog::Requests().back().title, "选择");
    EXPECT_EQ(FileDialog::Requests().back().filter, EOpenFileTypeFilter::All);
    // A cancelled dialog reaches Lua as an empty string, not as nil.
    FileDialog::SetAnswer(false, std::nullopt);
    EXPECT_EQ(lua.Eval<std::string>("return Host.Tarvik.WindowsUtil.GetWindowsFile('x')", "t"), "");
}

TEST_F(WindowsUtilTest, AnswersFromTheShellFile) {
    struct Case {
        const char* json;
        bool ok;
        std::string open, save;
    } cases[] = {
        {R"({"openFile": "/a/b.txt", "saveFile": null})", true, "/a/b.txt", ""},
        {R"({"openFile": ["/p/1.png", "/p/2.png"]})", true, "/p", ""},
        {R"({"openFile": 5})", false, "", ""},
        {R"([1])", false, "", ""},
    };
    for (const auto& c : cases) {
        // Answers of the previous row are dropped, so a rejected text is seen to leave none
        // behind.
        FileDialog::Reset();
        {
            // With both display variables empty, a row without an answer ends as a failed dialog
            // instead of opening a real one on the test machine.
            ScopedEnv noDisplay("DISPLAY", "");
            ScopedEnv noWayland("WAYLAND_DISPLAY", "");
            EXPECT_EQ(FileDialog::ParseAnswers(c.json), c.ok) << c.json;
            EXPECT_EQ(WindowsUtil::GetWindowsFile(EOpenFileTypeFilter::All), c.open) << c.json;
            SaveFileDlg dlg;
            dlg.file.assign(512, u'\0');
            dlg.maxFile = 512;
            // Every row leaves save empty, so each expects false here, whether saveFile is null,
            // absent or in a rejected text.
            EXPECT_EQ(SaveFileDialog::GetSaveFileName(dlg), !c.save.empty()) << c.json;
        }
    }
}

// A dialog program on the path: one argument per value, never through a shell.
TEST_F(WindowsUtilTest, ZenityGetsAnArgumentVector) {
    TestSupport::TempDir dir;
    const auto bin = dir.path() / "bin";
    std::filesystem::create_directories(bin);
    const auto argsFile = dir.path() / "args.txt";
    const auto marker = dir.path() / "pwned";
    {
        std::ofstream z(bin / "zenity");
        z << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << argsFile.string() << "'\n"
          << "cat '" << (dir.path() / "answer").string() << "'\nexit $(cat '" << (dir.path() / "rc").string() << "')\n";
    }
    // Without the execute bit the script could not be started as a program.
    chmod((bin / "zenity").c_str(), 0755);
    // Both streams are temporaries that close at the end of their statement, so the files are
    // complete before the program reads them.
    auto answer = [&](const std::string& out, int rc) {
        std::ofstream(dir.path() / "answer") << out;
        std::ofstream(dir.path() / "rc") << rc;
    };
    // The test folder comes first so that its zenity hides an installed one; the system folders
    // stay because the script itself calls cat.
    ScopedEnv path("PATH", bin.string() + ":/usr/bin:/bin");
    ScopedEnv display("DISPLAY", ":99");
    ScopedEnv desktop("XDG_DESKTOP_DIR", "/home/u/桌面");
    ASSERT_EQ(FileDialog::DesktopProgram(), (bin / "zenity").string());

    answer("/home/u/桌面/a.png\n", 0);
    EXPECT_EQ(WindowsUtil::GetWindowsFile(EOpenFileTypeFilter::AllImg), "/home/u/桌面/a.png");
    // The argument file is overwritten by each run, so it is read before the next dialog.
    std::ifstream in(argsFile);
    std::stringstream ss;
    ss << in.rdbuf();
    // The separator argument is itself a newline, and the script prints another after it, which
    // explains the blank line. In the filter the NUL becomes " | " and the semicolons between
    // patterns become spaces.
    EXPECT_EQ(ss.str(),
              "--file-selection\n--title=Open File\n--multiple\n--separator=\n\n--filename=/home/u/桌面/\n"
              "--file-filter=Images(*.jpg;*.jpeg;*.png;*.bmp) | *.jpg *.jpeg *.png *.bmp\n");

    answer("/x/1.png\n/x/2.png\n", 0);
    EXPECT_EQ(WindowsUtil::GetWindowsFile(EOpenFileTypeFilter::AllImg), "/x");
    // Exit code 1 with no output counts as a cancelled dialog.
    answer("", 1);
    EXPECT_EQ(WindowsUtil::GetWindowsFile(EOpenFileTypeFilter::All), "");

    // A hostile filter stays literal: one argument, nothing run.
    answer("/ok\n", 0);
    // Quotes, command substitutions and backticks sit in both halves of the filter, around the
    // NUL; if a shell parsed the argument, either touch would create the marker file.
    const std::string hostile = "x\"; touch '" + marker.string() + "'; $(touch " + marker.string() + ")\0*.a;`id`"s;
    EXPECT_EQ(WindowsUtil::GetWindowsFile(hostile), "/ok");
    EXPECT_FALSE(std::filesystem::exists(marker));
    std::ifstream in2(argsFile);
    std::stringstream ss2;
    ss2 << in2.rdbuf();
    EXPECT_NE(ss2.str().find("--file-filter=x\"; touch '" + marker.string() + "'; $(touch " + marker.string() +
                             ") | *.a `id`\n"),
              std::string::npos)
        << ss2.str();

    // A program that cannot run is a failed dialog.
    EXPECT_EQ(FileDialog::RunDialogProgram((dir.path() / "missing").string(), {}), std::nullopt);
}

TEST_F(WindowsUtilTest, MacAddressOfTheFirstInterfaceUp) {
    using Nic = Engine::NetworkInterfaceInfo;
    struct Case {
        const char* name;
        std::vector<Nic> nics;
        // No value means that no interface is up. An empty string means that the first one up has
        // no address: lo is taken although eth0 after it has one.
        std::optional<std::string> expected;
    } cases[] = {
        {"first up wins", {{"eth0", false, "AABBCCDDEEFF"}, {"eth1", true, "001122334455"}, {"wlan0", true, "665544332211"}},
         "001122334455"},
        {"none up", {{"eth0", false, "AABBCCDDEEFF"}}, std::nullopt},
        {"no interfaces", {}, std::nullopt},
        {"loopback without address", {{"lo", true, ""}, {"eth0", true, "001122334455"}}, ""},
    };
    Engine::Lua::LuaState lua;
    PublishWindowsUtil(lua);
    for (const auto& c : cases) {
        // The lambda refers to the current row, so it is replaced on the next pass and removed in
        // TearDown.
        Engine::NetworkInterfaces::SetProvider([&c] { return c.nics; });
        EXPECT_EQ(WindowsUtil::GetMacAddress(), c.expected) << c.name;
        // tostring turns a missing address into "nil", which keeps it apart from the empty address
        // in Lua as well.
        EXPECT_EQ(lua.Eval<std::string>("return tostring(Host.Tarvik.WindowsUtil.GetMacAddress())", "t"),
                  c.expected.value_or("nil"))
            << c.name;
    }
}

}  // namespace
