#pragma once
// Asset kinds the package layer decodes itself: textures and their sprites (stb_image), audio clips
// (libsndfile) and JSON data objects. Text assets and templates are the assets layer's.
#include <cstdint>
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

// Decoded RGBA8 pixels, rows top to bottom. A non-readable texture keeps its size but no pixels.
class Texture2D : public Asset {
public:
    Texture2D(std::string name, int width, int height, std::vector<std::uint8_t> pixels)
        : Asset(std::move(name)), mWidth(width), mHeight(height), mPixels(std::move(pixels)) {}
    int width() const { return mWidth; }
    int height() const { return mHeight; }
    const std::vector<std::uint8_t>& pixels() const { return mPixels; }
    bool isReadable() const { return mPixels.size() == static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight) * 4; }
    Color GetPixel(int x, int y) const;

private:
    int mWidth, mHeight;
    std::vector<std::uint8_t> mPixels;
};

// The whole texture as one sprite (pivot at the centre).
class Sprite : public Asset {
public:
    Sprite(std::string name, Texture2D* texture, Rect rect, Vector2 pivot)
        : Asset(std::move(name)), mTexture(texture), mRect(rect), mPivot(pivot) {}
    Texture2D* texture() const { return mTexture.get(); }
    const Rect& rect() const { return mRect; }
    const Vector2& pivot() const { return mPivot; }

private:
    Ref<Texture2D> mTexture;
    Rect mRect;
    Vector2 mPivot;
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
