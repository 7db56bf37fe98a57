/*
 * Copies pixels from render targets into new textures, with every new texture owned by one shared
 * list, so callers get plain pointers they must not delete. GetTex2DByRect reads whatever target
 * is active; GetTex2DByCam points a camera at a temporary target, renders once and then reads
 * through it. Scaling blits into a temporary target and reads that back, and JPEG encoding runs
 * the scaler first. The active target is state shared with the rest of the renderer, so both paths
 * that change it restore it through guard objects.
 */
#include "HUD/Common/Utils/ImageCapturer.h"

#include <algorithm>
#include <memory>

#include "platform/core/Debug.h"
#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/render/ImageEncoding.h"
#include "platform/render/RenderTexture.h"

namespace Tarvik {
namespace {

using namespace Engine;

// Owner of the textures handed out; destroyed ones are freed at the next capture.
std::vector<std::unique_ptr<Texture2D>>& Made() {
    static std::vector<std::unique_ptr<Texture2D>> made;
    return made;
}

// Takes ownership and gives back the plain pointer. The list stores unique_ptrs, so a texture
// keeps its address when the vector grows or the sweep shifts entries.
Texture2D* Keep(std::unique_ptr<Texture2D> t) {
    auto& made = Made();
    std::erase_if(made, [](const std::unique_ptr<Texture2D>& m) { return m->IsDestroyed(); });
    made.push_back(std::move(t));
    return made.back().get();
}

// Deletes a texture at once instead of waiting for the sweep in Keep. A pointer that is not in the
// list is left alone.
void Free(Texture2D* t) {
    std::erase_if(Made(), [&](const std::unique_ptr<Texture2D>& m) { return m.get() == t; });
}

// Puts the active target back whatever happens.
struct ActiveTarget {
    // Read when the guard is constructed, so the guard has to be declared before the first
    // SetActive.
    Ref<RenderTexture> saved{RenderTexture::active()};
    ~ActiveTarget() { RenderTexture::SetActive(saved.get()); }
};

}  // namespace

Texture2D* ImageCapturer::GetTex2DByRect(Rect rect, TextureFormat textureFormat) {
    // Fractions are cut: 100.7 by 50.2 reads 100 by 50, and a width of 0.5 counts as empty. The
    // read below uses the cut size so that it matches the texture.
    const int w = static_cast<int>(rect.width), h = static_cast<int>(rect.height);
    if (w <= 0 || h <= 0) {
        Debug::LogError("ImageCapturer.GetTex2DByRect: empty rect " + ToString(rect));
        return nullptr;
    }
    auto tex = std::make_unique<Texture2D>("Capture", w, h, textureFormat);
    tex->ReadPixels(Rect(rect.x, rect.y, static_cast<float>(w), static_cast<float>(h)), 0, 0);
    tex->Apply();
    return Keep(std::move(tex));
}

Texture2D* ImageCapturer::GetTex2DByCam(Camera* cam, Rect rect, std::optional<int> layer, TextureFormat textureFormat) {
    if (!cam) {
        Debug::LogError("ImageCapturer.GetTex2DByCam: no camera");
        return nullptr;
    }
    const int w = static_cast<int>(rect.width), h = static_cast<int>(rect.height);
    if (w <= 0 || h <= 0) {
        Debug::LogError("ImageCapturer.GetTex2DByCam: empty rect " + ToString(rect));
        return nullptr;
    }
    // Restores the camera (mask, target, enabled) and the active target, also when something throws.
    struct CameraState {
        Ref<Camera> cam;
        uint32_t mask;
        Ref<RenderTexture> target;
        bool enabled;
        RenderTexture* temp = nullptr;
        ~CameraState() {
            // The camera is looked up again because it may be gone by now. It is taken off the
            // temporary target before that target is released.
            if (Camera* c = cam.get()) {
                c->SetCullingMask(mask);
                c->SetTargetTexture(target.get());
                c->SetEnabled(enabled);
            }
            if (temp) RenderTexture::ReleaseTemporary(temp);
        }
    };
    // Locals are destroyed in reverse order: the camera is restored and the temporary target
    // released first, then the earlier target becomes active again.
    ActiveTarget active;
    CameraState saved{Ref<Camera>(cam), cam->cullingMask(), Ref<RenderTexture>(cam->targetTexture()), cam->enabled(), nullptr};
    // The value is a bit mask, not a layer index: 5 (binary 101) selects layers 0 and 2.
    if (layer) cam->SetCullingMask(static_cast<uint32_t>(*layer));
    saved.temp = RenderTexture::GetTemporary(w, h, 24, RenderTextureFormat::ARGB32);
    cam->SetEnabled(false);
    RenderTexture::SetActive(saved.temp);
    cam->SetTargetTexture(saved.temp);
    cam->Render();
    // GetTex2DByRect reads the active target, so it is set again here instead of relying on Render
    // to leave it unchanged.
    RenderTexture::SetActive(saved.temp);
    return GetTex2DByRect(rect, textureFormat);
}

Texture2D* ImageCapturer::GetTex2DScaled(Texture2D* rawTex2D, float bet) {
    if (!rawTex2D) {
        Debug::LogError("ImageCapturer.GetTex2DScaled: no texture");
        return nullptr;
    }
    if (bet == 1.f) return rawTex2D;
    // A 101x50 source at 0.5 becomes 50x25; a source 3 wide at 0.25 would be 0 wide and is refused
    // below.
    const int w = static_cast<int>(static_cast<float>(rawTex2D->width()) * bet);
    const int h = static_cast<int>(static_cast<float>(rawTex2D->height()) * bet);
    if (bet <= 0 || w <= 0 || h <= 0) {
        Debug::LogError("ImageCapturer.GetTex2DScaled: cannot scale " + std::to_string(rawTex2D->width()) + "x" +
                        std::to_string(rawTex2D->height()) + " by " + std::to_string(bet));
        return nullptr;
    }
    ActiveTarget active;
    RenderTexture* temp = RenderTexture::GetTemporary(w, h, 24, RenderTextureFormat::ARGB32);
    struct Release {
        RenderTexture* rt;
        ~Release() { RenderTexture::ReleaseTemporary(rt); }
    } release{temp};
    // Filtered scaling whatever the source's own filter.
    const FilterMode filter = rawTex2D->filterMode();
    rawTex2D->SetFilterMode(FilterMode::Bilinear);
    Graphics::Blit(rawTex2D, temp);
    rawTex2D->SetFilterMode(filter);
    RenderTexture::SetActive(temp);
    auto tex = std::make_unique<Texture2D>(rawTex2D->name(), w, h, rawTex2D->format());
    tex->ReadPixels(Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), 0, 0);
    tex->Apply();
    return Keep(std::move(tex));
}

std::vector<uint8_t> ImageCapturer::GetJPGByTex2D(Texture2D* rawTex2D, int quality, float bet) {
    Texture2D* scaled = GetTex2DScaled(rawTex2D, bet);
    if (!scaled) return {};
    std::vector<uint8_t> jpg = ImageEncoding::EncodeToJPG(*scaled, std::clamp(quality, 1, 100));
    // At factor 1 the scaler returned the caller's own texture, which must survive; only a copy
    // made here is dropped.
    if (scaled != rawTex2D) Free(scaled);
    return jpg;
}

}  // namespace Tarvik
