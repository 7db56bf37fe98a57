/*
 * Builds engine objects from the bytes of package entries and holds the pixel code of Texture2D.
 * Make asks Find for a factory by authored type, where a registered one wins over the built-in
 * ones, and reports a failure as an empty result with an error text. Instantiation and scene
 * loading follow the same pattern: a hook that was set is used, else a default that works on
 * TemplateAsset. Factories and hooks share one locked registry and are handed out as copies, so
 * they run without the lock.
 */
#include "platform/package/AssetFactories.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/assets/Instantiate.h"
#include "platform/assets/SceneManager.h"
#include "platform/assets/TemplateAsset.h"
#include "platform/assets/TemplateReader.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/TypeInfo.h"
#include "platform/package/MediaDecoders.h"
#include "platform/package/PackageAssets.h"

namespace Engine::Package {

namespace {

// One mutex guards all three members. It is not recursive, so a factory or hook that called back
// into AssetFactories while it was held would deadlock.
struct Registry {
    std::mutex mutex;
    std::map<std::string, AssetFactories::Factory> factories;
    AssetFactories::Instantiator instantiator;
    AssetFactories::SceneLoader sceneLoader;
};

// Built on first use, so registering from another file's static initializer works whatever the
// initialization order.
Registry& Reg() {
    static Registry r;
    return r;
}

std::vector<std::unique_ptr<Object>> One(std::unique_ptr<Object> o) {
    std::vector<std::unique_ptr<Object>> v;
    // A braced list would have to copy the unique_ptr, which does not compile.
    v.push_back(std::move(o));
    return v;
}

// Takes the bytes out of the source, so a source serves for one call.
std::vector<std::unique_ptr<Object>> MakeText(AssetSource& s, std::string&) {
    return One(std::make_unique<Engine::TextAsset>(s.name, std::move(s.bytes)));
}

std::vector<std::unique_ptr<Object>> MakeJson(AssetSource& s, std::string& error) {
    // The false turns exceptions off; bad input comes back as a discarded value instead.
    auto doc = nlohmann::json::parse(s.bytes, nullptr, false);
    if (doc.is_discarded()) {
        error = "asset is not valid JSON: " + s.address;
        return {};
    }
    // The type goes along because Data, Material and AnimationClip all come through here.
    return One(std::make_unique<DataAsset>(s.name, s.type, std::move(doc)));
}

// Templates and scenes: the assets layer's reader; a scene is held as the template of its roots.
std::vector<std::unique_ptr<Object>> MakeTemplate(AssetSource& s, std::string& error) {
    TemplateReadOptions o;
    o.name = s.address;
    o.assets = s.resolver;
    o.scene = s.type == "Scene";
    auto tpl = TemplateReader::Read(std::string_view(s.bytes), o, &error);
    // The reader's error text is passed on as it is; should it be empty, Make supplies one.
    if (!tpl) return {};
    return One(std::make_unique<TemplateAsset>(s.name, std::move(tpl)));
}

std::vector<std::unique_ptr<Object>> MakeTexture(AssetSource& s, std::string& error) {
    int w = 0, h = 0;
    std::vector<std::uint8_t> pixels;
    if (!DecodeImageRgba(s.bytes, w, h, pixels, error)) {
        error = "cannot decode image " + s.address + ": " + error;
        return {};
    }
    auto tex = std::make_unique<Texture2D>(s.name, w, h, std::move(pixels));
    // The raw pointer stays good after the moves below, since moving a unique_ptr does not move
    // the texture itself. The rect covers the whole image.
    auto sprite = std::make_unique<Sprite>(s.name, tex.get(), Rect(0, 0, static_cast<float>(w), static_cast<float>(h)),
                                           Vector2(0.5f, 0.5f));
    std::vector<std::unique_ptr<Object>> v;
    // The texture has to go in first to be the main asset.
    v.push_back(std::move(tex));
    v.push_back(std::move(sprite));
    return v;
}

std::vector<std::unique_ptr<Object>> MakeAudio(AssetSource& s, std::string& error) {
    DecodedAudio audio;
    if (!DecodeAudio(s.bytes, audio, error)) {
        error = "cannot decode audio " + s.address + ": " + error;
        return {};
    }
    if (audio.channels < 1 || audio.channels > 2) {
        error = "unsupported audio " + s.address + ": " + std::to_string(audio.channels) + " channels (mono or stereo only)";
        return {};
    }
    return One(std::make_unique<AudioClip>(s.name, audio.channels, audio.frequency, std::move(audio.samples)));
}

}  // namespace
}  // namespace Engine::Package

namespace Engine {

Texture2D::Texture2D(std::string name, int width, int height, TextureFormat format)
    : Texture(std::move(name)), mWidth(width), mHeight(height), mFormat(format) {
    // Replaces the raw sizes set above with clamped ones and allocates the pixels.
    Reinitialize(width, height, format);
}

// Drops the old pixels and starts from zero bytes; a negative size becomes 0, which leaves an
// empty buffer. The product is taken in size_t so that large sizes do not overflow int. The
// version rises on each call, the constructor's included.
void Texture2D::Reinitialize(int width, int height, TextureFormat format) {
    mWidth = width < 0 ? 0 : width;
    mHeight = height < 0 ? 0 : height;
    mFormat = format;
    mPixels.assign(static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight) * static_cast<size_t>(BytesPerPixel(format)), 0);
    ++mVersion;
}

