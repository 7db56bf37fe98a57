/*
 * Maps toggles to evenly spaced scroll positions and tweens the scroll view to the one switched
 * on. Start builds the position table and adds the listeners; a toggle's change then sets
 * currentIndex and calls Move. OnDestroy undoes both.
 */
#include "HUD/Common/UI/AutoScrollToggle.h"

#include <algorithm>

#include "platform/anim/Tweens.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Toggle.h"

using namespace Engine;

void AutoScrollToggle::Start() {
    if (!scrollRect) scrollRect = Ref<ScrollRect>(GetComponent<ScrollRect>());
    const size_t n = toggles.size();
    togglesPositionDic.clear();
    // Five toggles get 0, 0.25, 0.5, 0.75 and 1; a single one is centred, which also avoids
    // dividing by zero.
    for (size_t i = 0; i < n; ++i)
        togglesPositionDic.push_back(n == 1 ? 0.5f : static_cast<float>(i) / static_cast<float>(n - 1));
    Ref<AutoScrollToggle> self(this);
    for (auto& r : toggles)
        if (Toggle* t = r.get()) {
            Ref<Toggle> tr(t);
            const int id = t->onValueChanged.AddListener([self, tr](bool on) {
                if (AutoScrollToggle* s = self.get()) s->OnToggleValueChanged(tr.get(), on);
            });
            mListeners.emplace_back(tr, id);
        }
}

void AutoScrollToggle::OnDestroy() {
    for (auto& [t, id] : mListeners)
        if (Toggle* tg = t.get()) tg->onValueChanged.RemoveListener(id);
    mListeners.clear();
    if (mMove) mMove->Kill();
    mMove.reset();
}

void AutoScrollToggle::OnToggleValueChanged(Toggle* currentToggle, bool isOn) {
    if (!isOn) return;
    auto it = std::find(toggles.begin(), toggles.end(), currentToggle);
    // A toggle that is not in the list counts as the first.
    currentIndex = it == toggles.end() ? 0 : static_cast<int32_t>(it - toggles.begin());
    Move();
}

void AutoScrollToggle::Move() {
    ScrollRect* sr = scrollRect.get();
    // The table dates from Start, so a toggle added to the list later has no position and causes
    // no scroll.
    if (!sr || currentIndex < 0 || currentIndex >= static_cast<int32_t>(togglesPositionDic.size())) return;
    const Vector2 p = sr->normalizedPosition();
    // Stops a running move first, so two tweens do not pull the same view.
    Tweens::Kill(sr);
    if (mMove) mMove->Kill();
    Ref<ScrollRect> target(sr);
    mMove = Tweens::To([target] { return target ? target->normalizedPosition() : Vector2{}; },
                       [target](Vector2 v) { if (ScrollRect* s = target.get()) s->SetNormalizedPosition(v); },
                       Vector2{togglesPositionDic[currentIndex], p.y}, moveSpeed);
    mMove->SetEase(Ease::OutQuad).SetTarget(sr);
}
