/*
 * Gives Lua access to textures, render textures and cameras, and to the capture and profiler
 * classes built on them. RegisterCaptureTypes separately makes the profiler's fields known to
 * TypeInfo, once per process, while PublishCaptureUtils fills the state it is given. Lambdas stand
 * where a script call needs more than the C++ signature offers, such as a default for an omitted
 * argument or a number conversion.
 */
#include "HUD/Common/Utils/CaptureLua.h"

#include <memory>
#include <mutex>

#include "HUD/Common/Utils/CustomProfiler.h"
#include "HUD/Common/Utils/ImageCapturer.h"
#include "platform/core/TypeInfo.h"
#include "platform/lua/Lua.h"
#include "platform/render/Camera.h"
#include "platform/render/ImageEncoding.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/RenderTypes.h"

namespace Tarvik {

namespace L = Engine::Lua;
using Engine::Camera;
using Engine::Rect;
using Engine::Texture;
using Engine::Texture2D;
using Engine::TextureFormat;

void RegisterCaptureTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        Engine::RegisterRenderTypes();
        // All three fields can be set through TypeInfo; the script class below offers setters for
        // the interval and the factor and no member for mPattern.
        Engine::TypeInfo::Register<CustomProfiler, Engine::MonoBehaviour>("Tarvik.CustomProfiler")
            .Field("mPattern", &CustomProfiler::mPattern)
            .Field("mUpdateFactor", &CustomProfiler::mUpdateFactor)
            .Field("mUpdateInterval", &CustomProfiler::mUpdateInterval);
    });
}

void PublishCaptureUtils(L::LuaState& lua) {
    // Scripts see just the values listed here, so a format added to the C++ enum stays unnamed for
    // them until it gets a line.
    L::Enum<TextureFormat>(lua, "Engine.TextureFormat")
        .Value("Alpha8", TextureFormat::Alpha8).Value("RGB24", TextureFormat::RGB24)
        .Value("RGBA32", TextureFormat::RGBA32).Value("ARGB32", TextureFormat::ARGB32).Value("R8", TextureFormat::R8);
    L::Enum<Engine::CameraClearFlags>(lua, "Engine.CameraClearFlags")
        .Value("Skybox", Engine::CameraClearFlags::Skybox).Value("SolidColor", Engine::CameraClearFlags::SolidColor)
        .Value("Depth", Engine::CameraClearFlags::Depth).Value("Nothing", Engine::CameraClearFlags::Nothing);
    // Both sizes have a getter and no setter, so scripts cannot resize a texture through them.
    // Texture2D and RenderTexture inherit the pair.
    L::Class<Texture>(lua, "Engine.Texture")
        .Base<Engine::Object>()
        .Property("width", &Texture::width)
        .Property("height", &Texture::height);
    // The script constructor takes a size alone; the name and the RGBA32 format are fixed.
    // Returning a shared_ptr lets the script side share ownership of the new texture.
    L::Class<Texture2D>(lua, "Engine.Texture2D")
        .Base<Texture>()
        .Ctor([](int w, int h) { return std::make_shared<Texture2D>("Texture2D", w, h, TextureFormat::RGBA32); })
        .Property("format", &Texture2D::format)
        .Method("GetPixel", &Texture2D::GetPixel)
        .Method("SetPixel", &Texture2D::SetPixel)
        .Method("Apply", &Texture2D::Apply)
        .Method("ReadPixels", &Texture2D::ReadPixels)
        .Method("EncodeToPNG", [](const Texture2D& t) { return Engine::ImageEncoding::EncodeToPNG(t); })
        .Method("EncodeToJPG", [](const Texture2D& t, std::optional<int> q) {
            // Quality may be left out: an empty value becomes 75, and the clamp keeps the rest
            // within 1 to 100, so 0 encodes as 1 and 150 as 100.
            return Engine::ImageEncoding::EncodeToJPG(t, std::clamp(q.value_or(75), 1, 100));
        });
    // `active` belongs to the class and not to one texture, hence the static property.
    L::Class<Engine::RenderTexture>(lua, "Engine.RenderTexture")
        .Base<Texture>()
        .StaticProperty("active", [] { return Engine::RenderTexture::active(); },
                        [](Engine::RenderTexture* rt) { Engine::RenderTexture::SetActive(rt); });
    // The culling mask crosses as a signed 64-bit integer, wide enough for any unsigned 32-bit
    // mask. The setter keeps the low 32 bits, so -1 and 4294967295 both set every bit.
    L::Class<Camera>(lua, "Engine.Camera")
        .Base<Engine::Behaviour>()
        .Property("depth", &Camera::depth, &Camera::SetDepth)
        .Property("cullingMask", [](const Camera& c) { return static_cast<long long>(c.cullingMask()); },
                  [](Camera& c, long long m) { c.SetCullingMask(static_cast<uint32_t>(m)); })
        .Property("clearFlags", &Camera::clearFlags, &Camera::SetClearFlags)
        .Property("backgroundColor", &Camera::backgroundColor, &Camera::SetBackgroundColor)
        .Property("orthographic", &Camera::orthographic, &Camera::SetOrthographic)
        .Property("orthographicSize", &Camera::orthographicSize, &Camera::SetOrthographicSize)
        .Property("targetTexture", &Camera::targetTexture, &Camera::SetTargetTexture)
        .Property("pixelWidth", &Camera::pixelWidth)
        .Property("pixelHeight", &Camera::pixelHeight)
        .Method("Render", &Camera::Render)
        .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
        .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
        .StaticProperty("main", [] { return Camera::main(); });

    // An omitted format becomes RGBA32 in both capture calls. `layer` is handed on still optional,
    // so GetTex2DByCam can tell a missing layer from layer 0.
    L::Class<ImageCapturer>(lua, "Tarvik.ImageCapturer")
        .Static("GetTex2DByRect", [](Rect rect, std::optional<TextureFormat> f) {
            return ImageCapturer::GetTex2DByRect(rect, f.value_or(TextureFormat::RGBA32));
        })
        .Static("GetTex2DByCam", [](Camera* cam, Rect rect, std::optional<int> layer, std::optional<TextureFormat> f) {
            return ImageCapturer::GetTex2DByCam(cam, rect, layer, f.value_or(TextureFormat::RGBA32));
        })
        .Static("GetTex2DScaled", &ImageCapturer::GetTex2DScaled)
        .Static("GetJPGByTex2D", &ImageCapturer::GetJPGByTex2D);
    L::Class<CustomProfiler>(lua, "Tarvik.CustomProfiler")
        .Base<Engine::MonoBehaviour>()
        .Method("SetUpdateInterval", &CustomProfiler::SetUpdateInterval)
        .Method("SetFpsUpdateFactor", &CustomProfiler::SetFpsUpdateFactor);
}

}  // namespace Tarvik
