#pragma once
// Shader property values by id: numbers (floats, ints, colours and vectors all kept as a Vector4), matrices and
// textures with their scale/offset. Materials, property blocks and the global values each hold one.
#include <unordered_map>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/package/PackageAssets.h"

namespace Engine {

struct PropertySheet {
    std::unordered_map<int, Vector4> vectors;
    std::unordered_map<int, Matrix4x4> matrices;
    std::unordered_map<int, Ref<Texture>> textures;
    std::unordered_map<int, Vector4> textureST;  // scale (x, y), offset (z, w)

    const Vector4* FindVector(int id) const {
        auto it = vectors.find(id);
        return it == vectors.end() ? nullptr : &it->second;
    }
    const Matrix4x4* FindMatrix(int id) const {
        auto it = matrices.find(id);
        return it == matrices.end() ? nullptr : &it->second;
    }
    // True when the sheet sets the texture (even to null).
    bool FindTexture(int id, Texture*& out) const {
        auto it = textures.find(id);
        if (it == textures.end()) return false;
        out = it->second.get();
        return true;
    }
    bool empty() const { return vectors.empty() && matrices.empty() && textures.empty() && textureST.empty(); }
    void Clear() { *this = PropertySheet{}; }
};

inline Vector4 ToVector(Color c) { return {c.r, c.g, c.b, c.a}; }
inline Color ToColor(Vector4 v) { return {v.x, v.y, v.z, v.w}; }

}  // namespace Engine
