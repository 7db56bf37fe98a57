// UI graphic modifiers: meshes they produce and what an overlay canvas draws with them.
#include "EffectsFixture.h"
#include "HUD/Common/UIExtension/CircleUI.h"
#include "HUD/Common/UIExtension/InvertMask.h"
#include "HUD/Common/UIExtension/ShapeImage.h"
#include "HUD/Common/UIExtension/ShapeText.h"
#include "HUD/Common/UIExtension/TextSpacing.h"
#include "HUD/Common/UIExtension/UIChangeEffStencil.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Mask.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Text.h"
#include "support/UIObjects.h"

using namespace Engine;

namespace {

// Builds one UI component at a time under a canvas made afresh for each test and checks its mesh,
// its pixels or the materials it hands out. Mesh methods are called directly and need no frame,
// while pixels are read only after frames have run. Box puts a graphic's local origin at its
// bottom-left corner, so mesh positions can be written straight from the rect. An expected channel
// of -1 leaves that channel unchecked.
class ModifiersTest : public EffectsFixture {
protected:
    void SetUp() override {
        EffectsFixture::SetUp();
        canvas = TestSupport::NewCanvas()->gameObject();
    }
    // A child of `parent` whose rect covers [x0, x1) x [y0, y1) (pivot at its bottom-left).
    template <class G>
    G* Box(Transform* parent, float x0, float y0, float x1, float y1, Color c = Color::white()) {
        return TestSupport::PixelBox<G>("Box", parent, x0, y0, x1, y1, c);
    }
    // Left edge of each quad of a graphic's mesh, after its mesh effects.
    static std::vector<float> QuadLefts(Graphic& g, bool withEffects) {
        // Calling the mesh methods by hand gives the mesh with or without its effects. Vertices
        // are read in fours and the first of each four is taken as the left edge, so eight
        // vertices give two entries (vertices 0 and 4); fewer than four left over are dropped.
        VertexHelper vh;
        g.OnPopulateMesh(vh);
        if (withEffects)
            for (auto* fx : g.gameObject()->GetComponents<BaseMeshEffect>()) fx->ModifyMesh(vh);
        std::vector<float> out;
        for (int i = 0; i + 3 < vh.currentVertCount(); i += 4) out.push_back(vh.vertices()[static_cast<size_t>(i)].position.x);
        return out;
    }
    GameObject* canvas = nullptr;
};

// Each line is spaced on its own. At spacing 10, quad i of n shifts by 10 * i when left aligned,
// 10 * (i - (n - 1)) when right aligned and 10 * (i - (n - 1) / 2) when centred. In "ab\ncd" the
// first line counts its line feed, so n is 3 and gives -10, 0, 10; the last line has n = 2 and
// gives -5, 5.
TEST_F(ModifiersTest, TextSpacingMovesCharactersByLineAndAlignment) {
    struct Case {
        const char* text;
        TextAnchor alignment;
        std::vector<float> shifts;  // per quad (line feeds have one)
    } cases[] = {
        {"abc", TextAnchor::MiddleCenter, {-10, 0, 10}},
        {"abc", TextAnchor::UpperLeft, {0, 10, 20}},
        {"abc", TextAnchor::LowerRight, {-20, -10, 0}},
        {"ab\ncd", TextAnchor::MiddleCenter, {-10, 0, 10, -5, 5}},
        {"ab\ncd\nef", TextAnchor::MiddleLeft, {0, 10, 20, 0, 10, 20, 0, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto* text = Box<Text>(canvas->transform(), 0, 0, 200, 100);
        text->SetText(c.text);
        text->SetAlignment(c.alignment);
        text->gameObject()->AddComponent<TextSpacing>()->_textSpacing = 10;
        // Subtracting the unspaced mesh of the same text cancels glyph widths and alignment
        // offsets, leaving the shift alone.
        const auto before = QuadLefts(*text, false), after = QuadLefts(*text, true);
        ASSERT_EQ(after.size(), c.shifts.size());
        for (size_t i = 0; i < after.size(); ++i) EXPECT_NEAR(after[i] - before[i], c.shifts[i], 1e-3) << i;
        Object::DestroyImmediate(text->gameObject());
    }
    auto* image = Box<Image>(canvas->transform(), 0, 0, 4, 4);
    image->gameObject()->AddComponent<TextSpacing>();
    RunFrames(1);
    EXPECT_EQ(Count("Missing Text component"), 1);
}

// The shear works from the bottom-left origin: x gains shearX * y, and y gains shearY * x. The
// corner (10, 20) reaches x = 10 + 20 = 30 in the first case and y = 20 + 10 = 30 in the second.
TEST_F(ModifiersTest, ShapeImageShearsItsMeshAndPixels) {
    struct Case {
        float sx, sy;
        Vector3 corner;  // (10, 20) after the shear
    } cases[] = {{1, 0, {30, 20, 0}}, {0, 1, {10, 30, 0}}};
    for (const Case& c : cases) {
        auto* img = Box<ShapeImage>(canvas->transform(), 0, 0, 10, 20);
        img->shearX = c.sx;
        img->shearY = c.sy;
        VertexHelper vh;
        img->OnPopulateMesh(vh);
        bool found = false;
        for (const UIVertex& v : vh.vertices()) found = found || (v.position - c.corner).Magnitude() < 1e-4f;
        EXPECT_TRUE(found) << c.sx << "," << c.sy;
        Object::DestroyImmediate(img->gameObject());
    }
    auto* img = Box<ShapeImage>(canvas->transform(), 0, 0, 8, 8, Color(0, 1, 0, 1));
    Lua().SetGlobal("img", img);
    Run("img.shearX = 1");
    RunFrames(1);
    // Row 7 is sampled at y = 7.5, where the square covers x 7.5 to 15.5: pixel 2 is bare and
    // pixel 14 filled. Row 0 moves by only 0.5 and still covers pixel 2.
    ExpectPx(2, 7, {0, 0, 0, -1});  // the top row starts 7.5 to the right
    ExpectPx(14, 7, {0, 255, 0, -1});
    ExpectPx(2, 0, {0, 255, 0, -1});
}

TEST_F(ModifiersTest, ShapeTextBendsFreshGeometryAndKeepsItsCentre) {
    auto* label = Box<RichTextLabel>(canvas->transform(), 0, 0, 32, 32);
    label->SetText("HH");
    label->SetFontSize(14);
    auto* shape = label->gameObject()->AddComponent<ShapeText>();
    shape->perspectiveCenter = {16, 16};
    EXPECT_TRUE(shape->isInitialized);
    EXPECT_FALSE(shape->originalVertices.empty());
    // perspectiveCenter is the fixed point of the bend, here the middle of the label. A point 100
    // to its right is pulled in towards it, so its x drops below 116.
    const Vector3 centre = shape->Apply({16, 16, 0});
    EXPECT_NEAR(centre.x, 16, 1e-5);
    EXPECT_NEAR(centre.y, 16, 1e-5);
    const Vector3 far = shape->Apply({116, 16, 0});
    EXPECT_LT(far.x, 116);
    RunFrames(1);
    std::vector<int> once;
    for (int x = 0; x < 32; ++x) once.push_back(Px(x, 28)[0] + Px(x, 20)[0]);
    // Repeated updates must leave the picture as it was. If an update bent vertices that were
    // already bent, the text would move further with each call and the column sums would differ.
    shape->UpdateText();
    shape->UpdateText();
    RunFrames(2);
    std::vector<int> twice;
    for (int x = 0; x < 32; ++x) twice.push_back(Px(x, 28)[0] + Px(x, 20)[0]);
    EXPECT_EQ(once, twice);
    // At distance 0 the text is drawn as laid out.
    Lua().SetGlobal("shape", shape);
    Run("shape:SetPerspectiveDistance(0)");
    RunFrames(1);
    std::vector<int> flat;
    for (int x = 0; x < 32; ++x) flat.push_back(Px(x, 28)[0] + Px(x, 20)[0]);
    shape->SetEnabled(false);
    RunFrames(1);
    std::vector<int> plain;
    for (int x = 0; x < 32; ++x) plain.push_back(Px(x, 28)[0] + Px(x, 20)[0]);
    EXPECT_EQ(flat, plain);
    // The reset also works while the component is disabled, and brings the distance back from 0.
    Run("shape:ResetToOriginal()");
    EXPECT_FLOAT_EQ(Eval<float>("return shape:GetPerspectiveDistance()"), 100);
    EXPECT_FLOAT_EQ(Eval<float>("return shape:GetPerspectiveAngle()"), 30);
}

TEST_F(ModifiersTest, ShapeTextBendsItsInlineSpritesToo) {
    Texture2D sheet("dot", 4, 4, std::vector<uint8_t>(64, 255));
    Sprite dot("dot", &sheet, Rect(0, 0, 4, 4), {0.5f, 0.5f});
    auto* label = Box<RichTextLabel>(canvas->transform(), 0, 0, 32, 32);
    label->SetFontSize(12);
    label->SetSpriteAsset({Ref<Sprite>(&dot)});
    label->SetText("<sprite name=\"dot\">");
    RunFrames(1);
    ASSERT_EQ(label->transform()->childCount(), 1);
    auto* sprites = label->transform()->GetChild(0)->gameObject()->GetComponent<RichTextSpriteGraphic>();
    ASSERT_NE(sprites, nullptr);
    VertexHelper raw;
    label->PopulateSpriteMesh(raw, &sheet);
    ASSERT_EQ(raw.currentVertCount(), 4);
    float left = 1e9f, top = -1e9f;
    for (const UIVertex& v : raw.vertices()) left = std::min(left, v.position.x), top = std::max(top, v.position.y);
    // Truncating and then stepping one pixel inwards keeps the sample within the quad: a left of
    // 3.2 gives column 4, and a top of 28.6 gives row 27.
    const int cx = static_cast<int>(left) + 1, cy = static_cast<int>(top) - 1;  // just inside the top-left corner
    ExpectPx(cx, cy, {255, 255, 255, -1});

    auto* shape = label->gameObject()->AddComponent<ShapeText>();
    shape->perspectiveCenter = {16, 16};
    EXPECT_EQ(shape->originalVertices.size(), 4u);  // no glyphs, the sprite's quad
    RunFrames(1);
    VertexHelper bent;
    sprites->OnPopulateMesh(bent);
    ASSERT_EQ(bent.currentVertCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const Vector3 want = shape->Apply(raw.vertices()[static_cast<size_t>(i)].position);
        EXPECT_LT((bent.vertices()[static_cast<size_t>(i)].position - want).Magnitude(), 1e-4f) << i;
    }
    // The corner moved in towards the centre by more than a pixel each way.
    ExpectPx(cx, cy, {0, 0, 0, -1});
    shape->SetEnabled(false);
    label->SetVerticesDirty();
    RunFrames(1);
    ExpectPx(cx, cy, {255, 255, 255, -1});
}

TEST_F(ModifiersTest, CircleUIBuildsAFanAndDrawsNothingBelowThreeSegments) {
    auto* circle = Box<CircleUI>(canvas->transform(), 16, 16, 17, 17, Color(1, 1, 0, 1));
    circle->Radius = 10;
    circle->Segments = 3;
    VertexHelper vh;
    circle->OnPopulateMesh(vh);
    ASSERT_EQ(vh.currentVertCount(), 4);
    // Vertex 0 is the centre and 1 to 3 are the rim. Each triangle joins the centre to two rim
    // neighbours, and the last wraps back to vertex 1, so no rim vertex is repeated to close the
    // circle.
    EXPECT_EQ(vh.indices(), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 1}));
    EXPECT_NEAR(vh.vertices()[1].position.x, 10, 1e-4);
    EXPECT_NEAR(vh.vertices()[2].position.y, -8.660254f, 1e-4);  // clockwise from (R, 0)
    Lua().SetGlobal("circle", static_cast<CircleUI*>(circle));
    Run("circle.Segments = 24 circle.Radius = 8");
    RunFrames(1);
    ExpectPx(16, 16, {255, 255, 255, -1});  // its vertices are opaque white
    // The pixel centre (16.5, 22.5) lies about 6.5 from the circle's centre, inside radius 8;
    // (22.5, 22.5) lies about 9.2 away, outside it.
    ExpectPx(16, 22, {255, 255, 255, -1});
    ExpectPx(22, 22, {0, 0, 0, -1});
    Run("circle.Segments = 2");
    RunFrames(1);
    ExpectPx(16, 16, {0, 0, 0, -1});
}

TEST_F(ModifiersTest, InvertMaskDrawsOutsideItsMaskOnly) {
    auto* hole = Box<Image>(canvas->transform(), 8, 8, 24, 24);
    hole->gameObject()->AddComponent<Mask>()->SetShowMaskGraphic(false);
    // The cover is placed relative to the hole, so -8 to 24 becomes 0 to 32 on the canvas and
    // reaches past the mask on all sides.
    auto* cover = Box<InvertMask>(hole->transform(), -8, -8, 24, 24, Color(0, 0, 1, 1));
    (void)cover;
    RunFrames(1);
    ExpectPx(2, 2, {0, 0, 255, -1});
    ExpectPx(30, 16, {0, 0, 255, -1});
    ExpectPx(16, 16, {0, 0, 0, -1});
    ExpectPx(9, 9, {0, 0, 0, -1});
}

TEST_F(ModifiersTest, StencilCopiesAreSharedCountedAndGiveSourcesBack) {
    Material* source = MakeMaterial("UI/Default", Color::white());
    Material* other = MakeMaterial("UI/Default", Color::white());
    auto make = [&](Material* m, int stencil) {
        MeshRenderer* r = Cube({0, 0, 0}, m);
        auto* go = GameObject::Create("Stencil");
        // Kept inactive until its fields are set, because the component applies them when it
        // becomes active.
        go->SetActive(false);
        auto* s = go->AddComponent<UIChangeEffStencil>();
        s->stencilID = stencil;
        s->StencilComp = 3;
        s->renderers = {Ref<Renderer>(r), Ref<Renderer>()};
        go->SetActive(true);
        return std::pair<UIChangeEffStencil*, Renderer*>{s, r};
    };
    auto [a, ra] = make(source, 2);
    auto [b, rb] = make(source, 2);
    auto [c, rc] = make(other, 2);
    auto [d, rd] = make(source, 3);
    EXPECT_EQ(ra->sharedMaterial(), rb->sharedMaterial());
    EXPECT_NE(ra->sharedMaterial(), rc->sharedMaterial());
    EXPECT_NE(ra->sharedMaterial(), rd->sharedMaterial());
    EXPECT_EQ(ra->sharedMaterial()->GetInt("_Stencil"), 2);
    EXPECT_EQ(ra->sharedMaterial()->GetInt("_StencilComp"), 3);
    EXPECT_EQ(source->GetInt("_Stencil"), 0);
    // ID 2 holds two copies, one for source (shared by a and b) and one for other; d's copy is
    // filed under ID 3.
    EXPECT_EQ(UIChangeEffStencil::materialDic[2].size(), 2u);
    Material* shared = ra->sharedMaterial();
    // Removing one of two users gives its renderer the source back but keeps the shared copy,
    // since b still draws with it; the entry count therefore stays at 2.
    Object::DestroyImmediate(a->gameObject());
    EXPECT_EQ(ra->sharedMaterial(), source);
    EXPECT_EQ(rb->sharedMaterial(), shared);
    EXPECT_EQ(UIChangeEffStencil::materialDic[2].size(), 2u);
    // A skeleton graphic's copy of the same source is its own entry, drawn in queue 3002.
    auto* graphic = Box<Image>(canvas->transform(), 0, 0, 4, 4);
    graphic->SetMaterial(source);
    auto* go = GameObject::Create("SkeletonStencil");
    go->SetActive(false);
    auto* e = go->AddComponent<UIChangeEffStencil>();
    e->stencilID = 2;
    e->skeletonUiGraphics = {Ref<Graphic>(graphic)};
    go->SetActive(true);
    // With a shared entry, queue 3002 would also apply to the mesh renderer's copy, so the graphic
    // must get a material of its own.
    EXPECT_NE(graphic->material(), shared);
    EXPECT_EQ(graphic->material()->renderQueue(), 3002);
    EXPECT_EQ(rb->sharedMaterial()->renderQueue(), source->renderQueue());
    // When the last users go, the sources return and the entries for each ID vanish too, leaving
    // no empty inner maps.
    for (auto* s : {b, c, d, e}) Object::DestroyImmediate(s->gameObject());
    EXPECT_EQ(rb->sharedMaterial(), source);
    EXPECT_EQ(graphic->material(), source);
    EXPECT_TRUE(UIChangeEffStencil::materialDic.empty());
}

}  // namespace
