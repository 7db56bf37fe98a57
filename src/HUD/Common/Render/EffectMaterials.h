#pragma once
// Material assets of the default content package by key, for the effect components. A package material is a
// JSON document naming its shader ({"shader": "Tarvik/PlanarShadow"}); it becomes one engine material per asset,
// kept while the asset lives. Tests may put another source in place.
#include <functional>
#include <string>

#include "platform/render/Material.h"

namespace Tarvik {

class EffectMaterials {
public:
    using Source = std::function<Engine::Material*(const std::string& key)>;
    // The material asset for `key`, or null when the package has none.
    static Engine::Material* Get(const std::string& key);
    // Replaces the package lookup (null: back to the package).
    static void SetSource(Source source);
};

}  // namespace Tarvik
