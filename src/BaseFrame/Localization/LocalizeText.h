#pragma once
// A text that shows the localized text of its key, optionally with arguments, upper-cased, and with its
// alignment mirrored for the reading direction.
#include <string>
#include <vector>

#include "BaseFrame/Localization/LocalizeObject.h"
#include "BaseFrame/Localization/Localization.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextAnchor.h"

namespace Tarvik {

class LocalizeText : public LocalizeKeyObject {
public:
    using LocalizeObject::Refresh;
    void Awake() override;
    void Refresh(const Language& curLan) override;

    void SetArgs(std::vector<std::string> args);
    void SetKeyAndData(std::string key, std::vector<std::string> args);
    // "Win {12} coins": the first braced part becomes the argument and every "{12}" becomes "{1}".
    void SetKeyWithData(const std::string& keyWithData);
    void SetPropName(int propId) { SetPrefixedKey(Localization::PropNamePreKey, propId); }
    void SetPropDesc(int propId) { SetPrefixedKey(Localization::PropDescPreKey, propId); }
    void SetGameIdName(int gameId) { SetPrefixedKey(Localization::GameIdPreKey, gameId); }
    void SetGameModeName(int gameMode) { SetPrefixedKey(Localization::GameModePreKey, gameMode); }
    void SetMailTitle(int mailType) { SetPrefixedKey(Localization::MailTitlePreKey, mailType); }
    void SetRarity(int rarity) { SetPrefixedKey(Localization::RarityPreKey, rarity); }
    std::string GetDisplayText() const;

    // Keeps the row of `a`; the column becomes right for right to left (left otherwise), swapped by `revert`.
    static Engine::TextAnchor MirrorAlignment(Engine::TextAnchor a, bool isRtl, bool revert);
    // Upper case of UTF-8 text (ASCII, Latin-1, Greek and Cyrillic letters; others unchanged).
    static std::string ToUpper(const std::string& text);

    std::vector<std::string> Args;
    bool Alignment = false;
    bool RevertAlignment = false;
    bool Upper = false;

private:
    void SetPrefixedKey(const char* prefix, int value);

    Engine::Ref<Engine::Text> _text;
    Engine::Ref<Engine::RichTextLabel> _tmpText;
};

}  // namespace Tarvik
