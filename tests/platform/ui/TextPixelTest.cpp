// Text on screen: canvas texts and immediate-mode labels, checked on the pixels they draw.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GUI.h"
#include "platform/ui/GUILabelRenderer.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITypes.h"
#include "tests/platform/render/RenderFixture.h"
#include "support/UIObjects.h"

namespace {
using namespace Engine;

// Small on purpose for the loops below, which visit each of the 160 × 64 = 10240 pixels.
constexpr int SW = 160, SH = 64;

// Starts inside out, so the first Add sets both corners. Pixels of a screenshot have x of 0 or
// more, so an xMax still at -1 means that none was added.
struct Box {
    int xMin = SW, yMin = SH, xMax = -1, yMax = -1;  // pixels, inclusive, from the bottom-left
    bool empty() const { return xMax < 0; }
    void Add(int x, int y) {
        xMin = std::min(xMin, x), xMax = std::max(xMax, x);
        yMin = std::min(yMin, y), yMax = std::max(yMax, y);
    }
};

// The screen's pixels, rows from the bottom.
struct Shot {
    Texture2D tex{"shot", SW, SH, TextureFormat::RGBA32};
    // The pixels are copied on construction, so a Shot must be made after RunFrames and does not
    // change with later frames.
    Shot() { tex.ReadPixels(Rect(0, 0, SW, SH), 0, 0); }
    // Rows are stored from the top while y counts from the bottom, hence the flip: y = 0 reads row
    // 63. Each pixel takes four bytes.
    const uint8_t* At(int x, int y) const { return &tex.pixels()[static_cast<size_t>(((SH - 1 - y) * SW + x) * 4)]; }
    // Pixels that differ from `bg` by more than `tol` in any channel.
    Box Ink(Color bg, int tol = 40) const {
        // The colour as bytes: the blue background becomes 0, 0, 255. Alpha is not compared.
        const int want[3] = {static_cast<int>(bg.r * 255), static_cast<int>(bg.g * 255), static_cast<int>(bg.b * 255)};
        Box b;
        for (int y = 0; y < SH; ++y)
            for (int x = 0; x < SW; ++x) {
                const uint8_t* p = At(x, y);
                for (int c = 0; c < 3; ++c)
                    if (std::abs(p[c] - want[c]) > tol) {
                        b.Add(x, y);
                        // One differing channel is enough to count the pixel as ink.
                        break;
                    }
            }
        return b;
    }
};

// Bounds of the visible quads of a layout, moved by (dx, dy).
Box QuadBounds(const TextGenerator& g, float dx, float dy) {
    // The limits start far outside any screen position, so the first visible corner replaces them.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const TextQuad& q : g.quads()) {
        if (!q.visible) continue;
        for (const UIVertex& v : q.v) {
            x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
            y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
        }
    }
    Box b;
    // Rounds outwards to whole pixels. Quads from 12.3 to 40.2 cover pixels 12 to 40: floor gives
    // 12, and ceil gives 41, less one because Box limits are inclusive.
    b.Add(static_cast<int>(std::floor(x0 + dx)), static_cast<int>(std::floor(y0 + dy)));
    b.Add(static_cast<int>(std::ceil(x1 + dx)) - 1, static_cast<int>(std::ceil(y1 + dy)) - 1);
    return b;
}

// Calls GUI.Label with its fields each OnGUI pass.
class LabelProbe : public MonoBehaviour {
public:
    Rect rect;
    std::string text;
    GUIStyle style;
    // The label is issued anew on each pass, so a change to the fields shows from the next frame
    // on.
    void OnGUI() override { GUI::Label(rect, text, style); }
};

// Each test starts with a camera over a plain blue screen, so that whatever differs from blue is
// ink. The canvas is made only on the first Place call, which leaves the immediate-mode test
// without one.
class TextPixelTest : public TestSupport::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        // The resolution is set before the camera and the canvas are made, since one canvas unit
        // has to match one pixel of the screenshot.
        Screen::SetResolution(SW, SH);
        RegisterUITypes();
        PixelCamera(kBg, 0, SW, SH);
    }
    // An overlay canvas child whose rect covers pixels [x0, x1) x [y0, y1) of the screen.
    template <class T> T* Place(float x0, float y0, float x1, float y1) {
        if (!canvas) canvas = TestSupport::NewCanvas();
        return TestSupport::PixelBox<T>("Label", canvas->transform(), x0, y0, x1, y1);
    }
    static constexpr Color kBg{0, 0, 1, 1};
    Canvas* canvas = nullptr;
};

