#include "platform/ui/EventSystem.h"

namespace Engine {

EventSystem& EventSystem::current() {
    static EventSystem es;
    return es;
}

}  // namespace Engine
