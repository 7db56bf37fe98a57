/*
 * Derives one visual state from the interactable flags and the pointer and selection flags, and
 * fades the target graphic to the tint of that state. The event handlers record what happened and
 * call EvaluateAndTransition, which picks the state and hands it to the virtual DoStateTransition.
 * EventSystem owns the selection; mHasSelection mirrors it through OnSelect and OnDeselect and is
 * read again on enable.
 */
#include "platform/ui/Selectable.h"

#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"

namespace Engine {

void Selectable::SetInteractable(bool v) {
    if (v == mInteractable) return;
    mInteractable = v;
    // A control that stops being interactable gives up the selection, but only if it is the one
    // holding it.
    if (!v && EventSystem::current().currentSelectedGameObject() == gameObject())
        EventSystem::current().SetSelectedGameObject(nullptr);
    EvaluateAndTransition(false);
}

Graphic* Selectable::targetGraphic() const { return mTargetGraphic.get(); }
void Selectable::SetTargetGraphic(Graphic* g) { mTargetGraphic = Ref<Graphic>(g); }

bool Selectable::IsInteractable() const { return mInteractable && CanvasGroup::Interactable(transform()); }

void Selectable::SetColors(const ColorBlock& c) {
    mColors = c;
    // Calls DoStateTransition directly: the state is unchanged, so a non-instant evaluation would
    // return early and leave the old tint.
    if (isActiveAndEnabled()) DoStateTransition(mState, true);
}

void Selectable::Select() {
    if (isActiveAndEnabled()) EventSystem::current().SetSelectedGameObject(gameObject());
}

void Selectable::EvaluateAndTransition(bool instant) {
    if (!isActiveAndEnabled()) return;
    // The first match wins: disabled, pressed, selected, highlighted. A selected control under the
    // pointer therefore shows as selected.
    SelectionState s = SelectionState::Normal;
    if (!IsInteractable()) s = SelectionState::Disabled;
    else if (mPointerDown) s = SelectionState::Pressed;
    else if (mHasSelection) s = SelectionState::Selected;
    else if (mPointerInside) s = SelectionState::Highlighted;
    // An instant call goes on even when the state is the same, so OnEnable applies the tint
    // although mState is already Normal.
    if (s == mState && !instant) return;
    mState = s;
    DoStateTransition(s, instant);
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
    if (mTransition != Transition::ColorTint || !mTargetGraphic) return;
    Color c;
    switch (state) {
        case SelectionState::Normal: c = mColors.normalColor; break;
        case SelectionState::Highlighted: c = mColors.highlightedColor; break;
        case SelectionState::Pressed: c = mColors.pressedColor; break;
        case SelectionState::Selected: c = mColors.selectedColor; break;
        case SelectionState::Disabled: c = mColors.disabledColor; break;
    }
    mTargetGraphic->CrossFadeColor(c * mColors.colorMultiplier, instant ? 0 : mColors.fadeDuration, true, true);
}

void Selectable::OnPointerDown(PointerEventData&) {
    // An ignored press neither selects nor sets mPointerDown. The release has no such check, so
    // the flag clears even if the control was made non-interactable while held.
    if (!IsInteractable()) return;
    Select();
    mPointerDown = true;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerUp(PointerEventData&) {
    mPointerDown = false;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerEnter(PointerEventData&) {
    mPointerInside = true;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerExit(PointerEventData&) {
    mPointerInside = false;
    EvaluateAndTransition(false);
}

void Selectable::OnSelect(BaseEventData&) {
    mHasSelection = true;
    EvaluateAndTransition(false);
}

void Selectable::OnDeselect(BaseEventData&) {
    mHasSelection = false;
    EvaluateAndTransition(false);
}

void Selectable::OnEnable() {
    mHasSelection = EventSystem::current().currentSelectedGameObject() == gameObject();
    EvaluateAndTransition(true);
}

void Selectable::OnDisable() {
    // mHasSelection is left alone because OnEnable reads it afresh. The Normal tint is applied
    // directly, since EvaluateAndTransition does nothing on an inactive component.
    mPointerDown = mPointerInside = false;
    mState = SelectionState::Normal;
    DoStateTransition(SelectionState::Normal, true);
}

}  // namespace Engine
