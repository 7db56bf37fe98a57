/*
 * Works out a horizontal shift for each vertex first and moves the vertices in a final pass. Lines
 * are found by counting code points between line feeds, then mapped to ranges of six stream
 * positions per character. This relies on the mesh holding four vertices per quad, in text order,
 * with line feeds taking a quad too.
 */
#include "TextSpacing.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Text.h"

using namespace Engine;

namespace {

// Characters (code points) of each line of `s`, split at line feeds.
std::vector<int> LineLengths(const std::string& s) {
    std::vector<int> out{0};
    for (unsigned char c : s) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte character
        // counts once.
        if (c == '\n') out.push_back(0);
        else if ((c & 0xC0) != 0x80) ++out.back();
    }
    return out;
}

// Stream position j of a quad list: its vertex in the 4-per-quad list (positions 3 and 5 repeat 2 and 0).
int VertexOf(int j) {
    const int k = j % 6, q = j / 6;
    // For example, j = 10 is position 4 of quad 1, which is vertex 4 + 3 = 7.
    return 4 * q + (k <= 2 ? k : k == 3 ? 2 : k == 4 ? 3 : 0);
}

}  // namespace

void TextSpacing::ModifyMesh(VertexHelper& vh) {
    if (!isActiveAndEnabled() || vh.currentVertCount() == 0) return;
    auto* text = GetComponent<Text>();
    if (!text) {
        Debug::LogError("Missing Text component");
        return;
    }
    const std::vector<int> lengths = LineLengths(text->text());
    const int streamSize = vh.currentVertCount() / 4 * 6;
    std::vector<float> shift(static_cast<size_t>(vh.currentVertCount()), 0.f);
    std::vector<bool> changed(shift.size(), false);
    int previousEnd = -1;
    for (size_t i = 0; i < lengths.size(); ++i) {
        // Lines before the last count one more quad for their line feed: "ab\nc" gives stream
        // ranges 0 to 17 and 18 to 23. A single line gets the extra quad as well, and the
        // streamSize bound cuts it off if the mesh has none.
        const bool last = i + 1 == lengths.size() && lengths.size() > 1;
        const Line line(previousEnd + 1, last ? lengths[i] : lengths[i] + 1);
        previousEnd = line.EndVertexIndex;
        float lastShift = 0;
        bool any = false;
        for (int j = line.StartVertexIndex; j <= line.EndVertexIndex && j < streamSize; ++j) {
            lastShift = _textSpacing * std::floor(static_cast<float>(j - line.StartVertexIndex) / 6.f);
            any = true;
            const int v = VertexOf(j);
            shift[static_cast<size_t>(v)] = lastShift;
            changed[static_cast<size_t>(v)] = true;
        }
        // An empty last line, or one beyond the end of the mesh, has nothing to align.
        if (!any) continue;
        // With spacing 2, a line of three quads has shifts 0, 2, 4; centred they become -2, 0, 2
        // and right-aligned -4, -2, 0.
        float back = 0;
        switch (text->alignment()) {
            case TextAnchor::UpperCenter:
            case TextAnchor::MiddleCenter:
            case TextAnchor::LowerCenter: back = lastShift / 2; break;
            case TextAnchor::UpperRight:
            case TextAnchor::MiddleRight:
            case TextAnchor::LowerRight: back = lastShift; break;
            default: break;
        }
        for (int j = line.StartVertexIndex; j <= line.EndVertexIndex && j < streamSize; ++j)
            if (j % 6 == 0) {
                const int q = j / 6;
                for (int k = 0; k < 4; ++k) shift[static_cast<size_t>(4 * q + k)] -= back;
            }
    }
    for (int v = 0; v < vh.currentVertCount(); ++v) {
        if (!changed[static_cast<size_t>(v)]) continue;
        UIVertex vert;
        vh.PopulateUIVertex(vert, v);
        vert.position.x += shift[static_cast<size_t>(v)];
        vh.SetUIVertex(vert, v);
    }
}
