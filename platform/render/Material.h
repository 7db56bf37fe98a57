#pragma once
// A material: a shader and values for its declared properties (numbers, colours, vectors, matrices, textures
// with scale/offset), a render queue and enabled keywords. Setting a property the shader lacks is ignored.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/assets/Asset.h"
#include "platform/core/Math.h"
#include "platform/package/PackageAssets.h"
#include "platform/render/PropertySheet.h"

namespace Engine {

class Shader;

class Material : public Asset {
public:
    explicit Material(Shader* shader);
    // A material of a shader known by name, declaring `properties` (the shader is looked up when drawn).
    Material(std::string name, std::string shader, std::vector<std::string> properties);

    // The shader (looked up by name on first use for a material made by name); null when unknown.
    Shader* shader() const;
    void SetShader(Shader* s);
    const std::string& shaderName() const { return mShaderName; }
    // True when the shader declares the property.
    bool HasProperty(const std::string& property) const;
    bool HasProperty(int id) const;

    void SetTexture(const std::string& property, Texture* texture);
    void SetTexture(int id, Texture* texture);
    Texture* GetTexture(const std::string& property) const;
    Texture* GetTexture(int id) const;
    Texture* mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(Texture* t) { SetTexture("_MainTex", t); }
    void SetTextureScale(const std::string& property, Vector2 s);
    void SetTextureOffset(const std::string& property, Vector2 o);
    Vector2 GetTextureScale(const std::string& property) const;
    Vector2 GetTextureOffset(const std::string& property) const;
    void SetColor(const std::string& property, Color c);
    void SetColor(int id, Color c);
    // Unset: the shader's default, else transparent black.
    Color GetColor(const std::string& property) const;
    Color color() const { return GetColor("_Color"); }
    void SetFloat(const std::string& property, float v);
    void SetFloat(int id, float v);
    float GetFloat(const std::string& property) const;
    float GetFloat(int id) const;
    void SetInt(const std::string& property, int v) { SetFloat(property, static_cast<float>(v)); }
    int GetInt(const std::string& property) const { return static_cast<int>(GetFloat(property)); }
    void SetVector(const std::string& property, Vector4 v);
    void SetVector(int id, Vector4 v);
    Vector4 GetVector(const std::string& property) const;
    Vector4 GetVector(int id) const;
    void SetMatrix(const std::string& property, const Matrix4x4& m);
    Matrix4x4 GetMatrix(const std::string& property) const;

    // -1: the shader's queue.
    int renderQueue() const;
    void SetRenderQueue(int q) { mRenderQueue = q; }
    void EnableKeyword(const std::string& k) { mKeywords.insert(k); }
    void DisableKeyword(const std::string& k) { mKeywords.erase(k); }
    bool IsKeywordEnabled(const std::string& k) const { return mKeywords.count(k) != 0; }
    const std::set<std::string>& keywords() const { return mKeywords; }
    bool enableInstancing = false;

    const PropertySheet& values() const { return mValues; }
    // A copy with the same shader and values, named "<name> (Instance)".
    std::unique_ptr<Material> Clone() const;
    // Copies every value (and the shader) from `other`.
    void CopyPropertiesFromMaterial(const Material& other);

private:
    bool Declares(int id) const;
    mutable Ref<Shader> mShader;
    mutable bool mLookedUp = false;
    std::string mShaderName;
    std::vector<std::string> mProperties;  // declared by name (materials made by name)
    PropertySheet mValues;
    int mRenderQueue = -1;
    std::set<std::string> mKeywords;
};

}  // namespace Engine
