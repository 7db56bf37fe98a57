#pragma once
// The progress window of an application package the native shell downloads: a bar that moves at the
// measured rate toward the last reported fraction, and a size and speed label.
#include "BaseFrame/GameStarter/UIProgressBar.h"
#include "platform/core/Component.h"
#include "platform/ui/RichTextLabel.h"

namespace Tarvik {

class NativeHelper;

class UIDownloadApkWindow : public Engine::MonoBehaviour {
public:
    static constexpr double sMb = 1048576.0;
    static constexpr double sKb = 1024.0;
    static constexpr const char* kTipKey = "正在加载中";

    static UIDownloadApkWindow* Get() { return mInst.get(); }

    Engine::Ref<UIProgressBar> mBar;
    Engine::Ref<Engine::RichTextLabel> mTipText;
    float mSmoothSpeed = 0.05f;
    float mCurProgress = 0;
    float mNextProgress = 0;
    float mUpdatedTime = 0;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void Show();
    // The shell's "DownloadProgress" reply: total and current bytes.
    void UpdateProgress(long long total, long long cur);

private:
    static inline Engine::Ref<UIDownloadApkWindow> mInst;
    Engine::Ref<NativeHelper> mHelper;
    int mSubscription = 0;
};

}  // namespace Tarvik
