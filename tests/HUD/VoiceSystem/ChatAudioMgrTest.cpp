/*
 * Checks that ChatAudioMgr passes script calls on to its back-end, guards them by its init state
 * and turns file names into paths. A fake back-end is supplied through the static factory
 * sCreateBackEnd and writes each call into the fixture's list. The tests make the call from Lua,
 * then compare the returned value and the list. Without the factory the manager runs on its base
 * back-end, whose failure results are tested too.
 */
#include <gtest/gtest.h>

#include "HUD/VoiceSystem/ChatAudioSystem/ChatAudioMgr.h"
#include "VoiceFixture.h"
#include "platform/core/Application.h"

using namespace VoiceTest;
using Tarvik::ChatAudioMgr;
using Tarvik::ChatAudioSystem;

namespace {

// A back-end that answers 7 (or "url") and writes down every call with its argument.
class FakeChatAudio : public ChatAudioSystem {
public:
    // Borrowed from the fixture, which must outlive the back-end. The tests clear the list before
    // a step and then compare it whole, so an extra call fails as well as a missing one.
    std::vector<std::string>* calls;
    bool initResult = true;
    explicit FakeChatAudio(std::vector<std::string>* c) : calls(c) {}
    // The answer 7 differs from the manager's own results of -1 and 0, so a 7 seen in Lua must
    // have come from the back-end.
    int Note(const std::string& call) {
        calls->push_back(call);
        return 7;
    }
    // The answer of Note is dropped here, since success is decided by initResult. The text also
    // records whether a component was passed.
    bool Init(int userId, Engine::MonoBehaviour* b) override {
        Note("Init " + std::to_string(userId) + (b ? " component" : " null"));
        return initResult;
    }
    int Uninit() override { return Note("Uninit"); }
    int GetMicState() override { return Note("GetMicState"); }
    int StartRecord(const std::string& f) override { return Note("StartRecord " + f); }
    int StopRecord() override { return Note("StopRecord"); }
    int CancelRecord() override { return Note("CancelRecord"); }
    int GetMicVolume() override { return Note("GetMicVolume"); }
    int SetMicVolume(int v) override { return Note("SetMicVolume " + std::to_string(v)); }
    int GetAudioLength(const std::string& f) override { return Note("GetAudioLength " + f); }
    int GetAudioSize(const std::string& f) override { return Note("GetAudioSize " + f); }
    int PlayAudio(const std::string& f) override { return Note("PlayAudio " + f); }
    int StopAudio(const std::string& f) override { return Note("StopAudio " + f); }
    int UpLoad(const std::string& f) override { return Note("UpLoad " + f); }
    std::string DownLoad(const std::string& u, const std::string& f) override {
        Note("DownLoad " + u + " " + f);
        return "url";
    }
    int SetMaxLength(int n) override { return Note("SetMaxLength " + std::to_string(n)); }
    void Update() override { Note("Update"); }
    void OnApplicationPause(bool p) override { Note(std::string("OnApplicationPause ") + (p ? "true" : "false")); }
    void Destroy() override { Note("Destroy"); }
};

class ChatAudioMgrTest : public VoiceFixture {
protected:
    void TearDown() override {
        // The factory is static and captures this fixture, so leaving it set would let a later
        // test call it with a dangling pointer.
        ChatAudioMgr::sCreateBackEnd = nullptr;
        VoiceFixture::TearDown();
    }
    ChatAudioMgr* Add(bool fake) {
        // The factory is set before the component is added, so it is in place whenever the manager
        // creates its back-end.
        if (fake) ChatAudioMgr::sCreateBackEnd = [this] { return std::make_unique<FakeChatAudio>(&calls); };
        auto* m = Engine::GameObject::Create("ChatAudio")->AddComponent<ChatAudioMgr>();
        Run("cm = Host.Tarvik.Singleton_ChatAudioMgr.Get()");
        return m;
    }
    std::string Path(const std::string& name) { return Engine::Application::persistentDataPath() + "/" + name + ".voice"; }
    std::vector<std::string> calls;
};

// Each operation: its Lua call, the result before Init, the result and the back-end call once initialised.
struct Op {
    const char* lua;
    const char* before;
    const char* after;
    std::string call;  // empty: the back-end is not called
};

TEST_F(ChatAudioMgrTest, OperationsBeforeAndAfterInit) {
    Add(true);
    // Operations differ in what they pass on: PlayAudio and the two queries get the full path,
    // StartRecord and StopAudio get the bare name, and UpLoad gets its argument unchanged.
    const std::string p = Path("note1");
    const std::vector<Op> ops = {
        {"cm:GetMicState()", "-1", "7", "GetMicState"},
        {"cm:StartRecord('note1')", "-1", "7", "StartRecord note1"},
        {"cm:StopRecord()", "-1", "7", "StopRecord"},
        {"cm:CancelRecord()", "-1", "7", "CancelRecord"},
        {"cm:GetAudioLength('note1')", "0", "7", "GetAudioLength " + p},
        {"cm:GetAudioSize('note1')", "0", "7", "GetAudioSize " + p},
        {"cm:PlayAudio('note1')", "-1", "7", "PlayAudio " + p},
        {"cm:StopAudio('note1')", "-1", "7", "StopAudio note1"},
        {"cm:UpLoad('/x/note1.voice')", "-1", "7", "UpLoad /x/note1.voice"},
        {"cm:DownLoad('https://cdn/n', 'note1')", "nil", "url", "DownLoad https://cdn/n " + p},
        {"cm:SetRecordMaxLength(30)", "-1", "7", "SetMaxLength 30"},
        {"cm:SetRecordMaxLength(0)", "-1", "-1", ""},
        {"cm:PlayAudio('../x')", "-1", "-1", ""},
    };
    // Not guarded: they reach the back-end either way.
    const std::vector<Op> always = {
        {"cm:GetMicVolume()", "7", "7", "GetMicVolume"},
        {"cm:SetMicVolume(5)", "7", "7", "SetMicVolume 5"},
    };
    // The uninitialised pass has to come first, because Init is called once on the same manager
    // and its state lasts for the rest of the test.
    for (bool initialised : {false, true}) {
        if (initialised) {
            calls.clear();
            Run("cm:Init(42, rec)");
            EXPECT_EQ(calls, (std::vector<std::string>{"Init 42 component"}));
            EXPECT_TRUE(Eval<bool>("return cm.InitState"));
        }
        for (const auto& op : ops) {
            calls.clear();
            // tostring brings numbers, strings and nil to one form, so a DownLoad refused before
            // Init can be compared as "nil".
            EXPECT_EQ(Eval<std::string>(std::string("return tostring(") + op.lua + ")"), initialised ? op.after : op.before)
                << op.lua;
            // The back-end is expected to be called just when the manager is initialised and the
            // row names a call. SetRecordMaxLength(0) and PlayAudio('../x') return -1 after Init
            // too, with an empty list.
            const auto want = initialised && !op.call.empty() ? std::vector<std::string>{op.call} : std::vector<std::string>{};
            EXPECT_EQ(calls, want) << op.lua;
        }
        for (const auto& op : always) {
            calls.clear();
            EXPECT_EQ(Eval<std::string>(std::string("return tostring(") + op.lua + ")"), op.after) << op.lua;
            EXPECT_EQ(calls, std::vector<std::string>{op.call}) << op.lua;
        }
    }
    // A second Init does nothing and logs nothing.
    calls.clear();
    log->Clear();
    Run("cm:Init(42, rec)");
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(log->Messages().empty());
    // Frames and pauses reach an initialised back-end; UnInit always does.
    calls.clear();
    RunFrames(1);
    Engine::Application::SetPause(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"Update", "OnApplicationPause true"}));
    calls.clear();
    // UnInit hands back the back-end's 7 and clears InitState. The frame after it adds no
    // "Update", so the list holds "Uninit" alone.
    EXPECT_EQ(Eval<int>("return cm:UnInit()"), 7);
    EXPECT_FALSE(Eval<bool>("return cm.InitState"));
    RunFrames(1);
    EXPECT_EQ(calls, std::vector<std::string>{"Uninit"});
    // The pause belongs to the application, not to this manager, so it is undone before the test
    // ends.
    Engine::Application::SetPause(false);
}