// Before C++17 a static constexpr member bound to a reference also needs this definition outside
// the class.
constexpr Color TextPixelTest::kBg;

void ExpectNear(const Box& got, const Box& want, int tol) {
    EXPECT_NEAR(got.xMin, want.xMin, tol);
    EXPECT_NEAR(got.xMax, want.xMax, tol);
    EXPECT_NEAR(got.yMin, want.yMin, tol);
    EXPECT_NEAR(got.yMax, want.yMax, tol);
}

// Ties the layout to the screen: the ink must match the quads of the text's own generator to
// within a pixel, and also lie at the expected side of the rect. The second check catches a layout
// that is drawn faithfully but aligned wrongly.
TEST_F(TextPixelTest, CanvasTextInkSitsWhereTheLayoutPutsItForEachAlignment) {
    Text* t = Place<Text>(10, 8, 150, 56);
    t->SetText("Hello");
    t->SetFontSize(20);
    t->SetColor(Color::white());
    for (TextAnchor a : {TextAnchor::UpperLeft, TextAnchor::MiddleCenter, TextAnchor::LowerRight}) {
        SCOPED_TRACE(static_cast<int>(a));
        t->SetAlignment(a);
        // The new alignment reaches the screen only when a frame is drawn.
        RunFrames(1);
        const Box ink = Shot().Ink(kBg);
        ASSERT_FALSE(ink.empty());
        // The text's quads are in its rect's space (pivot at the rect's bottom-left, here pixel (10, 8)).
        ExpectNear(ink, QuadBounds(t->cachedTextGenerator(), 10, 8), 1);
        switch (AnchorColumn(a)) {
            case 0: EXPECT_LE(ink.xMin, 13); break;
            // The rect covers x from 10 to 150 and y from 8 to 56, so its centre is at (80, 32).
            case 1: EXPECT_NEAR((ink.xMin + ink.xMax) / 2.0, 80, 2); break;
            default: EXPECT_GE(ink.xMax, 146); break;
        }
        switch (AnchorRow(a)) {
            case 0: EXPECT_GE(ink.yMax, 50); break;
            case 1: EXPECT_NEAR((ink.yMin + ink.yMax) / 2.0, 32, 4); break;
            default: EXPECT_LE(ink.yMin, 12); break;
        }
    }
}

TEST_F(TextPixelTest, GlyphAtlasIsSampledAsCoverageOfTheTextColour) {
    // White text over blue: every pixel is a blend of the two (r = g, b full), with partly covered edges.
    Text* t = Place<Text>(4, 4, 156, 60);
    t->SetText("Wag");
    t->SetFontSize(40);
    t->SetColor(Color::white());
    RunFrames(1);
    Shot s;
    // A lower tolerance than usual, so that faint edge pixels count as ink too.
    const Box ink = s.Ink(kBg, 8);
    ASSERT_FALSE(ink.empty());
    int partial = 0, full = 0;
    for (int y = 0; y < SH; ++y)
        for (int x = 0; x < SW; ++x) {
            const uint8_t* p = s.At(x, y);
            // White with coverage c over blue gives (c, c, 1): half coverage is about (128, 128,
            // 255). Red and green must agree and blue stay full. These are ASSERTs, so one bad
            // pixel ends the test instead of thousands reporting.
            ASSERT_NEAR(p[0], p[1], 2) << x << "," << y;
            ASSERT_GE(p[2], 253) << x << "," << y;
            if (p[0] > 250) ++full;
            else if (p[0] > 20) ++partial;
        }
    EXPECT_GT(full, 50);
    EXPECT_GT(partial, 20);  // antialiased edges
    // Inside the glyphs' quads there is background too (the counter of the 'g', the gaps): the quads are not filled.
    const Box quads = QuadBounds(t->cachedTextGenerator(), 4, 4);
    int background = 0;
    for (int y = quads.yMin; y <= quads.yMax; ++y)
        for (int x = quads.xMin; x <= quads.xMax; ++x) background += s.At(x, y)[0] < 5;
    // More than a quarter of the box around the quads has to show the background; filled
    // rectangles would leave far less.
    EXPECT_GT(background, (quads.xMax - quads.xMin) * (quads.yMax - quads.yMin) / 4);
}

