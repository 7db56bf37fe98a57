/*
 * Keeps parent pointers and ordered child lists in step, and derives world position, rotation and
 * scale by walking up the parents on each call, with no cached matrices. Reparenting depends on
 * its order: read the world pose, relink, hand the new scene down the subtree, restore the pose,
 * then activate or deactivate. Rectangles join in by overriding the local position, which they
 * compute from anchors and the parent's rectangle, so the same world maths serves both kinds.
 */
#include "platform/core/Transform.h"

#include <algorithm>

#include "platform/core/Debug.h"
#include "platform/core/World.h"

namespace Engine {

Transform::~Transform() = default;

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return mChildren[static_cast<size_t>(index)];
}

// Children are searched in the parent's list and roots in the scene's list of game objects; with
// neither, the index is 0.
int Transform::GetSiblingIndex() const {
    if (mParent) {
        auto& v = mParent->mChildren;
        return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
    }
    if (SceneData* s = gameObject()->scene()) {
        auto& v = s->roots;
        return static_cast<int>(std::find(v.begin(), v.end(), gameObject()) - v.begin());
    }
    return 0;
}

namespace {
template <class T>
void MoveInVector(std::vector<T>& v, T item, int index) {
    auto it = std::find(v.begin(), v.end(), item);
    if (it == v.end()) return;
    v.erase(it);
    // Clamped after the erase, so index is the final slot: moving a to 2 in [a, b, c, d] gives [b,
    // c, a, d].
    index = std::clamp(index, 0, static_cast<int>(v.size()));
    v.insert(v.begin() + index, item);
}
}  // namespace

void Transform::SetSiblingIndex(int index) {
    if (mParent) MoveInVector(mParent->mChildren, this, index);
    else if (SceneData* s = gameObject()->scene()) MoveInVector(s->roots, gameObject(), index);
}

// Relies on the clamp in MoveInVector to turn the huge index into the end of the list.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : cur->mChildren)
            if (c->gameObject()->name() == part) { next = c; break; }
        if (!next) return nullptr;
        cur = next;
        // Needed for the last segment: npos + 1 wraps to 0, so the same name would be searched
        // again one level down.
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    // An empty path does not leave this transform and gives null.
    return cur == this ? nullptr : const_cast<Transform*>(cur);
}

bool Transform::IsChildOf(const Transform* other) const {
    // Starts at this transform, so it counts as its own child; SetParent relies on that to refuse
    // self-parenting.
    for (const Transform* t = this; t; t = t->mParent)
        if (t == other) return true;
    return false;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->mParent) t = t->mParent;
    return t;
}

void Transform::RemoveChild(Transform* child) { std::erase(mChildren, child); }

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == mParent) return;
    // A cycle would make the upward walks, such as root(), endless.
    if (newParent && newParent->IsChildOf(this)) {
        Debug::LogError("SetParent: cannot parent '" + name() + "' under its own descendant '" + newParent->name() + "'");
        return;
    }
    World* w = World::Current();
    GameObject* go = gameObject();
    // These depend on the current parents, so they must be read before the relink.
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();
    const bool wasActive = go->activeInHierarchy();

    if (mParent) mParent->RemoveChild(this);
    else if (w) w->DetachRoot(go);
    mParent = newParent;
    if (newParent) {
        newParent->mChildren.push_back(this);
        std::vector<GameObject*> stack{go};
        while (!stack.empty()) {
            GameObject* g = stack.back();
            stack.pop_back();
            g->mScene = newParent->gameObject()->scene();
            for (Transform* c : g->transform()->mChildren) stack.push_back(c->gameObject());
        }
    } else if (w) {
        w->AttachRoot(go, go->scene() ? go->scene() : w->ActiveScene());
    }

    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        Vector3 ps = newParent ? newParent->lossyScale() : Vector3{1, 1, 1};
        // A world scale of 6 under a parent scale of 2 gives 3; under 0 it stays 6 instead of
        // dividing by zero.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        mLocalScale = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    }

    if (!w) return;
    const bool nowActive = go->activeSelf() && (!newParent || newParent->gameObject()->activeInHierarchy());
    if (wasActive && !nowActive) w->DeactivateTree(go);
    else if (!wasActive && nowActive) w->ActivateTree(go);
}

