#pragma once
// A rectangular clip without stencil: graphics below it are clipped to its rect in the shader and skipped on
// the CPU when wholly outside. Components implementing IClippable learn their clip rect; those that are no
// graphic (renderers, say) register with the mask themselves (AddClippable) and hear from it when its rect changes.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace Engine {

class Transform;

// A component told the clip rect (canvas space) that applies to it, and whether one applies at all.
class IClippable {
public:
    virtual ~IClippable() = default;
    virtual void SetClipRect(Rect clipRect, bool validRect) = 0;
};

class RectMask2D : public Behaviour {
public:
    ~RectMask2D() override;
    // A registered clippable is told the mask's rect at the next draw, then whenever it changes; it must be
    // removed before it goes.
    void AddClippable(IClippable* clippable);
    void RemoveClippable(IClippable* clippable);
    bool HasClippable(const IClippable* clippable) const;
    // Called by the canvas drawer with the mask's rect in its canvas's space.
    void PerformClipping(Rect clipRect, bool validRect);

private:
    struct Entry {
        IClippable* clippable = nullptr;
        bool told = false;
        Rect rect;
        bool valid = false;
    };
    std::vector<Entry> mClippables;
};

class MaskUtilities {
public:
    // The nearest active and enabled RectMask2D above `t` (its own object excluded), up to its root canvas.
    static RectMask2D* GetRectMaskForClippable(Transform* t);
};

}  // namespace Engine
