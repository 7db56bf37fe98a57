#pragma once
// Scroll view data: the scrolled content, its viewport and how it moves.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/PersistentEvent.h"
#include "platform/core/Transform.h"

namespace Engine {

class ScrollRect : public MonoBehaviour {
public:
    enum class MovementType : int32_t { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    RectTransform* content() const { return mContent.get(); }
    void SetContent(RectTransform* c) { mContent = Ref<RectTransform>(c); }
    // The authored viewport, else the parent of the content.
    RectTransform* viewport() const;
    void SetViewport(RectTransform* v) { mViewport = Ref<RectTransform>(v); }
    bool horizontal() const { return mHorizontal; }
    void SetHorizontal(bool v) { mHorizontal = v; }
    bool vertical() const { return mVertical; }
    void SetVertical(bool v) { mVertical = v; }
    MovementType movementType() const { return mMovementType; }
    void SetMovementType(MovementType m) { mMovementType = m; }
    float elasticity() const { return mElasticity; }
    void SetElasticity(float v) { mElasticity = v; }
    bool inertia() const { return mInertia; }
    void SetInertia(bool v) { mInertia = v; }
    float decelerationRate() const { return mDecelerationRate; }
    void SetDecelerationRate(float v) { mDecelerationRate = v; }
    float scrollSensitivity() const { return mScrollSensitivity; }
    void SetScrollSensitivity(float v) { mScrollSensitivity = v; }
    Vector2 velocity() const { return mVelocity; }
    void SetVelocity(Vector2 v) { mVelocity = v; }
    void StopMovement() { mVelocity = {}; }

    // Where the viewport sits over the content, 0..1 per axis (0: left / bottom edge); 0 on an axis where the
    // content fits. Setting it moves the content and raises onValueChanged.
    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 v);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition({v, normalizedPosition().y}); }
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition({normalizedPosition().x, v}); }

    PersistentEvent<Vector2> onValueChanged;

private:
    friend void RegisterUITypes();
    // The viewport's rect and the content's bounds, both in the viewport's space.
    bool Bounds(Rect& view, Rect& content) const;
    Ref<RectTransform> mContent;
    Ref<RectTransform> mViewport;
    bool mHorizontal = true;
    bool mVertical = true;
    MovementType mMovementType = MovementType::Elastic;
    float mElasticity = 0.1f;
    bool mInertia = true;
    float mDecelerationRate = 0.135f;
    float mScrollSensitivity = 1;
    Vector2 mVelocity{};
};

}  // namespace Engine
