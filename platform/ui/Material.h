#pragma once
// A material: its shader's property names and the values set on them (textures, colours, floats).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/Asset.h"
#include "platform/core/Math.h"
#include "platform/package/PackageAssets.h"

namespace Engine {

class Material : public Asset {
public:
    Material(std::string name, std::string shader, std::vector<std::string> properties);

    const std::string& shader() const { return mShader; }
    const std::vector<std::string>& properties() const { return mProperties; }
    // True when the shader declares the property.
    bool HasProperty(const std::string& property) const;

    // Setting a property the shader lacks is ignored.
    void SetTexture(const std::string& property, Texture2D* texture);
    Texture2D* GetTexture(const std::string& property) const;
    void SetColor(const std::string& property, Color c);
    Color GetColor(const std::string& property) const;
    void SetFloat(const std::string& property, float v);
    float GetFloat(const std::string& property) const;

    // A copy with the same shader and values, named "<name> (Instance)".
    std::unique_ptr<Material> Clone() const;

private:
    std::string mShader;
    std::vector<std::string> mProperties;
    std::map<std::string, Ref<Texture2D>> mTextures;
    std::map<std::string, Color> mColors;
    std::map<std::string, float> mFloats;
};

}  // namespace Engine
