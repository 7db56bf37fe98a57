/*
 * Turns irregular byte reports into a smoothly moving bar. Start subscribes UpdateProgress to the
 * native helper's progress event; each accepted report sets a target fraction and a speed. Update
 * then advances the shown fraction toward that target every frame, and OnDestroy ends the
 * subscription.
 */
#include "BaseFrame/GameStarter/UIDownloadApkWindow.h"

#include <algorithm>

#include "BaseFrame/Common/NativeHelper.h"
#include "BaseFrame/GameStarter/NumberFormat.h"
#include "BaseFrame/Localization/Localization.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace Tarvik {

void UIDownloadApkWindow::Awake() {
    mInst = Engine::Ref<UIDownloadApkWindow>(this);
    gameObject()->SetActive(false);
}

void UIDownloadApkWindow::Start() {
    if (NativeHelper* helper = NativeHelper::Get()) {
        mHelper = Engine::Ref<NativeHelper>(helper);
        Engine::Ref<UIDownloadApkWindow> self(this);
        mSubscription = helper->onDownloadProgressChange.Add([self](long long total, long long cur) {
            // The callback holds a Ref and tests it, so a report arriving after the window is gone
            // does nothing.
            if (self) self->UpdateProgress(total, cur);
        });
    }
    if (mTipText) mTipText->SetText(Localization::Get().GetString(kTipKey));
}

void UIDownloadApkWindow::OnDestroy() {
    // A subscription id of 0 means none was made, as when no helper existed in Start.
    if (mHelper && mSubscription) mHelper->onDownloadProgressChange.Remove(mSubscription);
    mSubscription = 0;
    if (mInst.Raw() == this) mInst.reset();
}

void UIDownloadApkWindow::Show() { gameObject()->SetActive(true); }

void UIDownloadApkWindow::UpdateProgress(long long total, long long cur) {
    // A total of 0 would make the division below meaningless, so such a report is dropped.
    if (total == 0) return;
    const float p = std::min(static_cast<float>(cur) / static_cast<float>(total), 1.f);
    // A fraction below the last one is ignored, so the target never moves backward.
    if (p < mNextProgress) return;
    const float now = Engine::Time::realtimeSinceStartup();
    // Two reports in the same instant keep the last measured speed instead of dividing by zero.
    if (now > mUpdatedTime) mSmoothSpeed = (p - mNextProgress) / (now - mUpdatedTime);
    mNextProgress = p;
    mUpdatedTime = now;
    const float curMb = static_cast<float>(cur) / static_cast<float>(sMb);
    const float totalMb = static_cast<float>(total) / static_cast<float>(sMb);
    // The speed is in fractions of the package per second: 0.1 of a 10485760-byte package is
    // 1048576 bytes, shown as 1,024.00KB/s.
    const float kbPerSecond = mSmoothSpeed * static_cast<float>(total) / static_cast<float>(sKb);
    if (mBar) mBar->SetText(FormatN2(std::min(curMb, totalMb)) + "/" + FormatN2(totalMb) + "MB(" + FormatN2(kbPerSecond) + "KB/s)");
}

void UIDownloadApkWindow::Update() {
    if (mCurProgress < mNextProgress)
        mCurProgress = std::min(mCurProgress + mSmoothSpeed * Engine::Time::deltaTime(), mNextProgress);
    if (mBar) mBar->SetProgress(std::clamp(mCurProgress, 0.f, 1.f));
}

}  // namespace Tarvik
