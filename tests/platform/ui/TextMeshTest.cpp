/*
 * Checks text layout by its numbers, without drawing: strings go through a TextGenerator or a text
 * component, and the resulting quads, colours, glyph ids and atlas pixels are compared with
 * worked-out values. Layout tests fill a TextGenerationSettings and call Populate; component tests
 * set properties, run UIUpdate::BeforeDraw where the draw cycle matters, and read the mesh through
 * OnPopulateMesh. Glyphs go to the atlas of the shared FontEngine instance, so a test that depends
 * on the font chain or on a small atlas sets the font paths itself. TextGenerator quads are
 * indexed by source character, tags and line feeds included.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <set>
#include <string>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITypes.h"
#include "platform/ui/UIUpdate.h"
#include "platform/ui/text/FontEngine.h"
#include "platform/ui/text/TextGenerator.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {

// Starts inside out (minimum above maximum), so the first corner added sets the four limits. With
// nothing added xMin stays above xMax, which a caller can test for.
struct Bounds {
    float xMin = FLT_MAX, yMin = FLT_MAX, xMax = -FLT_MAX, yMax = -FLT_MAX;
    void Add(const TextQuad& q) {
        for (const UIVertex& v : q.v) {
            xMin = std::min(xMin, v.position.x);
            xMax = std::max(xMax, v.position.x);
            yMin = std::min(yMin, v.position.y);
            yMax = std::max(yMax, v.position.y);
        }
    }
};

// Invisible quads are left out because spaces, tags and line feeds have quads too, and their
// positions could stretch the box beyond the ink.
Bounds VisibleBounds(const TextGenerator& g) {
    Bounds b;
    for (const TextQuad& q : g.quads())
        if (q.visible) b.Add(q);
    return b;
}

// Corner 0 is bottom left, 1 top left and 2 top right, so corners 0 and 2 span the width and
// corners 0 and 1 the height. A quad from x 10 to x 22 has its centre at 16.
float CenterX(const TextQuad& q) { return (q.v[0].position.x + q.v[2].position.x) / 2; }
float CenterY(const TextQuad& q) { return (q.v[0].position.y + q.v[1].position.y) / 2; }

class TextMeshTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The UI component types are registered once the engine fixture is up and before a test
        // adds its first RectTransform or Text.
        RegisterUITypes();
    }
    // The RectTransform is added and sized before the text component, so the component finds its
    // rect already in place.
    template <class T> T* NewText(const char* name, Vector2 size) {
        auto* go = GameObject::Create(name);
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetSizeDelta(size);
        return go->AddComponent<T>();
    }
    // Fields not set here keep their defaults, and the tests lean on that: wrapping and rich text
    // stay on until a test switches them off.
    static TextGenerationSettings Settings(Rect rect, float size = 20) {
        TextGenerationSettings s;
        s.fontSize = size;
        s.rect = rect;
        return s;
    }
};

// Lays out the same word under anchors 0 to 8 in a rect centred on the origin, x from -100 to 100
// and y from -50 to 50, then checks the column and the row of each anchor separately.
TEST_F(TextMeshTest, BoundsFollowTheNineAlignments) {
    const Rect rect(-100, -50, 200, 100);
    for (int a = 0; a < 9; ++a) {
        SCOPED_TRACE(a);
        TextGenerator g;
        auto s = Settings(rect);
        s.alignment = static_cast<TextAnchor>(a);
        g.Populate("Hello", s);
        const Bounds b = VisibleBounds(g);
        // Stops here if nothing was visible, since the width of an inside-out box would be
        // meaningless.
        ASSERT_LT(b.xMin, b.xMax);
        const float width = b.xMax - b.xMin;
        EXPECT_GT(width, 40);
        EXPECT_LT(width, 70);
        switch (AnchorColumn(s.alignment)) {
            case 0: EXPECT_NEAR(b.xMin, -100, 3); break;
            case 1: EXPECT_NEAR((b.xMin + b.xMax) / 2, 0, 2); break;
            default: EXPECT_NEAR(b.xMax, 100, 3); break;
        }
        // Ascent (about 0.93 em) above the baseline, descent (0.24 em) below; "Hello" has no descender.
        switch (AnchorRow(s.alignment)) {
            // Top row: the baseline is 50 - 18.6 = 31.4, and a capital 0.73 em high reaches 31.4 +
            // 14.6 = 46.
            case 0: EXPECT_NEAR(b.yMax, 50 - 0.93f * 20 + 0.73f * 20, 2.5f); break;
            // Middle row: ascent plus descent is about 1.17 em, so the line box starts half of
            // that, 11.6, below the centre. Adding the descent of 4.8 puts the baseline at about
            // -6.8.
            case 1: EXPECT_NEAR(b.yMin, -0.58f * 20 + 0.24f * 20, 2.5f); break;
            // Bottom row: the line box rests on y = -50, so the baseline is at -50 + 4.8 = -45.2.
            default: EXPECT_NEAR(b.yMin, -50 + 0.24f * 20, 2.5f); break;
        }
    }
}

TEST_F(TextMeshTest, WrapsAtTheRectWidthBetweenWordsAndBetweenChineseCharacters) {
    TextGenerator g;
    g.Populate("aaa bbb ccc", Settings({0, 0, 50, 100}));
    EXPECT_EQ(g.lineCount(), 3);
    const auto& q = g.quads();
    // Spaces have quads too, so the words of "aaa bbb ccc" start at quads 0, 4 and 8.
    EXPECT_GT(CenterY(q[0]), CenterY(q[4]) + 15);  // 'b' a line below 'a'
    EXPECT_GT(CenterY(q[4]), CenterY(q[8]) + 15);
    EXPECT_NEAR(q[4].v[0].position.x, q[0].v[0].position.x, 1);  // each line starts at the left edge

    TextGenerator unwrapped;
    auto s = Settings({0, 0, 50, 100});
    s.wrap = false;
    unwrapped.Populate("aaa bbb ccc", s);
    EXPECT_EQ(unwrapped.lineCount(), 1);
    // Without wrapping the single line may run past the rect: its measured width is not cut to 50.
    EXPECT_GT(unwrapped.width(), 50);

    TextGenerator cjk;
    cjk.Populate("网络连接失败请重试", Settings({0, 0, 65, 100}));  // about three characters a line
    // Nine characters of about 20 pixels each fit three to a line, since 3 × 20 = 60 is within 65
    // and 4 × 20 = 80 is not. There are no spaces, so the breaks must come between characters.
    EXPECT_EQ(cjk.lineCount(), 3);
    EXPECT_LE(cjk.width(), 65);

    // Lines are spaced by the line spacing.
    TextGenerator spaced;
    // The rect is 200 high so that two lines at double spacing have room.
    auto s2 = Settings({0, 0, 50, 200});
    s2.lineSpacing = 2;
    spaced.Populate("aaa aaa", s2);
    g.Populate("aaa aaa", Settings({0, 0, 50, 200}));
    // Quad 4 is the first letter of the second word, which wraps to line two, so the difference of
    // the centres is the distance between the lines.
    const float single = CenterY(g.quads()[0]) - CenterY(g.quads()[4]);
    const float doubled = CenterY(spaced.quads()[0]) - CenterY(spaced.quads()[4]);
    EXPECT_NEAR(doubled, single * 2, 0.5f);
}

// The mesh holds four vertices and six indices per source character, visible or not. Characters
// are counted, not UTF-8 bytes: "你好\n世界" gives 5 quads. "<b>a</b>" gives 3 + 1 + 4 = 8 with only
// the a visible, and the colour case gives 15 + 1 + 8 + 1 = 25.
TEST_F(TextMeshTest, TextGivesOneQuadPerCharacterLineFeedsAndTagsIncluded) {
    struct Case {
        const char* text;
        int quads;
        int visible;
    } cases[] = {
        {"ab\ncd", 5, 4},
        {"a b", 3, 2},
        {"你好\n世界", 5, 4},
        {"<b>a</b>", 8, 1},
        {"<color=#ff0000>x</color>\n", 25, 1},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Text* t = NewText<Text>("t", {300, 100});
        t->SetFontSize(20);
        t->SetText(c.text);
        VertexHelper vh;
        t->OnPopulateMesh(vh);
        EXPECT_EQ(vh.currentVertCount(), c.quads * 4);
        EXPECT_EQ(vh.currentIndexCount(), c.quads * 6);
        int visible = 0;
        // A bool adds 0 or 1, so this counts the visible quads. The layout is read after
        // OnPopulateMesh has brought it up to date.
        for (const TextQuad& q : t->cachedTextGenerator().quads()) visible += q.visible;
        EXPECT_EQ(visible, c.visible);
    }
    // The line feed's quad is empty.
    Text* t = NewText<Text>("t", {300, 100});
    t->SetText("ab\ncd");
    // No mesh is built first here, so the accessor itself must lay out the new text.
    const TextQuad& lf = t->cachedTextGenerator().quads()[2];
    // Corners 0 and 2 are opposite, so when they coincide the quad has no area.
    EXPECT_EQ(lf.v[0].position.x, lf.v[2].position.x);
    EXPECT_EQ(lf.v[0].position.y, lf.v[2].position.y);
    EXPECT_EQ(t->mainTexture(), FontEngine::Instance().atlas().texture());
    // One channel is enough because the atlas stores coverage; the colour comes from the vertices.
    EXPECT_EQ(t->mainTexture()->format(), TextureFormat::R8);
}

// Quads stay in reading order of the source while their positions run right to left, so a caller
// can index by character whatever the direction of the text.
TEST_F(TextMeshTest, ArabicIsJoinedAndRunsRightToLeft) {
    TextGenerator alone, word;
    alone.Populate("ب", Settings({0, 0, 300, 100}));
    word.Populate("ببب", Settings({0, 0, 300, 100}));
    const uint32_t isolated = alone.quads()[0].glyph;
    // Glyph 0 is the font's missing-glyph slot, so a zero here would mean that the letter was not
    // found and the comparisons below would prove nothing.
    ASSERT_NE(isolated, 0u);
    const auto& q = word.quads();
    ASSERT_EQ(q.size(), 3u);
    std::set<uint32_t> forms;
    for (const TextQuad& g : q) {
        EXPECT_TRUE(g.visible);
        EXPECT_NE(g.glyph, isolated);  // initial, medial and final forms
        forms.insert(g.glyph);
    }
    // Three copies of one letter must yield three different glyphs, which shows that shaping
    // looked at the neighbours of each.
    EXPECT_EQ(forms.size(), 3u);
    EXPECT_GT(CenterX(q[0]), CenterX(q[1]));  // the first letter is the rightmost
    EXPECT_GT(CenterX(q[1]), CenterX(q[2]));
    EXPECT_NE(FontEngine::Instance().face(q[0].face).path.find("DejaVuSans"), std::string::npos);

    // A Latin word inside Arabic text keeps its own order; the paragraph reads right to left.
    TextGenerator mixed;
    mixed.Populate("سلام abc", Settings({0, 0, 300, 100}));
    const auto& m = mixed.quads();
    // The four Arabic letters take quads 0 to 3 and the space quad 4, so a, b and c are quads 5, 6
    // and 7.
    EXPECT_LT(CenterX(m[5]), CenterX(m[6]));  // a before b
    EXPECT_GT(CenterX(m[0]), CenterX(m[7]));  // the Arabic word on the right

    // A right-to-left text aligned left still starts at the left edge.
    auto s = Settings({0, 0, 300, 100});
    s.rightToLeft = true;
    TextGenerator rtl;
    rtl.Populate("abc", s);
    // The paragraph direction must not mirror Latin letters: a stays to the left of c.
    EXPECT_LT(CenterX(rtl.quads()[0]), CenterX(rtl.quads()[2]));
}

// The font is chosen per character: the Latin letter stays in the first font while the Chinese
// ones move down the chain. Each quad records the face that its glyph came from.
TEST_F(TextMeshTest, ChineseComesFromTheFallbackFont) {
    TextGenerator g;
    g.Populate("A中文", Settings({0, 0, 300, 100}));
    const auto& q = g.quads();
    ASSERT_EQ(q.size(), 3u);
    for (const TextQuad& x : q) EXPECT_TRUE(x.visible);
    EXPECT_NE(FontEngine::Instance().face(q[0].face).path.find("DejaVuSans"), std::string::npos);
    EXPECT_NE(FontEngine::Instance().face(q[1].face).path.find("DroidSansFallback"), std::string::npos);
    EXPECT_GT(q[1].v[2].position.x - q[1].v[0].position.x, 12);  // a full-width glyph of a 20 px font
}

// The code point lies in a private-use plane and takes four bytes in UTF-8 but one quad, so the
// box is quad 1. A face of -1 says that no font supplied the glyph.
TEST_F(TextMeshTest, ACharacterNoFontHasDrawsABox) {
    TextGenerator g;
    g.Populate("a\U0010FFFD", Settings({0, 0, 300, 100}, 40));
    const TextQuad& box = g.quads()[1];
    ASSERT_TRUE(box.visible);
    EXPECT_EQ(box.face, -1);
    // The box's bitmap in the atlas: an outline, empty inside.
    const Texture2D* atlas = FontEngine::Instance().atlas().texture();
    // Texture coordinates times the atlas size give texel edges, and rounding removes the float
    // error. v counts up from the bottom while pixel rows count down from the top, hence the 1 -
    // v. The top of the box therefore comes from corner 1 and its bottom from corner 0.
    const int x0 = static_cast<int>(std::lround(box.v[0].uv0.x * atlas->width()));
    const int x1 = static_cast<int>(std::lround(box.v[2].uv0.x * atlas->width()));
    const int yTop = static_cast<int>(std::lround((1 - box.v[1].uv0.y) * atlas->height()));
    const int yBottom = static_cast<int>(std::lround((1 - box.v[0].uv0.y) * atlas->height()));
    ASSERT_GT(x1 - x0, 10);
    ASSERT_GT(yBottom - yTop, 10);
    // One byte per pixel, rows one after another, so the index is y × width + x.
    auto at = [&](int x, int y) { return atlas->pixels()[static_cast<size_t>(y * atlas->width() + x)]; };
    EXPECT_EQ(at(x0, yTop), 255);
    // x1 and yBottom are exclusive edges, so the last texel inside the box is one less on each
    // axis.
    EXPECT_EQ(at(x1 - 1, yBottom - 1), 255);
    EXPECT_EQ(at(x0, (yTop + yBottom) / 2), 255);
    EXPECT_EQ(at((x0 + x1) / 2, (yTop + yBottom) / 2), 0);
    // The column before the box must be empty, or sampling at its edge would pick up a
    // neighbouring glyph.
    EXPECT_EQ(at(x0 - 1, yTop), 0);  // the padding around it
}

TEST_F(TextMeshTest, AMissingFontLogsOnceAndTheChainGoesOn) {
    FontEngine& fe = FontEngine::Instance();
    // The missing path goes first, so each lookup has to get past it before it reaches a usable
    // font.
    std::vector<std::string> regular = {"/nonexistent/fonts/Missing.ttf"};
    for (const auto& p : FontEngine::DefaultRegular()) regular.push_back(p);
    // Capturing starts before the paths are set, so the message is caught whether it comes from
    // setting them or from the first use.
    LogCapture log;
    fe.SetFontPaths(regular, FontEngine::DefaultBold());
    for (int i = 0; i < 2; ++i) {
        TextGenerator g;
        g.Populate("ok", Settings({0, 0, 300, 100}));
        EXPECT_TRUE(g.quads()[0].visible);
    }
    // Setting the same paths again must not bring the message back either.
    fe.SetFontPaths(regular, FontEngine::DefaultBold());
    TextGenerator again;
    again.Populate("ok", Settings({0, 0, 300, 100}));
    size_t missing = 0;
    for (const auto& m : log.Messages()) missing += m.condition.find("/nonexistent/fonts/Missing.ttf") != std::string::npos;
    EXPECT_EQ(missing, 1u) << log.Dump();
    // The font engine is shared by the whole test program, so the default chain is put back for
    // the tests that follow.
    fe.SetFontPaths(FontEngine::DefaultRegular(), FontEngine::DefaultBold());
}

TEST_F(TextMeshTest, RichTextTagsStyleTheTextAndMalformedTagsStayText) {
    TextGenerator g;
    g.Populate("<color=#ff000080>r</color>g<size=40>A</size>A<b>b</b>b", Settings({0, 0, 400, 100}));
    const auto& q = g.quads();
    // Finds the nth visible quad whose source character is c. The letters inside tags are
    // invisible and so are passed over: the r in "color" does not count, and at('b', 0) is the b
    // between the bold tags. The source is plain ASCII, so a character index is also a byte index.
    auto at = [&](char c, int nth) -> const TextQuad& {
        int seen = 0;
        for (const TextQuad& x : q)
            if (x.visible && x.character >= 0) {
                // map the quad back to its character through the source text
                static const std::string src = "<color=#ff000080>r</color>g<size=40>A</size>A<b>b</b>b";
                // The count goes up only on a matching letter, because && skips the second half
                // otherwise.
                if (src[static_cast<size_t>(x.character)] == c && seen++ == nth) return x;
            }
        return q.front();
    };
    // The last two hex digits are alpha: 80 is 128, so 128 / 255.
    EXPECT_EQ(at('r', 0).v[0].color, Color(1, 0, 0, 128 / 255.f));
    EXPECT_EQ(at('g', 0).v[0].color, Color::white());
    // The quad heights are compared as a ratio, 40 against the default size 20, so the test needs
    // no exact glyph height.
    const float big = at('A', 0).v[1].position.y - at('A', 0).v[0].position.y;
    const float small = at('A', 1).v[1].position.y - at('A', 1).v[0].position.y;
    EXPECT_NEAR(big / small, 2, 0.15f);
    EXPECT_NE(FontEngine::Instance().face(at('b', 0).face).path.find("Bold"), std::string::npos);
    EXPECT_EQ(FontEngine::Instance().face(at('b', 1).face).path.find("Bold"), std::string::npos);

    // A tag that is not accepted shows its characters, and spaces are not visible: "<b x" shows 3
    // of its 4 characters. The tag "<color=nope>" has 12 characters, plus the x makes 13, and the
    // sprite tag has 17 with one space, so 16.
    struct Case {
        const char* text;
        int visible;
    } cases[] = {
        {"<color=nope>x", 13},       // bad colour value
        {"</b>x", 5},                // closing what is not open
        {"<b>x</i>", 4 + 1},         // mismatched closing tag shows, <b> applies
        {"<size=-3>x", 10},
        {"<b x", 3},                 // no closing '>'
        {"a<>b", 4},
        {"<sprite name=\"x\">", 16},  // sprites only on the rich-text label
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextGenerator m;
        m.Populate(c.text, Settings({0, 0, 600, 100}));
        int visible = 0;
        for (const TextQuad& x : m.quads()) visible += x.visible;
        EXPECT_EQ(visible, c.visible);
    }
    // Without rich text the tags are text.
    auto s = Settings({0, 0, 600, 100});
    s.richText = false;
    TextGenerator plain;
    plain.Populate("<b>x</b>", s);
    int visible = 0;
    for (const TextQuad& x : plain.quads()) visible += x.visible;
    EXPECT_EQ(visible, 8);
}

TEST_F(TextMeshTest, ASpriteTagDrawsTheNamedSpriteOnAChildGraphicOfItsTexture) {
    std::vector<uint8_t> px(16 * 8 * 4, 255);
    // Two separate textures, so that the sprites cannot share one mesh.
    Texture2D sheet("icons", 16, 8, px), single("coin", 4, 4, std::vector<uint8_t>(64, 255));
    Sprite star("star", &sheet, Rect(8, 0, 8, 8), {0.5f, 0.5f});
    Sprite coin("coin", &single, Rect(0, 0, 4, 4), {0.5f, 0.5f});
    RichTextLabel* label = NewText<RichTextLabel>("label", {400, 100});
    label->SetFontSize(20);
    label->SetSpriteAsset({Ref<Sprite>(&star), Ref<Sprite>(&coin)});
    // Covers a known name, an unknown one and an unquoted, self-closed one.
    label->SetText("a<sprite name=\"star\">b<sprite name=\"none\"/>c<sprite name=star/>");

    UIUpdate::BeforeDraw();
    VertexHelper glyphs;
    label->OnPopulateMesh(glyphs);
    // Unlike Text, this label puts no quads for its tags into the mesh: the three letters make 12
    // vertices.
    EXPECT_EQ(glyphs.currentVertCount(), 3 * 4);  // a, b, c
    ASSERT_EQ(label->transform()->childCount(), 1);
    auto* sprites = label->transform()->GetChild(0)->gameObject()->GetComponent<RichTextSpriteGraphic>();
    ASSERT_NE(sprites, nullptr);
    EXPECT_EQ(sprites->mainTexture(), &sheet);
    VertexHelper vh;
    sprites->OnPopulateMesh(vh);
    ASSERT_EQ(vh.currentVertCount(), 2 * 4);  // the unknown sprite takes no room and draws nothing
    const auto& v = vh.vertices();
    // The star is the right half of the 16 × 8 sheet: its rect starts at x = 8, so u runs from 8 /
    // 16 = 0.5 to 1 and v from 0 to 1.
    EXPECT_EQ(v[0].uv0, Vector2(0.5f, 0));
    EXPECT_EQ(v[2].uv0, Vector2(1, 1));
    EXPECT_NEAR(v[1].position.y - v[0].position.y, 20, 0.01f);  // a square sprite one font size high
    EXPECT_NEAR(v[2].position.x - v[0].position.x, 20, 0.01f);
    // Between 'a' and 'b'.
    const auto& q = label->textInfo().quads();
    EXPECT_GT(v[0].position.x, q[0].v[2].position.x - 0.5f);
    const TextQuad& b = q[22];
    EXPECT_LT(v[2].position.x, b.v[0].position.x + 0.5f);

    // A sprite of another texture gets a graphic of its own; the first is kept.
    label->SetText("<sprite name=\"coin\"><sprite name=\"star\">");
    UIUpdate::BeforeDraw();
    ASSERT_EQ(label->transform()->childCount(), 2);
    auto* coins = label->transform()->GetChild(1)->gameObject()->GetComponent<RichTextSpriteGraphic>();
    EXPECT_EQ(coins->mainTexture(), &single);
    // The helper still holds the previous mesh; a count of 4 shows that filling it replaces the
    // old vertices instead of adding to them.
    coins->OnPopulateMesh(vh);
    EXPECT_EQ(vh.currentVertCount(), 4);
    sprites->OnPopulateMesh(vh);
    EXPECT_EQ(vh.currentVertCount(), 4);
    UIUpdate::BeforeDraw();
    // A repeated update reuses the two children instead of making more.
    EXPECT_EQ(label->transform()->childCount(), 2);
}

// Setters raise the flag at once, but only for a real change. Each stage first builds the mesh or
// clears the flag, so that the next check sees the effect of one change alone.
TEST_F(TextMeshTest, SettersMarkTheMeshDirtyAndAnUnchangedTextStaysClean) {
    Text* t = NewText<Text>("t", {300, 100});
    t->SetText("hello");
    UIUpdate::BeforeDraw();
    VertexHelper vh;
    t->OnPopulateMesh(vh);
    t->ClearDirty();
    UIUpdate::BeforeDraw();
    EXPECT_FALSE(t->verticesDirty());
    t->SetText("hello");
    EXPECT_FALSE(t->verticesDirty());
    t->SetText("hello!");
    EXPECT_TRUE(t->verticesDirty());
    t->ClearDirty();
    t->SetFontSize(30);
    EXPECT_TRUE(t->verticesDirty());
    t->OnPopulateMesh(vh);
    t->ClearDirty();
    // A new rect outdates the mesh too.
    t->rectTransform()->SetSizeDelta({100, 100});
    // The new size is checked after the update, which compares the layout with the current rect.
    UIUpdate::BeforeDraw();
    EXPECT_TRUE(t->verticesDirty());
}

// The same generator is filled twice with only the colour changed, and must end up equal to a
// fresh one. This guards against a reused layout keeping old colours.
TEST_F(TextMeshTest, ANewColourRecoloursTheTextButNotItsTaggedParts) {
    TextGenerator g;
    auto s = Settings({0, 0, 300, 100});
    g.Populate("a<color=#00ff00>b</color>", s);
    s.color = Color(1, 0, 0, 0.5f);
    g.Populate("a<color=#00ff00>b</color>", s);
    const auto& q = g.quads();
    EXPECT_EQ(q[0].v[2].color, Color(1, 0, 0, 0.5f));
    // Quad 16 is the b: one character plus a 15-character tag come before it. The tag fixes red,
    // green and blue but names no alpha, so the new alpha of 0.5 applies.
    EXPECT_EQ(q[16].v[2].color, Color(0, 1, 0, 0.5f));
    TextGenerator fresh;
    fresh.Populate("a<color=#00ff00>b</color>", s);
    for (size_t i = 0; i < q.size(); ++i)
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(q[i].v[k].color, fresh.quads()[i].v[k].color);
            EXPECT_EQ(q[i].v[k].position, fresh.quads()[i].v[k].position);
        }
}

// A layout measured at a given width can serve for drawing: PopulateFrom shifts and recolours its
// lines, and the result must match a full layout in the target rect. Both rects are 120 wide,
// because the line breaks depend on the width.
TEST_F(TextMeshTest, LinesLaidOutForTheSizeAreMovedIntoEachAlignment) {
    const std::string text = "first line\nsecond, <b>longer</b> line 中文";
    TextGenerator measured;
    // The height is 0, as when only the size is wanted; the lines must still all be laid out.
    auto base = Settings({0, 0, 120, 0});
    measured.Populate(text, base);
    for (int a = 0; a < 9; ++a) {
        SCOPED_TRACE(a);
        auto s = Settings({-70, -40, 120, 90});
        s.alignment = static_cast<TextAnchor>(a);
        s.color = Color(0, 0, 1, 1);
        TextGenerator moved, fresh;
        moved.PopulateFrom(measured, text, s);
        fresh.Populate(text, s);
        // Both quad lists are indexed together below, so a difference in length has to stop the
        // test.
        ASSERT_EQ(moved.quads().size(), fresh.quads().size());
        for (size_t i = 0; i < fresh.quads().size(); ++i)
            for (int k = 0; k < 4; ++k) {
                EXPECT_NEAR(moved.quads()[i].v[k].position.x, fresh.quads()[i].v[k].position.x, 1e-3f);
                EXPECT_NEAR(moved.quads()[i].v[k].position.y, fresh.quads()[i].v[k].position.y, 1e-3f);
                EXPECT_EQ(moved.quads()[i].v[k].color, fresh.quads()[i].v[k].color);
                EXPECT_EQ(moved.quads()[i].v[k].uv0, fresh.quads()[i].v[k].uv0);
            }
    }
}

TEST_F(TextMeshTest, PreferredSizesOfText) {
    Text* t = NewText<Text>("t", {60, 100});
    t->SetFontSize(20);
    t->SetText("aaa bbb");
    TextGenerator one;
    auto s = Settings({0, 0, 0, 0});
    s.wrap = false;
    one.Populate("aaa bbb", s);
    // The preferred width is that of the unwrapped text, even though the rect is only 60 wide.
    EXPECT_NEAR(t->preferredWidth(), one.width(), 0.01f);
    EXPECT_GT(t->preferredWidth(), 60);
    const float lineHeight = 20 * FontEngine::Instance().LineHeightRatio(false);
    EXPECT_NEAR(t->preferredHeight(), 2 * lineHeight, 0.01f);  // wrapped at 60
    t->rectTransform()->SetSizeDelta({400, 100});
    // The preferred height follows the current width: at 400 the text fits on one line.
    EXPECT_NEAR(t->preferredHeight(), lineHeight, 0.01f);
}

TEST_F(TextMeshTest, TheAtlasGrowsKeepingItsGlyphsAndOutdatesEarlierMeshes) {
    FontEngine& fe = FontEngine::Instance();
    fe.SetFontPaths(FontEngine::DefaultRegular(), FontEngine::DefaultBold());  // a fresh 256 × 256 atlas
    Texture2D* atlas = fe.atlas().texture();
    ASSERT_EQ(atlas->width(), 256);
    Text* t = NewText<Text>("t", {400, 100});
    t->SetFontSize(40);
    t->SetText("W");
    UIUpdate::BeforeDraw();
    VertexHelper vh;
    t->OnPopulateMesh(vh);
    t->ClearDirty();
    // Copied by value, because the rebuild at the end overwrites the quads of the generator.
    const TextQuad w = t->cachedTextGenerator().quads()[0];
    const int x0 = static_cast<int>(std::lround(w.v[0].uv0.x * 256)), y0 = static_cast<int>(std::lround((1 - w.v[1].uv0.y) * 256));
    const int x1 = static_cast<int>(std::lround(w.v[2].uv0.x * 256)), y1 = static_cast<int>(std::lround((1 - w.v[0].uv0.y) * 256));
    std::vector<uint8_t> before;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) before.push_back(atlas->pixels()[static_cast<size_t>(y * 256 + x)]);
    // Makes sure that the copied area holds real ink; two blank areas would compare equal whatever
    // happened.
    ASSERT_GT(*std::max_element(before.begin(), before.end()), 200);
    const int version = atlas->version();

    TextGenerator big;
    // As full 60 × 60 cells, 24 different characters ask for 86400 pixels, more than the 256 × 256
    // = 65536 there are, so the atlas has to grow.
    big.Populate("天地玄黄宇宙洪荒日月盈昃辰宿列张寒来暑往秋收冬藏", Settings({0, 0, 0, 0}, 60));
    EXPECT_GE(atlas->width(), 512);
    EXPECT_EQ(atlas->height(), atlas->width());
    EXPECT_GT(atlas->version(), version);
    std::vector<uint8_t> after;
    // The row length has changed, so the same x and y need a new index. Equal bytes show that the
    // glyph kept its pixel position, counted from the top left.
    const int W = atlas->width();
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) after.push_back(atlas->pixels()[static_cast<size_t>(y * W + x)]);
    EXPECT_EQ(before, after);
    // Texture coordinates of the earlier text are stale: it is rebuilt before the next draw.
    UIUpdate::BeforeDraw();
    EXPECT_TRUE(t->verticesDirty());
    // The pixel edge is unchanged but the divisor is larger: an edge at pixel 64 has u = 0.25 in a
    // 256 atlas and 0.125 in a 512 one.
    EXPECT_NEAR(t->cachedTextGenerator().quads()[0].v[2].uv0.x * W, static_cast<float>(x1), 0.01f);
}

}  // namespace
