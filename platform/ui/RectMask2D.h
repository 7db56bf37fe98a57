#pragma once
// A rectangular clip without stencil: graphics below it are clipped to its rect in the shader and skipped on
// the CPU when wholly outside. Components implementing IClippable learn their clip rect.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace Engine {

class RectMask2D : public Behaviour {};

// A component told the clip rect (canvas space) that applies to it, and whether one applies at all.
class IClippable {
public:
    virtual ~IClippable() = default;
    virtual void SetClipRect(Rect clipRect, bool validRect) = 0;
};

}  // namespace Engine
