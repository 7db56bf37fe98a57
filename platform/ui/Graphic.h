#pragma once
// Base of UI graphics: a tint colour and whether pointer hits stop on it.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace Engine {

class Transform;
class RectTransform;

class Graphic : public MonoBehaviour {
public:
    Color color() const { return mColor; }
    void SetColor(Color c) { mColor = c; }
    bool raycastTarget() const { return mRaycastTarget; }
    void SetRaycastTarget(bool v) { mRaycastTarget = v; }
    // The object's rect transform (null when the object has a plain transform).
    RectTransform* rectTransform() const;

protected:
    friend void RegisterUITypes();
    Color mColor{1, 1, 1, 1};
    bool mRaycastTarget = true;
};

}  // namespace Engine