Color Texture2D::GetPixel(int x, int y) const {
    // Guards the index below. A miss returns a default Color, which the caller cannot tell from a
    // pixel of that value.
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight || !isReadable()) return {};
    // Rows are stored one after another: with width 4, pixel (1, 2) is number 9 and in a four-byte
    // format starts at byte 36.
    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x);
    // One-byte formats fill in the other channels: R8 reads as opaque red, Alpha8 as white with
    // the stored alpha.
    if (mFormat == TextureFormat::R8) return {mPixels[i] / 255.f, 0, 0, 1};
    if (mFormat == TextureFormat::Alpha8) return {1, 1, 1, mPixels[i] / 255.f};
    const std::uint8_t* p = &mPixels[i * 4];
    return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

void Texture2D::SetPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight || !isReadable()) return;
    // Clamping comes first because a value beyond 255 would not fit the byte: 1.2 gives 255, while
    // 0.5 gives 127.5, rounded to 128. Rounding also lets a colour read by GetPixel go back to the
    // same byte.
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x);
    if (mFormat == TextureFormat::R8) { mPixels[i] = byte(c.r); return; }
    if (mFormat == TextureFormat::Alpha8) { mPixels[i] = byte(c.a); return; }
    std::uint8_t* p = &mPixels[i * 4];
    p[0] = byte(c.r);
    p[1] = byte(c.g);
    p[2] = byte(c.b);
    // RGB24 is addressed with four bytes per pixel too, so its spare byte is held at 255 and
    // GetPixel reads it as opaque.
    p[3] = mFormat == TextureFormat::RGB24 ? 255 : byte(c.a);
}

void RegisterPackageAssetTypes() {
    static std::once_flag once;
    // Later calls do nothing, and a call made at the same time waits until the types are
    // registered.
    std::call_once(once, [] {
        RegisterAssetTypes();
        TypeInfo::Register<DataAsset, Asset>("Engine.DataAsset");
        TypeInfo::Register<Texture, Asset>("Engine.Texture");
        TypeInfo::Register<Texture2D, Texture>("Engine.Texture2D");
        TypeInfo::Register<Sprite, Asset>("Engine.Sprite");
        TypeInfo::Register<AudioClip, Asset>("Engine.AudioClip");
    });
}

}  // namespace Engine

namespace Engine::Package {

// Replaces an earlier factory for the type. An empty factory switches the type off, since Find
// returns it without trying the built-in ones and Make then reports an unknown type.
void AssetFactories::Register(const std::string& type, Factory factory) {
    std::lock_guard lock(Reg().mutex);
    Reg().factories[type] = std::move(factory);
}

AssetFactories::Factory AssetFactories::Find(const std::string& type) {
    {
        std::lock_guard lock(Reg().mutex);
        // Returned by copy, so a later Register cannot destroy the factory while it runs.
        if (auto it = Reg().factories.find(type); it != Reg().factories.end()) return it->second;
    }
    if (type == "TextAsset") return MakeText;
    if (type == "Texture") return MakeTexture;
    if (type == "AudioClip") return MakeAudio;
    if (type == "Template" || type == "Scene") return MakeTemplate;
    if (type == "Data" || type == "Material" || type == "AnimationClip") return MakeJson;
    return nullptr;
}

// Unlike with Register, an empty function here restores the default.
void AssetFactories::SetInstantiator(Instantiator fn) {
    std::lock_guard lock(Reg().mutex);
    Reg().instantiator = std::move(fn);
}

AssetFactories::Instantiator AssetFactories::instantiator() {
    {
        std::lock_guard lock(Reg().mutex);
        if (Reg().instantiator) return Reg().instantiator;
    }
    return [](Object* asset, Transform* parent, std::string& error) -> GameObject* {
        // The cast also gives null for a null asset, so that case ends with the same error.
        auto* tpl = dynamic_cast<TemplateAsset*>(asset);
        if (!tpl) {
            error = "not a template";
            return nullptr;
        }
        return Instantiate(*tpl, parent);
    };
}

// An empty function brings back the default TemplateAsset loader.
void AssetFactories::SetSceneLoader(SceneLoader fn) {
    std::lock_guard lock(Reg().mutex);
    Reg().sceneLoader = std::move(fn);
}

AssetFactories::SceneLoader AssetFactories::sceneLoader() {
    {
        std::lock_guard lock(Reg().mutex);
        if (Reg().sceneLoader) return Reg().sceneLoader;
    }
    return [](Object* asset, const std::string& name, bool additive, std::string& error) -> std::shared_ptr<AsyncOperation> {
        auto* tpl = dynamic_cast<TemplateAsset*>(asset);
        if (!tpl) {
            error = "not a scene";
            return nullptr;
        }
        auto op = SceneManager::LoadSceneAsync(tpl->objectTemplate(), name, name,
                                               additive ? LoadSceneMode::Additive : LoadSceneMode::Single);
        if (!op) error = "scene load refused: " + name;
        return op;
    };
}

// An empty result comes with an error text. The text is not cleared on entry, so pass an empty
// string, or old text may stand in for the reason.
std::vector<std::unique_ptr<Object>> AssetFactories::Make(AssetSource& source, std::string& error) {
    Factory f = Find(source.type);
    if (!f) {
        error = "unknown asset type '" + source.type + "': " + source.address;
        return {};
    }
    try {
        auto objs = f(source, error);
        if (objs.empty() && error.empty()) error = "asset made no object: " + source.address;
        return objs;
    } catch (const std::exception& e) {
        // Exceptions derived from std::exception end here; others pass through to the caller.
        error = "cannot load " + source.address + ": " + e.what();
        return {};
    }
}

}  // namespace Engine::Package
