#pragma once
// The UI event system: which object is selected (the button just pressed, the focused field).
#include "platform/core/GameObject.h"

namespace Engine {

class EventSystem {
public:
    // The one event system of the run.
    static EventSystem& current();
    GameObject* currentSelectedGameObject() const { return mSelected.get(); }
    void SetSelectedGameObject(GameObject* go) { mSelected = Ref<GameObject>(go); }

private:
    Ref<GameObject> mSelected;
};

}  // namespace Engine
