/*
 * Each message becomes one shared entry that OnLog stores by type and in arrival order, then
 * offers to the visible list. Changes to the filter do not edit that list but rebuild it from the
 * stored entries through ResetLogView. Entries travel to the rows wrapped as Lua references; a row
 * unwraps its own in UpdateFromModel and passes it to the detail panel on a click.
 */
#include "HUD/UI/UITestViewConsoleWindow.h"

#include <algorithm>
#include <cctype>

#include "HUD/Common/Utils/TimeUtil.h"
#include "platform/core/GameObject.h"
#include "platform/lua/Lua.h"

using namespace Engine;

const Color UITestViewConsoleWindow::kSelectedColor{0, 1, 1, 0.4f};
const Color UITestViewConsoleWindow::kUnselectedColor{1, 1, 1, 0.4f};

namespace {

// The unsigned char parameter matters, because std::tolower is undefined for negative values.
// Folding goes byte by byte, not by whole UTF-8 characters.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

void Recolour(Image* button, bool selected) {
    if (button) button->SetColor(selected ? UITestViewConsoleWindow::kSelectedColor : UITestViewConsoleWindow::kUnselectedColor);
}

}  // namespace

// Errors, exceptions and asserts share one filter bit, so a single button covers all three.
UITestViewConsoleWindow::MyLogType UITestViewConsoleWindow::EngineLogType2MyLogType(LogType type) {
    switch (type) {
        case LogType::Log: return Log;
        case LogType::Warning: return Warn;
        case LogType::Error:
        case LogType::Exception:
        case LogType::Assert: return Error;
    }
    return Log;
}

Color UITestViewConsoleWindow::GetLogTextColor(LogType type) {
    switch (type) {
        case LogType::Error:
        case LogType::Exception: return {0.754717f, 0.195087f, 0.195087f, 1};
        case LogType::Warning: return {1, 0.921569f, 0.015686f, 1};
        case LogType::Assert:
        case LogType::Log: break;
    }
    return {0, 0, 0, 1};
}

void UITestViewConsoleWindow::SetSearchStr(const std::string& s) {
    if (s == mSearchStr) return;
    mSearchStr = s;
    ResetLogView();
}

void UITestViewConsoleWindow::SetCaseSensitive(bool v) {
    if (v == mCaseSensitive) return;
    mCaseSensitive = v;
    Recolour(btnCase.get(), v);
    // Case makes no difference to an empty search, so the rebuild is skipped.
    if (!mSearchStr.empty()) ResetLogView();
}

// Has no early return for an unchanged mask, because OnSwitchClick passes the current one to force
// a rebuild.
void UITestViewConsoleWindow::SetCurLogType(int32_t mask) {
    mCurLogType = mask;
    Recolour(btnLog.get(), IsLogState());
    Recolour(btnWarn.get(), IsWarnState());
    Recolour(btnErr.get(), IsErrState());
    ResetLogView();
}

// Starts with the mask 1 | 4 = 5, so warnings are kept but not shown until their button is
// clicked. The closing OnSwitchClick flips the list from the active state it was set up with.
void UITestViewConsoleWindow::Start() {
    if (LuaChatScrollView* v = logView.get()) v->CheckInit();
    SetCurLogType(Log | Error);
    if (UITestViewConsoleStackWindow* s = stackWindow.get()) s->Hide();
    // Drops an earlier registration, so a repeated Start does not record each message twice.
    if (mListener) Debug::RemoveListener(mListener);
    // The callback holds a Ref and tests it on each message instead of relying on a raw this
    // pointer.
    Ref<UITestViewConsoleWindow> self(this);
    mListener = Debug::AddListener([self](const std::string& c, const std::string& st, LogType t) {
        if (UITestViewConsoleWindow* w = self.get()) w->OnLog(c, st, t);
    });
    OnSwitchClick();
}

void UITestViewConsoleWindow::OnDestroy() {
    if (mListener) Debug::RemoveListener(mListener);
    mListener = 0;
}

