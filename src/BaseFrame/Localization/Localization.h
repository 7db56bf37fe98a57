#pragma once
// The one source of display texts and language-dependent sprites: the language list, the current language
// (remembered in the preference "GAME_LANGUAGE") and the texts of its language package "Lan"<id>.
// Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "BaseFrame/Localization/ILanContentSource.h"
#include "BaseFrame/Localization/Language.h"
#include "platform/async/Task.h"
#include "platform/core/Event.h"

namespace Engine {
class Sprite;
}

namespace Tarvik {

class Localization {
public:
    using Dictionary = std::unordered_map<std::string, std::string>;

    static constexpr const char* CurLanKey = "GAME_LANGUAGE";
    static constexpr const char* PropNamePreKey = "道具名称";
    static constexpr const char* PropDescPreKey = "道具描述";
    static constexpr const char* GameIdPreKey = "GameID";
    static constexpr const char* GameModePreKey = "GameMode";
    static constexpr const char* EngGameNamePreKey = "GameEng";
    static constexpr const char* MailTitlePreKey = "邮件标题";
    static constexpr const char* RarityPreKey = "稀有度";
    static constexpr const char* DayOfWeekPreKey = "星期";
    static constexpr const char* DefaultString = "????";
    static constexpr const char* DefaultPackage = "Default";
    static constexpr const char* SpritePrefix = "Sprite/";
    // The string tables of a language package, in load order (later rows win).
    static const std::vector<std::string>& StringTables();

    // The instance; the first call creates it.
    static Localization& Get();
    // Drops the instance; the next Get() creates a fresh one (a client restart).
    static void Reset();
    // Where packages are loaded from; the content-package registry unless another source is set.
    static void SetContentSource(std::shared_ptr<ILanContentSource> source);
    static ILanContentSource* ContentSource();

    // The stored preference, or the build setting "lan" when none is stored.
    int CacheLanId() const;

    Engine::Task<void> Init();
    Engine::Task<void> ForceLoadLanConfig();
    Engine::Task<void> ChangeLan(int lanId);

    const std::vector<Language>& GetAllLan() const { return _allLan; }
    // Null until Init has chosen a language.
    const Language* CurLan() const { return _curLan ? &*_curLan : nullptr; }
    // The current language, or before Init one made from CacheLanId (right to left for Arabic, id 1).
    Language CurLanOrFallback() const;
    bool IsChanging() const { return _changing; }
    bool IsInitialized() const { return _init; }
    const Dictionary& AllString() const { return _allString; }

    // The text of key ("????" when missing) with "<n>" as line feeds and {i} / {si} replaced by argument i.
    std::string GetString(const std::string& key, const std::vector<std::string>& args = {}) const;
    std::string GetPropName(int key) const { return GetString(PropNamePreKey + std::to_string(key)); }
    std::string GetDayOfWeek(int key) const { return GetString(DayOfWeekPreKey + std::to_string(key)); }
    std::string GetGameName(int key) const { return GetString(GameIdPreKey + std::to_string(key)); }
    std::string GetGameModeName(int key) const { return GetString(GameModePreKey + std::to_string(key)); }
    std::string GetEngGameName(int key) const { return GetString(EngGameNamePreKey + std::to_string(key)); }

    // "Sprite/"+key of the current language's package; null when it is not registered or lacks the sprite.
    Engine::Sprite* GetSprite(const std::string& key) const;

    // One "<sprite name="c">" tag per code point of input, in reverse order when `reverse`.
    static std::string Str2Sprite(std::string_view input, bool reverse);

    Engine::Event<const Language&> onLanguageChange;

    // The package name of a language: "Lan" followed by its id.
    static std::string PackageName(int lanId);
    Engine::Task<bool> LoadLanConfig(std::optional<Language> lan);
    static Engine::Task<void> LoadStringConfig(ILanContentSource* source, std::string package, std::string name,
                                               std::shared_ptr<Dictionary> dictionary);

private:
    Localization();

    std::vector<Language> _allLan;
    Dictionary _allString;
    bool _changing = false;
    bool _init = false;
    std::optional<Language> _curLan;
};

}  // namespace Tarvik
