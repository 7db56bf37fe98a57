/*
 * Collects property values in a sheet keyed by id, to be handed to drawing code through sheet().
 * Names are turned into ids on both writing and reading, so the name and id overloads reach the
 * same entries. Unlike Material's setters, these do not check whether a shader declares the
 * property.
 */
#pragma once
// Values that override a material's for one renderer (and material index) without copying the material.
#include <string_view>

#include "platform/render/PropertySheet.h"
#include "platform/render/Shader.h"

namespace Engine {

class MaterialPropertyBlock {
public:
    // Floats are kept as the x of a vector: after storing 2, GetVector returns (2, 0, 0, 0).
    // Floats, colours and vectors under one id overwrite each other.
    void SetFloat(std::string_view name, float v) { mSheet.vectors[Shader::PropertyToID(name)] = {v, 0, 0, 0}; }
    void SetFloat(int id, float v) { mSheet.vectors[id] = {v, 0, 0, 0}; }
    void SetInt(std::string_view name, int v) { SetFloat(name, static_cast<float>(v)); }
    void SetColor(std::string_view name, Color c) { mSheet.vectors[Shader::PropertyToID(name)] = ToVector(c); }
    void SetColor(int id, Color c) { mSheet.vectors[id] = ToVector(c); }
    void SetVector(std::string_view name, Vector4 v) { mSheet.vectors[Shader::PropertyToID(name)] = v; }
    void SetVector(int id, Vector4 v) { mSheet.vectors[id] = v; }
    void SetMatrix(std::string_view name, const Matrix4x4& m) { mSheet.matrices[Shader::PropertyToID(name)] = m; }
    void SetTexture(std::string_view name, Texture* t) { mSheet.textures[Shader::PropertyToID(name)] = Ref<Texture>(t); }
    void SetTexture(int id, Texture* t) { mSheet.textures[id] = Ref<Texture>(t); }
    float GetFloat(std::string_view name) const { return GetVector(name).x; }
    Color GetColor(std::string_view name) const { return ToColor(GetVector(name)); }
    // An unset value reads as a default Vector4; neither the material nor the shader default is
    // consulted.
    Vector4 GetVector(std::string_view name) const {
        const Vector4* v = mSheet.FindVector(Shader::PropertyToID(name));
        return v ? *v : Vector4{};
    }
    Texture* GetTexture(std::string_view name) const {
        Texture* t = nullptr;
        mSheet.FindTexture(Shader::PropertyToID(name), t);
        return t;
    }
    bool isEmpty() const { return mSheet.empty(); }
    void Clear() { mSheet.Clear(); }
    const PropertySheet& sheet() const { return mSheet; }

private:
    PropertySheet mSheet;
};

}  // namespace Engine