// Both text components draw the same markup. The base colour is white, so red and green can only
// come from the tags.
TEST_F(TextPixelTest, ColourTagsColourTheirCharacters) {
    struct Case {
        const char* name;
        bool rich;
    } cases[] = {{"Text", false}, {"RichTextLabel", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* markup = "<color=#ff0000>MM</color><color=#00ff00>MM</color>";
        Graphic* g = nullptr;
        if (c.rich) {
            auto* r = Place<RichTextLabel>(10, 8, 150, 56);
            r->SetText(markup);
            r->SetFontSize(24);
            g = r;
        } else {
            auto* t = Place<Text>(10, 8, 150, 56);
            t->SetText(markup);
            t->SetFontSize(24);
            g = t;
        }
        g->SetColor(Color::white());
        RunFrames(1);
        Shot s;
        const Box ink = s.Ink(kBg);
        ASSERT_FALSE(ink.empty());
        // The four letters are equally wide, so the middle of the ink falls in the gap between the
        // red pair and the green pair.
        const int mid = (ink.xMin + ink.xMax) / 2;
        int red = 0, green = 0, wrong = 0;
        for (int y = ink.yMin; y <= ink.yMax; ++y)
            for (int x = ink.xMin; x <= ink.xMax; ++x) {
                const uint8_t* p = s.At(x, y);
                if (p[2] > 250) continue;  // background
                // Only well covered pixels are judged. A half covered red edge is about (128, 0,
                // 127), which passes neither test and is left out.
                const bool isRed = p[0] > 200 && p[1] < 60, isGreen = p[1] > 200 && p[0] < 60;
                if (isRed && x < mid) ++red;
                else if (isGreen && x > mid) ++green;
                else if (isRed || isGreen) ++wrong;
            }
        EXPECT_GT(red, 30);
        EXPECT_GT(green, 30);
        EXPECT_EQ(wrong, 0);
        // The label is removed and a frame run before the next case, which uses the same rect;
        // otherwise the ink of both would mix.
        Object::Destroy(g->gameObject());
        RunFrames(1);
    }
}

// This label takes its horizontal and vertical alignment separately, so the cases walk the
// diagonal and use each value once.
TEST_F(TextPixelTest, RichTextLabelAlignsItsInk) {
    auto* r = Place<RichTextLabel>(10, 8, 150, 56);
    r->SetText("Hi");
    r->SetFontSize(20);
    r->SetColor(Color::white());
    struct Case {
        HorizontalAlignment h;
        VerticalAlignment v;
    } cases[] = {{HorizontalAlignment::Left, VerticalAlignment::Top},
                 {HorizontalAlignment::Center, VerticalAlignment::Middle},
                 {HorizontalAlignment::Right, VerticalAlignment::Bottom}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.h));
        r->SetHorizontalAlignment(c.h);
        r->SetVerticalAlignment(c.v);
        RunFrames(1);
        const Box ink = Shot().Ink(kBg);
        ASSERT_FALSE(ink.empty());
        // Covers the vertical middle as well, which has no limit of its own below.
        ExpectNear(ink, QuadBounds(r->textInfo(), 10, 8), 1);
        if (c.h == HorizontalAlignment::Left) { EXPECT_LE(ink.xMin, 13); }
        if (c.h == HorizontalAlignment::Center) { EXPECT_NEAR((ink.xMin + ink.xMax) / 2.0, 80, 2); }
        if (c.h == HorizontalAlignment::Right) { EXPECT_GE(ink.xMax, 146); }
        if (c.v == VerticalAlignment::Top) { EXPECT_GE(ink.yMax, 50); }
        if (c.v == VerticalAlignment::Bottom) { EXPECT_LE(ink.yMin, 14); }
    }
}

