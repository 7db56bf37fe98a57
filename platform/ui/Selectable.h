#pragma once
// Base of the UI controls: interactable or not, the visual state it is in (normal, highlighted, pressed,
// selected, disabled) and the colour-tint transition of its target graphic between those states.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/PointerEventData.h"

namespace Engine {

class Graphic;

// Tint colours of the five states, a multiplier applied to all, and the fade time between them.
struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
    Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1};
    Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
    Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
    static ColorBlock defaultColorBlock() { return {}; }
    bool operator==(const ColorBlock&) const = default;
};

class Selectable : public MonoBehaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    enum class SelectionState : int32_t { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };
    enum class Transition : int32_t { None = 0, ColorTint = 1 };

    bool interactable() const { return mInteractable; }
    void SetInteractable(bool v);
    // Interactable here and in every canvas group above.
    bool IsInteractable() const;
    Graphic* targetGraphic() const;
    void SetTargetGraphic(Graphic* g);
    const ColorBlock& colors() const { return mColors; }
    void SetColors(const ColorBlock& c);
    Transition transition() const { return mTransition; }
    void SetTransition(Transition t) { mTransition = t; }
    SelectionState currentSelectionState() const { return mState; }
    void Select();

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnSelect(BaseEventData& e) override;
    void OnDeselect(BaseEventData& e) override;

    void OnEnable() override;
    void OnDisable() override;

protected:
    // Shows `state`: the colour-tint transition of the target graphic (at once when `instant`).
    virtual void DoStateTransition(SelectionState state, bool instant);
    // The state from the flags; transitions when it changed.
    void EvaluateAndTransition(bool instant);

private:
    friend void RegisterUITypes();
    bool mInteractable = true;
    Ref<Graphic> mTargetGraphic;
    ColorBlock mColors;
    Transition mTransition = Transition::ColorTint;
    SelectionState mState = SelectionState::Normal;
    bool mPointerDown = false, mPointerInside = false, mHasSelection = false;
};

}  // namespace Engine
