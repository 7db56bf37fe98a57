/*
 * Draws canvases in units: each root or sorting-override canvas is walked into a flat list of
 * elements, neighbours with equal state are merged into batches, and the batches are drawn.
 * Graphic meshes are cached until dirty, and batches are rebuilt only when the new list differs
 * from the last one. Install adds two render hooks, one offering camera and world canvases to each
 * camera and one drawing overlay canvases, and both lead to DrawUnit. The overlay hook also
 * advances the frame counter that dates the caches and prunes old entries. All of this state sits
 * in the one State returned by S().
 */
#include "platform/ui/CanvasDrawer.h"

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>

#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Graphics.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/Shader.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Mask.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/UIUpdate.h"

namespace Engine {
namespace {

// Half the side of the rect a walk starts with; clipValid stays false beside it until a RectMask2D
// sets a real clip.
constexpr float kNoClip = 32767;

// What is remembered of a graphic between walks: its mesh, the rect the mesh was built for and the
// clip last sent to its clippable components.
struct GraphicCache {
    std::vector<UIVertex> vertices;
    std::vector<uint32_t> indices;
    long long seen = 0;
    Rect rect;
    // False until the first walk, so a new graphic is told its clip even when that equals the
    // defaults.
    bool clipKnown = false;
    Rect clip;
    bool clipValid = false;
};

// Stencil use of one element: 0 none, 1 mask write, 2 test inside masks, 3 unmask.
struct StencilKey {
    // depth counts the masks around the element without its own, so an outermost mask has depth 0.
    int role = 0, depth = 0;
    bool showGraphic = true;
    bool operator==(const StencilKey&) const = default;
    bool operator<(const StencilKey& o) const {
        return std::tie(role, depth, showGraphic) < std::tie(o.role, o.depth, o.showGraphic);
    }
};

// One draw of one graphic. A mask's graphic can appear twice in a list, before its children with
// role 1 and after them with role 3.
struct Element {
    Graphic* graphic;
    Matrix4x4 toUnit;
    float alpha;
    Material* material;
    Texture* texture;
    StencilKey stencil;
    Rect clip;
    bool clipValid;
    GraphicCache* cache;  // the graphic's entry in State::graphics (nodes stay put until pruned)
};

// A run of consecutive elements drawn with one call; the mesh holds their vertices in unit space.
struct Batch {
    std::unique_ptr<Mesh> mesh = std::make_unique<Mesh>();
    Material* material = nullptr;
    Ref<Texture> texture;
    StencilKey stencil;
    Rect clip;
    bool clipValid = false;
};

// last is the list the current batches were built from, and the two are replaced together. order
// leaves out the unmask draws, so a graphic is not listed a second time for them.
struct UnitCache {
    std::vector<Element> last;
    std::vector<Batch> batches;
    std::vector<Ref<Graphic>> order;
    long long seen = 0;
    bool hasMask = false;
};

struct State {
    bool installed = false;
    // frame counts overlay passes and is unrelated to the pipeline's own count, which
    // preparedFrame stores.
    long long rebuilds = 0, frame = 0;
    long long preparedFrame = -1;  // the render frame UIUpdate last ran for
    int drawCalls = 0;
    std::unordered_map<const Graphic*, GraphicCache> graphics;
    std::unordered_map<const Canvas*, UnitCache> units;
    // One clone per base material and key: equal pairs must give the same pointer, or SameBatch
    // could not merge them.
    std::map<std::pair<Material*, StencilKey>, std::unique_ptr<Material>> stencilMaterials;
};

State& S() {
    static State s;
    return s;
}

Material* DefaultMaterial() {
    static Ref<Shader> shader(Shader::Find("UI/Default"));
    // If the lookup finds no shader, the error shader takes its place.
    static Material m(shader ? shader.get() : Shader::ErrorShader());
    return &m;
}

// For two nested masks the outer one writes with reference 0 and the inner with 1, the inner
// children test 2, and the unmask draws then use 2 for the inner and 1 for the outer.
Material* StencilMaterial(Material* base, StencilKey k) {
    if (k.role == 0) return base;
    auto& slot = S().stencilMaterials[{base, k}];
    if (!slot) {
        slot = base->Clone();
        const float d = static_cast<float>(k.depth);
        switch (k.role) {
            case 1:  // the mask's graphic raises the stencil from d to d + 1 where it draws
                slot->SetFloat("_Stencil", d);
                slot->SetFloat("_StencilComp", k.depth == 0 ? 8 : 3);
                slot->SetFloat("_StencilOp", 3);
                // A hidden mask graphic still has to be drawn for its stencil, so only its colour
                // output is switched off.
                slot->SetFloat("_ColorMask", k.showGraphic ? 15 : 0);
                break;
            case 2:  // inside d masks
                slot->SetFloat("_Stencil", d);
                slot->SetFloat("_StencilComp", 3);
                slot->SetFloat("_StencilOp", 0);
                break;
            default:  // after the mask's children: lower it back
                slot->SetFloat("_Stencil", d + 1);
                slot->SetFloat("_StencilComp", 3);
                slot->SetFloat("_StencilOp", 4);
                slot->SetFloat("_ColorMask", 0);
                break;
        }
    }
    return slot.get();
}

Rect Intersect(Rect a, Rect b) {
    const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    // Rects that do not meet give size 0, never a negative one: x ranges 0..10 and 20..30 give
    // start 20 and width max(0, -10) = 0.
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// The rect of `t` in the unit canvas's space (axis-aligned bounds).
Rect RectInUnit(const RectTransform& t, const Matrix4x4& toUnit) {
    const Rect r = t.rect();
    const Vector3 a = toUnit.MultiplyPoint({r.xMin(), r.yMin(), 0}), b = toUnit.MultiplyPoint({r.xMax(), r.yMax(), 0});
    // A negative scale swaps the two corners; min and fabs still give a proper rect.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

// parent × the child's local TRS; most UI nodes are only moved, which needs no full product.
Matrix4x4 ChildMatrix(const Matrix4x4& parent, const Transform& t) {
    if (t.localRotation() == Quaternion::identity() && t.localScale() == Vector3(1, 1, 1)) {
        const Vector3 p = t.localPosition();
        // With no rotation or scale only the translation column changes. A parent with scale 2 and
        // offset 10 puts a child at x = 3 at 2 * 3 + 10 = 16.
        Matrix4x4 m = parent;
        for (int r = 0; r < 3; ++r)
            m.At(r, 3) = parent.At(r, 0) * p.x + parent.At(r, 1) * p.y + parent.At(r, 2) * p.z + parent.At(r, 3);
        return m;
    }
    return parent * Matrix4x4::TRS(t.localPosition(), t.localRotation(), t.localScale());
}

// An exact comparison, since the matrix is baked into the batch vertices and even a tiny move
// needs new ones.
bool SameMatrix(const Matrix4x4& a, const Matrix4x4& b) { return std::equal(a.m, a.m + 16, b.m); }

// Mesh contents are not compared here; Walker::anyDirty reports those.
bool SameElement(const Element& a, const Element& b) {
    return a.graphic == b.graphic && SameMatrix(a.toUnit, b.toUnit) && a.alpha == b.alpha && a.material == b.material &&
           a.texture == b.texture && a.stencil == b.stencil && a.clip == b.clip && a.clipValid == b.clipValid;
}

struct Walker {
    Canvas& unit;
    std::vector<Element>& out;
    bool& hasMask;
    const std::vector<Element>& previous;  // the last walk, in the same order when nothing moved
    bool anyDirty = false;

    void Graphic_(Graphic& g, const Matrix4x4& toUnit, float alpha, bool others, StencilKey stencil, Rect clip,
                  bool clipValid) {
        // The entry the last walk found at this place, else a lookup.
        const size_t at = out.size();
        GraphicCache& cache = at < previous.size() && previous[at].graphic == &g ? *previous[at].cache : S().graphics[&g];
        // Marked before any culling, so a graphic that is clipped away keeps its cache entry.
        cache.seen = S().frame;
        // A changed rect (anchors, a resized parent) also needs a new mesh.
        const RectTransform* rt = g.rectTransform();
        const Rect rect = rt ? rt->rect() : Rect{};
        // A newly made entry has no vertices, which forces the first build.
        if (g.verticesDirty() || g.materialDirty() || cache.vertices.empty() || rect != cache.rect) {
            cache.rect = rect;
            g.BuildMesh(cache.vertices, cache.indices);
            if (auto* cr = g.GetComponent<CanvasRenderer>()) {  // the cross-fade tint; alpha goes with the group's
                // The tint is baked into the cached vertices, so a new one shows with the next
                // build. Alpha is read on every walk instead.
                const Color t = cr->GetColor();
                if (t.r != 1 || t.g != 1 || t.b != 1)
                    for (UIVertex& v : cache.vertices) v.color = {v.color.r * t.r, v.color.g * t.g, v.color.b * t.b, v.color.a};
            }
            // Once clean, the same graphic's unmask visit later in the walk can reuse this mesh.
            g.ClearDirty();
            ++S().rebuilds;
            anyDirty = true;
        }
        // Mask stencil first, so modifiers see (and may change) the material the graphic would draw with.
        Material* m = StencilMaterial(g.material() ? g.material() : DefaultMaterial(), stencil);
        if (others || dynamic_cast<IMaterialModifier*>(&g))
            for (const auto& c : g.gameObject()->Components())
                if (auto* mod = dynamic_cast<IMaterialModifier*>(c.get())) {
                    // A switched-off modifier is passed over; one that is not a Behaviour has no
                    // such switch and is asked regardless.
                    auto* b = dynamic_cast<Behaviour*>(c.get());
                    if (b && !b->isActiveAndEnabled()) continue;
                    // Modifiers chain in component order, each receiving the previous result; null
                    // keeps the current material.
                    if (Material* r = mod->GetModifiedMaterial(m)) m = r;
                }
        // Alpha stays out of the cached mesh, so a fade rebuilds batches but not the graphic's own
        // mesh.
        if (auto* cr = g.GetComponent<CanvasRenderer>()) alpha *= cr->GetAlpha();
        // Clippable components hear about the clip only when it changes.
        if (!cache.clipKnown || cache.clip != clip || cache.clipValid != clipValid) {
            cache.clipKnown = true;
            cache.clip = clip;
            cache.clipValid = clipValid;
            for (const auto& c : g.gameObject()->Components())
                if (auto* cl = dynamic_cast<IClippable*>(c.get())) cl->SetClipRect(clip, clipValid);
        }
        Element e{&g, toUnit, alpha, m, g.drawTexture(), stencil, clip, clipValid, &cache};
        // Role 3 skips the bounds test, so the draw that lowers the stencil stays in the list.
        if (clipValid && stencil.role != 3) {
            // Wholly outside the clip: not drawn.
            float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
            for (const UIVertex& v : cache.vertices) {
                const Vector3 p = e.toUnit.MultiplyPoint(v.position);
                x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
            }
            // Touching edges count as outside: with a clip of 0..100 a graphic starting at x = 100
            // is dropped.
            if (cache.vertices.empty() || x1 <= clip.xMin() || x0 >= clip.xMax() || y1 <= clip.yMin() || y0 >= clip.yMax())
                return;
        }
        out.push_back(e);
    }

    // Transforms and group alpha are carried down the tree (each node's matrix from its parent's).
    void Walk(Transform* t, const Matrix4x4& parentToUnit, float parentAlpha, int maskDepth, Rect clip, bool clipValid) {
        GameObject* go = t->gameObject();
        // An inactive object ends the walk for its whole subtree.
        if (!go->activeInHierarchy()) return;
        const bool isUnit = t == unit.transform();
        // The unit's own transform is left out and applied when drawing, so moving the canvas
        // alone does not invalidate its batches.
        const Matrix4x4 toUnit = isUnit ? Matrix4x4::identity() : ChildMatrix(parentToUnit, *t);
        Graphic* g = nullptr;
        Mask* mask = nullptr;
        RectMask2D* rectMask = nullptr;
        float alpha = parentAlpha;
        const auto& comps = go->Components();
        for (const auto& c : comps) {
            Component* k = c.get();
            if (k == t) continue;  // the transform itself: none of the kinds below
            if (auto* gr = dynamic_cast<Graphic*>(k)) {  // the most common kind first
                // With several graphics on one object, the first enabled one is drawn.
                if (!g && gr->isActiveAndEnabled()) g = gr;
            } else if (auto* cv = dynamic_cast<Canvas*>(k)) {
                // A switched-off nested canvas draws nothing of its own.
                if (!isUnit && !cv->enabled()) return;
                // Such a canvas is a unit of its own, and drawing its subtree here too would show
                // it twice.
                if (!isUnit && cv->isActiveAndEnabled() && cv->overrideSorting()) return;
            } else if (auto* m = dynamic_cast<Mask*>(k)) {
                if (m->isActiveAndEnabled()) mask = m;
            } else if (auto* rm = dynamic_cast<RectMask2D*>(k)) {
                if (!rectMask && rm->isActiveAndEnabled()) rectMask = rm;
            } else if (auto* cg = dynamic_cast<CanvasGroup*>(k)) {
                // Under a parent alpha of 0.5 a group of 0.5 gives 0.25, or 0.5 when it ignores
                // parent groups.
                if (cg->isActiveAndEnabled()) alpha = (cg->ignoreParentGroups() ? 1.f : parentAlpha) * cg->alpha();
            }
        }
        if (rectMask)
            if (auto* rt = dynamic_cast<RectTransform*>(t)) {
                const Rect r = RectInUnit(*rt, toUnit);
                // Nested rect masks narrow each other. The new clip is set before the graphic is
                // handled, so it applies to this object as well as its children.
                clip = clipValid ? Intersect(clip, r) : r;
                clipValid = true;
                rectMask->PerformClipping(clip, clip.width > 0 && clip.height > 0);
            }
        // Without an enabled graphic a mask has no shape to write, so it is ignored;
        // MaterialForRendering keeps the same rule.
        if (!g) mask = nullptr;
        // More than two components means there is something besides the transform and the graphic
        // that may modify the material.
        const bool others = comps.size() > 2;
        if (mask) {
            hasMask = true;
            Graphic_(*g, toUnit, alpha, others, StencilKey{1, maskDepth, mask->showMaskGraphic()}, clip, clipValid);
        } else if (g) {
            Graphic_(*g, toUnit, alpha, others, maskDepth > 0 ? StencilKey{2, maskDepth, true} : StencilKey{}, clip,
                     clipValid);
        }
        const int childDepth = mask ? maskDepth + 1 : maskDepth;
        // Children follow their parent in the list and so draw over it.
        for (Transform* child : t->Children()) Walk(child, toUnit, alpha, childDepth, clip, clipValid);
        // The stencil is lowered after the children, so that later siblings see the level from
        // before this mask.
        if (mask) Graphic_(*g, toUnit, alpha, others, StencilKey{3, maskDepth, false}, clip, clipValid);
    }
};

bool SameBatch(const Batch& b, const Element& e) {
    // Clip rects matter only when they are in force; two unclipped elements merge whatever their
    // rects hold.
    return b.material == e.material && b.texture.Raw() == e.texture && b.stencil == e.stencil && b.clipValid == e.clipValid &&
           (!e.clipValid || b.clip == e.clip);
}

// Elements are baked in list order, and each is compared with the latest batch only. That keeps
// the paint order: materials A, B, A give three batches, not two.
void BuildBatches(UnitCache& u) {
    std::vector<Batch> batches;
    std::vector<Vector3> pos;
    std::vector<Vector2> uv0, uv1;
    std::vector<Color> col;
    std::vector<int> idx;
    // Hands the collected arrays to the newest batch's mesh. It has to run before a batch is added
    // and once more at the end, or the last batch would stay empty.
    auto flush = [&] {
        if (batches.empty()) return;
        Mesh& m = *batches.back().mesh;
        m.SetVertices(std::move(pos));
        m.SetUVs(std::move(uv0));
        m.SetUV2s(std::move(uv1));
        m.SetColors(std::move(col));
        m.SetTriangles(std::move(idx));
        // A moved-from vector has unspecified contents, so each is cleared before being filled
        // again.
        pos.clear(), uv0.clear(), uv1.clear(), col.clear(), idx.clear();
    };
    // Reuse the meshes of the previous batches (their GPU buffers).
    std::vector<std::unique_ptr<Mesh>> spare;
    for (Batch& b : u.batches) spare.push_back(std::move(b.mesh));
    // Reversed so that pop_back hands the meshes out in their old order, the first batch getting
    // the first mesh.
    std::reverse(spare.begin(), spare.end());
    for (const Element& e : u.last) {
        if (batches.empty() || !SameBatch(batches.back(), e)) {
            flush();
            Batch b;
            if (!spare.empty()) {
                b.mesh = std::move(spare.back());
                spare.pop_back();
            }
            b.material = e.material;
            b.texture = Ref<Texture>(e.texture);
            b.stencil = e.stencil;
            b.clip = e.clip;
            b.clipValid = e.clipValid;
            batches.push_back(std::move(b));
        }
        const GraphicCache& c = *e.cache;
        // Indices are local to each graphic: after a quad of 4 vertices the next one's 0, 1, 2
        // become 4, 5, 6.
        const int base = static_cast<int>(pos.size());
        for (const UIVertex& v : c.vertices) {
            pos.push_back(e.toUnit.MultiplyPoint(v.position));
            uv0.push_back(v.uv0);
            uv1.push_back(v.uv1);
            Color k = v.color;
            // Applied to a copy, because the cached colour must stay free of group alpha.
            k.a *= e.alpha;
            col.push_back(k);
        }
        for (uint32_t i : c.indices) idx.push_back(base + static_cast<int>(i));
    }
    flush();
    u.batches = std::move(batches);
}

// Runs on every 120th frame and drops entries unseen for more than 120. One last seen in frame 100
// survives frame 120 (age 20) and goes in frame 240 (age 140).
void Prune() {
    State& s = S();
    if (s.frame % 120 != 0) return;
    std::erase_if(s.graphics, [&](const auto& kv) { return s.frame - kv.second.seen > 120; });
    std::erase_if(s.units, [&](const auto& kv) { return s.frame - kv.second.seen > 120; });
}

Matrix4x4 OverlayViewProjection() {
    // One unit is one pixel with the origin in a corner, matching the pixel positions
    // UpdateRootTransform gives overlay canvases.
    return Graphics::Ortho(0, static_cast<float>(Screen::width()), 0, static_cast<float>(Screen::height()), -100000, 100000);
}

void Units(std::vector<Canvas*>& out) {
    for (Canvas* c : Canvas::all())
        if (c->isActiveAndEnabled() && c->drawsOwnUnit()) out.push_back(c);
}

}  // namespace

long long CanvasDrawer::meshRebuilds() { return S().rebuilds; }
int CanvasDrawer::lastDrawCalls() { return S().drawCalls; }

// Repeats the walk's choice of material for a single graphic, without drawing. The mask rules and
// the modifier chain must stay in step with Walker, or the two would disagree.
Material* CanvasDrawer::MaterialForRendering(const Graphic& g) {
    // The stencil variant its masks give it, as the walk finds it: its own mask, then masks above it.
    Canvas* unit = UnitOf(g);
    int depth = 0;
    // Counting starts at the parent, as the graphic's own mask is handled separately below.
    // Without a unit the depth stays 0.
    for (Transform* t = g.transform() ? g.transform()->parent() : nullptr; t && unit; t = t->parent()) {
        auto* m = t->GetComponent<Mask>();
        auto* mg = t->GetComponent<Graphic>();
        if (m && m->isActiveAndEnabled() && mg && mg->isActiveAndEnabled()) ++depth;
        // Tested after counting, so a mask on the unit canvas itself is included.
        if (t == unit->transform()) break;
    }
    StencilKey key = depth > 0 ? StencilKey{2, depth, true} : StencilKey{};
    // Under two masks a plain graphic gets role 2 at depth 2, while one that is itself a mask gets
    // role 1 at depth 2.
    if (auto* own = g.GetComponent<Mask>(); own && own->isActiveAndEnabled()) key = StencilKey{1, depth, own->showMaskGraphic()};
    Material* m = StencilMaterial(g.material() ? g.material() : DefaultMaterial(), key);
    for (const auto& c : g.gameObject()->Components())
        if (auto* mod = dynamic_cast<IMaterialModifier*>(c.get())) {
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if (b && !b->isActiveAndEnabled()) continue;
            if (Material* r = mod->GetModifiedMaterial(m)) m = r;
        }
    return m;
}

// The nearest qualifying canvas wins; nested canvases that do not override sorting are passed
// over, as they draw inline.
Canvas* CanvasDrawer::UnitOf(const Graphic& g) {
    for (Transform* t = g.transform(); t; t = t->parent())
        if (auto* c = t->GetComponent<Canvas>(); c && c->isActiveAndEnabled() && c->drawsOwnUnit()) return c;
    return nullptr;
}

// Reports the order of the last rebuild, so a unit that has not been drawn yet gives an empty
// list.
void CanvasDrawer::DrawOrder(Canvas& unit, std::vector<Graphic*>& out) {
    out.clear();
    // find rather than operator[], so that asking does not create a cache entry.
    auto it = S().units.find(&unit);
    if (it == S().units.end()) return;
    for (const Ref<Graphic>& g : it->second.order)
        if (g) out.push_back(g.get());
}

void CanvasDrawer::DrawUnit(Canvas& unit, const Matrix4x4& vp) {
    State& s = S();
    // Layout and text preparation come before the first canvas of a frame, whichever of the frame's render hooks
    // was added first (a canvas enabled before any text would otherwise draw ahead of them).
    if (s.preparedFrame != RenderPipeline::frameCount()) {
        s.preparedFrame = RenderPipeline::frameCount();
        UIUpdate::BeforeDraw();
    }
    // Must come before the walk, which reads the rects that depend on the canvas size.
    unit.UpdateRootTransform();
    UnitCache& u = s.units[&unit];
    u.seen = s.frame;
    std::vector<Element> now;
    now.reserve(u.last.size());
    bool hasMask = false;
    Walker w{unit, now, hasMask, u.last, false};
    // The walk starts at the unit and does not see the groups above it, so their combined alpha is
    // passed in.
    Transform* above = unit.transform()->parent();
    w.Walk(unit.transform(), Matrix4x4::identity(), above ? CanvasGroup::GroupAlpha(above) : 1.f, 0,
           Rect(-kNoClip, -kNoClip, 2 * kNoClip, 2 * kNoClip), false);
    // Batches are kept only if no mesh was rebuilt and both lists match element by element.
    const bool same = !w.anyDirty && now.size() == u.last.size() &&
                      std::equal(now.begin(), now.end(), u.last.begin(), SameElement);
    if (!same) {
        u.last = std::move(now);
        u.order.clear();
        for (const Element& e : u.last)
            if (e.stencil.role != 3) u.order.emplace_back(e.graphic);
        BuildBatches(u);
    }
    u.hasMask = hasMask;
    // Masks count up from 0, so marks left by an earlier unit must not remain.
    if (hasMask) Graphics::ClearStencil();
    const Matrix4x4 toWorld = unit.transform()->localToWorldMatrix();
    const int clipId = Shader::PropertyToID("_ClipRect"), texId = Shader::PropertyToID("_MainTex");
    const std::set<std::string> none, clipKw{"UNITY_UI_CLIP_RECT"}, red{"_ALPHA_FROM_RED"},
        both{"UNITY_UI_CLIP_RECT", "_ALPHA_FROM_RED"};
    const int before = Graphics::drawCalls();
    for (Batch& b : u.batches) {
        PropertySheet block;
        block.textures[texId] = b.texture;
        // The clip is passed as two corners, not position and size: x 10, y 20, width 30, height
        // 40 gives (10, 20, 40, 60).
        if (b.clipValid) block.vectors[clipId] = {b.clip.xMin(), b.clip.yMin(), b.clip.xMax(), b.clip.yMax()};
        auto* t2 = dynamic_cast<Texture2D*>(b.texture.get());
        const bool fromRed = t2 && t2->format() == TextureFormat::R8;
        const std::set<std::string>& kw = b.clipValid ? (fromRed ? both : clipKw) : (fromRed ? red : none);
        Graphics::DrawMeshNow(*b.mesh, 0, toWorld, vp, *b.material, 0, &block, &kw);
    }
    s.drawCalls = Graphics::drawCalls() - before;
}

void CanvasDrawer::Install() {
    State& s = S();
    // Every canvas calls this when enabled; adding the hooks twice would draw each unit twice.
    if (s.installed) return;
    s.installed = true;
    RenderPipeline::AddTransparentSource([](Camera& cam, std::vector<SortedDrawItem>& out) {
        std::vector<Canvas*> units;
        Units(units);
        const Matrix4x4 view = cam.worldToCameraMatrix();
        for (Canvas* c : units) {
            const RenderMode mode = c->effectiveRenderMode();
            if (mode == RenderMode::ScreenSpaceOverlay) continue;
            Canvas* root = c->rootCanvas();
            // A camera canvas shows only in its root's camera.
            if (mode == RenderMode::ScreenSpaceCamera && root->worldCamera() != &cam) continue;
            if (mode == RenderMode::WorldSpace) {
                const int layer = c->gameObject()->layer();
                // The range check comes first because shifting a 32-bit value by 32 or more is
                // undefined. Layer 5 tests mask bit 32.
                if (layer < 0 || layer >= 32 || !(cam.cullingMask() & (1u << layer))) continue;
            }
            // The root is placed before the distance is measured. A nested unit needs this as
            // well, since its own UpdateRootTransform call returns at once.
            root->UpdateRootTransform();
            SortedDrawItem item;
            item.sortingLayer = c->sortingLayerID();
            item.sortingOrder = c->sortingOrder();
            item.distance = -view.MultiplyPoint(c->transform()->position()).z;
            item.sequence = c->GetInstanceID();
            // The item is drawn later, so it holds a Ref and checks it then instead of keeping a
            // bare pointer.
            Ref<Canvas> ref(c);
            item.draw = [ref](const Matrix4x4& vp) {
                if (ref) DrawUnit(*ref, vp);
            };
            out.push_back(std::move(item));
        }
    });
    RenderPipeline::AddOverlayPass([] {
        // Advanced before drawing, so everything drawn in this pass is stamped with the new frame.
        ++S().frame;
        std::vector<Canvas*> units;
        Units(units);
        std::erase_if(units, [](Canvas* c) { return c->effectiveRenderMode() != RenderMode::ScreenSpaceOverlay; });
        // Stable, so canvases with equal order stay in the order they were enabled, later ones on
        // top.
        std::stable_sort(units.begin(), units.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
        const Matrix4x4 vp = OverlayViewProjection();
        for (Canvas* c : units) DrawUnit(*c, vp);
        // Pruned last, when the entries used in this pass already carry the current frame.
        Prune();
    });
}

}  // namespace Engine