TEST_F(TextPixelTest, InlineSpritesShowOnTheFirstFrameAfterTheCameraAndCanvas) {
    // The camera (and canvas) came first: the label's sprite graphic must still exist before the first draw.
    Texture2D sheet("dot", 4, 4, std::vector<uint8_t>(64, 255));
    Sprite dot("dot", &sheet, Rect(0, 0, 4, 4), {0.5f, 0.5f});
    auto* r = Place<RichTextLabel>(10, 8, 150, 56);
    r->SetFontSize(20);
    r->SetSpriteAsset({Ref<Sprite>(&dot)});
    r->SetText("<sprite name=\"dot\">");
    // Exactly one frame: a sprite graphic that appeared a frame late would pass unnoticed with
    // two.
    RunFrames(1);
    const Box ink = Shot().Ink(kBg);
    ASSERT_FALSE(ink.empty());
    // The limits are inclusive, hence the + 1. The 4 × 4 texture is scaled up to the font size of
    // 20.
    EXPECT_NEAR(ink.xMax - ink.xMin + 1, 20, 1);  // square, one font size high
    EXPECT_NEAR(ink.yMax - ink.yMin + 1, 20, 1);
}

// Immediate-mode rects count y down from the top of the screen, while the screenshot counts up
// from the bottom, so each rect is converted before comparing.
TEST_F(TextPixelTest, GuiLabelsDrawInTheirRectFromTheTopLeftClippedAndInTheirColour) {
    auto* probe = GameObject::Create("Gui")->AddComponent<LabelProbe>();
    probe->text = "Hello";
    probe->style.fontSize = 16;
    probe->style.normal.textColor = Color(1, 1, 0, 1);
    struct Case {
        Rect rect;  // from the top-left
        TextAnchor alignment;
    } cases[] = {
        {Rect(10, 4, 140, 24), TextAnchor::UpperLeft},
        {Rect(10, 20, 140, 40), TextAnchor::MiddleCenter},
        {Rect(0, 30, 150, 30), TextAnchor::LowerRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        probe->rect = c.rect;
        probe->style.alignment = c.alignment;
        RunFrames(1);
        Shot s;
        const Box ink = s.Ink(kBg);
        ASSERT_FALSE(ink.empty());
        // First and last pixel row of the rect, counted from the bottom. Rect(10, 4, 140, 24)
        // gives top = 63 - 4 = 59 and bottom = 64 - 28 = 36, which are 24 rows.
        const int top = SH - 1 - static_cast<int>(c.rect.y), bottom = SH - static_cast<int>(c.rect.yMax());
        EXPECT_GE(ink.xMin, c.rect.x);
        EXPECT_LE(ink.xMax, c.rect.xMax());
        EXPECT_LE(ink.yMax, top);
        EXPECT_GE(ink.yMin, bottom);
        switch (AnchorColumn(c.alignment)) {
            case 0: EXPECT_LE(ink.xMin, c.rect.x + 3); break;
            case 1: EXPECT_NEAR((ink.xMin + ink.xMax) / 2.0, c.rect.center().x, 2); break;
            default: EXPECT_GE(ink.xMax, c.rect.xMax() - 4); break;
        }
        if (AnchorRow(c.alignment) == 0) { EXPECT_GE(ink.yMax, top - 6); }
        if (AnchorRow(c.alignment) == 2) { EXPECT_LE(ink.yMin, bottom + 6); }
        int yellow = 0;
        for (int y = ink.yMin; y <= ink.yMax; ++y)
            for (int x = ink.xMin; x <= ink.xMax; ++x) yellow += s.At(x, y)[0] > 200 && s.At(x, y)[1] > 200 && s.At(x, y)[2] < 60;
        EXPECT_GT(yellow, 20);
    }
    // Text longer than its rect is cut at the rect.
    probe->rect = Rect(20, 10, 30, 30);
    probe->style.alignment = TextAnchor::UpperLeft;
    probe->text = "A long line of text";
    RunFrames(1);
    const Box ink = Shot().Ink(kBg);
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.xMin, 20);
    EXPECT_LE(ink.xMax, 49);
    EXPECT_GE(ink.xMax, 45);
    // A disabled drawer draws nothing; the label is still kept.
    struct Restore {
        ~Restore() { GUI::SetLabelDrawer(GUILabelRenderer::Draw); }
    } restore;
    GUI::SetLabelDrawer(nullptr);
    RunFrames(1);
    EXPECT_TRUE(Shot().Ink(kBg).empty());
    EXPECT_EQ(GUI::labels().size(), 1u);
}

}  // namespace
