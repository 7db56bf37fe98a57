/*
 * Fades three kinds of component with two shared templates. Update calls Fade for each enabled
 * kind when alpha changes, filling that kind's map of original colours as it goes, and OnDestroy
 * passes all three maps to Restore.
 */
#include "TarvikAlphaGroup.h"

#include "platform/core/GameObject.h"

using namespace Engine;

namespace {

// Saves each component's colour the first time it is met, then sets saved colour x alpha.
template <class T, class Get, class Set>
void Fade(GameObject* root, std::map<Ref<T>, Color>& saved, float alpha, Get get, Set set) {
    for (T* c : root->GetComponentsInChildren<T>(true)) {
        // try_emplace leaves an existing entry alone, so a faded colour never replaces the
        // original. A saved alpha of 0.6 at alpha 0.5 gives 0.3 on each call.
        auto it = saved.try_emplace(Ref<T>(c), get(*c)).first;
        Color col = it->second;
        col.a *= alpha;
        set(*c, col);
    }
}

template <class T, class Set>
void Restore(std::map<Ref<T>, Color>& saved, Set set) {
    for (auto& [c, col] : saved)
        if (c) set(*c, col);
    saved.clear();
}

}  // namespace

void TarvikAlphaGroup::Update() {
    // mPreAlpha starts at 1, so nothing is saved or changed until alpha first leaves 1.
    if (alpha == mPreAlpha) return;
    mPreAlpha = alpha;
    if (controlSpriteRenderer)
        Fade<SpriteRenderer>(gameObject(), mSRs, alpha, [](SpriteRenderer& s) { return s.color(); },
                             [](SpriteRenderer& s, Color c) { s.SetColor(c); });
    if (controlCanvas)
        Fade<CanvasRenderer>(gameObject(), mCvs, alpha, [](CanvasRenderer& s) { return s.GetColor(); },
                             [](CanvasRenderer& s, Color c) { s.SetColor(c); });
    if (controlTmp)
        Fade<RichTextLabel>(gameObject(), mTmps, alpha, [](RichTextLabel& s) { return s.color(); },
                            [](RichTextLabel& s, Color c) { s.SetColor(c); });
}

void TarvikAlphaGroup::OnDestroy() {
    Restore<SpriteRenderer>(mSRs, [](SpriteRenderer& s, Color c) { s.SetColor(c); });
    Restore<CanvasRenderer>(mCvs, [](CanvasRenderer& s, Color c) { s.SetColor(c); });
    Restore<RichTextLabel>(mTmps, [](RichTextLabel& s, Color c) { s.SetColor(c); });
}
