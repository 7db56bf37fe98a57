/*
 * Builds the mesh of a sprite image as one quad, a grid of border and middle pieces, or a partial
 * fill. OnPopulateMesh fits the rect to the sprite's aspect where asked, then picks the builder
 * for the image type. Each builder maps places in the rect to the sprite's part of its texture,
 * which outerUV supplies. The rect used is remembered in mMeshRect, and PrepareForDraw compares it
 * with the current one to mark the mesh dirty after a resize. Sprite changes and enabling also ask
 * for a new layout, since the preferred size comes from the sprite.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Transform.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/UIUpdate.h"

namespace Engine {

namespace {

// One piece of an axis: where it starts and ends in the rect, and the texture coordinates at those
// two ends.
struct Segment {
    float p0, p1, uv0, uv1;
};

// Pieces of one axis: a border, the middle (stretched, or repeated in tiles of `tile`), a border.
void AxisSegments(float start, float size, float b0, float b1, float o0, float i0, float i1, float o1, float tile,
                  bool tiled, int maxTiles, std::vector<Segment>& out) {
    out.clear();
    const float sum = b0 + b1;
    // `sum` is taken before scaling, so both borders use the same factor: borders 30 and 10 in a
    // size of 20 become 15 and 5, and no middle is left.
    if (sum > size && sum > 0) {  // a rect smaller than its borders shrinks them alike
        b0 *= size / sum;
        b1 *= size / sum;
    }
    if (b0 > 0) out.push_back({start, start + b0, o0, i0});
    const float m0 = start + b0, m1 = start + size - b1;
    if (m1 > m0) {
        if (!tiled || tile <= 0) {
            out.push_back({m0, m1, i0, i1});
        } else {
            // Caps the number of tiles: a middle of 1000 with tiles of 5 and a limit of 128 uses
            // tiles of 7.8125.
            tile = std::max(tile, (m1 - m0) / static_cast<float>(maxTiles));
            // The small margin stops rounding in the repeated addition from adding a sliver tile
            // at the end.
            for (float x = m0; x < m1 - 1e-4f; x += tile) {
                const float e = std::min(x + tile, m1);
                // The last tile is cut, not squeezed: a middle of 100 with tiles of 40 gives 40,
                // 40 and 20, and the last shows half the texture span.
                out.push_back({x, e, i0, i0 + (i1 - i0) * (e - x) / tile});
            }
        }
    }
    if (b1 > 0) out.push_back({start + size - b1, start + size, i1, o1});
}

void AddQuad(VertexHelper& vh, Color c, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
    const UIVertex q[4] = {
        UIVertex::Make({x0, y0, 0}, c, {u0, v0}),
        UIVertex::Make({x0, y1, 0}, c, {u0, v1}),
        UIVertex::Make({x1, y1, 0}, c, {u1, v1}),
        UIVertex::Make({x1, y0, 0}, c, {u1, v0}),
    };
    vh.AddUIVertexQuad(q);
}

// A quarter turn with y up: clockwise takes (0, 1) to (1, 0), counter-clockwise to (-1, 0).
Vector2 Rotate(Vector2 d, bool clockwise) { return clockwise ? Vector2{d.y, -d.x} : Vector2{-d.y, d.x}; }

}  // namespace

Image::~Image() { UIUpdate::Unregister(this); }

void Image::SetSprite(Sprite* s) {
    if (mSprite.get() == s) return;
    mSprite = Ref<Sprite>(s);
    SetAllDirty();
    if (RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void Image::SetNativeSize() {
    Sprite* s = sprite();
    RectTransform* rt = rectTransform();
    if (!s || !rt) return;
    // With both anchors at one point the size delta is the size itself, not an addition to the
    // parent's extent.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({s->rect().width, s->rect().height});
    SetVerticesDirty();
}

void Image::OnEnable() {
    Graphic::OnEnable();
    UIUpdate::Register(this, this);
    if (RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void Image::OnDisable() {
    UIUpdate::Unregister(this);
    Graphic::OnDisable();
}

void Image::PrepareForDraw() {
    RectTransform* rt = rectTransform();
    // mMeshRect changes only when the mesh is populated, so a resize keeps marking the image until
    // it is rebuilt.
    if (rt && !(rt->rect() == mMeshRect)) SetVerticesDirty();
}

Texture2D* Image::mainTexture() const {
    Sprite* s = sprite();
    return s ? s->texture() : nullptr;
}

float Image::preferredWidth() const {
    Sprite* s = sprite();
    if (!s) return 0;
    // The middle can stretch or repeat to any length, so only the left and right borders (x and z)
    // need room.
    if (mType == Type::Sliced || mType == Type::Tiled) return s->border().x + s->border().z;
    return s->rect().width;
}

float Image::preferredHeight() const {
    Sprite* s = sprite();
    if (!s) return 0;
    if (mType == Type::Sliced || mType == Type::Tiled) return s->border().y + s->border().w;
    return s->rect().height;
}

Rect Image::outerUV() const {
    Sprite* s = sprite();
    Texture2D* t = s ? s->texture() : nullptr;
    // Also keeps the divisions below away from a texture without size.
    if (!t || t->width() <= 0 || t->height() <= 0) return {0, 0, 1, 1};
    const float W = static_cast<float>(t->width()), H = static_cast<float>(t->height());
    const Rect r = s->rect();
    return {r.x / W, r.y / H, r.width / W, r.height / H};
}

void Image::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    // Stored before the aspect fit below, because PrepareForDraw compares it with the unfitted
    // rect; the fitted one would differ each time.
    mMeshRect = r;
    Sprite* s = sprite();
    if (s && mPreserveAspect && (mType == Type::Simple || mType == Type::Filled) && s->rect().height > 0 && r.height > 0) {
        const float spriteRatio = s->rect().width / s->rect().height, rectRatio = r.width / r.height;
        const Vector2 pivot = rt->pivot();
        // The sprite is wider than the rect, so width stays and height shrinks, with the spare
        // room shared out by the pivot. A 200×100 sprite in a 100×100 rect gets height 50, and a
        // pivot of 0.5 moves it up by 25.
        if (spriteRatio > rectRatio) {
            const float h = r.width / spriteRatio;
            r.y += (r.height - h) * pivot.y;
            r.height = h;
        } else {
            const float w = r.height * spriteRatio;
            r.x += (r.width - w) * pivot.x;
            r.width = w;
        }
    }
    const bool bordered = s && !(s->border() == Vector4{});
    switch (mType) {
        case Type::Sliced:
            // SlicedOrTiledMesh reads the sprite without a null check, so both of its callers here
            // make sure there is one.
            if (bordered) return SlicedOrTiledMesh(vh, r, false);
            return SimpleMesh(vh, r);
        case Type::Tiled:
            if (s) return SlicedOrTiledMesh(vh, r, true);
            return SimpleMesh(vh, r);
        case Type::Filled:
            return FilledMesh(vh, r);
        case Type::Simple:
        default:
            return SimpleMesh(vh, r);
    }
}

void Image::SimpleMesh(VertexHelper& vh, Rect r) const {
    const Rect uv = outerUV();
    AddQuad(vh, mColor, r.xMin(), r.yMin(), r.xMax(), r.yMax(), uv.xMin(), uv.yMin(), uv.xMax(), uv.yMax());
}

void Image::SlicedOrTiledMesh(VertexHelper& vh, Rect r, bool tiled) const {
    Sprite* s = sprite();
    const Rect o = outerUV();
    const Vector4 b = s->border();
    const Rect sr = s->rect();
    // Inner texture coordinates: the outer ones less the borders.
    const float du = sr.width > 0 ? o.width / sr.width : 0, dv = sr.height > 0 ? o.height / sr.height : 0;
    // Borders are in sprite pixels, and du and dv turn them into texture units. A 64 pixel wide
    // sprite covering 0.5 of the texture, with a left border of 16, has its inner edge 0.125
    // further in.
    const float iu0 = o.xMin() + b.x * du, iu1 = o.xMax() - b.z * du, iv0 = o.yMin() + b.y * dv, iv1 = o.yMax() - b.w * dv;
    // At most about 16k quads: tiles grow beyond that.
    std::vector<Segment> xs, ys;
    AxisSegments(r.x, r.width, b.x, b.z, o.xMin(), iu0, iu1, o.xMax(), sr.width - b.x - b.z, tiled, 128, xs);
    AxisSegments(r.y, r.height, b.y, b.w, o.yMin(), iv0, iv1, o.yMax(), sr.height - b.y - b.w, tiled, 128, ys);
    const bool hasLeft = b.x > 0, hasBottom = b.y > 0, hasRight = b.z > 0, hasTop = b.w > 0;
    for (size_t yi = 0; yi < ys.size(); ++yi)
        for (size_t xi = 0; xi < xs.size(); ++xi) {
            // The first or last piece is a border only if that border has a width, as AxisSegments
            // leaves out empty ones. Without a left border, piece 0 already belongs to the middle.
            const bool middleX = !(hasLeft && xi == 0) && !(hasRight && xi + 1 == xs.size());
            const bool middleY = !(hasBottom && yi == 0) && !(hasTop && yi + 1 == ys.size());
            if (!mFillCenter && middleX && middleY) continue;
            const Segment& x = xs[xi];
            const Segment& y = ys[yi];
            AddQuad(vh, mColor, x.p0, y.p0, x.p1, y.p1, x.uv0, y.uv0, x.uv1, y.uv1);
        }
}

void Image::FilledMesh(VertexHelper& vh, Rect r) const {
    const float amount = Mathf::Clamp01(mFillAmount);
    if (amount < 0.001f) return;
    const Rect uv = outerUV();
    auto put = [&](Vector2 n) {  // normalized place in the rect
        vh.AddVert({r.x + n.x * r.width, r.y + n.y * r.height, 0}, mColor, {uv.x + n.x * uv.width, uv.y + n.y * uv.height});
    };
    if (mFillMethod == FillMethod::Horizontal || mFillMethod == FillMethod::Vertical) {
        float x0 = 0, x1 = 1, y0 = 0, y1 = 1;
        // Origin 1 fills from the far end by moving the near edge: an amount of 0.25 covers 0.75
        // to 1, any other origin covers 0 to 0.25.
        if (mFillMethod == FillMethod::Horizontal)
            (mFillOrigin == 1 ? x0 : x1) = mFillOrigin == 1 ? 1 - amount : amount;
        else
            (mFillOrigin == 1 ? y0 : y1) = mFillOrigin == 1 ? 1 - amount : amount;
        // Rect and texture are cut at the same fractions, so the image is uncovered rather than
        // squeezed.
        AddQuad(vh, mColor, r.x + x0 * r.width, r.y + y0 * r.height, r.x + x1 * r.width, r.y + y1 * r.height,
                uv.x + x0 * uv.width, uv.y + y0 * uv.height, uv.x + x1 * uv.width, uv.y + y1 * uv.height);
        return;
    }
    // Radial: a pivot and quarter turns swept from a start direction; each quarter is a box of the rect
    // (normalized space) whose own square space the sweep angle is measured in.
    const int origin = ((mFillOrigin % 4) + 4) % 4;
    Vector2 pivot, start;
    int quarters = 0;
    if (mFillMethod == FillMethod::Radial360) {
        static const Vector2 kStart[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};  // bottom, right, top, left
        pivot = {0.5f, 0.5f};
        start = kStart[origin];
        quarters = 4;
    } else if (mFillMethod == FillMethod::Radial180) {
        static const Vector2 kPivot[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};  // bottom, left, top, right
        pivot = kPivot[origin];
        const Vector2 inward{0.5f - pivot.x == 0 ? 0 : (0.5f - pivot.x) * 2, 0.5f - pivot.y == 0 ? 0 : (0.5f - pivot.y) * 2};
        // Starts a quarter turn before the inward direction, so the two quarters sweep the half
        // plane inside the rect. From the bottom, inward is up, and a clockwise fill runs from
        // left over up to right.
        start = Rotate(inward, !mFillClockwise);
        quarters = 2;
    } else {
        static const Vector2 kPivot[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};  // bottom-left, top-left, top-right, bottom-right
        pivot = kPivot[origin];
        const Vector2 e1{pivot.x == 0 ? 1.f : -1.f, 0}, e2{0, pivot.y == 0 ? 1.f : -1.f};
        // Clockwise runs from the edge whose turn to the other is clockwise.
        const bool e1First = (e1.x * e2.y - e1.y * e2.x < 0) == mFillClockwise;
        start = e1First ? e1 : e2;
        quarters = 1;
    }
    // Distance from the pivot to the rect's edge along an axis direction, in normalized space: 0.5
    // each way from the centre, 1 across the whole rect.
    auto extent = [&](Vector2 d) { return d.x > 0 ? 1 - pivot.x : d.x < 0 ? pivot.x : d.y > 0 ? 1 - pivot.y : pivot.y; };
    Vector2 d0 = start;
    for (int k = 0; k < quarters; ++k) {
        const Vector2 d1 = Rotate(d0, mFillClockwise);
        // The share of this quarter that is covered. An amount of 0.6 over four quarters is 2.4
        // quarters, giving 1, 1, 0.4 and 0.
        const float f = Mathf::Clamp01(amount * static_cast<float>(quarters) - static_cast<float>(k));
        const float e0 = extent(d0), e1 = extent(d1);
        if (f > 0.0001f && e0 > 0 && e1 > 0) {
            // In the quarter's own square: a along d0, b along d1; the covered part of angle ≤ f × 90°.
            auto at = [&](float a, float b) { return pivot + d0 * (a * e0) + d1 * (b * e1); };
            const float angle = f * Mathf::PI / 2;
            // Earlier quarters have already added vertices, so this quarter's triangle indices
            // must be offset by their count.
            const int base = vh.currentVertCount();
            put(at(0, 0));
            put(at(1, 0));
            int count = 2;
            if (f >= 0.9999f) {
                put(at(1, 1));
                put(at(0, 1));
                count = 4;
            } else if (angle <= Mathf::PI / 4) {
                // Up to 45° the sweep line leaves the square through the side a = 1, at height
                // tan(angle): f = 0.4 is 36°, so b is about 0.73.
                put(at(1, std::tan(angle)));
                count = 3;
            } else {
                // Past 45° the line leaves through the side b = 1, so the corner is needed too: at
                // 60° the last point has a of about 0.58.
                put(at(1, 1));
                put(at(1 / std::tan(angle), 1));
                count = 4;
            }
            // A fan around the pivot vertex: three points give one triangle, four give (0, 1, 2)
            // and (0, 2, 3).
            for (int i = 1; i + 1 < count; ++i) vh.AddTriangle(base, base + i, base + i + 1);
        }
        // The end direction of this quarter is the start of the next, which keeps the quarters
        // joined.
        d0 = d1;
    }
}

}  // namespace Engine
