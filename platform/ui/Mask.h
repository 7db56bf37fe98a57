#pragma once
// A stencil mask: graphics below it draw only where its own graphic drew; masks nest.
#include "platform/core/Component.h"

namespace Engine {

class Mask : public Behaviour {
public:
    bool showMaskGraphic() const { return mShowMaskGraphic; }
    void SetShowMaskGraphic(bool v) { mShowMaskGraphic = v; }

private:
    friend void RegisterUITypes();
    bool mShowMaskGraphic = true;
};

}  // namespace Engine
