/*
 * Drives the widgets shown during boot. The two progress views check the boot stage every frame,
 * hide themselves outside their own stage and otherwise copy progress into a bar and a label. The
 * tips are split in two: a player component rotates the keys and raises an event, and a view
 * component creates that player and displays what it reports.
 */
#include "BaseFrame/GameStarter/BootScreens.h"

#include <algorithm>

#include "BaseFrame/Common/AppSettings.h"
#include "BaseFrame/GameStarter/GameStarter.h"
#include "BaseFrame/GameStarter/HUr.h"
#include "BaseFrame/GameStarter/NumberFormat.h"
#include "BaseFrame/Localization/Localization.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/storage/PlayerPrefs.h"

namespace Tarvik {

namespace {

// Switches the widgets' own game objects, so the calling component keeps updating and can show
// them again later. Without a starter everything is hidden.
bool ShowWhen(GameStarter::EStartStage stage, UIProgressBar* bar, Engine::RichTextLabel* text) {
    GameStarter* starter = GameStarter::Get();
    const bool visible = starter && starter->GetStage() == stage;
    if (bar) bar->gameObject()->SetActive(visible);
    if (text) text->gameObject()->SetActive(visible);
    return visible;
}

void SetLabel(Engine::RichTextLabel* label, const std::string& text) {
    if (label) label->SetText(text);
}

}  // namespace

void UIHUInfo::OnEnable() {
    if (mBar) mBar->SetProgress(0);
    SetLabel(mText.get(), "");
}

void UIHUInfo::Update() {
    if (!ShowWhen(GameStarter::EStartStage::HU, mBar.get(), mText.get())) return;
    HUr* hur = HUr::Get();
    if (!hur) return;
    const float progress = hur->GetProgress();
    if (mBar) mBar->SetProgress(std::clamp(progress, 0.f, 1.f));
    const std::int64_t size = HUr::GetDownloadSize();
    const float mib = static_cast<float>(size) * (1.0f / 1048576.0f);
    // Sizes appear only above 30 MiB. A 52428800-byte download is 50 MiB, so progress 0.5 fills in
    // 25 and 50; exactly 30 MiB gets the plain loading text.
    if (progress <= 1 && size >= 1 && mib > 30.0f)
        SetLabel(mText.get(), Localization::Get().GetString(kBigKey, {FormatN2(progress * mib), FormatN2(mib)}));
    else
        SetLabel(mText.get(), Localization::Get().GetString(kLoadingKey));
}

void UIInitLoading::OnEnable() {
    if (mBar) mBar->SetProgress(0);
    SetLabel(mText.get(), "");
}

bool UIInitLoading::Visible() { return ShowWhen(GameStarter::EStartStage::InitEnv, mBar.get(), mText.get()); }

void UIInitLoading::Update() {
    if (!Visible()) return;
    mProgress += Engine::Time::fixedDeltaTime();
    const float p = GameStarter::Get()->LoadPercent();
    const float least = std::min(mProgress, p);
    // The bar creeps forward but may not pass the real percentage: 0.51 against p = 0.5 falls back
    // to 0.5. With p = 0 it rests at 0.1 so that it never looks empty, and p >= 1 makes it jump to
    // full.
    if (mProgress > p || least <= 0) mProgress = least <= 0 ? 0.1f : least;
    if (p >= 1 || mProgress >= 1) mProgress = 1;
    if (mBar) mBar->SetProgress(std::clamp(mProgress, 0.f, 1.f));
    SetLabel(mText.get(), Localization::Get().GetString(kLoadingKey));
}

void UIInitLoading::StrartLoading() {
    if (!Visible()) return;
    mProgress += Engine::Time::deltaTime();
    if (mBar) mBar->SetProgress(std::clamp(mProgress, 0.f, 1.f));
    SetLabel(mText.get(), Localization::Get().GetString(kLoadingKey));
}

std::string InitTipsPlayer::GetTip() const {
    // The index comes from saved preferences and may not fit the current channel's list, hence the
    // range check.
    if (mCurIndex < 0 || mCurIndex >= static_cast<int>(mTips.size())) return "";
    return Localization::Get().GetString(mTips[static_cast<size_t>(mCurIndex)]);
}

void InitTipsPlayer::Awake() {
    const std::string channel = AppSettings::GetChannel();
    if (channel == "Google") mTips = {"Loading_tip_g_1", "Loading_tip_g_2"};
    else if (channel == "Official") mTips = {"Loading_tip_o_1", "Loading_tip_o_2"};
    else mTips.clear();
    mCurIndex = Engine::PlayerPrefs::GetInt(skey, 0);
}

void InitTipsPlayer::Update() {
    const float now = Engine::Time::realtimeSinceStartup();
    if (now - mLastTime < mInterval) return;
    mLastTime = now;
    // Wraps around: with two tips, index 1 becomes (1 + 1) % 2 = 0. The test for an empty list
    // prevents a modulo by zero.
    if (!mTips.empty()) mCurIndex = (mCurIndex + 1) % static_cast<int>(mTips.size());
    onTipsChange.Invoke(GetTip());
}

void InitTipsPlayer::OnDisable() { Engine::PlayerPrefs::SetInt(skey, mCurIndex); }

void UIInitTips::Awake() {
    InitTipsPlayer* player = gameObject()->AddComponent<InitTipsPlayer>();
    mPlayer = Engine::Ref<InitTipsPlayer>(player);
    Engine::Ref<UIInitTips> self(this);
    // The listener holds a Ref and tests it, so an event arriving after the view is gone is
    // ignored.
    player->onTipsChange.Add([self](const std::string& tip) {
        if (self) self->Show(tip);
    });
    // The event fires only when the player steps, so the first tip is shown directly.
    Show(player->GetTip());
}

void UIInitTips::Show(const std::string& tip) { SetLabel(mText.get(), tip); }

}  // namespace Tarvik
