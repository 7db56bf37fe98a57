/*
 * Keeps property values in one map per value type, gated by the property list given at
 * construction: setters drop a name outside that list. Getters look in the map alone, so an
 * undeclared name and a declared one that was not set give the same fallback: null, transparent
 * black or 0.
 */
#include "platform/ui/Material.h"

#include <algorithm>

namespace Engine {

Material::Material(std::string name, std::string shader, std::vector<std::string> properties)
    : Asset(std::move(name)), mShader(std::move(shader)), mProperties(std::move(properties)) {}

bool Material::HasProperty(const std::string& property) const {
    return std::find(mProperties.begin(), mProperties.end(), property) != mProperties.end();
}

void Material::SetTexture(const std::string& property, Texture2D* texture) {
    if (HasProperty(property)) mTextures[property] = Ref<Texture2D>(texture);
}

Texture2D* Material::GetTexture(const std::string& property) const {
    auto it = mTextures.find(property);
    return it == mTextures.end() ? nullptr : it->second.get();
}

void Material::SetColor(const std::string& property, Color c) {
    if (HasProperty(property)) mColors[property] = c;
}

Color Material::GetColor(const std::string& property) const {
    auto it = mColors.find(property);
    return it == mColors.end() ? Color{0, 0, 0, 0} : it->second;
}

void Material::SetFloat(const std::string& property, float v) {
    if (HasProperty(property)) mFloats[property] = v;
}

float Material::GetFloat(const std::string& property) const {
    auto it = mFloats.find(property);
    return it == mFloats.end() ? 0.f : it->second;
}

// Cloning a clone adds the suffix again, as in "A (Instance) (Instance)". The texture map is
// copied as Refs, so both materials refer to the same textures, while later Set calls on one do
// not reach the other.
std::unique_ptr<Material> Material::Clone() const {
    auto m = std::make_unique<Material>(name() + " (Instance)", mShader, mProperties);
    m->mTextures = mTextures;
    m->mColors = mColors;
    m->mFloats = mFloats;
    return m;
}

}  // namespace Engine
