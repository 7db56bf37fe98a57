/*
 * Drives a voice session from two sides, the script through `vm` and the other end through `room`,
 * and checks which calls reach the recording script component. An action is triggered, time is
 * advanced where needed, and PumpSeen waits for a recorded call that matches a pattern. Set-up
 * initialises the manager with that recorder, so a test can join a channel straight away. The last
 * two tests cover the enumerations and options that scripts use, without joining a channel.
 */
#include <gtest/gtest.h>

#include "VoiceFixture.h"
#include "support/ToneWav.h"

using namespace VoiceTest;

namespace {

class RtcEventTest : public VoiceFixture {
protected:
    void SetUp() override {
        VoiceFixture::SetUp();
        AddVoiceMgr();
        ASSERT_EQ(Eval<int>("return vm:Init('app', rec)"), 0);
    }
    // Sets just the given fields on a new options object and sends it as an update. `fields` is
    // Lua code that refers to the local `o`.
    void Options(const std::string& fields) {
        Run("local o = Host.Tarvik.Voice.ChannelMediaOptions() " + fields + " vm:UpdateChannelMediaOptions(o)");
    }
};

// One session; each row's trigger, then the call the script must get (name and arguments, timing values as \d+).
TEST_F(RtcEventTest, EveryEventReachesTheScriptUnderItsName) {
    const std::string wav = (dir->path() / "mix.wav").string();
    TestSupport::WriteToneWav(wav, 3);
    // The rows are steps of one session and depend on their order: user 2001 must have joined
    // before being muted or removed. A row with a null trigger checks a further call caused by the
    // trigger above it.
    struct Row { std::function<void()> trigger; std::string call; };
    const std::vector<Row> rows = {
        {[&] { Run("vm:JoinChannel('short-token', 'room1', 0, 'info')"); }, R"(OnJoinChannelSuccess\(conn,\d+\))"},
        {nullptr, R"(OnConnectionStateChanged\(conn\))"},
        {[&] { room->AddRemoteUser(kChannel, 2001); }, R"(OnUserJoined\(conn,2001,\d+\))"},
        {[&] { Advance(0.25); }, R"(OnAudioVolumeIndication\(conn,list,2,\d+\))"},
        {[&] { Advance(2); }, R"(OnRtcStats\(conn,stats\))"},
        {nullptr, R"(OnRemoteAudioStats\(conn,rstats\))"},
        {[&] { room->MuteRemoteUser(kChannel, 2001, true); }, R"(OnUserMuteAudio\(conn,2001,true\))"},
        {nullptr, R"(OnRemoteAudioStateChanged\(conn,2001,Stopped,RemoteMuted,\d+\))"},
        {[&] { Run("vm:MuteRemoteAudioStream(2001, true)"); }, R"(OnAudioSubscribeStateChanged\(room1,2001,Subscribing,NoSubscribe,\d+\))"},
        {[&] { room->RemoveRemoteUser(kChannel, 2001, 0); }, R"(OnUserOffline\(conn,2001,Quit\))"},
        {[&] { room->InjectError(kChannel, 17, "boom"); }, R"(OnError\(17,boom\))"},
        {[&] { Options("o.clientRoleType = Host.Tarvik.Voice.ClientRole.Broadcaster o.publishMicrophoneTrack = true"); },
         R"(OnClientRoleChanged\(conn,Audience,Broadcaster,roleopts\))"},
        {nullptr, R"(OnAudioPublishStateChanged\(room1,NoPublish,Publishing,\d+\))"},
        {nullptr, R"(OnLocalAudioStateChanged\(conn,Recording,Ok\))"},
        {[&] {
             // The session is Broadcaster since an earlier row, and the request for Audience is
             // refused. The failure call therefore carries Broadcaster, the role still held, and
             // not the one asked for.
             room->SetRefuseRoleChanges(true);
             Options("o.clientRoleType = Host.Tarvik.Voice.ClientRole.Audience");
         },
         R"(OnClientRoleChangeFailed\(conn,NotAuthorized,Broadcaster\))"},
        {[&] { Run("vm:StartAudioMixing('" + wav + "', false, 1)"); }, R"(OnAudioMixingStateChanged\(Playing,StartedByUser\))"},
        {[&] { Advance(1.1); }, R"(OnAudioMixingPositionChanged\(\d+\))"},
        {[&] { Advance(7); }, R"(OnTokenPrivilegeWillExpire\(conn,short-token\))"},
        {[&] { Advance(30); }, R"(OnRequestToken\(conn\))"},
        {[&] { Run("vm:LeaveChannel()"); }, R"(OnLeaveChannel\(conn,stats\))"},
        {[&] {
             Run("vm:JoinChannel('room-token', 'room1', 0, '')");
             // The row before left the channel, so this one joins again and waits for the
             // confirmation; without a joined channel there would be no connection to lose. The
             // ASSERT leaves just this lambda.
             ASSERT_TRUE(PumpSeen(R"(OnJoinChannelSuccess\(conn,\d+\))"));
             room->DropNetwork();
             Advance(11);
         },
         R"(OnConnectionLost\(conn\))"},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        // The recorded calls are cleared for a new trigger but kept for a null one, since the call
        // it looks for may have arrived while the previous row was waiting.
        if (rows[i].trigger) {
            Run("events = {}");
            rows[i].trigger();
        }
        EXPECT_TRUE(PumpSeen(rows[i].call)) << "row " << i + 1 << ": " << rows[i].call;
    }
    room->RestoreNetwork();
    // Debug is off: no event wrote a line.
    for (const auto& m : log->Messages()) EXPECT_NE(m.condition.rfind("[On", 0), 0u) << m.condition;
    EXPECT_FALSE(LoggedAny("short-token")) << "tokens are never logged";
}

TEST_F(RtcEventTest, ScriptErrorsAreLoggedAndDestroyedComponentsSkipped) {
    Run("vm:JoinChannel('room-token', 'room1', 0, '')");
    ASSERT_TRUE(PumpSeen(R"(OnJoinChannelSuccess\(conn,\d+\))"));
    // The handler for user 2001 raises an error, yet its call is still recorded and the one for
    // 2002 is delivered after it. An error in the script must end in the log and not stop the
    // queue.
    Run("fail.OnUserJoined = true");
    room->AddRemoteUser(kChannel, 2001);
    room->AddRemoteUser(kChannel, 2002);
    ASSERT_TRUE(PumpSeen(R"(OnUserJoined\(conn,2002,\d+\))")) << "the next event still arrives";
    EXPECT_TRUE(Seen(R"(OnUserJoined\(conn,2001,\d+\))"));
    EXPECT_TRUE(LoggedAny("boom in OnUserJoined"));
    // The recorder's object is gone while the session goes on. The list is emptied afterwards, so
    // whatever appears in it must come from the join of 2003 or the injected error.
    Engine::Object::DestroyImmediate(rec->gameObject());
    Run("events = {}");
    room->AddRemoteUser(kChannel, 2003);
    room->InjectError(kChannel, 5, "late");
    Advance(0.5);
    EXPECT_TRUE(Peek().empty());
}

TEST_F(RtcEventTest, EnumerationsHaveTheirMemberNames) {
    EXPECT_EQ(Eval<std::string>("return Host.Tarvik.Voice.EnumName('ConnectionState', "
                                "Host.Tarvik.Voice.ConnectionState.Reconnecting)"),
              "Reconnecting");
    EXPECT_EQ(Eval<std::string>("return Host.Tarvik.Voice.EnumName('AudioMixingState', 4)"), "Finished");
    // 9 names no member of ClientRole, so the number itself comes back as text.
    EXPECT_EQ(Eval<std::string>("return Host.Tarvik.Voice.EnumName('ClientRole', 9)"), "9");
    // Members print and concatenate by name; each is equal to itself only.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"tostring(V.ClientRole.Audience)", "Audience"},
        {"'role ' .. V.ClientRole.Broadcaster", "role Broadcaster"},
        {"V.ConnectionState.Failed .. '!'", "Failed!"},
        {"tostring(V.ErrorCode.InvalidToken)", "InvalidToken"},
        {"tostring(V.ClientRole.Audience == V.ClientRole.Audience)", "true"},
        {"tostring(V.ClientRole.Audience == V.ClientRole.Broadcaster)", "false"},
        {"tostring(V.ConnectionChangedReason.Connecting == V.ConnectionState.Connecting)", "false"},
        {"tostring(pcall(function() V.ClientRole.Audience.x = 1 end))", "false"},
    };
    // Each expression runs with `V` as a short name for the enumerations. The two Connecting
    // members share a name but belong to different enumerations, so they are unequal, and
    // assigning a field to a member raises an error, which pcall turns into false.
    for (const auto& [expr, want] : cases)
        EXPECT_EQ(Eval<std::string>("local V = Host.Tarvik.Voice return " + expr), want) << expr;
}

TEST_F(RtcEventTest, OptionsTakeMembersOrNumbersAndGiveMembersBack) {
    // A number that names a member is read back as that member: 1 is stored and "Broadcaster" is
    // printed.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Host.Tarvik.Voice.ClientRole.Audience", "Audience"},
        {"1", "Broadcaster"},
        {"7", "7"},  // a number that names no member stays a number
    };
    for (const auto& [value, want] : cases)
        EXPECT_EQ(Eval<std::string>("local o = Host.Tarvik.Voice.ChannelMediaOptions() o.clientRoleType = " + value +
                                    " return tostring(o.clientRoleType)"),
                  want)
            << value;
    // tostring uses just the first result of pcall, so "false" means the assignment raised an
    // error, and the error text is ignored.
    EXPECT_EQ(Eval<std::string>("return tostring(pcall(function() local o = Host.Tarvik.Voice.ChannelMediaOptions() "
                                "o.clientRoleType = Host.Tarvik.Voice.ConnectionState.Connected end))"),
              "false")
        << "a member of another enumeration is refused";
}

}  // namespace
