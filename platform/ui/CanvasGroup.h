#pragma once
// Alpha and interaction for a subtree: graphics below draw at the product of the groups' alphas; a group can
// make its subtree non-interactable or transparent to pointer hits.
#include "platform/core/Component.h"

namespace Engine {

class CanvasGroup : public Behaviour {
public:
    float alpha() const { return mAlpha; }
    void SetAlpha(float a) { mAlpha = a < 0 ? 0 : a > 1 ? 1 : a; }
    bool interactable() const { return mInteractable; }
    void SetInteractable(bool v) { mInteractable = v; }
    bool blocksRaycasts() const { return mBlocksRaycasts; }
    void SetBlocksRaycasts(bool v) { mBlocksRaycasts = v; }
    bool ignoreParentGroups() const { return mIgnoreParentGroups; }
    void SetIgnoreParentGroups(bool v) { mIgnoreParentGroups = v; }

    // The combined alpha / raycast / interactable state of the groups above (and on) `t`.
    static float GroupAlpha(const class Transform* t);
    static bool BlocksRaycasts(const class Transform* t);
    static bool Interactable(const class Transform* t);

private:
    friend void RegisterUITypes();
    float mAlpha = 1;
    bool mInteractable = true;
    bool mBlocksRaycasts = true;
    bool mIgnoreParentGroups = false;
};

}  // namespace Engine
