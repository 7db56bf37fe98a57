/*
 * Runs the base click first, then, with pressThrough set, hands a new click to one other object
 * under the pointer, and plays the sound last. State transitions go through the base button and
 * are then repeated on the extra helpers.
 */
#include "HUD/Common/UI/SoundButton.h"

#include <vector>

#include "HUD/Common/SoundManager/SoundManager.h"
#include "platform/ui/EventSystem.h"

using namespace Engine;

void PlayClickSound(bool isPlaySound, const std::string& soundName) {
    if (!isPlaySound || soundName.empty()) return;
    if (SoundManager* sm = SoundManager::Instance()) sm->Play(soundName, 1, 0, 0);
}

void SoundButton::OnPointerClick(PointerEventData& e) {
    Button::OnPointerClick(e);
    if (pressThrough) {
        PointerEventData fresh;
        fresh.position = e.position;
        std::vector<RaycastResult> hits;
        EventSystem::current().RaycastAll(e.position, hits);
        // Stops at the first live hit other than this object, even if that one handles no clicks,
        // so at most one object gets the forwarded click.
        for (const RaycastResult& r : hits) {
            GameObject* go = r.gameObject.get();
            if (!go || go == gameObject()) continue;
            EventSystem::current().SetSelectedGameObject(go);
            ExecuteEvents::Execute<IPointerClickHandler>(go, [&](IPointerClickHandler& h) { h.OnPointerClick(fresh); });
            break;
        }
    }
    PlayClickSound(isPlaySound, soundName);
}

void SoundButton::DoStateTransition(SelectionState state, bool instant) {
    Button::DoStateTransition(state, instant);
    for (auto& h : extraColorTintGraphicHelpers)
        if (ColorTintGraphicHelper* helper = h.get())
            helper->DoStateTransition(colors(), static_cast<ColorTintGraphicSelectionState>(state), instant);
}
