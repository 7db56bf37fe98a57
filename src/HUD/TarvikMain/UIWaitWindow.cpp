/*
 * Shows a percentage driven by time alone: OnShow resets it and starts a coroutine, and OnHide
 * stops that and writes 100.
 */
#include "HUD/TarvikMain/UIWaitWindow.h"

#include <algorithm>
#include <charconv>
#include <random>

#include "platform/ui/RichTextLabel.h"

namespace Tarvik::Main::Lua {

int UIWaitWindow::StepFromSeed(std::uint32_t seed) {
    std::mt19937 rng(seed);
    // Both bounds are included.
    return std::uniform_int_distribution<int>(kStepMin, kStepMax)(rng);
}

std::string UIWaitWindow::PercentText(float percent) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, percent);
    // to_chars writes no terminator, so r.ptr marks the end.
    return std::string(buf, r.ptr) + "%";
}

void UIWaitWindow::ShowPercent(float percent) {
    if (Engine::RtlRichTextLabel* l = lablePercent.get()) l->SetText(PercentText(percent));
}

void UIWaitWindow::OnShow() {
    Engine::Ref<BaseWindow> self(this);
    LuaBaseWindow::OnShow();
    // The base call may have destroyed the window.
    if (!self) return;
    // Showing again without hiding would otherwise leave two routines raising mPercent.
    if (mCor.IsValid()) StopCoroutine(mCor);
    mPercent = 0;
    ShowPercent(mPercent);
    mCor = StartCoroutine(PercentRoutine());
}

Engine::Routine UIWaitWindow::PercentRoutine() {
    const std::uint32_t seed = sSeedSource ? sSeedSource() : std::random_device{}();
    const int step = StepFromSeed(seed);
    while (mPercent < kMaxPercent) {
        co_await Engine::WaitForSeconds{kStepSeconds};
        // With a step of 20 the values run 20, 40, 60, 80, 99.
        mPercent = std::min(mPercent + static_cast<float>(step), kMaxPercent);
        ShowPercent(mPercent);
    }
}

void UIWaitWindow::OnHide() {
    // Changes only the label; mPercent keeps its value.
    ShowPercent(100);
    if (mCor.IsValid()) {
        StopCoroutine(mCor);
        mCor = {};
    }
    LuaBaseWindow::OnHide();
}

}  // namespace Tarvik::Main::Lua
