/*
 * Start takes the material from the Image on the same object, and Update then writes the current
 * field values into it. Without an Image, m_material keeps whatever it was assigned, and Update
 * does nothing while that is null.
 */
#include "HUD/Components/UI_Anim.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"

namespace Script::Common {

using namespace Engine;

void UI_Anim::Start() {
    if (auto* image = GetComponent<Image>()) m_material = Ref<Material>(image->material());
}

void UI_Anim::Update() {
    Material* m = m_material.get();
    if (!m) return;
    // An empty name switches its property off before the material is asked.
    auto has = [m](const std::string& name) { return !name.empty() && m->HasProperty(name); };
    if (has(m_strFPropertieName)) m->SetFloat(m_strFPropertieName, m_fPropertieSize);
    if (has(PropertieName1)) m->SetFloat(PropertieName1, PropertieSet1);
    if (has(m_strVPropertieName)) m->SetVector(m_strVPropertieName, m_vPropertieSize);
    if (has(m_strCPropertieName)) m->SetColor(m_strCPropertieName, m_colorPropertieSize);
    if (has(m_strTPropertieName)) {
        m->SetTextureOffset(m_strTPropertieName, m_vOffsetSize);
        m->SetTextureScale(m_strTPropertieName, m_vTilingSize);
    }
}

}  // namespace Script::Common
