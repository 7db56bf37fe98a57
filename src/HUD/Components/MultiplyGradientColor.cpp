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

// True when quad q is vertices 4q to 4q + 3, indexed 4q, 4q + 1, 4q + 2, 4q + 2, 4q + 3, 4q, for every quad and
// every vertex (as texts and images build their quads): no vertex belongs to two quads then.
bool SeparateQuads(const std::vector<UIVertex>& verts, const std::vector<uint32_t>& idx) {
    const size_t quads = idx.size() / 6;
    if (idx.size() != quads * 6 || verts.size() != quads * 4) return false;
    using Uint4 = uint32_t __attribute__((vector_size(16)));
    // Two quads at a time: twelve indices against the expected ones.
    Uint4 e0 = {0, 1, 2, 2}, e1 = {3, 0, 4, 5}, e2 = {6, 6, 7, 4}, bad = {};
    const Uint4 step = {8, 8, 8, 8};
    const uint32_t* s = idx.data();
    size_t q = 0;
    for (; q + 2 <= quads; q += 2, s += 12) {
        Uint4 a, b, c;
        std::memcpy(&a, s, sizeof a);
        std::memcpy(&b, s + 4, sizeof b);
        std::memcpy(&c, s + 8, sizeof c);
        bad |= (a ^ e0) | (b ^ e1) | (c ^ e2);
        e0 += step, e1 += step, e2 += step;
    }
    uint32_t any = bad[0] | bad[1] | bad[2] | bad[3];
    if (q < quads) {
        const auto v = static_cast<uint32_t>(4 * q);
        any |= (s[0] ^ v) | (s[1] ^ (v + 1)) | (s[2] ^ (v + 2)) | (s[3] ^ (v + 2)) | (s[4] ^ (v + 3)) | (s[5] ^ v);
    }
    return any == 0;
}

// A quad's corners from its six indices: the start and end of its first edge, then of its second; vertical bands
// run from the left edge to the right one, others from the bottom edge to the top one.
std::array<uint32_t, 4> Corners(const uint32_t* s, bool vertical) {
    return {s[0], vertical ? s[4] : s[1], vertical ? s[1] : s[4], vertical ? s[3] : s[2]};
}