TEST_F(ChatAudioMgrTest, BaseBackEndReportsFailure) {
    // With no fake, Init fails, so the -1 of GetMicVolume and UnInit comes from the base back-end.
    Add(false);
    Run("cm:Init(1, rec)");
    EXPECT_TRUE(log->Contains("ChatAudioSystem Init state -> False"));
    EXPECT_FALSE(Eval<bool>("return cm.InitState"));
    EXPECT_EQ(Eval<int>("return cm:GetMicVolume()"), -1);
    EXPECT_EQ(Eval<int>("return Host.Tarvik.ChatAudioMgr.EErrorType.Default"), -1);
    EXPECT_EQ(Eval<std::string>("return cm.LocalPath"), Engine::Application::persistentDataPath());
    EXPECT_EQ(Eval<int>("return cm:UnInit()"), -1);
}

TEST_F(ChatAudioMgrTest, FilePathsArePlainNamesInTheFolder) {
    Add(false);
    // The names are Lua literals with their quotes, so the escapes are read twice: 'a\\\\b'
    // reaches the manager as a\b and 'a\\0b' holds a zero byte. Separators, "." and ".." give nil,
    // while "..x" is accepted because it is an ordinary name that merely starts with dots.
    struct Case { const char* name; std::optional<std::string> path; };
    const Case cases[] = {
        {"'note1'", Path("note1")}, {"'语音 1'", Path("语音 1")}, {"nil", std::nullopt}, {"''", std::nullopt},
        {"'.'", std::nullopt}, {"'..'", std::nullopt}, {"'../x'", std::nullopt}, {"'a/b'", std::nullopt},
        {"'/etc/passwd'", std::nullopt}, {"'a\\\\b'", std::nullopt}, {"'a\\0b'", std::nullopt}, {"'..x'", Path("..x")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval<std::optional<std::string>>(std::string("return cm:GetFilePath(") + c.name + ")"), c.path) << c.name;
}

}  // namespace
