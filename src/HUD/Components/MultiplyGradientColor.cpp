#include "HUD/Components/MultiplyGradientColor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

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

// Vertices across a quad: position, normal, tangent and the first two texture coordinates interpolated from the
// start edge to the end edge, the colour of the boundary, the other coordinates 0. The leading 18 floats are
// interpolated four at a time, a + (b - a) * t for each, in five blocks: 0-3, 4-7, 8-11, 12-15 and 14-17 (the last
// two overlap and give the same values twice); the colour among them is then replaced.
static_assert(std::is_trivially_copyable_v<UIVertex> && std::is_standard_layout_v<UIVertex>);
static_assert(offsetof(UIVertex, color) == 3 * sizeof(float) && offsetof(UIVertex, uv2) == 18 * sizeof(float));
using Float4 = float __attribute__((vector_size(16)));
constexpr size_t kBlocks[5] = {0, 16, 32, 48, 56};

// One edge's start `a` and the step to its end `b`, block by block.
struct Edge {
    Float4 start[5], step[5];

    [[gnu::always_inline]] Edge(const UIVertex& a, const UIVertex& b) {
        const auto* pa = reinterpret_cast<const unsigned char*>(&a);
        const auto* pb = reinterpret_cast<const unsigned char*>(&b);
        for (size_t i = 0; i < 5; ++i) {
            Float4 fb;
            std::memcpy(&start[i], pa + kBlocks[i], sizeof(Float4));
            std::memcpy(&fb, pb + kBlocks[i], sizeof(Float4));
            step[i] = fb - start[i];
        }
    }
    // The vertex at t, in colour `c`, written over `v`.
    [[gnu::always_inline]] void At(UIVertex& v, float t, Color c) const {
        auto* pv = reinterpret_cast<unsigned char*>(&v);
        for (size_t i = 0; i < 5; ++i) {
            const Float4 f = start[i] + step[i] * t;
            std::memcpy(pv + kBlocks[i], &f, sizeof f);
        }
        v.color = c;
        v.uv2 = {};
        v.uv3 = {};
    }
};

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
    // The old mesh is read through its indices, six a quad. The new one gets, for each quad, the vertices along
    // its first edge (first corners: start, one at each middle boundary, end), then along its second edge; each
    // boundary's two vertices are shared by the bands on both sides, two triangles a band.
    const std::vector<UIVertex>& verts = vh.vertices();
    const std::vector<uint32_t>& idx = vh.indices();
    const size_t quads = verts.empty() ? 0 : idx.size() / 6;
    const size_t perQuad = 2 * n;
    // Written in place. The vertex list grows by block copies of the old mesh's vertices (growing it by value
    // would build each new vertex one at a time first).
    const size_t total = quads * perQuad;
    if (mVertices.size() > total) mVertices.resize(total);
    while (mVertices.size() < total)
        mVertices.insert(mVertices.end(), verts.begin(),
                         verts.begin() + static_cast<ptrdiff_t>(std::min(verts.size(), total - mVertices.size())));
    // Band k: first corners k (start) and k + 1 (next), second corners n + k and n + k + 1.
    const size_t perQuadIdx = 6 * (n - 1);
    mPattern.clear();
    for (uint32_t k = 0, m = static_cast<uint32_t>(n); k + 1 < m; ++k)
        mPattern.insert(mPattern.end(), {k, m + k, m + k + 1, m + k + 1, k + 1, k});
    mIndices.resize(quads * perQuadIdx);
    const uint32_t* pattern = mPattern.data();
    const Boundary* bounds = mBoundaries.data();
    const bool vertical = isVertical;
    auto fill = [&](auto multiply) {
        constexpr bool kMul = decltype(multiply)::value;
        auto tint = [&](Color vertex, const Boundary& b) {
            if constexpr (kMul) return ToColor(Mul(ToBytes(vertex), b.bytes));
            else return b.color;
        };
        // One edge from `a` to `b`, n vertices from `o` on.
        auto along = [&](UIVertex* o, const UIVertex& a, const UIVertex& b) {
            o[0] = a;
            o[0].color = tint(a.color, bounds[0]);
            o[n - 1] = b;
            o[n - 1].color = tint(b.color, bounds[n - 1]);
            if (n == 2) return;
            const Edge edge(a, b);
            for (size_t k = 1; k + 1 < n; ++k) {
                const Boundary& at = bounds[k];
                // The vertex colour across the quad is needed only to multiply it.
                edge.At(o[k], at.time, kMul ? tint(Color::Lerp(a.color, b.color, at.time), at) : at.color);
            }
        };
        UIVertex* o = mVertices.data();
        uint32_t* oi = mIndices.data();
        for (size_t q = 0; q < quads; ++q, o += perQuad, oi += perQuadIdx) {
            const uint32_t* s = &idx[q * 6];
            // Start edge (a0, a1) and end edge (b0, b1); the first corners go together, the second ones too.
            const UIVertex& a0 = verts[s[0]];
            const UIVertex& a1 = verts[vertical ? s[1] : s[4]];
            const UIVertex& b0 = verts[vertical ? s[4] : s[1]];
            const UIVertex& b1 = verts[vertical ? s[3] : s[2]];
            along(o, a0, b0);
            along(o + n, a1, b1);
            const auto base = static_cast<uint32_t>(q * perQuad);
            for (size_t i = 0; i < perQuadIdx; ++i) oi[i] = base + pattern[i];
        }
    };
    if (isMultiplyOriginalColor) fill(std::true_type{});
    else fill(std::false_type{});
    vh.Swap(mVertices, mIndices);  // the old mesh's lists are kept for the next rebuild
}
