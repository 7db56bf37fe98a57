#pragma once
// Which kind of material property a UIMatAnimationBridge writes.
#include <cstdint>

enum class EMatPropertyType : int32_t {
    Float = 0,
    Int = 1,
    Vector4 = 2,
    Color = 3,
    HDRColor = 4,
    Matrix4x4 = 5,
    Texture = 6,
    TextureOffset = 7,
    TextureScale = 8,
    EnableKeyword = 9,
};
