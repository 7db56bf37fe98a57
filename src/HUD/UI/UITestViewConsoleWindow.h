/*
 * Divides the console into a window that owns the entries and filters, rows that each show one
 * entry, and a panel for the details. They are joined by shared ConsoleLogInfo objects, so the
 * same entry can sit in both of the window's stores and in a row without being copied. The click
 * handlers here change a filter value through its setter, and the setter rebuilds the list.
 */
#pragma once
// The in-app log console: keeps every engine log message from its start and shows them in a chat list,
// filtered by type and a search text, each coloured by its type; an entry opens its stack trace.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HUD/Common/UI/ListItemHandle.h"
#include "HUD/Common/UI/LuaChatScrollView.h"
#include "platform/core/Component.h"
#include "platform/core/Debug.h"
#include "platform/core/Math.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

// Declared ahead because the window refers to the panel, while the panel's Show needs the
// ConsoleLogInfo nested in the window.
class UITestViewConsoleStackWindow;

class UITestViewConsoleWindow : public Engine::MonoBehaviour {
public:
    // Each type has its own bit, so a filter is a sum: 5 means Log and Error.
    enum MyLogType : int32_t { None = 0, Log = 1, Warn = 2, Error = 4, All = 7 };
    struct ConsoleLogInfo {
        std::string condition;
        std::string stackTrace;
        // Keeps the engine's type rather than the filter bit, since the text colour depends on
        // distinctions that the bit loses.
        Engine::LogType type = Engine::LogType::Log;
    };
    using Entry = std::shared_ptr<ConsoleLogInfo>;

    Engine::Ref<Engine::Object> cam;
    Engine::Ref<LuaChatScrollView> logView;
    Engine::Ref<UITestViewConsoleStackWindow> stackWindow;
    Engine::Ref<Engine::GameObject> goBlock;
    Engine::Ref<Engine::Image> btnCase, btnLog, btnWarn, btnErr;

    static const Engine::Color kSelectedColor, kUnselectedColor;

    static MyLogType EngineLogType2MyLogType(Engine::LogType type);
    static Engine::Color GetLogTextColor(Engine::LogType type);

    const std::string& SearchStr() const { return mSearchStr; }
    void SetSearchStr(const std::string& s);
    bool CaseSensitive() const { return mCaseSensitive; }
    void SetCaseSensitive(bool v);
    int32_t CurLogType() const { return mCurLogType; }
    void SetCurLogType(int32_t mask);
    bool IsLogState() const { return (mCurLogType & Log) != 0; }
    bool IsWarnState() const { return (mCurLogType & Warn) != 0; }
    bool IsErrState() const { return (mCurLogType & Error) != 0; }

    // Exclusive or flips one bit and leaves the others: 5 ^ 4 gives 1, and a second click gives 5
    // again.
    void OnLogClick() { SetCurLogType(mCurLogType ^ Log); }
    void OnWarnClick() { SetCurLogType(mCurLogType ^ Warn); }
    void OnErrorClick() { SetCurLogType(mCurLogType ^ Error); }
    void OnCaseClick() { SetCaseSensitive(!mCaseSensitive); }
    void OnEditValueChanged(const std::string& text) { SetSearchStr(text); }
    void OnSwitchClick();
    void OnClearClick();
    void OnLog(const std::string& condition, const std::string& stackTrace, Engine::LogType type);

    // Refers to the live list, so iterators into it may become invalid with the next message or
    // clear.
    const std::vector<Entry>& Entries() const { return mLogList; }

    void Start() override;
    void OnDestroy() override;

private:
    bool ContainsString(const ConsoleLogInfo& info) const;
    void PushLogView(const Entry& e, int32_t t);
    void ResetLogView();
    static Engine::Lua::LuaRef Wrap(const Entry& e);

    // Keyed by MyLogType bit. It holds the same entries as mLogList, so both must be filled and
    // cleared together.
    std::map<int32_t, std::vector<Entry>> mLogDic;
    std::vector<Entry> mLogList;
    bool mCaseSensitive = false;
    // Applies until Start replaces it with Log and Error.
    int32_t mCurLogType = All;
    std::string mSearchStr;
    // Zero means that no listener is registered.
    int mListener = 0;
};

// The detail panel: an entry's message and stack trace.
class UITestViewConsoleStackWindow : public Engine::MonoBehaviour {
public:
    Engine::Ref<Engine::Text> txt;
    void Show(const UITestViewConsoleWindow::ConsoleLogInfo& info);
    // Leaves the text in place; the next Show overwrites it.
    void Hide() { gameObject()->SetActive(false); }
};

// One console row: shows its entry's text in the entry's colour; a click opens the detail panel.
class UITestViewConsoleItem : public ListItemHandle {
public:
    Engine::Ref<Engine::Text> txt;
    Engine::Ref<UITestViewConsoleStackWindow> stackWindow;
    // Null while the row has no entry, and a click then does nothing.
    UITestViewConsoleWindow::Entry mInfo;

    void UpdateFromModel(const std::shared_ptr<LuaChatMessageModel>& model, int itemIndex) override;
    void OnClick();
};
