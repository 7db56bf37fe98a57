/*
 * Keeps a component registered with the rect mask that encloses it and turns that mask's rect into
 * shader values. Enabling queues a recalculation for the end of the frame, disabling recalculates
 * at once, and destroying only leaves the mask. The shared state is mask, which the recalculation
 * sets and WorldRect tests, so a clip rect can be converted only while a mask is held. SetClipRect
 * converts the rect once, then writes it to the materials of the listed renderers and images.
 */
#include "HUD/Components/ClippableRenderers.h"

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Material.h"

using namespace Engine;

void ClippableRenderers::OnEnable() { StartCoroutine(RecalculateAtEndOfFrame()); }

// Waiting puts the mask lookup after hierarchy changes made later in the same frame. If the
// component has been switched off by then, the recalculation finds no mask and registers nowhere.
Routine ClippableRenderers::RecalculateAtEndOfFrame() {
    co_await WaitForEndOfFrame{};
    RecalculateClipping();
}

void ClippableRenderers::OnDisable() { RecalculateClipping(); }

void ClippableRenderers::OnDestroy() { Leave(); }

void ClippableRenderers::Leave() {
    if (RectMask2D* old = mask.get()) old->RemoveClippable(this);
    mask = {};
}

void ClippableRenderers::RecalculateClipping() {
    // OnDisable relies on this test: a disabled component gets a null next, so the same code that
    // joins a mask also leaves it.
    RectMask2D* next = clippable && isActiveAndEnabled() ? MaskUtilities::GetRectMaskForClippable(transform()) : nullptr;
    RectMask2D* old = mask.get();
    // When old equals next it is non-null, so reading next here is sound. An unchanged mask is
    // left only if it has itself been switched off.
    if (old && (old != next || !next->isActiveAndEnabled())) old->RemoveClippable(this);
    if (next && next->isActiveAndEnabled()) next->AddClippable(this);
    mask = Ref<RectMask2D>(next);
}

// The search runs only while m_Canvas is empty. It doesn't stop at the first hit: each active
// canvas higher up overwrites the one before, so the outermost remains.
Canvas* ClippableRenderers::canvas() {
    if (!m_Canvas) {
        // The outermost active canvas above the object.
        for (Transform* t = transform(); t; t = t->parent())
            if (auto* c = t->GetComponent<Canvas>(); c && c->isActiveAndEnabled()) m_Canvas = Ref<Canvas>(c);
    }
    return m_Canvas.get();
}

Vector4 ClippableRenderers::WorldRect(Rect r) {
    Canvas* c = canvas();
    if (!mask || !c) return {0, 0, 0, 0};
    const Matrix4x4 m = c->transform()->localToWorldMatrix();
    const Vector3 a = m.MultiplyPoint({r.xMin(), r.yMin(), 0}), b = m.MultiplyPoint({r.xMax(), r.yMax(), 0});
    return {a.x, a.y, b.x, b.y};
}

void ClippableRenderers::SetClipRect(Rect clipRect, bool validRect) {
    if (!clippable) return;
    const Vector4 world = WorldRect(clipRect);
    auto apply = [&](Material* m) {
        if (!m) return;
        // An invalid rect leaves the previous "_ClipRect" in the material, while "_Clipping" is
        // written either way.
        if (validRect) m->SetVector("_ClipRect", world);
        m->SetInt("_Clipping", 0);
    };
    for (const Ref<Renderer>& r : renderers) {
        if (!r) {
            Debug::LogError(gameObject()->name() + " has null clip");
            continue;
        }
        apply(r->material());
        for (Material* m : r->materials()) apply(m);
    }
    for (const Ref<Image>& i : images) {
        if (!i) {
            Debug::LogError(gameObject()->name() + " has null clip");
            continue;
        }
        apply(i->material());
    }
}
