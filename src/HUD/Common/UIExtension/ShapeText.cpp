/*
 * Bends the label's vertices while its mesh is being built. The setters only store a value and
 * raise havePropertiesChanged; Update then calls UpdateText, which marks the label dirty so that
 * its next rebuild runs ModifyMesh. Nothing is bent until Initialize has found a label and
 * finished.
 */
#include "ShapeText.h"

#include "platform/core/GameObject.h"

#include <cmath>

using namespace Engine;

void ShapeText::Awake() {
    textMesh = Ref<RichTextLabel>(GetComponent<RichTextLabel>());
    Initialize();
}

void ShapeText::OnEnable() {
    BaseMeshEffect::OnEnable();
    Initialize();
}

void ShapeText::Initialize() {
    // Cleared first so that a ModifyMesh call during the rebuild below leaves the vertices unbent.
    isInitialized = false;
    RichTextLabel* t = textMesh.get();
    if (!t) return;
    t->ForceMeshUpdate();
    VertexHelper vh;
    t->OnPopulateMesh(vh);
    originalVertices.clear();
    for (const UIVertex& v : vh.vertices()) originalVertices.push_back(v.position);
    // Then the inline sprites, drawn by the label's sprite graphics.
    const TextGenerator& info = t->textInfo();
    for (const TextQuad& q : info.quads()) {
        if (q.sprite < 0) continue;
        const Sprite* sp = t->FindSprite(info.spriteNames()[static_cast<size_t>(q.sprite)]);
        if (sp && sp->texture())
            for (const UIVertex& v : q.v) originalVertices.push_back(v.position);
    }
    isInitialized = true;
}

void ShapeText::Update() {
    if (havePropertiesChanged || autoUpdate) UpdateText();
}

void ShapeText::SetPerspectiveAngle(float value) {
    if (value == perspectiveAngle) return;
    perspectiveAngle = value;
    havePropertiesChanged = true;
}

void ShapeText::SetPerspectiveDistance(float value) {
    if (value == perspectiveDistance) return;
    perspectiveDistance = value;
    havePropertiesChanged = true;
}

void ShapeText::SetPerspectiveCenter(Vector2 value) {
    const float dx = value.x - perspectiveCenter.x, dy = value.y - perspectiveCenter.y;
    // Compares squared distance, so moves shorter than 0.00001 units are ignored and cause no
    // rebuild.
    if (dx * dx + dy * dy < 1e-10f) return;
    perspectiveCenter = value;
    havePropertiesChanged = true;
}

void ShapeText::UpdateText() {
    // Returning here leaves havePropertiesChanged set, so Update tries again on the next frame.
    if (!isInitialized || !textMesh) return;
    textMesh->SetVerticesDirty();
    havePropertiesChanged = false;
}

// Goes back to the default bend of 30 degrees and distance 100, not to flat text.
void ShapeText::ResetToOriginal() {
    perspectiveAngle = 30;
    perspectiveDistance = 100;
    perspectiveCenter = {0, 0};
    havePropertiesChanged = true;
    UpdateText();
}

Vector3 ShapeText::Apply(Vector3 v) const {
    const float d = perspectiveDistance;
    const float rad = perspectiveAngle * 3.14159265358979f / 180.f;
    const float c = std::cos(rad), s = std::sin(rad);
    const float dx = v.x - perspectiveCenter.x, dy = v.y - perspectiveCenter.y;
    const float r = std::sqrt(dx * dx + dy * dy + v.z * v.z);
    // Equals r / (r + d) for a positive d: 0 at the centre, which stays put, and nearing 1 far
    // away. With the defaults, (100, 0, 0) has r = 100 and a = 0.5, and moves to about (56.7, 0,
    // -25).
    const float a = 1 - 1 / (r / d + 1);
    return {v.x - (dx * a * c - v.z * a * s), v.y - dy * a, v.z - (dx * a * s + v.z * a * c)};
}

void ShapeText::ModifyMesh(VertexHelper& vh) {
    // A zero or non-finite distance would give NaN vertices: the text stays as laid out.
    if (!isInitialized || !isActiveAndEnabled() || !(perspectiveDistance != 0) || !std::isfinite(perspectiveDistance)) return;
    for (int i = 0; i < vh.currentVertCount(); ++i) {
        UIVertex v;
        vh.PopulateUIVertex(v, i);
        v.position = Apply(v.position);
        vh.SetUIVertex(v, i);
    }
}
