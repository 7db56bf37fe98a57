#pragma once
// Asset kinds the package layer decodes itself: textures and their sprites (stb_image), audio clips
// (libsndfile) and JSON data objects. Text assets and templates are the assets layer's.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/assets/Asset.h"
#include "platform/core/Math.h"

namespace Engine {

// A JSON document asset: data objects ("$type"), materials and animation clips.
class DataAsset : public Asset {
public:
    DataAsset(std::string name, std::string kind, nlohmann::json doc)
        : Asset(std::move(name)), mKind(std::move(kind)), mDoc(std::move(doc)) {}
    // The authored kind: "Data", "Material", "AnimationClip".
    const std::string& kind() const { return mKind; }
    // The "$type" of a data object ("" otherwise).
    std::string dataType() const { return mDoc.is_object() ? mDoc.value("$type", std::string()) : std::string(); }
    const nlohmann::json& json() const { return mDoc; }

private:
    std::string mKind;
    nlohmann::json mDoc;
};

enum class TextureFormat : int32_t { Alpha8 = 1, RGB24 = 3, RGBA32 = 4, ARGB32 = 5, R8 = 63 };
enum class FilterMode : int32_t { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class TextureWrapMode : int32_t { Repeat = 0, Clamp = 1, Mirror = 2 };

// What the render layer keeps of a texture on the GPU; freed with the texture.
class GpuTextureData {
public:
    virtual ~GpuTextureData() = default;
};

// Base of sampled images (CPU textures and render targets).
class Texture : public Asset {
public:
    using Asset::Asset;
    virtual int width() const = 0;
    virtual int height() const = 0;
    FilterMode filterMode() const { return mFilterMode; }
    void SetFilterMode(FilterMode m) { mFilterMode = m; ++mSamplerVersion; }
    TextureWrapMode wrapMode() const { return mWrapMode; }
    void SetWrapMode(TextureWrapMode m) { mWrapMode = m; ++mSamplerVersion; }
    int samplerVersion() const { return mSamplerVersion; }
    // The render layer's data for this texture (null until first drawn).
    GpuTextureData* gpu() const { return mGpu.get(); }
    void SetGpu(std::unique_ptr<GpuTextureData> g) const { mGpu = std::move(g); }

private:
    FilterMode mFilterMode = FilterMode::Bilinear;
    TextureWrapMode mWrapMode = TextureWrapMode::Clamp;
    int mSamplerVersion = 0;
    mutable std::unique_ptr<GpuTextureData> mGpu;
};

// CPU pixels, rows top to bottom: 4 bytes a pixel (RGBA32, ARGB32 and RGB24 are all kept as RGBA) or 1 byte
// (R8, Alpha8). Changes reach the GPU at the next draw after Apply(). A non-readable texture keeps its size but
// no pixels.
class Texture2D : public Texture {
public:
    Texture2D(std::string name, int width, int height, std::vector<std::uint8_t> pixels)
        : Texture(std::move(name)), mWidth(width), mHeight(height), mPixels(std::move(pixels)) {}
    // A blank (transparent black) texture.
    Texture2D(std::string name, int width, int height, TextureFormat format);
    int width() const override { return mWidth; }
    int height() const override { return mHeight; }
    TextureFormat format() const { return mFormat; }
    int bytesPerPixel() const { return BytesPerPixel(mFormat); }
    static int BytesPerPixel(TextureFormat f) { return f == TextureFormat::R8 || f == TextureFormat::Alpha8 ? 1 : 4; }
    const std::vector<std::uint8_t>& pixels() const { return mPixels; }
    // Raw pixels to write in place; call Apply() afterwards.
    std::vector<std::uint8_t>& mutablePixels() { return mPixels; }
    // (x, y) from the top-left. R8 reads as (r, 0, 0, 1), Alpha8 as (1, 1, 1, a).
    bool isReadable() const {
        return mPixels.size() == static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight) * static_cast<size_t>(bytesPerPixel());
    }
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color c);
    // Changes size (and format), clearing the pixels.
    void Reinitialize(int width, int height, TextureFormat format);
    void Reinitialize(int width, int height) { Reinitialize(width, height, mFormat); }
    // Marks the pixels changed, so the next draw uploads them.
    void Apply() { ++mVersion; }
    int version() const { return mVersion; }
    // Copies pixels of the active render target: `rect` in target pixels from the bottom-left, written at
    // (destX, destY) from this texture's bottom-left, upright. Outside the target: transparent black and an
    // error log. Defined by the render layer.
    void ReadPixels(Rect rect, int destX, int destY);

private:
    int mWidth, mHeight;
    TextureFormat mFormat = TextureFormat::RGBA32;
    std::vector<std::uint8_t> mPixels;
    int mVersion = 0;
};

// The whole texture as one sprite (pivot at the centre).
class Sprite : public Asset {
public:
    Sprite(std::string name, Texture2D* texture, Rect rect, Vector2 pivot)
        : Asset(std::move(name)), mTexture(texture), mRect(rect), mPivot(pivot) {}
    Texture2D* texture() const { return mTexture.get(); }
    const Rect& rect() const { return mRect; }
    const Vector2& pivot() const { return mPivot; }
    // Unscaled edges of a sliced sprite, in pixels: x left, y bottom, z right, w top.
    const Vector4& border() const { return mBorder; }
    void SetBorder(Vector4 b) { mBorder = b; }

private:
    Ref<Texture2D> mTexture;
    Rect mRect;
    Vector2 mPivot;
    Vector4 mBorder{};
};

// Decoded samples, interleaved float.
class AudioClip : public Asset {
public:
    AudioClip(std::string name, int channels, int frequency, std::vector<float> samples)
        : Asset(std::move(name)), mChannels(channels), mFrequency(frequency), mSamples(std::move(samples)) {}
    int channels() const { return mChannels; }
    int frequency() const { return mFrequency; }
    int samples() const { return mChannels ? static_cast<int>(mSamples.size() / static_cast<size_t>(mChannels)) : 0; }
    float length() const { return mFrequency ? static_cast<float>(samples()) / static_cast<float>(mFrequency) : 0.f; }
    const std::vector<float>& data() const { return mSamples; }

private:
    int mChannels, mFrequency;
    std::vector<float> mSamples;
};

// Type descriptors of the types above (and of the assets layer). Safe to call again.
void RegisterPackageAssetTypes();

}  // namespace Engine
