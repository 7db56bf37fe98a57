/*
 * Lays out text as quads, one for each source character, followed by extra ones where a character
 * needs several glyphs. Populate keeps its result while text, settings and atlas generation match,
 * recolours it if only the colour changed, and otherwise runs Layout. Layout goes paragraph by
 * paragraph through font choice, bidi levels, shaping, line breaking and placement, measuring from
 * the block's top left. Alignment and texture coordinates come last, once all line widths are
 * known and all glyphs are in the atlas. PopulateFrom avoids this work by shifting the quads of
 * another generator that has the same lines.
 */
#include "platform/ui/text/TextGenerator.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/text/FontEngine.h"
#include "platform/ui/text/RichTextParser.h"

namespace Engine {

namespace {

constexpr int kBox = -1, kSprite = -2, kInvisible = -3;

// A character that takes part in layout. Tags and control characters get no item, so item and
// character indices differ and src leads back to the character.
struct Item {
    int src;        // index of the source character
    uint32_t cp;    // what is shaped (U+FFFC for a sprite)
    float size;
    bool bold, italic;
    int face;
    int sprite;
    float advance = 0;
};

// A half-open range of items shaped in one go. An odd level means right to left.
struct Run {
    int start, end;  // items
    int level;
};

// A positioned glyph in pixels. item is the HarfBuzz cluster, so a ligature of items 4 and 5
// carries 4.
struct ShapedGlyph {
    uint32_t glyph;
    int item;
    float advance, dx, dy;
};

// What one character or extra glyph draws. has stays false for characters that were never placed,
// such as those of a bold tag or a line feed.
struct Placed {
    bool has = false;
    int line = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // block space: x from the line start, y from the block top
    bool inAtlas = false;
    AtlasRect rect;
    Color color;
    bool ownColor = true;
    int sprite = -1;
    int face = -1;
    uint32_t glyph = 0;
};

bool IsSpace(uint32_t c) { return c == ' ' || c == 0x3000 || c == 0xa0 || c == '\t'; }

bool IsCJK(uint32_t c) {
    return (c >= 0x2e80 && c <= 0x9fff) || (c >= 0xac00 && c <= 0xd7af) || (c >= 0xf900 && c <= 0xfaff) ||
           (c >= 0xff00 && c <= 0xffef) || (c >= 0x20000 && c <= 0x3ffff);
}

// Punctuation that never starts a line.
bool NoBreakBefore(uint32_t c) {
    switch (c) {
        case 0x3001: case 0x3002: case 0xff0c: case 0xff0e: case 0xff01: case 0xff1f: case 0xff1a: case 0xff1b:
        case 0xff09: case 0x300d: case 0x300f: case 0x3011: case 0x201d: case 0x2019: case 0x2026:
        case '.': case ',': case '!': case '?': case ';': case ':': case ')':
            return true;
        default:
            return false;
    }
}

// Needs k of at least 1. Refusing a break before a space leaves spaces at the end of the line,
// where they are not counted in its width.
bool CanBreakBefore(const std::vector<Item>& items, int k) {
    const uint32_t a = items[static_cast<size_t>(k - 1)].cp, b = items[static_cast<size_t>(k)].cp;
    if (IsSpace(b)) return false;
    if (IsSpace(a)) return true;
    return (IsCJK(a) || IsCJK(b)) && !NoBreakBefore(b);
}

// One buffer reused by all shaping, so its glyph arrays are valid only until the next Shape call.
// Shape copies them out for that reason.
hb_buffer_t* SharedBuffer() {
    static struct Holder {
        hb_buffer_t* b = hb_buffer_create();
        ~Holder() { hb_buffer_destroy(b); }
    } h;
    return h.b;
}

void Shape(const FontFace& f, const std::vector<uint32_t>& cps, int start, int end, bool rtl, float size,
           std::vector<ShapedGlyph>& out) {
    out.clear();
    hb_buffer_t* b = SharedBuffer();
    hb_buffer_clear_contents(b);
    // The whole paragraph goes in with the range marked, so HarfBuzz sees the neighbours and
    // Arabic letters at the edges take their joined forms. Clusters then count from the paragraph
    // start, which makes them item indices.
    hb_buffer_add_codepoints(b, cps.data(), static_cast<int>(cps.size()), static_cast<unsigned>(start), end - start);
    hb_buffer_set_direction(b, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    // The direction is already fixed by the bidi level, so this fills in only script and language.
    hb_buffer_guess_segment_properties(b);
    hb_shape(f.hb, b, nullptr, 0);
    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &n);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(b, &n);
    // Turns font units into pixels: an advance of 1024 at 2048 units per em and size 16 is 8
    // pixels.
    const float k = size / f.unitsPerEm;
    for (unsigned i = 0; i < n; ++i)
        out.push_back({info[i].codepoint, static_cast<int>(info[i].cluster), static_cast<float>(pos[i].x_advance) * k,
                       static_cast<float>(pos[i].x_offset) * k, static_cast<float>(pos[i].y_offset) * k});
}

}  // namespace

// Each line is placed by its own width, so centred and right-aligned lines get different offsets.
// A line without a stored width counts as 0 wide.
float TextGenerator::OffsetX(const TextGenerationSettings& s, int line) const {
    const float w = line < static_cast<int>(mLineWidths.size()) ? mLineWidths[static_cast<size_t>(line)] : 0;
    const int col = AnchorColumn(s.alignment);
    return col == 0 ? s.rect.xMin() : col == 1 ? s.rect.center().x - w / 2 : s.rect.xMax() - w;
}

// y points up. In a rect from 0 to 100, a block 40 high that is centred has its top at 70 and its
// bottom at 30.
float TextGenerator::Top(const TextGenerationSettings& s) const {
    const int row = AnchorRow(s.alignment);
    return row == 0 ? s.rect.yMax() : row == 1 ? s.rect.center().y + mHeight / 2 : s.rect.yMin() + mHeight;
}

// The width counts only if both settings wrap; a width of 0 or less means no wrapping. Colour,
// alignment and rect height are not compared, as they do not move line breaks.
bool TextGenerationSettings::SameLines(const TextGenerationSettings& o) const {
    const bool wraps = wrap && rect.width > 0, otherWraps = o.wrap && o.rect.width > 0;
    return fontSize == o.fontSize && richText == o.richText && sprites == o.sprites && lineSpacing == o.lineSpacing &&
           rightToLeft == o.rightToLeft && wraps == otherWraps && (!wraps || rect.width == o.rect.width);
}

void TextGenerator::PopulateFrom(const TextGenerator& other, const std::string& text, const TextGenerationSettings& s) {
    // Its own result is still good apart from a possible colour change, so there is nothing to
    // copy.
    if (IsCurrent() && text == mText && s.SameLayout(mSettings)) return Populate(text, s);
    if (!other.IsCurrent() || other.mText != text || !s.SameLines(other.mSettings)) return Populate(text, s);
    // The same lines elsewhere: only the alignment in the rect differs.
    mQuads = other.mQuads;
    mOwnColor = other.mOwnColor;
    mSpriteNames = other.mSpriteNames;
    mLineWidths = other.mLineWidths;
    mCharacterCount = other.mCharacterCount;
    mLineCount = other.mLineCount;
    mWidth = other.mWidth;
    mHeight = other.mHeight;
    const float dy = Top(s) - other.Top(other.mSettings);
    for (TextQuad& q : mQuads) {
        // Shifted line by line, because lines of different width move by different amounts when
        // the alignment changes.
        const float dx = OffsetX(s, q.line) - other.OffsetX(other.mSettings, q.line);
        for (UIVertex& v : q.v) {
            v.position.x += dx;
            v.position.y += dy;
        }
    }
    mText = text;
    // Takes over the other's colour too, since the copied quads still carry it. The Populate call
    // at the end compares it with s and recolours if they differ.
    mSettings = other.mSettings;
    mSettings.rect = s.rect;
    mSettings.alignment = s.alignment;
    mGeneration = other.mGeneration;
    mValid = true;
    Populate(text, s);  // a colour of its own, if any
}

bool TextGenerator::IsCurrent() const { return mValid && mGeneration == FontEngine::Instance().atlas().generation(); }

void TextGenerator::Populate(const std::string& text, const TextGenerationSettings& settings) {
    if (IsCurrent() && text == mText && settings.SameLayout(mSettings)) {
        // Layout and colour both match, so the quads stand as they are.
        if (settings.color == mSettings.color) return;
        // Only the colour changed: recolour in place (tag colours and sprites keep theirs, with the new alpha).
        if (mSettings.color.a > 0) {
            // The old alpha is divided out, which is why it must be above zero; fully transparent
            // text is laid out anew. Going from 1 to 0.5 takes a tag colour with alpha 0.8 to 0.4.
            const float alpha = settings.color.a / mSettings.color.a;
            for (size_t i = 0; i < mQuads.size(); ++i)
                for (UIVertex& v : mQuads[i].v) {
                    if (mOwnColor[i]) {
                        v.color = settings.color;
                    } else {
                        v.color.a *= alpha;
                    }
                }
            mSettings.color = settings.color;
            return;
        }
    }
    GlyphAtlas& atlas = FontEngine::Instance().atlas();
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A reset during Layout leaves the rectangles collected before it pointing at reused
        // pixels, so the layout is repeated, at most once. Growth keeps pixel places and needs no
        // repeat.
        const uint32_t resets = atlas.resets();
        Layout(text, settings);
        if (atlas.resets() == resets) break;  // else the atlas was emptied half way: once more
    }
    // Texture coordinates from the atlas as it is now (it may have grown during the layout).
    mGeneration = atlas.generation();
    mText = text;
    mSettings = settings;
    mValid = true;
}