// Adds `count` vertices to be written over, copied a block at a time from blank ones (growing the list by value
// makes this compiler build each vertex through memory first).
void AddBlanks(std::vector<UIVertex>& v, size_t count) {
    static const std::array<UIVertex, 64> blank{};
    while (count > 0) {
        const size_t k = std::min(count, blank.size());
        v.insert(v.end(), blank.begin(), blank.begin() + static_cast<ptrdiff_t>(k));
        count -= k;
    }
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
    // The new mesh: the corners, then for each quad the n - 2 vertices inside its first edge (one at each middle
    // boundary), then those inside its second edge. Separate quads are written in place: their vertices are the
    // corners, with new colours, and the inside vertices are added after them. Other meshes are read through their
    // indices into the kept lists, four corners a quad (the first edge's start and end, then the second's). Each
    // boundary's two vertices are shared by the bands on both sides, two triangles a band.
    const bool separate = SeparateQuads(vh.vertices(), vh.indices());
    // Separate quads: the mesh itself is in the kept lists meanwhile, and goes back also when growing it fails.
    struct SwapBack {
        VertexHelper* vh;
        std::vector<UIVertex>& vertices;
        std::vector<uint32_t>& indices;
        ~SwapBack() {
            if (vh) vh->Swap(vertices, indices);
        }
    } swapBack{separate ? &vh : nullptr, mVertices, mIndices};
    if (separate) vh.Swap(mVertices, mIndices);
    const std::vector<UIVertex>& verts = separate ? mVertices : vh.vertices();
    const std::vector<uint32_t>& idx = separate ? mIndices : vh.indices();
    const size_t quads = verts.empty() ? 0 : idx.size() / 6;
    const size_t inner = 2 * (n - 2);
    const size_t insideAt = 4 * quads;
    if (!separate) mVertices.clear();
    AddBlanks(mVertices, insideAt + quads * inner - mVertices.size());
    // The corners within a quad's four: start and end of the first edge, then of the second.
    const bool vertical = isVertical;
    constexpr uint32_t kSeparate[6] = {0, 1, 2, 2, 3, 0};
    const std::array<uint32_t, 4> corner = separate ? Corners(kSeparate, vertical) : std::array<uint32_t, 4>{0, 1, 2, 3};
    // Each quad's indices are those of the first quad plus a step a quad: 4 for a corner, `inner` for the others.
    // Edge slot j: the first edge's vertices for j < n, the second's from n on; band k is slots k and k + 1 of both.
    const auto m = static_cast<uint32_t>(n);
    auto slot = [&](uint32_t j, uint32_t& step) -> uint32_t {
        const uint32_t e = j < m ? 0 : 1, k = j - e * m;
        if (k == 0 || k == m - 1) {
            step = 4;
            return corner[2 * e + (k == 0 ? 0 : 1)];
        }
        step = static_cast<uint32_t>(inner);
        return static_cast<uint32_t>(insideAt) + e * (m - 2) + k - 1;
    };
    const size_t perQuadIdx = 6 * (n - 1);
    mNext.clear();
    mStep.clear();
    for (uint32_t k = 0; k + 1 < m; ++k)
        for (uint32_t j : {k, m + k, m + k + 1, m + k + 1, k + 1, k}) {
            uint32_t step = 0;
            mNext.push_back(slot(j, step));
            mStep.push_back(step);
        }
    const Boundary* bounds = mBoundaries.data();
    auto fill = [&](auto multiply) {
        constexpr bool kMul = decltype(multiply)::value;
        auto tint = [&](Color vertex, const Boundary& b) {
            if constexpr (kMul) return ToColor(Mul(ToBytes(vertex), b.bytes));
            else return b.color;
        };
        // The vertices inside one edge from `a` to `b`, from `o` on.
        auto inside = [&](UIVertex* o, const UIVertex& a, const UIVertex& b) {
            if (n == 2) return;
            const Edge edge(a, b);
            for (size_t k = 1; k + 1 < n; ++k) {
                const Boundary& at = bounds[k];
                // The vertex colour across the quad is needed only to multiply it.
                edge.At(o[k - 1], at.time, kMul ? tint(Color::Lerp(a.color, b.color, at.time), at) : at.color);
            }
        };
        const Boundary& first = bounds[0];
        const Boundary& last = bounds[n - 1];
        UIVertex* c = mVertices.data();
        UIVertex* o = mVertices.data() + insideAt;
        uint32_t* oi = mIndices.data();
        uint32_t* next = mNext.data();
        const uint32_t* step = mStep.data();
        for (size_t q = 0; q < quads; ++q, o += inner, c += 4, oi += perQuadIdx) {
            if (separate) {
                // The inside vertices first: they read the corners' own colours.
                inside(o, c[corner[0]], c[corner[1]]);
                inside(o + (n - 2), c[corner[2]], c[corner[3]]);
                c[corner[0]].color = tint(c[corner[0]].color, first);
                c[corner[1]].color = tint(c[corner[1]].color, last);
                c[corner[2]].color = tint(c[corner[2]].color, first);
                c[corner[3]].color = tint(c[corner[3]].color, last);
            } else {
                const std::array<uint32_t, 4> at = Corners(&idx[q * 6], vertical);
                const UIVertex& a0 = verts[at[0]];
                const UIVertex& b0 = verts[at[1]];
                const UIVertex& a1 = verts[at[2]];
                const UIVertex& b1 = verts[at[3]];
                c[0] = a0, c[0].color = tint(a0.color, first);
                c[1] = b0, c[1].color = tint(b0.color, last);
                c[2] = a1, c[2].color = tint(a1.color, first);
                c[3] = b1, c[3].color = tint(b1.color, last);
                inside(o, a0, b0);
                inside(o + (n - 2), a1, b1);
            }
            for (size_t i = 0; i < perQuadIdx; ++i) oi[i] = next[i], next[i] += step[i];
        }
    };
    mIndices.resize(quads * perQuadIdx);
    if (isMultiplyOriginalColor) fill(std::true_type{});
    else fill(std::false_type{});
    if (!separate) vh.Swap(mVertices, mIndices);  // the old mesh's lists are kept for the next rebuild
}
