// MultiplyGradientColor: colour bands in the vertices of a quad and in the pixels of an image.
#include <gtest/gtest.h>

#include <cmath>

#include "HUD/Components/MultiplyGradientColor.h"
#include "WidgetsFixture.h"
#include "platform/ui/Text.h"
#include "support/Allocations.h"

using namespace Engine;

namespace {

class GradientColorTest : public WidgetsFixture {};

// One quad 0..100 x 0..10 (uv 0..1), in the vertex colour `c`.
VertexHelper QuadMesh(Color c = Color::white()) {
    VertexHelper vh;
    const UIVertex q[4] = {UIVertex::Make({0, 0, 0}, c, {0, 0}), UIVertex::Make({0, 10, 0}, c, {0, 1}),
                           UIVertex::Make({100, 10, 0}, c, {1, 1}), UIVertex::Make({100, 0, 0}, c, {1, 0})};
    vh.AddUIVertexQuad(q);
    return vh;
}

int Byte(float f) { return static_cast<int>(std::lround(f * 255)); }

// The mesh as its triangles' vertices, three a triangle, read through the indices.
std::vector<UIVertex> Triangles(const VertexHelper& vh) {
    std::vector<UIVertex> stream;
    vh.GetUIVertexStream(stream);
    return stream;
}

TEST_F(GradientColorTest, BandsSplitEachQuadAtTheMiddleKeysAlongTheChosenDirection) {
    const Color red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1), white = Color::white();
    struct Case {
        const char* name;
        std::vector<GradientColorKey> keys;
        bool vertical;
        size_t vertices;  // two at each boundary, shared by the bands on both sides
        std::vector<float> bounds;  // x (vertical) or y of each band's start, then the last end
    };
    const Case cases[] = {
        {"two keys, one band", {{red, 0}, {blue, 1}}, true, 4, {0, 100}},
        {"middle key at a quarter", {{red, 0}, {green, 0.25f}, {blue, 1}}, true, 6, {0, 25, 100}},
        {"quarter and three quarters", {{red, 0}, {green, 0.25f}, {white, 0.75f}, {blue, 1}}, true, 8, {0, 25, 75, 100}},
        {"bottom to top", {{red, 0}, {green, 0.5f}, {blue, 1}}, false, 6, {0, 5, 10}},
        {"one key: nothing", {{red, 0.5f}}, true, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* go = GameObject::Create("Title");
        auto* fx = go->AddComponent<MultiplyGradientColor>();
        fx->gradientColor.SetColorKeys(c.keys);
        fx->isVertical = c.vertical;
        VertexHelper vh = QuadMesh();
        fx->ModifyMesh(vh);
        ASSERT_EQ(vh.vertices().size(), c.vertices);
        const size_t bands = c.bounds.empty() ? 0 : c.bounds.size() - 1;
        ASSERT_EQ(vh.indices().size(), 6 * bands);
        const std::vector<UIVertex> tri = Triangles(vh);
        for (size_t band = 0; band < bands; ++band) {
            const UIVertex* v = &tri[band * 6];
            auto along = [&](const UIVertex& x) { return c.vertical ? x.position.x : x.position.y; };
            // first-start, second-start, second-next, second-next, first-next, first-start
            EXPECT_FLOAT_EQ(along(v[0]), c.bounds[band]);
            EXPECT_FLOAT_EQ(along(v[1]), c.bounds[band]);
            EXPECT_FLOAT_EQ(along(v[2]), c.bounds[band + 1]);
            EXPECT_FLOAT_EQ(along(v[4]), c.bounds[band + 1]);
            EXPECT_EQ(v[5].position, v[0].position);
            EXPECT_EQ(v[3].position, v[2].position);
            // uv follows the position; the boundary takes its key's colour.
            EXPECT_FLOAT_EQ(c.vertical ? v[2].uv0.x : v[2].uv0.y, c.bounds[band + 1] / (c.vertical ? 100 : 10));
            EXPECT_EQ(v[2].color, c.keys[band + 1].color);
            EXPECT_EQ(v[0].color, c.keys[band].color);
        }
        Object::DestroyImmediate(go);
    }
}

TEST_F(GradientColorTest, MultiplyingWorksOnBytesAndNoKeysLeaveTheMeshAsItIs) {
    auto* go = GameObject::Create("Title");
    auto* fx = go->AddComponent<MultiplyGradientColor>();
    fx->isMultiplyOriginalColor = true;
    fx->gradientColor.SetColorKeys({{Color::white(), 0}, {Color(1, 0.5f, 0, 1), 0.5f}, {Color::white(), 1}});
    VertexHelper vh = QuadMesh();
    fx->ModifyMesh(vh);
    ASSERT_EQ(vh.indices().size(), 12u);
    const std::vector<UIVertex> tri = Triangles(vh);
    const Color edge = tri[0].color, middle = tri[2].color;
    EXPECT_EQ(Byte(edge.r), 254);  // 255 x 255 / 256
    EXPECT_EQ(Byte(edge.a), 254);
    EXPECT_EQ(Byte(middle.r), 254);
    EXPECT_EQ(Byte(middle.g), 127);  // 128 x 255 / 256
    EXPECT_EQ(Byte(middle.b), 0);
    // A grey vertex: (128 x 255) / 256 = 127.
    VertexHelper grey = QuadMesh(Color(0.5f, 0.5f, 0.5f, 1));
    fx->ModifyMesh(grey);
    EXPECT_EQ(Byte(Triangles(grey)[0].color.r), 127);

    fx->gradientColor.SetColorKeys({});
    VertexHelper plain = QuadMesh(Color(0, 1, 0, 1));
    fx->ModifyMesh(plain);
    ASSERT_EQ(plain.vertices().size(), 4u);
    EXPECT_EQ(plain.indices().size(), 6u);
    EXPECT_EQ(plain.vertices()[2].color, Color(0, 1, 0, 1));
}

// Two quads side by side, 0..50 and 50..100 x 0..10, as their corners: bottom left, top left, top right, bottom
// right. Colour and uv follow the position, so a corner of one quad is also that of the other.
std::vector<UIVertex> TwoQuadCorners() {
    std::vector<UIVertex> v;
    auto at = [&](float x, float y) { v.push_back(UIVertex::Make({x, y, 0}, Color(1, 1 - x / 200, 0.5f + y / 40, 1), {x / 100, y / 10})); };
    for (float x0 : {0.f, 50.f}) at(x0, 0), at(x0, 10), at(x0 + 50, 10), at(x0 + 50, 0);
    return v;
}

TEST_F(GradientColorTest, QuadsSharingOrRenumberingVerticesGetTheSameBands) {
    // The same two quads' triangles from three meshes: a list of separate quads, the same vertices stored in reverse
    // order, and the second quad's left edge sharing the first one's right-edge vertices.
    const std::vector<UIVertex> corners = TwoQuadCorners();
    auto separate = [&] {
        VertexHelper vh;
        for (int q = 0; q < 2; ++q) {
            const UIVertex quad[4] = {corners[4 * q], corners[4 * q + 1], corners[4 * q + 2], corners[4 * q + 3]};
            vh.AddUIVertexQuad(quad);
        }
        return vh;
    };
    auto reversed = [&] {
        VertexHelper vh;
        for (int i = 7; i >= 0; --i) vh.AddVert(corners[static_cast<size_t>(i)]);
        for (int q = 0; q < 2; ++q) {
            const int b = 7 - 4 * q;  // corner k of quad q is vertex b - k
            vh.AddTriangle(b, b - 1, b - 2);
            vh.AddTriangle(b - 2, b - 3, b);
        }
        return vh;
    };
    auto shared = [&] {
        VertexHelper vh;
        for (int i : {0, 1, 2, 3, 6, 7}) vh.AddVert(corners[static_cast<size_t>(i)]);
        vh.AddTriangle(0, 1, 2);
        vh.AddTriangle(2, 3, 0);
        vh.AddTriangle(3, 2, 4);  // the second quad: bottom left and top left are the first one's right corners
        vh.AddTriangle(4, 5, 3);
        return vh;
    };
    const Color red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1);
    struct Case {
        const char* name;
        bool vertical, multiply;
    } cases[] = {{"vertical bands", true, false}, {"horizontal bands", false, false}, {"multiplied", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* go = GameObject::Create("Title");
        auto* fx = go->AddComponent<MultiplyGradientColor>();
        fx->gradientColor.SetColorKeys({{red, 0}, {green, 0.25f}, {blue, 1}});
        fx->isVertical = c.vertical;
        fx->isMultiplyOriginalColor = c.multiply;
        std::vector<std::vector<UIVertex>> streams;
        for (VertexHelper vh : {separate(), reversed(), shared()}) {
            fx->ModifyMesh(vh);
            EXPECT_EQ(vh.indices().size(), 2u * 12);  // two bands a quad
            streams.push_back(Triangles(vh));
        }
        ASSERT_EQ(streams[0].size(), 24u);
        for (size_t layout = 1; layout < streams.size(); ++layout)
            for (size_t k = 0; k < streams[0].size(); ++k) {
                SCOPED_TRACE(testing::Message() << "layout " << layout << ", vertex " << k);
                ASSERT_EQ(streams[layout][k].position, streams[0][k].position);
                ASSERT_EQ(streams[layout][k].uv0, streams[0][k].uv0);
                ASSERT_EQ(streams[layout][k].color, streams[0][k].color);
            }
        // Where the first quad ends in the last key's colour, the second starts in the first key's again.
        if (c.vertical && !c.multiply) {
            EXPECT_EQ(streams[2][10].color, blue);
            EXPECT_EQ(streams[2][12].color, red);
            EXPECT_EQ(streams[2][12].position, streams[2][10].position);
        }
        Object::DestroyImmediate(go);
    }
}

TEST_F(GradientColorTest, AnImageShowsTheBandsAndATitleSetFromScriptsToo) {
    Canvas* canvas = MakeCanvas();
    Image* image = Box(canvas->transform(), 0, 0, 40, 8);
    auto* fx = image->gameObject()->AddComponent<MultiplyGradientColor>();
    fx->gradientColor.SetColorKeys({{Color(1, 0, 0, 1), 0}, {Color(0, 1, 0, 1), 0.25f}, {Color(0, 0, 1, 1), 1}});
    RunFrames(1);
    ExpectPx(0, 4, {250, 5, 0, 255}, nullptr, 12);
    ExpectPx(10, 4, {0, 255, 0, 255}, nullptr, 12);  // the band edge at a quarter of 40
    ExpectPx(39, 4, {0, 5, 250, 255}, nullptr, 12);
    const auto mid = Px(25, 4);  // halfway between green (10) and blue (40)
    EXPECT_NEAR(mid[1], 128, 12);
    EXPECT_NEAR(mid[2], 128, 12);
    // White x white through a multiplying effect: 254 in colour and alpha, 253 blended over black.
    Image* white = Box(canvas->transform(), 50, 0, 60, 8);
    auto* mul = white->gameObject()->AddComponent<MultiplyGradientColor>();
    mul->isMultiplyOriginalColor = true;
    mul->gradientColor.SetColorKeys({{Color::white(), 0}, {Color::white(), 1}});
    RunFrames(1);
    ExpectPx(55, 4, {253, 253, 253, -1}, nullptr, 0);

    // From a script: keys set as a gradient, the mesh rebuilt; one key: the image is gone.
    Host();
    Lua().SetGlobal("fx", fx);
    Run(R"(
        local g = Host.Engine.Gradient()
        g.colorKeys = { Host.Engine.GradientColorKey(Host.Engine.Color(0, 0, 1, 1), 0),
                        Host.Engine.GradientColorKey(Host.Engine.Color(0, 0, 1, 1), 1) }
        fx.gradientColor = g
    )");
    RunFrames(1);
    ExpectPx(2, 4, {0, 0, 255, 255}, nullptr, 2);
    Run(R"(
        local g = Host.Engine.Gradient()
        g.colorKeys = { Host.Engine.GradientColorKey(Host.Engine.Color(1, 1, 1, 1), 0) }
        fx.gradientColor = g
    )");
    RunFrames(1);
    ExpectPx(2, 4, {0, 0, 0, -1}, nullptr, 2);
    EXPECT_EQ(Eval<int>("return fx.gradientColor.colorKeys.Count"), 1);
}

TEST_F(GradientColorTest, SteadyRebuildsOfABandedTextAllocateNothingAndGiveTheSameMesh) {
    // Rebuilt as the canvas does, in turn with a plain image, each into its own kept lists.
    Canvas* canvas = MakeCanvas();
    auto* title = Box<Text>(canvas->transform(), 0, 0, 1200, 700);
    std::string s;
    for (int i = 0; i < 300; ++i) s += static_cast<char>('A' + i % 26);
    title->SetText(s);
    auto* fx = title->gameObject()->AddComponent<MultiplyGradientColor>();
    fx->gradientColor.SetColorKeys({{Color(1, 0, 0, 1), 0}, {Color(0, 1, 0, 1), 0.25f},
                                    {Color(0, 0, 1, 1), 0.75f}, {Color::white(), 1}});
    Image* image = Box(canvas->transform(), 0, 0, 8, 8);
    RunFrames(1);
    std::vector<UIVertex> v, imageV;
    std::vector<uint32_t> i, imageI;
    fx->SetEnabled(false);
    title->BuildMesh(v, i);
    const size_t plainVertices = v.size();
    ASSERT_GT(plainVertices, 0u);
    fx->SetEnabled(true);
    for (int round = 0; round < 3; ++round) {  // the kept storage grows
        title->BuildMesh(v, i);
        image->BuildMesh(imageV, imageI);
    }
    const std::vector<UIVertex> first = v;
    const std::vector<uint32_t> firstIndices = i;
    const long long before = TestSupport::Allocations();
    for (int round = 0; round < 5; ++round) {
        title->BuildMesh(v, i);
        image->BuildMesh(imageV, imageI);
    }
    EXPECT_EQ(TestSupport::Allocations() - before, 0);
    // Three bands a quad: two vertices at each of its four boundaries, two triangles a band.
    ASSERT_EQ(v.size(), plainVertices / 4 * 8);
    ASSERT_EQ(i.size(), plainVertices / 4 * 18);
    for (size_t k = 0; k < v.size(); ++k) {
        ASSERT_EQ(v[k].position, first[k].position) << k;
        ASSERT_EQ(v[k].color, first[k].color) << k;
    }
    EXPECT_EQ(i, firstIndices);
    EXPECT_EQ(imageV.size(), 4u);
    EXPECT_EQ(imageI.size(), 6u);
}

TEST_F(GradientColorTest, BandedImagesRebuiltInTurnKeepTheirOwnBands) {
    Canvas* canvas = MakeCanvas();
    const Color red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1);
    Image* left = Box(canvas->transform(), 0, 0, 20, 8);
    left->gameObject()->AddComponent<MultiplyGradientColor>()->gradientColor.SetColorKeys({{red, 0}, {green, 1}});
    Image* right = Box(canvas->transform(), 30, 0, 60, 8);
    auto* rightFx = right->gameObject()->AddComponent<MultiplyGradientColor>();
    rightFx->gradientColor.SetColorKeys({{blue, 0}, {blue, 0.5f}, {red, 1}});
    rightFx->isMultiplyOriginalColor = true;
    RunFrames(1);
    // Each frame one of them is rebuilt (a new tint), then both again.
    struct Step {
        Image* changed;
        Color tint;
    } steps[] = {{left, Color::white()}, {right, Color(1, 1, 1, 1)}, {right, Color(0.5f, 0.5f, 0.5f, 1)},
                 {left, Color(1, 1, 1, 0.99f)}, {nullptr, Color::white()}};
    for (const Step& step : steps) {
        if (step.changed) {
            step.changed->SetColor(step.tint);
            step.changed->SetVerticesDirty();
        }
        RunFrames(1);
        ExpectPx(0, 4, {250, 5, 0, -1}, nullptr, 12);
        ExpectPx(19, 4, {5, 250, 0, -1}, nullptr, 12);
        const int b = right->color().r < 1 ? 127 : 254;  // blue x the image's colour, as bytes
        ExpectPx(31, 4, {0, 0, b, -1}, nullptr, 3);
        ExpectPx(44, 4, {0, 0, b, -1}, nullptr, 3);  // blue up to the middle key
        ExpectPx(59, 4, {b, 0, 4, -1}, nullptr, 12);
    }
    // Turning an effect off shows the image's own colour at the next frame, turning it on the bands again.
    auto* leftFx = left->GetComponent<MultiplyGradientColor>();
    leftFx->SetEnabled(false);
    RunFrames(1);
    ExpectPx(19, 4, {252, 252, 252, -1}, nullptr, 4);
    leftFx->SetEnabled(true);
    RunFrames(1);
    ExpectPx(19, 4, {5, 250, 0, -1}, nullptr, 12);
}

}  // namespace
