/*
 * Runs each frame against the confirm window. It picks the button for the configured answer and
 * presses it once per showing; when the window hides, that is forgotten, so the next showing is
 * answered too. If the button's object has no Button component, the window's own handler is
 * called.
 */
#include "Unattended.h"

#include "BaseFrame/GameStarter/UIConfirmUpdateWindow.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"

namespace HubApp {

void UnattendedAnswer::Update() {
    Tarvik::UIConfirmUpdateWindow* w = Tarvik::UIConfirmUpdateWindow::Get();
    if (!w || !w->mRoot || !w->mRoot->activeInHierarchy()) {
        mAnswered = false;
        return;
    }
    if (mAnswered) return;
    auto shown = [](const Engine::Ref<Engine::GameObject>& b) { return b && b->activeInHierarchy(); };
    Engine::GameObject* target = nullptr;
    if (answer == Answer::Yes) target = shown(w->mOkBtn) ? w->mOkBtn.get() : nullptr;
    else target = shown(w->mSkipBtn) ? w->mSkipBtn.get() : nullptr;
    if (!target) return;  // a window without that choice (forced update, no permission) stays up
    // Set before the press, so a window that stays up afterwards is not answered again on the next
    // frame.
    mAnswered = true;
    Engine::Debug::Log(std::string("hub: confirm window answered ") + (answer == Answer::Yes ? "yes" : "skip"));
    if (auto* button = target->GetComponent<Engine::Button>()) button->Press();
    else if (answer == Answer::Yes) w->OnConfirm();
    else w->OnSkip();
}

}  // namespace HubApp
