/*
 * Turns a key and its arguments into the text shown on a plain Text or a rich text label. The
 * setters store Key or Args and then call Refresh, which fetches the localized text, writes it and
 * mirrors the alignment if asked.
 */
#include "BaseFrame/Localization/LocalizeText.h"

#include <optional>

namespace Tarvik {
namespace {

// The inner text of the first "{<prefix>...}" on one line (the lazy match of "\\{<prefix>.*?\\}").
std::optional<std::string> FirstBraced(const std::string& text, std::string_view prefix) {
    // The result includes the prefix: "{s1}" with prefix "s" gives "s1". A brace not closed on its
    // own line is passed over and the search goes on at the next one.
    for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
        if (text.compare(open + 1, prefix.size(), prefix) != 0) continue;
        size_t begin = open + 1 + prefix.size();
        size_t close = text.find_first_of("}\n\r", begin);
        if (close != std::string::npos && text[close] == '}') return text.substr(open + 1, close - open - 1);
    }
    return std::nullopt;
}

}  // namespace

void LocalizeText::Awake() {
    _text = Engine::Ref<Engine::Text>(GetComponent<Engine::Text>());
    _tmpText = Engine::Ref<Engine::RichTextLabel>(GetComponent<Engine::RichTextLabel>());
}

void LocalizeText::SetArgs(std::vector<std::string> args) {
    Args = std::move(args);
    Refresh();
}

void LocalizeText::SetKeyAndData(std::string key, std::vector<std::string> args) {
    Key = std::move(key);
    Args = std::move(args);
    Refresh();
}

void LocalizeText::SetKeyWithData(const std::string& keyWithData) {
    std::optional<std::string> braced = FirstBraced(keyWithData, "");
    if (!braced) {
        // Without braces the whole string is the key, and Args stay as they were.
        Key = keyWithData;
        Refresh();
        return;
    }
    std::string value = *braced;
    std::string key = keyWithData;
    std::string from = "{" + value + "}";
    // Stepping by 3, the length of "{1}", passes the replacement; otherwise a value of "1" would
    // match its own result forever.
    for (size_t pos = 0; (pos = key.find(from, pos)) != std::string::npos; pos += 3) key.replace(pos, from.size(), "{1}");
    SetKeyAndData(std::move(key), {std::move(value)});
}

void LocalizeText::SetPrefixedKey(const char* prefix, int value) {
    Key = std::string(prefix) + std::to_string(value);
    Refresh();
}

std::string LocalizeText::GetDisplayText() const {
    std::string text = Localization::Get().GetString(Key, Args);
    return Upper ? ToUpper(text) : text;
}

Engine::TextAnchor LocalizeText::MirrorAlignment(Engine::TextAnchor a, bool isRtl, bool revert) {
    // Only the row survives, so a centred column also moves to an edge: upper centre with isRtl
    // false and revert true becomes upper right.
    return Engine::MakeAnchor(Engine::AnchorRow(a), (isRtl != revert) ? 2 : 0);
}

void LocalizeText::Refresh(const Language& curLan) {
    if (Engine::Text* text = _text.get()) {
        // An empty key leaves the present text alone, while the alignment is still applied.
        if (!Key.empty()) text->SetText(GetDisplayText());
        if (Alignment) text->SetAlignment(MirrorAlignment(text->alignment(), curLan.IsRtl, RevertAlignment));
        return;
    }
    Engine::RichTextLabel* label = _tmpText.get();
    if (!label) return;
    if (!Key.empty()) {
        if (auto* rtl = dynamic_cast<Engine::RtlRichTextLabel*>(label)) {
            // The text is fetched without arguments here because the "{s...}" placeholder searched
            // for is replaced once arguments are filled in.
            if (FirstBraced(Localization::Get().GetString(Key), "s")) rtl->SetForceRtl(curLan.IsRtl);
        }
        label->SetText(GetDisplayText());
    }
    if (Alignment)
        label->SetHorizontalAlignment((curLan.IsRtl != RevertAlignment) ? Engine::HorizontalAlignment::Right
                                                                         : Engine::HorizontalAlignment::Left);
}

std::string LocalizeText::ToUpper(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : static_cast<char>(c);
            ++i;
            continue;
        }
        // Only complete two-byte sequences are decoded; bytes of longer or broken sequences fall
        // through and are copied one by one.
        if ((c >> 5) == 0x6 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            char32_t cp = (static_cast<char32_t>(c & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
            char32_t up = cp;
            // 0xF7 is the division sign and 0x3C2 the final sigma, which has no capital 0x20 below
            // it. For example U+044F (D1 8F) becomes U+042F (D0 AF), and each mapped letter still
            // fits two bytes.
            if ((cp >= 0xE0 && cp <= 0xFE && cp != 0xF7)) up = cp - 0x20;                 // Latin-1
            else if (cp >= 0x3B1 && cp <= 0x3C9 && cp != 0x3C2) up = cp - 0x20;             // Greek
            else if (cp >= 0x430 && cp <= 0x44F) up = cp - 0x20;                            // Cyrillic
            else if (cp >= 0x450 && cp <= 0x45F) up = cp - 0x50;
            out += static_cast<char>(0xC0 | (up >> 6));
            out += static_cast<char>(0x80 | (up & 0x3F));
            i += 2;
            continue;
        }
        out += static_cast<char>(c);
        ++i;
    }
    return out;
}

}  // namespace Tarvik