Matrix4x4 Transform::localToWorldMatrix() const {
    // The virtual localPosition() is used, not the field, because a RectTransform computes its
    // position.
    Matrix4x4 local = Matrix4x4::TRS(localPosition(), mLocalRotation, mLocalScale);
    return mParent ? mParent->localToWorldMatrix() * local : local;
}

Vector3 Transform::position() const {
    return mParent ? mParent->localToWorldMatrix().MultiplyPoint(localPosition()) : localPosition();
}

void Transform::SetPosition(Vector3 p) {
    SetLocalPosition(mParent ? mParent->worldToLocalMatrix().MultiplyPoint(p) : p);
}

Quaternion Transform::rotation() const {
    return mParent ? mParent->rotation() * mLocalRotation : mLocalRotation;
}

void Transform::SetRotation(Quaternion q) {
    mLocalRotation = mParent ? mParent->rotation().Inverse() * q : q;
}

Vector3 Transform::lossyScale() const {
    return mParent ? mParent->lossyScale().Scale(mLocalScale) : mLocalScale;
}

void Transform::CopyTransformFrom(const Transform& other) {
    mLocalPosition = other.localPosition();
    mLocalRotation = other.mLocalRotation;
    mLocalScale = other.mLocalScale;
}

// ---- RectTransform -------------------------------------------------------------------------------

void RectTransform::SetOffsetMin(Vector2 v) {
    // The opposite corner stays put. With pivot 0.5, size 100 and position 0, moving the minimum
    // from -50 to -30 gives size 80 and position 10, so the maximum is still 50.
    Vector2 offset = v - offsetMin();
    mSizeDelta = mSizeDelta - offset;
    mAnchoredPosition = mAnchoredPosition + offset.Scale(Vector2{1, 1} - mPivot);
}

void RectTransform::SetOffsetMax(Vector2 v) {
    Vector2 offset = v - offsetMax();
    mSizeDelta = mSizeDelta + offset;
    mAnchoredPosition = mAnchoredPosition + offset.Scale(mPivot);
}

Rect RectTransform::ParentRect() const {
    if (const RectTransform* p = parent() ? parent()->AsRect() : nullptr) return p->rect();
    return {};
}

Vector2 RectTransform::ParentSize() const { return ParentRect().size(); }

Rect RectTransform::rect() const {
    Vector2 ps = ParentSize();
    // Parent width 200, anchors 0 to 1 and a size delta of -20 give 180; equal anchors leave just
    // the size delta.
    float w = ps.x * (mAnchorMax.x - mAnchorMin.x) + mSizeDelta.x;
    float h = ps.y * (mAnchorMax.y - mAnchorMin.y) + mSizeDelta.y;
    return {-mPivot.x * w, -mPivot.y * h, w, h};
}

void RectTransform::Stretch() {
    mAnchorMin = {0, 0};
    mAnchorMax = {1, 1};
    mSizeDelta = {0, 0};
    mAnchoredPosition = {0, 0};
}

Vector3 RectTransform::localPosition() const {
    Rect pr = ParentRect();
    Vector2 anchorRef{mAnchorMin.x + (mAnchorMax.x - mAnchorMin.x) * mPivot.x,
                      mAnchorMin.y + (mAnchorMax.y - mAnchorMin.y) * mPivot.y};
    Vector2 p = pr.position() + pr.size().Scale(anchorRef) + mAnchoredPosition;
    return {p.x, p.y, mZ};
}

void RectTransform::SetLocalPosition(Vector3 p) {
    // Shifts the anchored position by the difference, leaving anchors and size as they are.
    Vector3 cur = localPosition();
    mAnchoredPosition = mAnchoredPosition + Vector2{p.x - cur.x, p.y - cur.y};
    mZ = p.z;
}

}  // namespace Engine
