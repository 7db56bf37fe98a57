/*
 * Checks the geometry that Image and RawImage generate: vertex positions, texture coordinates,
 * covered area and preferred width. The fixture makes one 100 × 50 texture and cuts sprites from
 * it, and the tests fill a fresh VertexHelper by calling OnPopulateMesh directly, so no canvas or
 * frame is needed. Quads are read by index, with vertex 0 at the lower left and vertex 2 at the
 * upper right. Where the shape depends on a fill amount, the tests measure area and centroid
 * instead of single vertices. The last test goes through UIUpdate to see when a mesh is marked for
 * rebuilding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/Image.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/UITypes.h"
#include "platform/ui/UIUpdate.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {

// Area of the mesh's triangles.
float Area(const VertexHelper& vh) {
    float a = 0;
    const auto& v = vh.vertices();
    const auto& idx = vh.indices();
    // Testing i + 2 lets an empty index list give 0 and keeps a trailing incomplete triangle from
    // being read.
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        const Vector3 p = v[idx[i]].position, q = v[idx[i + 1]].position, r = v[idx[i + 2]].position;
        // Half the cross product of two edges. The absolute value makes the winding irrelevant,
        // and overlapping triangles count twice, so a total equal to the rect's area speaks
        // against overlaps as well as gaps.
        a += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) / 2;
    }
    return a;
}

// Averages the triangles' centres weighted by their area, so the way a shape is cut into triangles
// does not shift the result. A mesh without area gives the origin instead of dividing by zero.
Vector2 Centroid(const VertexHelper& vh) {
    float a = 0, cx = 0, cy = 0;
    const auto& v = vh.vertices();
    const auto& idx = vh.indices();
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        const Vector3 p = v[idx[i]].position, q = v[idx[i + 1]].position, r = v[idx[i + 2]].position;
        const float t = std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) / 2;
        a += t;
        cx += t * (p.x + q.x + r.x) / 3;
        cy += t * (p.y + q.y + r.y) / 3;
    }
    return a > 0 ? Vector2{cx / a, cy / a} : Vector2{};
}

void ExpectUV(Vector2 got, Vector2 want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
}

class ImageMeshTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        RegisterUITypes();
        // Width and height differ so that dividing a coordinate by the wrong one gives a visible
        // error.
        tex = std::make_unique<Texture2D>("atlas", 100, 50, std::vector<uint8_t>(100 * 50 * 4, 255));
    }
    // The sprite is kept by the fixture because the image is handed a bare pointer. Storing
    // unique_ptrs keeps earlier sprites at their addresses when the vector grows.
    Image* NewImage(Vector2 size, Rect spriteRect, Vector4 border = {}) {
        auto* go = GameObject::Create("img");
        go->AddComponent<RectTransform>()->SetSizeDelta(size);
        auto* img = go->AddComponent<Image>();
        sprites.push_back(std::make_unique<Sprite>("s", tex.get(), spriteRect, Vector2{0.5f, 0.5f}));
        sprites.back()->SetBorder(border);
        img->SetSprite(sprites.back().get());
        return img;
    }
    // Starts from an empty helper, so two calls on the same graphic can be compared without
    // leftovers from the first.
    static VertexHelper Mesh(Graphic* g) {
        VertexHelper vh;
        g->OnPopulateMesh(vh);
        return vh;
    }
    std::unique_ptr<Texture2D> tex;
    std::vector<std::unique_ptr<Sprite>> sprites;
};

TEST_F(ImageMeshTest, SimpleTakesTheSpritesPartOfTheTextureAndPreservesAspect) {
    Image* img = NewImage({80, 40}, {10, 10, 20, 20});
    EXPECT_EQ(img->mainTexture(), tex.get());
    VertexHelper vh = Mesh(img);
    // Stops the test here if the count is wrong, since the lines below index into the vertices.
    ASSERT_EQ(vh.currentVertCount(), 4);
    EXPECT_EQ(vh.vertices()[0].position, Vector3(-40, -20, 0));
    EXPECT_EQ(vh.vertices()[2].position, Vector3(40, 20, 0));
    // Sprite pixels over texture size: 10 / 100 and 10 / 50 here, 30 / 100 and 30 / 50 at the
    // opposite corner.
    EXPECT_EQ(vh.vertices()[0].uv0, Vector2(0.1f, 0.2f));
    EXPECT_EQ(vh.vertices()[2].uv0, Vector2(0.3f, 0.6f));

    img->SetPreserveAspect(true);  // a square sprite in an 80 × 40 rect: 40 × 40, centred
    vh = Mesh(img);
    EXPECT_EQ(vh.vertices()[0].position, Vector3(-20, -20, 0));
    EXPECT_EQ(vh.vertices()[2].position, Vector3(20, 20, 0));

    // The preferred width comes from the sprite's 20 pixels, not from the 80 wide rect.
    EXPECT_EQ(img->preferredWidth(), 20);
    img->SetSprite(nullptr);  // no sprite: white
    EXPECT_EQ(img->mainTexture(), nullptr);
    EXPECT_EQ(Mesh(img).vertices()[2].uv0, Vector2(1, 1));
}

TEST_F(ImageMeshTest, SlicedKeepsTheCornersUnscaled) {
    // The border is given as left, bottom, right, top: 10, 5, 8 and 12.
    Image* img = NewImage({100, 60}, {0, 0, 30, 30}, {10, 5, 8, 12});
    img->SetType(Image::Type::Sliced);
    VertexHelper vh = Mesh(img);
    // Nine quads of four vertices, row by row from the lower left: quad 0 is the first corner, 4
    // the centre and 8 the upper right corner.
    ASSERT_EQ(vh.currentVertCount(), 9 * 4);
    const auto& v = vh.vertices();
    // Bottom-left corner: 10 × 5, texture pixels 0..10 × 0..5.
    EXPECT_EQ(v[0].position, Vector3(-50, -30, 0));
    EXPECT_EQ(v[2].position, Vector3(-40, -25, 0));
    ExpectUV(v[2].uv0, Vector2(10 / 100.f, 5 / 50.f));
    // Top-right corner: 8 × 12.
    const UIVertex* tr = &v[8 * 4];
    // The rect ends at 50 and 30, so the corner begins at 50 - 8 = 42 and 30 - 12 = 18. In the
    // sprite it begins at 30 - 8 = 22 and 30 - 12 = 18.
    EXPECT_EQ(tr[0].position, Vector3(42, 18, 0));
    EXPECT_EQ(tr[2].position, Vector3(50, 30, 0));
    ExpectUV(tr[0].uv0, Vector2(22 / 100.f, 18 / 50.f));
    // The centre stretches: 82 × 43.
    const UIVertex* c = &v[4 * 4];
    EXPECT_FLOAT_EQ(c[2].position.x - c[0].position.x, 82);
    EXPECT_FLOAT_EQ(c[2].position.y - c[0].position.y, 43);
    EXPECT_FLOAT_EQ(Area(vh), 100 * 60);

    img->SetFillCenter(false);
    EXPECT_EQ(Mesh(img).currentVertCount(), 8 * 4);
    // A rect smaller than the borders shrinks them alike.
    img->rectTransform()->SetSizeDelta({9, 60});
    // The left and right borders need 18 but have 9, so both are halved and the left one becomes 5
    // wide.
    vh = Mesh(img);
    EXPECT_FLOAT_EQ(vh.vertices()[2].position.x - vh.vertices()[0].position.x, 5);
    // Left and right border together, 10 + 8. The narrower rect does not change it.
    EXPECT_EQ(img->preferredWidth(), 18);
}

TEST_F(ImageMeshTest, TiledRepeatsTheSpriteAndCutsTheLastTile) {
    Image* img = NewImage({50, 40}, {0, 0, 20, 20});
    img->SetType(Image::Type::Tiled);
    VertexHelper vh = Mesh(img);
    // 50 / 20 needs two whole columns and a cut one, 40 / 20 exactly two rows.
    ASSERT_EQ(vh.currentVertCount(), 3 * 2 * 4);
    const auto& v = vh.vertices();
    EXPECT_EQ(v[0].position, Vector3(-25, -20, 0));
    EXPECT_EQ(v[2].position, Vector3(-5, 0, 0));
    ExpectUV(v[2].uv0, Vector2(0.2f, 0.4f));
    // Third column: 10 wide, half the sprite.
    EXPECT_EQ(v[8].position.x, 15);
    EXPECT_EQ(v[10].position.x, 25);
    // The cut tile shows 10 of the sprite's 20 pixels, so u stops at 10 / 100 instead of being
    // squeezed to 0.2.
    EXPECT_FLOAT_EQ(v[10].uv0.x, 0.1f);
    EXPECT_FLOAT_EQ(Area(vh), 50 * 40);

    // With borders: corners stay, the middle repeats.
    Image* framed = NewImage({60, 30}, {0, 0, 30, 30}, {10, 10, 10, 10});
    framed->SetType(Image::Type::Tiled);
    vh = Mesh(framed);
    // x: border, 10-wide tiles over 40, border = 6 pieces; y: border, one 10 tile, border = 3.
    EXPECT_EQ(vh.currentVertCount(), 6 * 3 * 4);
    EXPECT_FLOAT_EQ(Area(vh), 60 * 30);
}

TEST_F(ImageMeshTest, FilledCoversItsAmount) {
    struct Case {
        Image::FillMethod method;
        int origin;
        bool clockwise;
        float amount;
        // A fraction of the rect, which equals the amount for most cases. A quarter of the
        // Radial90 sweep is 22.5 degrees, which in a unit square cuts a triangle of base 1 and
        // height tan(PI / 8), about 0.207.
        float area;  // of 1
        float cx, cy;  // sign of the centroid, 0 = centred
    } cases[] = {
        {Image::FillMethod::Horizontal, 0, true, 0.25f, 0.25f, -1, 0},
        {Image::FillMethod::Horizontal, 1, true, 0.25f, 0.25f, 1, 0},
        {Image::FillMethod::Vertical, 1, true, 0.5f, 0.5f, 0, 1},
        {Image::FillMethod::Radial360, 0, true, 0.5f, 0.5f, -1, 0},   // from the bottom over the left
        {Image::FillMethod::Radial360, 0, false, 0.5f, 0.5f, 1, 0},
        {Image::FillMethod::Radial360, 2, true, 0.25f, 0.25f, 1, 1},  // from the top to the right
        {Image::FillMethod::Radial360, 0, true, 1, 1, 0, 0},
        {Image::FillMethod::Radial180, 0, true, 0.5f, 0.5f, -1, 0},
        {Image::FillMethod::Radial180, 1, true, 1, 1, 0, 0},
        {Image::FillMethod::Radial90, 0, true, 0.5f, 0.5f, -1, 1},    // half of the corner's sweep, upper-left
        {Image::FillMethod::Radial90, 0, false, 0.5f, 0.5f, 1, -1},
        {Image::FillMethod::Radial90, 2, true, 0.25f, 0.5f * std::tan(Mathf::PI / 8), 0, 0},
        {Image::FillMethod::Radial360, 0, true, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.method) << " origin " << c.origin << " cw " << c.clockwise
                                        << " amount " << c.amount);
        // A new image for each case, so no setting carries over from the one before.
        Image* img = NewImage({80, 40}, {0, 0, 20, 20});
        img->SetType(Image::Type::Filled);
        img->SetFillMethod(c.method);
        img->SetFillOrigin(c.origin);
        img->SetFillClockwise(c.clockwise);
        img->SetFillAmount(c.amount);
        VertexHelper vh = Mesh(img);
        EXPECT_NEAR(Area(vh), c.area * 80 * 40, 0.5f);
        // An amount of 0 must give no vertices at all, not flat triangles. The centroid checks
        // would mean nothing here.
        if (c.area == 0) {
            EXPECT_EQ(vh.currentVertCount(), 0);
            continue;
        }
        const Vector2 ctr = Centroid(vh);
        if (c.cx != 0) {
            // Multiplying by the expected sign lets one comparison serve both sides. A horizontal
            // fill of 0.25 from origin 0 spans -40 to -20, so its centroid is -30, and -30 * -1 =
            // 30.
            EXPECT_GT(ctr.x * c.cx, 1);
        }
        if (c.cy != 0) {
            EXPECT_GT(ctr.y * c.cy, 1);
        }
        // Zeros for a partly filled rect mean that its centroid is not checked, as in the last
        // Radial90 case.
        if (c.cx == 0 && c.cy == 0 && c.area == 1) {
            EXPECT_NEAR(ctr.x, 0, 0.01f);
        }
        // Texture coordinates follow the positions (the sprite covers the whole rect).
        for (const UIVertex& v : vh.vertices()) {
            // The sprite takes 20 of 100 pixels across and 20 of 50 up, so u runs to 0.2 and v to
            // 0.4. The factors 5 and 2.5 bring both to 0..1, to compare with the position in the
            // rect.
            EXPECT_NEAR(v.uv0.x * 5, (v.position.x + 40) / 80, 1e-4f);
            EXPECT_NEAR(v.uv0.y * 2.5f, (v.position.y + 20) / 40, 1e-4f);
        }
    }
}

TEST_F(ImageMeshTest, RawImageShowsItsUvRectAndRebuildsOnARectChange) {
    auto* go = GameObject::Create("raw");
    go->AddComponent<RectTransform>()->SetSizeDelta({10, 20});
    auto* raw = go->AddComponent<RawImage>();
    raw->SetTexture(tex.get());
    raw->SetUvRect({0.25f, 0.5f, 0.5f, 0.25f});
    EXPECT_EQ(raw->mainTexture(), tex.get());
    VertexHelper vh = Mesh(raw);
    EXPECT_EQ(vh.vertices()[0].uv0, Vector2(0.25f, 0.5f));
    // Origin plus size of the UV rect: 0.25 + 0.5 and 0.5 + 0.25.
    EXPECT_EQ(vh.vertices()[2].uv0, Vector2(0.75f, 0.75f));
    EXPECT_EQ(vh.vertices()[2].position, Vector3(5, 10, 0));
    // Starts from a clean flag, so the update has to leave it alone while the size is the same and
    // raise it once the width changes.
    raw->ClearDirty();
    UIUpdate::BeforeDraw();
    EXPECT_FALSE(raw->verticesDirty());
    raw->rectTransform()->SetSizeDelta({12, 20});
    UIUpdate::BeforeDraw();
    EXPECT_TRUE(raw->verticesDirty());
}

}  // namespace
