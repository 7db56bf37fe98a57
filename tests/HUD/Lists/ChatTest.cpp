/*
 * Drives LuaChatScrollView mostly through Lua calls and checks binding, editing, scrolling and
 * events from both sides. MakeChat builds a 1000 px viewport with 50 px items, so 20 fit at once,
 * ties the list to an owner script and resets the Lua globals. A test then runs calls on the
 * global chat and reads back the log of bubble callbacks, other globals or the C++ state.
 */
#include <gtest/gtest.h>

#include "HUD/Common/UI/LuaChatScrollView.h"
#include "ListsFixture.h"
#include "platform/core/Debug.h"

using namespace Engine;

namespace {

// Each callback adds one entry to log, so the order of calls can be compared as one string.
// tostring is needed where nil may arrive, because joining nil to a string raises an error.
const char* kBubble = R"(---@class Bubble
Bubble = {}
function Bubble:OnCreateViewsHolder(p, holder) log[#log + 1] = 'create' end
function Bubble:UpdateFromModel(model, index) log[#log + 1] = 'update ' .. index .. ' ' .. tostring(model.Message) end
function Bubble:DeactivatePopupAnimation(t) log[#log + 1] = 'deactivate ' .. tostring(t) end
function Bubble:ActivatePopulAnimation(t) log[#log + 1] = 'activate ' .. t end
)";

// These handlers write to their own globals instead of log, so scroll events do not mix with the
// bubble entries that tests compare.
const char* kListScript = R"(---@class ChatOwner
ChatOwner = {}
function ChatOwner:OnScrollPositionChanged(p) positions = positions + 1 lastPos = p end
function ChatOwner:OnPullReleased(v) pulled = v end
function ChatOwner:CancelUserAnimations() cancels = cancels + 1 end
)";

class ChatTest : public ListsFixture {
protected:
    LuaChatScrollView* MakeChat() {
        Load(kBubble);
        Load(kListScript);
        LuaChatScrollView* chat = MakeList<LuaChatScrollView>({300, 1000}, {300, 50}, "Bubble");
        itemTemplate->gameObject()->AddComponent<ListItemHandle>()->mLua = itemScript;
        auto* owner = Bound("owner", "ChatOwner.lua.txt");
        // List events travel from the chat through this handle to the owner's Lua methods, so both
        // links have to be set.
        auto* h = owner->gameObject()->AddComponent<ListScrollViewHandle>();
        h->luaBehaviour = owner;
        chat->handle = h;
        Lua().SetGlobal("chat", chat);
        // Lua arrays start at 1 but the texts at 0: msgs[21] is 'm20', so a text names its item
        // index.
        Run("log = {} positions = 0 cancels = 0 msgs = {} for i = 1, 30 do msgs[i] = 'm' .. (i - 1) end");
        return chat;
    }
    // Reading also empties the log, so a test may call this just to discard earlier entries.
    std::string Log() { return Eval<std::string>("local s = table.concat(log, ', ') log = {} return s"); }
};

TEST_F(ChatTest, MessagesBindInOrderAndRecycledHoldersDeactivateFirst) {
    LuaChatScrollView* chat = MakeChat();
    Run("chat:ResetItems({'a', 'b'}, false)");
    EXPECT_EQ(Log(), "create, create, update 0 a, update 1 b");  // holders are made, then bound
    Run("chat:ResetItems(msgs, false)");
    EXPECT_EQ(chat->VisibleItemsCount(), 20);
    Log();
    // The offset becomes 50, so item 0 leaves and item 20 enters. The freed holder is reused,
    // which gives one deactivate and one bind but no create.
    Run("chat:ScrollTo(1, 0, 0)");
    EXPECT_EQ(Log(), "deactivate nil, update 20 m20");
    EXPECT_TRUE(Eval<bool>("return chat:GetItemLuaByIndex(20) ~= nil and chat:GetItemLuaByIndex(0) == nil"));
    // A pop-up started by the script is kept on the holder and cleared when it is recycled.
    Run("h = chat:GetItemViewsHolder(0) h:ActivatePopulAnimation(2.5) h:UpdatePopupAnimation(0.25)");
    // The argument counts visible holders, not items, so 0 is the holder of item 1 here, the same
    // one the script calls h.
    auto* h = static_cast<LuaChatMessageViewsHolder*>(chat->GetItemViewsHolder(0));
    EXPECT_TRUE(h->IsPopupAnimationActive);
    EXPECT_FLOAT_EQ(h->PopupAnimationStartTime, 2.5f);
    // UpdatePopupAnimation passes its value to the script's DeactivatePopupAnimation, yet the
    // holder's flag stays set until the holder is recycled below.
    EXPECT_EQ(Log(), "activate 2.5, deactivate 0.25");
    Run("chat:ScrollTo(10, 0, 0)");
    EXPECT_FALSE(h->IsPopupAnimationActive);
}

TEST_F(ChatTest, EditsFollowTheModelsAndMessagesRemeasure) {
    LuaChatScrollView* chat = MakeChat();
    // From a b c, the insertion at 1 gives a x y b c, and moving item 0 to the end gives x y b c
    // a.
    Run("chat:ResetItems({'a', 'b', 'c'}, false) chat:InsterItems(1, {'x', 'y'}, false) chat:MoveOneAtEnd(0, false)");
    EXPECT_EQ(Eval<std::string>(
                  "local t = {} for i = 0, chat.Data.Count - 1 do t[#t + 1] = chat:GetChat(i).Message end return table.concat(t)"),
              "xybca");
    // Removing two from the front leaves b c a, the insertion makes s b c a, and removing index 3
    // drops the a.
    Run("chat:RemoveItems(0, 2, false) chat:InsertOneAtStart('s', false) chat:RemoveOne(3, false)");
    EXPECT_EQ(Eval<std::string>(
                  "local t = {} for i = 0, chat.Data.Count - 1 do t[#t + 1] = chat.Data:Get(i).Message end return table.concat(t)"),
              "sbc");
    EXPECT_EQ(chat->GetItemsCount(), 3);
    // A new message flags its model; the next bind measures it again.
    Run("m = chat:GetChat(1)");
    EXPECT_FALSE(Eval<bool>("return m.HasPendingVisualSizeChange"));
    Run("m.Message = 'changed'");
    EXPECT_TRUE(Eval<bool>("return m.HasPendingVisualSizeChange"));
    // The count stays at 3; the call is made for the rebind, which measures the changed message
    // and clears its flag.
    Run("chat:ChangeItemsCount(0, 3)");
    EXPECT_FALSE(Eval<bool>("return m.HasPendingVisualSizeChange"));
    // Bad indexes raise and change nothing; clearing an empty list does nothing.
    Run("ok = pcall(function() chat:InsertOne(9, 'z', false) end)");
    EXPECT_FALSE(Eval<bool>("return ok"));
    EXPECT_EQ(chat->GetItemsCount(), 3);
    Run("chat:ClearItem(false) chat:ClearItem(false)");
    EXPECT_EQ(chat->GetItemsCount(), 0);
}

TEST_F(ChatTest, ScrollToChecksTheIndex) {
    LuaChatScrollView* chat = MakeChat();
    LogCapture log;
    // On an empty list ScrollTo returns false without logging, unlike the bad indexes on a filled
    // list below.
    Run("chat:CheckInit() r = chat:ScrollTo(0)");
    EXPECT_FALSE(Eval<bool>("return r"));
    EXPECT_TRUE(log.Messages().empty());
    Run("chat:ResetItems(msgs, false) chat:ScrollTo(10, 0, 0)");
    const double at = chat->GetScrollOffset();
    for (const char* bad : {"chat:ScrollTo(30)", "chat:ScrollTo(-1)", "chat:ScrollTo(31, 0, 0)"}) {
        log.Clear();
        Run(bad);
        EXPECT_TRUE(log.Contains("[LuaChatScrollView][ScrollTo]-> itemIndex >= Data.Count", LogType::Error)) << bad;
        EXPECT_DOUBLE_EQ(chat->GetScrollOffset(), at);
    }
    // The short form centres the item.
    Run("chat:ScrollTo(15)");
    // The middle of item 15 is at 15 * 50 + 25 = 775; less half the viewport, 500, the offset is
    // 275.
    EXPECT_DOUBLE_EQ(chat->GetScrollOffset(), 15 * 50 + 25 - 500);
}

TEST_F(ChatTest, SmoothScrollDurations) {
    LuaChatScrollView* chat = MakeChat();
    Run("chat:ResetItems(msgs, false)");
    struct Case {
        const char* call;
        float duration;
    };
    // With the two position arguments, 20 is brought down to 9 and 0 up to 0.01. The short form
    // and SmoothScrollToBottom keep 20 and 30 as given.
    for (const Case& c : {Case{"chat:SmoothScrollTo(25, 20, 0.5, 0.5)", 9}, Case{"chat:SmoothScrollTo(25, 0, 0.5, 0.5)", 0.01f},
                          Case{"chat:SmoothScrollTo(25, 20)", 20}, Case{"chat:SmoothScrollToBottom(30)", 30}}) {
        // Each case starts from the top, and the scroll is cancelled at its end so that none is
        // still running when the next begins.
        chat->ScrollTo(0, 0, 0);
        Run(c.call);
        EXPECT_FLOAT_EQ(chat->SmoothScrollDuration(), c.duration) << c.call;
        chat->CancelUserAnimations();
    }
    // Appending with scroll-to-bottom glides to the new last item.
    Run("chat:InsertOneAtEndToBottom('new', false, true, 0.3)");
    EXPECT_EQ(chat->GetItemsCount(), 31);
    EXPECT_FLOAT_EQ(chat->SmoothScrollDuration(), 0.3f);
    RunFrames(30);
    EXPECT_FALSE(chat->IsSmoothScrolling());
    // With 31 items the content is 1550 px, so the end offset is 550 and the last visible holder
    // shows item 30.
    EXPECT_EQ(chat->GetItemViewsHolder(chat->VisibleItemsCount() - 1)->ItemIndex, 30);
    EXPECT_DOUBLE_EQ(chat->GetScrollOffset(), chat->GetContentSize() - 1000);
}

TEST_F(ChatTest, ListEventsReachTheListScript) {
    LuaChatScrollView* chat = MakeChat();
    // positions is zeroed after the reset, so only the event of the ScrollTo is counted. The two
    // 1s put the lower edge of item 29 on the lower edge of the viewport.
    Run("chat:ResetItems(msgs, false) positions = 0 chat:ScrollTo(29, 1, 1)");
    EXPECT_EQ(Eval<int>("return positions"), 1);
    EXPECT_DOUBLE_EQ(Eval<double>("return lastPos"), 0);  // the bottom of a vertical list
    Run("chat:OnPullReleased(0.75) chat:CancelUserAnimations()");
    EXPECT_FLOAT_EQ(Eval<float>("return pulled"), 0.75f);
    EXPECT_EQ(Eval<int>("return cancels"), 1);
    int hidden = 0;
    chat->hideGizmo.AddListener([&] { ++hidden; });
    Run("chat:InsertOneAtEnd('x', false) chat:HideGizmo()");
    // The insertion raises hideGizmo as well, which together with the direct call makes two.
    EXPECT_EQ(hidden, 2);
}

}  // namespace
