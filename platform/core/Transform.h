/*
 * Declares the node of the scene tree and its rectangle variant. Local values are what is stored;
 * world values are computed from them through the parent chain, and world setters convert back to
 * local. The two local position accessors are virtual, so the rectangle variant can replace the
 * stored position with one laid out inside its parent while inheriting the hierarchy and world
 * maths.
 */
#pragma once
// Transform (parent, ordered children, local/world TRS) and RectTransform (anchored rectangle).
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace Engine {

class RectTransform;

class Transform : public Component {
public:
    Transform() = default;
    ~Transform() override;

    Transform* parent() const { return mParent; }
    // worldPositionStays keeps the world position, rotation and scale.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(mChildren.size()); }
    Transform* GetChild(int index) const;
    // A live reference to the list: reparenting or reordering a child while iterating over it
    // invalidates the iterators.
    const std::vector<Transform*>& Children() const { return mChildren; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // Child by name, or by a path "a/b/c" below this transform.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* other) const;
    Transform* root();

    virtual Vector3 localPosition() const { return mLocalPosition; }
    virtual void SetLocalPosition(Vector3 p) { mLocalPosition = p; }
    // This transform as a RectTransform, or null (cheaper than a dynamic_cast on layout paths).
    virtual const RectTransform* AsRect() const { return nullptr; }
    Quaternion localRotation() const { return mLocalRotation; }
    void SetLocalRotation(Quaternion q) { mLocalRotation = q; }
    Vector3 localEulerAngles() const { return mLocalRotation.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { mLocalRotation = Quaternion::Euler(e); }
    Vector3 localScale() const { return mLocalScale; }
    void SetLocalScale(Vector3 s) { mLocalScale = s; }

    Vector3 position() const;
    void SetPosition(Vector3 p);
    Quaternion rotation() const;
    void SetRotation(Quaternion q);
    Vector3 lossyScale() const;
    Matrix4x4 localToWorldMatrix() const;
    // Rebuilds the matrix through all the parents and inverts it on each call, so keep the result
    // when converting many points.
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().Inverse(); }
    Vector3 TransformPoint(Vector3 p) const { return localToWorldMatrix().MultiplyPoint(p); }
    Vector3 InverseTransformPoint(Vector3 p) const { return worldToLocalMatrix().MultiplyPoint(p); }

protected:
    void CopyTransformFrom(const Transform& other);

private:
    friend class GameObject;
    friend class World;
    void RemoveChild(Transform* child);
    // Plain pointers in both directions; SetParent must change both sides together, since
    // RemoveChild edits just the list.
    Transform* mParent = nullptr;
    std::vector<Transform*> mChildren;
    // Not what a RectTransform reports as its position, which comes from its anchors and mZ.
    Vector3 mLocalPosition{};
    Quaternion mLocalRotation{};
    Vector3 mLocalScale{1, 1, 1};
};

class RectTransform : public Transform {
public:
    RectTransform() = default;

    Vector2 anchorMin() const { return mAnchorMin; }
    void SetAnchorMin(Vector2 v) { mAnchorMin = v; }
    Vector2 anchorMax() const { return mAnchorMax; }
    void SetAnchorMax(Vector2 v) { mAnchorMax = v; }
    Vector2 anchoredPosition() const { return mAnchoredPosition; }
    void SetAnchoredPosition(Vector2 v) { mAnchoredPosition = v; }
    Vector2 sizeDelta() const { return mSizeDelta; }
    void SetSizeDelta(Vector2 v) { mSizeDelta = v; }
    Vector2 pivot() const { return mPivot; }
    void SetPivot(Vector2 v) { mPivot = v; }
    // The rectangle's minimum corner measured from the anchors: position 10, size 100 and pivot
    // 0.5 give -40, and offsetMax gives 60.
    Vector2 offsetMin() const { return mAnchoredPosition - mSizeDelta.Scale(mPivot); }
    void SetOffsetMin(Vector2 v);
    Vector2 offsetMax() const { return mAnchoredPosition + mSizeDelta.Scale(Vector2{1, 1} - mPivot); }
    void SetOffsetMax(Vector2 v);
    // Rectangle in local space, relative to the pivot.
    Rect rect() const;
    // Stretch to fill the parent (anchors 0..1, zero offsets).
    void Stretch();

    // The local position follows the anchors inside the parent rectangle.
    Vector3 localPosition() const override;
    void SetLocalPosition(Vector3 p) override;
    const RectTransform* AsRect() const override { return this; }

private:
    Vector2 ParentSize() const;
    Rect ParentRect() const;
    // Both anchors start at the parent's centre, so the size is mSizeDelta alone, whatever the
    // parent's size.
    Vector2 mAnchorMin{0.5f, 0.5f};
    Vector2 mAnchorMax{0.5f, 0.5f};
    Vector2 mAnchoredPosition{};
    Vector2 mSizeDelta{100, 100};
    Vector2 mPivot{0.5f, 0.5f};
    // Depth is stored directly, as the anchors cover just x and y.
    float mZ = 0;
};

}  // namespace Engine
