/*
 * Copies one animated value to a material each frame. It runs in LateUpdate, after clips have
 * written their values for the frame, and does nothing without a graphic or a material.
 */
#include "HUD/Components/UIMatAnimationBridge.h"

#include "platform/render/Material.h"

using namespace Engine;

void UIMatAnimationBridge::LateUpdate() {
    if (!targetGraphic) return;
    Material* m = TargetMaterial();
    if (!m) return;
    // Keywords are not properties, so they are handled before the HasProperty check, which would
    // otherwise block them.
    if (propertyType == EMatPropertyType::EnableKeyword) {
        if (enableKeywordValue) m->EnableKeyword(propertyName);
        else m->DisableKeyword(propertyName);
        return;
    }
    if (!m->HasProperty(propertyName)) return;
    switch (propertyType) {
        case EMatPropertyType::Float: m->SetFloat(propertyName, floatValue); break;
        case EMatPropertyType::Int: m->SetInt(propertyName, intValue); break;
        case EMatPropertyType::Vector4: m->SetVector(propertyName, vector4Value); break;
        case EMatPropertyType::Color: m->SetColor(propertyName, colorValue); break;
        // Uses the same setter as Color but a separate field, so a clip must animate the one that
        // matches propertyType.
        case EMatPropertyType::HDRColor: m->SetColor(propertyName, hdrColorValue); break;
        case EMatPropertyType::Matrix4x4: m->SetMatrix(propertyName, matrix4x4Value); break;
        case EMatPropertyType::Texture: m->SetTexture(propertyName, textureValue.get()); break;
        case EMatPropertyType::TextureOffset: m->SetTextureOffset(propertyName, textureOffsetValue); break;
        case EMatPropertyType::TextureScale: m->SetTextureScale(propertyName, textureScaleValue); break;
        // Already handled above and listed so that the switch names this value too.
        case EMatPropertyType::EnableKeyword: break;
    }
}
