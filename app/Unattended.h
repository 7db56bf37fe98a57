#pragma once
// Answers the boot's confirm window in unattended runs (`hub run --answer yes|skip`) by pressing its button.
#include "platform/core/Component.h"

namespace HubApp {

class UnattendedAnswer : public Engine::MonoBehaviour {
public:
    enum class Answer { Yes, Skip };
    Answer answer = Answer::Yes;

    void Update() override;

private:
    bool mAnswered = false;  // for the window's current showing
};

}  // namespace HubApp
