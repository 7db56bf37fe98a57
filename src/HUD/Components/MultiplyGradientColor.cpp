#include "HUD/Components/MultiplyGradientColor.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "platform/core/GameObject.h"

using namespace Engine;

namespace {

// Vertex colours are bytes (r, g, b, a): clamp, scale by 255.
using Rgba8 = std::array<uint8_t, 4>;
uint8_t ToByte(float f) { return static_cast<uint8_t>(std::lround(Mathf::Clamp01(f) * 255.f)); }
Rgba8 ToBytes(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }
Color ToColor(Rgba8 c) { return {c[0] / 255.f, c[1] / 255.f, c[2] / 255.f, c[3] / 255.f}; }
uint8_t Mul(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a * b) / 256); }
Rgba8 Mul(Rgba8 a, Rgba8 b) { return {Mul(a[0], b[0]), Mul(a[1], b[1]), Mul(a[2], b[2]), Mul(a[3], b[3])}; }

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
    const size_t n = keys.size();
    if (n < 2) return vh.Clear();
    // Each boundary's colour once: the first and last keys' own, the gradient at each middle key's time.
    mBoundaries.clear();
    for (size_t k = 0; k < n; ++k) {
        const float t = k == 0 || k == n - 1 ? 0.f : Mathf::Clamp01(keys[k].time);
        const Color c = k == 0 || k == n - 1 ? keys[k].color : gradientColor.Evaluate(t);
        mBoundaries.push_back({t, ToBytes(c), ToColor(ToBytes(c))});
    }
    const bool mul = isMultiplyOriginalColor;
    auto tint = [&](Color vertex, const Boundary& b) { return mul ? ToColor(Mul(ToBytes(vertex), b.bytes)) : b.color; };
    // The triangle list, six vertices a quad, read through the indices.
    const std::vector<UIVertex>& verts = vh.vertices();
    const std::vector<uint32_t>& idx = vh.indices();
    const size_t quads = idx.size() / 6;
    std::vector<UIVertex>& out = mBands;
    out.clear();
    out.reserve(quads * 6 * (n - 1));
    for (size_t q = 0; q < quads; ++q) {
        const uint32_t* s = &idx[q * 6];
        // Start edge (a0, a1) and end edge (b0, b1); the first corners go together, the second ones too.
        const UIVertex& a0 = verts[s[0]];
        const UIVertex& a1 = verts[isVertical ? s[1] : s[4]];
        const UIVertex& b0 = verts[isVertical ? s[4] : s[1]];
        const UIVertex& b1 = verts[isVertical ? s[3] : s[2]];
        UIVertex p0 = a0, p1 = a1;  // the boundary the current band starts at
        p0.color = tint(a0.color, mBoundaries[0]);
        p1.color = tint(a1.color, mBoundaries[0]);
        for (size_t k = 1; k < n; ++k) {
            const Boundary& b = mBoundaries[k];
            UIVertex n0, n1;
            if (k == n - 1) {
                n0 = b0, n1 = b1;
            } else {
                n0 = Across(a0, b0, b.time), n1 = Across(a1, b1, b.time);
            }
            n0.color = tint(n0.color, b);
            n1.color = tint(n1.color, b);
            out.push_back(p0);
            out.push_back(p1);
            out.push_back(n1);
            out.push_back(n1);
            out.push_back(n0);
            out.push_back(p0);
            p0 = n0, p1 = n1;
        }
    }
    vh.Clear();
    vh.AddUIVertexTriangleStream(std::move(mBands));  // mBands gets the helper's old storage
}
