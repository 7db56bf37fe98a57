/*
 * Writes num as decimal text into a label, looking on its own object only when no label was
 * assigned.
 */
#include "Effects/TextAnimation.h"

#include <string>

#include "platform/core/GameObject.h"

namespace Logic::Common::Util {

void TextAnimation::Awake() {
    if (!text) text = Engine::Ref<Engine::Text>(GetComponent<Engine::Text>());
}

void TextAnimation::Update() {
    if (text) text->SetText(std::to_string(num));
}

}  // namespace Logic::Common::Util
