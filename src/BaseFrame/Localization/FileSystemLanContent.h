#pragma once
// The localization service's packages through the content-package registry (FileSystem).
#include "BaseFrame/Localization/ILanContentSource.h"

namespace Tarvik {

class FileSystemLanContent : public ILanContentSource {
public:
    Engine::Task<std::optional<nlohmann::json>> LoadDefaultDataAsync(std::string key) override;
    Engine::Task<std::optional<std::string>> LoadTextAsync(std::string package, std::string key) override;
    Engine::Sprite* GetSprite(const std::string& package, const std::string& key) override;
    bool HasPackage(const std::string& package) const override;
    // Gives the package a new check and a new update operation, runs them one after the other (their
    // results are not consulted), then asks the package whether it is attached or complete.
    Engine::Task<bool> PreparePackageAsync(std::string package) override;
};

}  // namespace Tarvik
