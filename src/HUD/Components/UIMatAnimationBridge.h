#pragma once
// Lets clips drive any material property of a UI graphic: every frame the value field of the selected type goes
// to the property `propertyName` of the graphic's material for rendering (when it has it; keywords always).
#include <string>

#include "HUD/Components/EMatPropertyType.h"
#include "HUD/Components/UIGraphicGetter.h"
#include "platform/core/Math.h"
#include "platform/package/PackageAssets.h"

class UIMatAnimationBridge : public UIGraphicGetter {
public:
    void LateUpdate() override;

    std::string propertyName;
    EMatPropertyType propertyType = EMatPropertyType::Float;
    float floatValue = 0;
    int32_t intValue = 0;
    Engine::Vector4 vector4Value;
    Engine::Color colorValue = Engine::Color::white();
    Engine::Color hdrColorValue = Engine::Color::white();
    Engine::Matrix4x4 matrix4x4Value = Engine::Matrix4x4::identity();
    Engine::Ref<Engine::Texture> textureValue;
    Engine::Vector2 textureOffsetValue;
    Engine::Vector2 textureScaleValue{1, 1};
    bool enableKeywordValue = false;
};