// Measures by a real Populate, so the generator's quads are replaced by those of an unwrapped
// layout. Populate again before drawing from the same generator.
float TextGenerator::PreferredWidth(const std::string& text, TextGenerationSettings s) {
    s.wrap = false;
    s.rect = {};
    s.alignment = TextAnchor::UpperLeft;
    Populate(text, s);
    return mWidth;
}

float TextGenerator::PreferredHeight(const std::string& text, TextGenerationSettings s, float width) {
    // The zero height does no harm, since line breaks ignore it. A width of 0 or less measures the
    // text unwrapped.
    s.rect = {0, 0, width, 0};
    s.alignment = TextAnchor::UpperLeft;
    Populate(text, s);
    return mHeight;
}

void TextGenerator::Layout(const std::string& text, const TextGenerationSettings& s) {
    FontEngine& fe = FontEngine::Instance();
    const ParsedText parsed = RichTextParser::Parse(text, s.richText, s.sprites);
    const int nChars = static_cast<int>(parsed.chars.size());
    mCharacterCount = nChars;
    mSpriteNames = parsed.sprites;
    // Indexed by source character, so that quad i belongs to character i even for tags and control
    // characters.
    std::vector<Placed> placed(static_cast<size_t>(nChars));
    std::vector<Placed> extra;
    std::vector<float> lineWidths, lineTops, lineAscents;
    // All lines take their metrics from the regular style's first face, so bold text does not
    // change the line distance.
    const float ascRatio = fe.AscentRatio(false), lhRatio = fe.LineHeightRatio(false);
    float blockTop = 0;  // top of the next line, going down
    float lastLineHeight = 0;
    hb_unicode_funcs_t* ufuncs = hb_unicode_funcs_get_default();
    std::vector<ShapedGlyph> glyphs;

    int p = 0;
    // Runs once more when p equals nChars, so empty text has one line and text ending in a line
    // feed has an empty last one.
    while (p <= nChars) {
        // One paragraph: up to a line feed that is text (not inside a tag) or the end.
        std::vector<Item> items;
        int q = p;
        for (; q < nChars; ++q) {
            const ParsedChar& c = parsed.chars[static_cast<size_t>(q)];
            if (!c.markup && c.code == U'\n') break;
            // The '<' of a sprite tag is the one tag character that becomes an item.
            if (c.markup && c.sprite < 0) continue;
            // Drops a carriage return among others, so CR LF breaks like LF alone.
            if (!c.markup && c.code < 0x20 && c.code != U'\t') continue;
            const TextStyle& st = parsed.styles[c.style];
            Item it{q, c.code == U'\t' ? U' ' : c.code, st.size > 0 ? st.size : s.fontSize * st.sizeScale,
                    st.bold, st.italic, kBox, c.sprite};
            if (it.size <= 0) it.size = 1;
            if (c.sprite >= 0) {
                // U+FFFC is neutral in the bidi step, so a sprite follows the direction of the
                // text around it.
                it.cp = 0xfffc;
                it.face = kSprite;
            } else {
                const auto cat = hb_unicode_general_category(ufuncs, it.cp);
                // A mark in another face than its base would land in a separate run, where
                // HarfBuzz could not position it on the base.
                const bool follower = cat == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
                                      cat == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
                                      cat == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK ||
                                      cat == HB_UNICODE_GENERAL_CATEGORY_FORMAT || IsSpace(it.cp);
                const Item* prev = items.empty() ? nullptr : &items.back();
                // Marks, joiners and spaces stay in the font of the character before them.
                if (follower && prev && prev->face >= 0 && prev->bold == it.bold &&
                    (cat == HB_UNICODE_GENERAL_CATEGORY_FORMAT || fe.HasChar(prev->face, it.cp)))
                    it.face = prev->face;
                else
                    it.face = fe.FaceFor(it.cp, it.bold);
                // Without a font, a format character or space takes no room and draws nothing,
                // where other characters would get a box.
                if (it.face < 0 && cat == HB_UNICODE_GENERAL_CATEGORY_FORMAT) it.face = kInvisible;
                if (it.face < 0 && it.face != kInvisible && IsSpace(it.cp)) it.face = kInvisible;
            }
            items.push_back(it);
        }
        const int n = static_cast<int>(items.size());
        std::vector<uint32_t> cps(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) cps[static_cast<size_t>(i)] = items[static_cast<size_t>(i)].cp;

        // Embedding levels.
        std::vector<FriBidiLevel> levels(static_cast<size_t>(n), 0);
        if (n > 0) {
            std::vector<FriBidiCharType> types(static_cast<size_t>(n));
            std::vector<FriBidiBracketType> brackets(static_cast<size_t>(n));
            fribidi_get_bidi_types(reinterpret_cast<const FriBidiChar*>(cps.data()), n, types.data());
            fribidi_get_bracket_types(reinterpret_cast<const FriBidiChar*>(cps.data()), n, types.data(), brackets.data());
            // FRIBIDI_PAR_ON takes the direction from the first strong character; rightToLeft
            // forces it.
            FriBidiParType dir = s.rightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_ON;
            // A return of 0 means failure, and the paragraph is then laid out left to right.
            if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &dir, levels.data()) == 0)
                std::fill(levels.begin(), levels.end(), 0);
        }

        // Runs of one level, face and style; each sprite is a run of its own.
        std::vector<Run> runs;
        // Colour is not compared, so a colour change inside a word breaks neither ligatures nor
        // Arabic joining; colours are looked up for each glyph later.
        for (int i = 0; i < n; ++i) {
            const Item& a = items[static_cast<size_t>(i)];
            if (!runs.empty()) {
                const Item& b = items[static_cast<size_t>(runs.back().end - 1)];
                if (runs.back().level == levels[static_cast<size_t>(i)] && a.face == b.face && a.face != kSprite &&
                    a.size == b.size && a.italic == b.italic && a.bold == b.bold) {
                    runs.back().end = i + 1;
                    continue;
                }
            }
            runs.push_back({i, i + 1, levels[static_cast<size_t>(i)]});
        }

        // Advances in logical order; the shaping of a run is kept for a line that holds all of it.
        std::vector<std::vector<ShapedGlyph>> runGlyphs(runs.size());
        for (size_t ri = 0; ri < runs.size(); ++ri) {
            const Run& r = runs[ri];
            const Item& first = items[static_cast<size_t>(r.start)];
            if (first.face >= 0) {
                Shape(fe.face(first.face), cps, r.start, r.end, r.level & 1, first.size, runGlyphs[ri]);
                // Everything a cluster advances is added to its first item and the rest keep 0, so
                // the items of a ligature still sum to its width.
                for (const ShapedGlyph& g : runGlyphs[ri]) items[static_cast<size_t>(g.item)].advance += g.advance;
            } else {
                for (int i = r.start; i < r.end; ++i) {
                    Item& it = items[static_cast<size_t>(i)];
                    if (it.face == kBox) it.advance = it.size * FontEngine::kBoxAdvance;
                    if (it.face == kSprite) {
                        // A sprite is as tall as the text size and aspect times as wide. With no
                        // callback or no positive aspect it has no width and is not drawn.
                        const float aspect = s.spriteAspect ? s.spriteAspect(parsed.sprites[static_cast<size_t>(it.sprite)]) : 0;
                        it.advance = aspect > 0 ? it.size * aspect : 0;
                    }
                }
            }
        }

        // Lines: greedy, breaking after spaces and around CJK characters.
        std::vector<std::pair<int, int>> lines;
        const bool wrap = s.wrap && s.rect.width > 0;
        // The slack keeps rounding from wrapping text in a rect exactly as wide as its measured
        // width.
        const float maxWidth = s.rect.width + 0.01f;
        int ls = 0;
        float lineW = 0;
        for (int i = 0; i < n; ++i) {
            const Item& it = items[static_cast<size_t>(i)];
            // i > ls puts at least one item on each line, so one wider than the rect still moves
            // on. Spaces never start a wrap and may run past the edge.
            if (wrap && i > ls && lineW + it.advance > maxWidth && !IsSpace(it.cp)) {
                // Without a break opportunity the word is cut right before the item that
                // overflows.
                int b = i;
                // Searches back for the last opportunity. With advances of 10 and width 45, "ab
                // cde" overflows at d; the break goes before c, and the new line starts with c's
                // 10 already counted.
                for (int k = i; k > ls; --k)
                    if (CanBreakBefore(items, k)) {
                        b = k;
                        break;
                    }
                lines.emplace_back(ls, b);
                ls = b;
                lineW = 0;
                for (int k = ls; k < i; ++k) lineW += items[static_cast<size_t>(k)].advance;
            }
            lineW += it.advance;
        }
        // Also adds the one empty line of a paragraph without items.
        lines.emplace_back(ls, n);

        for (const auto& [lb, le] : lines) {
            int te = le;
            while (te > lb && IsSpace(items[static_cast<size_t>(te - 1)].cp)) --te;
            float size = 0, width = 0;
            // Includes trailing spaces, so a line of spaces alone keeps their size; a line without
            // items uses the font size.
            for (int i = lb; i < le; ++i) size = std::max(size, items[static_cast<size_t>(i)].size);
            for (int i = lb; i < te; ++i) width += items[static_cast<size_t>(i)].advance;
            if (size <= 0) size = s.fontSize;
            const int line = static_cast<int>(lineWidths.size());
            const float ascent = size * ascRatio, lineHeight = size * lhRatio;
            // The step down uses the height of the line above, so lineSpacing scales the gaps and
            // not the last line.
            if (line > 0) blockTop -= lastLineHeight * s.lineSpacing;
            lastLineHeight = lineHeight;
            const float baseline = blockTop - ascent;
            lineWidths.push_back(width);

            // Slices of the runs in this line, in visual order.
            struct Slice {
                int start, end, level;
                size_t run;
            };
            std::vector<Slice> slices;
            int maxLevel = 0, minOdd = 1000;
            for (size_t ri = 0; ri < runs.size(); ++ri) {
                const Run& r = runs[ri];
                // The part of the run that falls on this line; a wrapped run gives a slice to each
                // line it touches.
                const int a = std::max(r.start, lb), b = std::min(r.end, le);
                if (a >= b) continue;
                slices.push_back({a, b, r.level, ri});
                maxLevel = std::max(maxLevel, r.level);
                if (r.level & 1) minOdd = std::min(minOdd, r.level);
            }
            // The Unicode bidi reordering: from the highest level down to the lowest odd one,
            // reverse each stretch at or above that level. Slices A B C D with levels 0 1 2 1
            // become A D C B. A line without odd levels skips the loop. Only slices change places
            // here; the order inside them is settled below.
            for (int lvl = maxLevel; lvl >= minOdd && lvl > 0; --lvl) {
                size_t i = 0;
                while (i < slices.size()) {
                    if (slices[i].level < lvl) {
                        ++i;
                        continue;
                    }
                    size_t j = i;
                    while (j < slices.size() && slices[j].level >= lvl) ++j;
                    std::reverse(slices.begin() + static_cast<ptrdiff_t>(i), slices.begin() + static_cast<ptrdiff_t>(j));
                    i = j;
                }
            }

            float pen = 0;
            // The first glyph of a character takes its slot. Later ones, such as a separate mark,
            // go to extra and only if they draw something.
            auto put = [&](int item, Placed pl) {
                pl.line = line;
                Placed& slot = placed[static_cast<size_t>(items[static_cast<size_t>(item)].src)];
                if (!slot.has) {
                    slot = pl;
                    slot.has = true;
                } else if (pl.inAtlas || pl.sprite >= 0) {
                    pl.has = true;
                    extra.push_back(pl);
                }
            };
            auto colorOf = [&](int item, Placed& pl) {
                const TextStyle& st = parsed.styles[parsed.chars[static_cast<size_t>(items[static_cast<size_t>(item)].src)].style];
                pl.ownColor = !st.hasColor;
                // A tag's colour replaces the text colour, but its alpha is multiplied by the
                // text's, which is what lets Populate rescale alpha without a new layout.
                pl.color = st.hasColor ? Color(st.color.r, st.color.g, st.color.b, st.color.a * s.color.a) : s.color;
            };
            for (const Slice& sl : slices) {
                const Item& first = items[static_cast<size_t>(sl.start)];
                const bool rtl = sl.level & 1;
                if (first.face >= 0) {
                    const Run& run = runs[sl.run];
                    const bool whole = sl.start == run.start && sl.end == run.end;
                    // A run cut by a line break is shaped again, because a ligature or kerning
                    // across the break belongs to neither part.
                    if (!whole) Shape(fe.face(first.face), cps, sl.start, sl.end, rtl, first.size, glyphs);
                    const std::vector<ShapedGlyph>& shaped = whole ? runGlyphs[sl.run] : glyphs;
                    // Glyphs are rasterised at whole sizes and the quad makes up the difference:
                    // size 12.4 uses raster 12 and k of about 1.033.
                    const int raster = std::max(1, static_cast<int>(std::lround(first.size)));
                    const float k = first.size / static_cast<float>(raster);
                    for (const ShapedGlyph& g : shaped) {
                        // Trailing spaces neither draw nor move the pen. On a right-to-left line
                        // they come first from the left and would otherwise push the text aside.
                        const bool trailing = g.item >= te;
                        const GlyphBitmap bm = fe.Glyph(first.face, g.glyph, raster, first.italic);
                        Placed pl;
                        colorOf(g.item, pl);
                        const float ox = pen + g.dx, oy = baseline + g.dy;
                        if (bm.inAtlas && !trailing) {
                            const float sc = bm.scale * k;
                            pl.inAtlas = true;
                            pl.rect = bm.rect;
                            pl.face = first.face;
                            pl.glyph = g.glyph;
                            pl.x0 = ox + bm.left * sc;
                            pl.y1 = oy + bm.top * sc;
                            pl.x1 = pl.x0 + static_cast<float>(bm.rect.width) * sc;
                            pl.y0 = pl.y1 - static_cast<float>(bm.rect.height) * sc;
                        } else {
                            // Nothing to draw, but the character still gets a position through an
                            // empty quad.
                            pl.x0 = pl.x1 = ox;
                            pl.y0 = pl.y1 = oy;
                        }
                        put(g.item, pl);
                        if (!trailing) pen += g.advance;
                    }
                    continue;
                }
                for (int t = 0; t < sl.end - sl.start; ++t) {
                    // HarfBuzz returns right-to-left glyphs in visual order already; boxes and
                    // sprites are not shaped, so they are walked backwards here.
                    const int i = rtl ? sl.end - 1 - t : sl.start + t;
                    const Item& it = items[static_cast<size_t>(i)];
                    Placed pl;
                    colorOf(i, pl);
                    pl.x0 = pl.x1 = pen;
                    pl.y0 = pl.y1 = baseline;
                    if (it.face == kBox && i < te) {
                        const int raster = std::max(1, static_cast<int>(std::lround(it.size)));
                        const GlyphBitmap bm = fe.Box(raster);
                        const float sc = bm.scale * it.size / static_cast<float>(raster);
                        pl.inAtlas = true;
                        pl.rect = bm.rect;
                        pl.x0 = pen + bm.left * sc;
                        pl.y1 = baseline + bm.top * sc;
                        pl.x1 = pl.x0 + static_cast<float>(bm.rect.width) * sc;
                        pl.y0 = pl.y1 - static_cast<float>(bm.rect.height) * sc;
                    } else if (it.face == kSprite && it.advance > 0) {
                        pl.sprite = it.sprite;
                        // White leaves the sprite's own colours, with the text's alpha. With
                        // ownColor off, a later recolour changes only that alpha.
                        pl.color = Color(1, 1, 1, s.color.a);
                        pl.ownColor = false;
                        pl.x1 = pen + it.advance;
                        // Sits 15% of the size below the baseline: at size 20 it spans from -3 to
                        // 17.
                        pl.y0 = baseline - it.size * 0.15f;
                        pl.y1 = pl.y0 + it.size;
                    }
                    put(i, pl);
                    if (i < te) pen += it.advance;
                }
            }
        }
        // Steps over the line feed, or past nChars to end the loop.
        p = q + 1;
    }
    const int lineCount = static_cast<int>(lineWidths.size());
    const float height = lineCount == 0 ? 0 : -blockTop + lastLineHeight;
    mLineCount = lineCount;
    mHeight = height;
    mWidth = lineCount == 0 ? 0 : *std::max_element(lineWidths.begin(), lineWidths.end());

    // Alignment in the rect.
    mLineWidths = lineWidths;
    // Reads mHeight, and OffsetX reads mLineWidths, so both had to be stored first.
    const float top = Top(s);
    auto offsetX = [&](int line) { return OffsetX(s, line); };
    mQuads.clear();
    mQuads.reserve(placed.size() + extra.size());
    mOwnColor.clear();
    // Where characters before the first placed one collapse to: the start of the first baseline.
    Vector3 last(offsetX(0), top - (lineCount ? ascRatio * s.fontSize : 0), 0);
    int lastLine = 0;
    // Must run in source order, because a character without a place takes its point and line from
    // the one before it.
    auto emit = [&](const Placed& pl, int character) {
        TextQuad q;
        q.character = character;
        if (pl.has) lastLine = pl.line;
        q.line = lastLine;
        if (pl.has) {
            const float dx = offsetX(pl.line);
            const float x0 = pl.x0 + dx, x1 = pl.x1 + dx, y0 = pl.y0 + top, y1 = pl.y1 + top;
            Rect uv{};
            // Read only now, since an atlas that grew while later glyphs were added would have
            // changed earlier coordinates.
            if (pl.inAtlas) uv = fe.atlas().UV(pl.rect);
            if (pl.sprite >= 0) uv = Rect(0, 0, 1, 1);
            q.v[0] = UIVertex::Make({x0, y0, 0}, pl.color, {uv.xMin(), uv.yMin()});
            q.v[1] = UIVertex::Make({x0, y1, 0}, pl.color, {uv.xMin(), uv.yMax()});
            q.v[2] = UIVertex::Make({x1, y1, 0}, pl.color, {uv.xMax(), uv.yMax()});
            q.v[3] = UIVertex::Make({x1, y0, 0}, pl.color, {uv.xMax(), uv.yMin()});
            q.sprite = pl.sprite;
            q.face = pl.face;
            q.glyph = pl.glyph;
            // Sprites count as visible without an atlas rectangle.
            q.visible = pl.inAtlas || pl.sprite >= 0;
            last = q.v[3].position;
        } else {
            for (UIVertex& v : q.v) v = UIVertex::Make(last, s.color, {0, 0});
        }
        mQuads.push_back(q);
        // Kept in step with mQuads for recolouring. Unplaced characters follow the text colour.
        mOwnColor.push_back(!pl.has || pl.ownColor);
    };
    for (int i = 0; i < nChars; ++i) emit(placed[static_cast<size_t>(i)], i);
    // Extra glyphs follow all characters and carry -1, so they do not upset the match between quad
    // and character index.
    for (const Placed& pl : extra) emit(pl, -1);
}

}  // namespace Engine
