#pragma once
// The boot screens: the download view (stage HU), the creeping set-up bar (stage InitEnv) and the loading
// tips of the distribution channel. They only read the boot's and the updater's state.
#include <string>
#include <vector>

#include "BaseFrame/GameStarter/UIProgressBar.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/ui/RichTextLabel.h"

namespace Tarvik {

class UIHUInfo : public Engine::MonoBehaviour {
public:
    static constexpr const char* kBigKey = "正在加载最新资源 {1}/{2}MB";
    static constexpr const char* kLoadingKey = "正在加载中";

    Engine::Ref<UIProgressBar> mBar;
    Engine::Ref<Engine::RichTextLabel> mText;

    void OnEnable() override;
    void Update() override;
};

class UIInitLoading : public Engine::MonoBehaviour {
public:
    static constexpr const char* kLoadingKey = "正在加载中";

    Engine::Ref<UIProgressBar> mBar;
    Engine::Ref<Engine::RichTextLabel> mText;
    float mProgress = 0.1f;

    void OnEnable() override;
    void Update() override;
    // Frame-time form of the update (no caller in the boot).
    void StrartLoading();

private:
    bool Visible();
};

class InitTipsPlayer : public Engine::MonoBehaviour {
public:
    static constexpr const char* skey = "sTipsPlayerKeyInt";

    std::vector<std::string> mTips;
    int mCurIndex = 0;
    float mInterval = 4;
    float mLastTime = 0;
    Engine::Event<const std::string&> onTipsChange;

    // The localized current tip, or the empty text when the index names no tip.
    std::string GetTip() const;

    void Awake() override;
    void Update() override;
    void OnDisable() override;
};

class UIInitTips : public Engine::MonoBehaviour {
public:
    Engine::Ref<Engine::RichTextLabel> mText;
    Engine::Ref<InitTipsPlayer> mPlayer;

    void Awake() override;

private:
    void Show(const std::string& tip);
};

}  // namespace Tarvik
