#pragma once
// Language records and the language data assets.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Engine {
class Sprite;
}

namespace Tarvik {

struct Language {
    int32_t Id = 0;
    std::string Name;
    bool IsRtl = false;
};

// The ordered language list, a data asset of the default package:
//   {"$type":"AllLanguage","list":[{"Id":1,"Name":"...","IsRtl":true},...]}
struct AllLanguage {
    static constexpr const char* SelfAddress = "Configs/AllLanguage";
    std::vector<Language> list;

    // Null when the document is not such a list (entries missing an integer "Id" are refused).
    static std::optional<AllLanguage> FromJson(const nlohmann::json& doc);
};

// Defined with their addresses; the service does not read them.
struct LanConfigStringItem {
    std::string Key;
    std::string Text;
};
struct LanConfigString {
    static constexpr const char* SelfAddress = "Configs/LanConfigString";
    std::vector<LanConfigStringItem> list;
};
struct LanConfigSpriteItem {
    std::string Key;
    Engine::Sprite* Sprite = nullptr;
};
struct LanConfigSprite {
    static constexpr const char* SelfAddress = "Configs/LanConfigSprite";
    std::vector<LanConfigSpriteItem> list;
};

}  // namespace Tarvik
