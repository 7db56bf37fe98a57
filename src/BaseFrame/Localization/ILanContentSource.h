#pragma once
// What the localization service needs from the content packages: loads of the default package's data
// assets, text assets and sprites of a named package, and the language package's check and update.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/async/Task.h"

namespace Engine {
class Sprite;
}

namespace Tarvik {

class ILanContentSource {
public:
    virtual ~ILanContentSource() = default;
    // The document of a data asset of the default package; none when it is missing.
    virtual Engine::Task<std::optional<nlohmann::json>> LoadDefaultDataAsync(std::string key) = 0;
    // The text of a text asset of `package`; none when it is missing.
    virtual Engine::Task<std::optional<std::string>> LoadTextAsync(std::string package, std::string key) = 0;
    // A sprite of a registered package, loaded synchronously; null when the package is not registered or
    // has no such sprite.
    virtual Engine::Sprite* GetSprite(const std::string& package, const std::string& key) = 0;
    virtual bool HasPackage(const std::string& package) const = 0;
    // Takes the registered package or registers it, runs its check and then its update, and tells whether
    // its content is usable (an attached package, or one whose files are complete).
    virtual Engine::Task<bool> PreparePackageAsync(std::string package) = 0;
};

}  // namespace Tarvik
