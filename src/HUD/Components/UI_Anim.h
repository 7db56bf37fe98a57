#pragma once
// Pushes clip-driven fields into the material of the UI image on its object every frame: two floats, a vector, a
// colour and a texture's offset and tiling, each only when its name is set and the material has that property.
// The material object itself is written, so images sharing it change too.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/Material.h"

namespace Script::Common {

class UI_Anim : public Engine::MonoBehaviour {
public:
    void Start() override;
    void Update() override;

    Engine::Ref<Engine::Material> m_material;
    std::string m_strFPropertieName;
    float m_fPropertieSize = 0;
    std::string PropertieName1;
    float PropertieSet1 = 0;
    std::string m_strVPropertieName;
    Engine::Vector4 m_vPropertieSize;
    std::string m_strCPropertieName;
    Engine::Color m_colorPropertieSize;
    std::string m_strTPropertieName;
    Engine::Vector2 m_vOffsetSize;
    Engine::Vector2 m_vTilingSize{1, 1};
};

}  // namespace Script::Common
