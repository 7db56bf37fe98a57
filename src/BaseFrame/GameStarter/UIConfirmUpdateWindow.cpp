/*
 * Shows one update question at a time and turns the click into an answer for the updater. A
 * SetShow method clears the buttons, enables those of its case and fills in the text, but does not
 * activate the root, so Show is needed as well. The answer handlers write mConfirmState in the HUr
 * singleton and hide the root. OnUpdateApp and OnOpenDownload only start a navigation, leaving the
 * state and the window as they are.
 */
#include "BaseFrame/GameStarter/UIConfirmUpdateWindow.h"

#include <algorithm>

#include "BaseFrame/Common/NativeHelper.h"
#include "BaseFrame/GameStarter/HUr.h"
#include "BaseFrame/GameStarter/NumberFormat.h"
#include "BaseFrame/Localization/Localization.h"

namespace Tarvik {

void UIConfirmUpdateWindow::Show() {
    if (mRoot) mRoot->SetActive(true);
    // Puts the scrollbar back to 1 on every opening, so a position left from an earlier text does
    // not carry over.
    if (mScrollVertical) mScrollVertical->SetValue(1);
}

void UIConfirmUpdateWindow::Hide() {
    if (mRoot) mRoot->SetActive(false);
}

void UIConfirmUpdateWindow::ActivateBtns(bool b) {
    for (auto* btn : {&mForceBtn, &mOkBtn, &mSkipBtn, &mUpdateAppBtn, &mNoPermissionBtn})
        if (*btn) (*btn)->SetActive(b);
}

void UIConfirmUpdateWindow::SetText(const std::string& text) {
    if (mText) mText->SetText(text);
}

// 1572864 bytes give 1.50. The floor also covers the -1 that GetDownloadSize returns when no size
// is known: it becomes 0.01, not a negative size.
std::string UIConfirmUpdateWindow::SizeText(long long bytes) {
    const float mb = static_cast<float>(bytes) / static_cast<float>(sMb);
    return FormatN2(std::max(mb, 0.01f));
}

void UIConfirmUpdateWindow::SetShowForceAppUpdate() {
    ActivateBtns(false);
    if (mUpdateAppBtn) mUpdateAppBtn->SetActive(true);
    SetText(Localization::Get().GetString(kForceAppKey));
}

// With b true the force button is the single choice; otherwise the user may accept or skip. The
// optional info is appended directly to the localized sentence, so any separator must be part of
// one of the two texts.
void UIConfirmUpdateWindow::SetShowForceUpdate(bool b, const std::optional<std::string>& info) {
    ActivateBtns(false);
    if (b) {
        if (mForceBtn) mForceBtn->SetActive(true);
    } else {
        if (mOkBtn) mOkBtn->SetActive(true);
        if (mSkipBtn) mSkipBtn->SetActive(true);
    }
    std::string text = Localization::Get().GetString(kResourceKey, {SizeText(HUr::GetDownloadSize())});
    if (info) text += *info;
    SetText(text);
}

void UIConfirmUpdateWindow::SetShowNewAppNotice(const std::string& version, const std::optional<std::string>& info) {
    ActivateBtns(false);
    if (mOkBtn) mOkBtn->SetActive(true);
    if (mSkipBtn) mSkipBtn->SetActive(true);
    std::string text = Localization::Get().GetString(kNewAppKey, {version});
    if (info) text += *info;
    SetText(text);
}

void UIConfirmUpdateWindow::SetShowNoPermission(const std::string& info, const std::string& url) {
    ActivateBtns(false);
    if (mNoPermissionBtn) mNoPermissionBtn->SetActive(true);
    SetText(info);
    // Kept for OnOpenDownload, which runs later from the button and has no other source for the
    // address.
    mDownloadUrl = url;
}

namespace {
void SetUpdateStateAndHide(UIConfirmUpdateWindow& w, HUr::EConfirmUpdate state) {
    if (HUr* hur = HUr::Get()) hur->mConfirmState = state;
    w.Hide();
}
}  // namespace

void UIConfirmUpdateWindow::OnConfirm() { SetUpdateStateAndHide(*this, HUr::EConfirmUpdate::Yes); }
void UIConfirmUpdateWindow::OnSkip() { SetUpdateStateAndHide(*this, HUr::EConfirmUpdate::Skip); }
// The answer is stored before navigation starts, so an override of NaviToAppUpdate already finds
// Force in mConfirmState.
void UIConfirmUpdateWindow::OnForce() {
    SetUpdateStateAndHide(*this, HUr::EConfirmUpdate::Force);
    OnUpdateApp();
}

void UIConfirmUpdateWindow::OnUpdateApp() {
    if (HUr* hur = HUr::Get()) hur->NaviToAppUpdate();
}

void UIConfirmUpdateWindow::OnOpenDownload() {
    if (NativeHelper* helper = NativeHelper::Get()) helper->OpenUrl(mDownloadUrl);
}

}  // namespace Tarvik