void UITestViewConsoleWindow::OnLog(const std::string& condition, const std::string& stackTrace, LogType type) {
    const Tarvik::DateTime now = Tarvik::TimeUtil::LocalDateTimeOfUnixSeconds(
        static_cast<double>(Tarvik::TimeUtil::UnixSecondsOfUtcNow()));
    // The time prefix becomes part of the condition, so a search can match it too.
    auto e = std::make_shared<ConsoleLogInfo>(ConsoleLogInfo{
        "[" + Tarvik::TimeUtil::TimeFormatForDateTime(now, "HH:mm:ss") + "] " + condition, stackTrace, type});
    const int32_t t = EngineLogType2MyLogType(type);
    auto [it, fresh] = mLogDic.try_emplace(t);
    if (fresh) it->second.reserve(200);
    it->second.push_back(e);
    // Clearing a vector keeps its capacity, so this reservation is made once, not after each
    // clear.
    if (mLogList.capacity() == 0) mLogList.reserve(500);
    mLogList.push_back(e);
    PushLogView(e, t);
}

bool UITestViewConsoleWindow::ContainsString(const ConsoleLogInfo& info) const {
    if (mSearchStr.empty()) return true;
    if (mCaseSensitive)
        return info.condition.find(mSearchStr) != std::string::npos || info.stackTrace.find(mSearchStr) != std::string::npos;
    const std::string s = Lower(mSearchStr);
    return Lower(info.condition).find(s) != std::string::npos || Lower(info.stackTrace).find(s) != std::string::npos;
}

Lua::LuaRef UITestViewConsoleWindow::Wrap(const Entry& e) {
    Lua::LuaState* lua = Lua::LuaState::Current();
    return lua ? Lua::MakeRef(*lua, e) : Lua::LuaRef();
}

// A message that fails a test here is already stored, so a later rebuild can still show it.
void UITestViewConsoleWindow::PushLogView(const Entry& e, int32_t t) {
    LuaChatScrollView* v = logView.get();
    if (!v || !v->gameObject()->activeSelf() || !(mCurLogType & t) || !ContainsString(*e)) return;
    v->InsertOneAtEnd(Wrap(e), false);
}

void UITestViewConsoleWindow::ResetLogView() {
    LuaChatScrollView* v = logView.get();
    if (!v) return;
    std::vector<Lua::LuaRef> shown;
    // A mask of exactly Warn or Error reads just that type's list. Other masks walk mLogList,
    // which keeps mixed types in arrival order; with mask 5 a warning drops out because 5 & 2 is
    // 0.
    if (mCurLogType == Warn || mCurLogType == Error) {
        auto it = mLogDic.find(mCurLogType);
        if (it != mLogDic.end())
            for (const Entry& e : it->second)
                if (ContainsString(*e)) shown.push_back(Wrap(e));
    } else {
        for (const Entry& e : mLogList)
            if ((mCurLogType & EngineLogType2MyLogType(e->type)) && ContainsString(*e)) shown.push_back(Wrap(e));
    }
    v->ResetItems(shown, false);
}

void UITestViewConsoleWindow::OnSwitchClick() {
    if (LuaChatScrollView* v = logView.get()) {
        const bool on = !v->gameObject()->activeSelf();
        v->gameObject()->SetActive(on);
        if (GameObject* b = goBlock.get()) b->SetActive(on);
    }
    // Rebuilds the rows, which brings in messages that were logged while the list was hidden.
    SetCurLogType(mCurLogType);
}

void UITestViewConsoleWindow::OnClearClick() {
    // Removes the window's references only; an entry still held by a row or a script stays valid.
    for (auto& [t, list] : mLogDic) list.clear();
    mLogList.clear();
    if (LuaChatScrollView* v = logView.get()) v->ClearItem(false);
    OnSwitchClick();
}

void UITestViewConsoleStackWindow::Show(const UITestViewConsoleWindow::ConsoleLogInfo& info) {
    if (Text* t = txt.get()) {
        t->SetText(info.condition + "\n" + info.stackTrace);
        t->SetColor(UITestViewConsoleWindow::GetLogTextColor(info.type));
    }
    gameObject()->SetActive(true);
}

void UITestViewConsoleItem::UpdateFromModel(const std::shared_ptr<LuaChatMessageModel>& model, int) {
    // Cleared first, so a row given a model without a message cannot open its former entry.
    mInfo = {};
    if (model && model->Message())
        mInfo = model->Message().As<std::shared_ptr<UITestViewConsoleWindow::ConsoleLogInfo>>();
    if (!mInfo) return;
    if (Text* t = txt.get()) {
        t->SetText(mInfo->condition);
        t->SetColor(UITestViewConsoleWindow::GetLogTextColor(mInfo->type));
    }
}

void UITestViewConsoleItem::OnClick() {
    if (UITestViewConsoleStackWindow* s = stackWindow.get(); s && mInfo) s->Show(*mInfo);
}
