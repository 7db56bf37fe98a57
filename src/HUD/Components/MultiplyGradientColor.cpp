#include "HUD/Components/MultiplyGradientColor.h"

#include <cmath>
#include <cstdint>

#include "platform/core/GameObject.h"

using namespace Engine;

namespace {

// Vertex colours are bytes: clamp, scale by 255.
struct Rgba8 {
    uint8_t r, g, b, a;
};

uint8_t ToByte(float f) { return static_cast<uint8_t>(std::lround(Mathf::Clamp01(f) * 255.f)); }
Rgba8 ToBytes(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }
Color ToColor(Rgba8 c) { return {c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f}; }
uint8_t Mul(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a * b) / 256); }
Rgba8 Mul(Rgba8 a, Rgba8 b) { return {Mul(a.r, b.r), Mul(a.g, b.g), Mul(a.b, b.b), Mul(a.a, b.a)}; }

Color Tint(Color vertex, Color key, bool multiply) {
    return ToColor(multiply ? Mul(ToBytes(vertex), ToBytes(key)) : ToBytes(key));
}

// A vertex across the quad at t from `a` (start edge) to `b` (end edge): position, normal, tangent and the first
// two texture coordinates interpolated, the other coordinates 0.
UIVertex Across(const UIVertex& a, const UIVertex& b, float t) {
    UIVertex v;
    v.position = Vector3::Lerp(a.position, b.position, t);
    v.normal = Vector3::Lerp(a.normal, b.normal, t);
    v.tangent = a.tangent + (b.tangent - a.tangent) * t;
    v.uv0 = Vector2::Lerp(a.uv0, b.uv0, t);
    v.uv1 = Vector2::Lerp(a.uv1, b.uv1, t);
    v.color = Color::Lerp(a.color, b.color, t);
    return v;
}

}  // namespace

void MultiplyGradientColor::Refresh() {
    if (auto* g = GetComponent<Graphic>()) g->SetVerticesDirty();
}

void MultiplyGradientColor::ModifyMesh(VertexHelper& vh) {
    const std::vector<GradientColorKey>& keys = gradientColor.colorKeys();
    // Without keys there is nothing to band by: the mesh stays as it is.
    if (keys.empty()) return;
    vh.GetUIVertexStream(mStream);
    vh.Clear();
    const size_t n = keys.size(), quads = mStream.size() / 6;
    if (n < 2) return;
    std::vector<UIVertex> out;
    out.reserve(quads * 6 * (n - 1));
    const bool mul = isMultiplyOriginalColor;
    for (size_t q = 0; q < quads; ++q) {
        const UIVertex* s = &mStream[q * 6];
        // Start edge (a0, a1) and end edge (b0, b1); the first corners go together, the second ones too.
        const UIVertex& a0 = s[0];
        const UIVertex& a1 = isVertical ? s[1] : s[4];
        const UIVertex& b0 = isVertical ? s[4] : s[1];
        const UIVertex& b1 = isVertical ? s[3] : s[2];
        UIVertex p0 = a0, p1 = a1;  // the boundary the current band starts at
        p0.color = Tint(a0.color, keys[0].color, mul);
        p1.color = Tint(a1.color, keys[0].color, mul);
        for (size_t k = 1; k < n; ++k) {
            UIVertex n0, n1;
            if (k == n - 1) {
                n0 = b0, n1 = b1;
                n0.color = Tint(b0.color, keys[k].color, mul);
                n1.color = Tint(b1.color, keys[k].color, mul);
            } else {
                const float t = Mathf::Clamp01(keys[k].time);
                const Color c = gradientColor.Evaluate(t);
                n0 = Across(a0, b0, t), n1 = Across(a1, b1, t);
                n0.color = Tint(n0.color, c, mul);
                n1.color = Tint(n1.color, c, mul);
            }
            out.push_back(p0);
            out.push_back(p1);
            out.push_back(n1);
            out.push_back(n1);
            out.push_back(n0);
            out.push_back(p0);
            p0 = n0, p1 = n1;
        }
    }
    vh.AddUIVertexTriangleStream(std::move(out));
}
