#pragma once
// A GPU render target (colour texture plus an optional depth/stencil buffer) and the pool of temporary ones.
#include <cstdint>

#include "platform/package/PackageAssets.h"
#include "platform/render/GpuResource.h"

namespace Engine {

enum class RenderTextureFormat : int32_t { ARGB32 = 0, Depth = 1, R8 = 16, Default = 7 };

struct RenderTextureDescriptor {
    int width = 0, height = 0;
    int depthBufferBits = 0;  // 0, 16, or 24 (with 8 bits of stencil)
    RenderTextureFormat colorFormat = RenderTextureFormat::ARGB32;
    FilterMode filterMode = FilterMode::Bilinear;
    bool operator==(const RenderTextureDescriptor&) const = default;
};

class RenderTexture : public Texture, public GpuResource {
public:
    RenderTexture(int width, int height, int depth, RenderTextureFormat format = RenderTextureFormat::ARGB32);
    explicit RenderTexture(const RenderTextureDescriptor& d);
    ~RenderTexture() override;

    int width() const override { return mDesc.width; }
    int height() const override { return mDesc.height; }
    int depth() const { return mDesc.depthBufferBits; }
    RenderTextureFormat format() const { return mDesc.colorFormat; }
    const RenderTextureDescriptor& descriptor() const { return mDesc; }

    // Allocates the GPU storage (done on first use anyway). False without a device.
    bool Create();
    void Release();
    void ReleaseGpu() override { Release(); }
    bool IsCreated() const { return mFbo != 0; }
    // Binds it as the framebuffer (creating it when needed). False without a device.
    bool Bind();
    unsigned colorTexture() const { return mColor; }
    unsigned framebuffer() const { return mFbo; }

    // The target draws and pixel reads go to (null: the screen).
    static RenderTexture* active();
    static void SetActive(RenderTexture* rt);

    // Pooled targets by descriptor; unused ones are freed a few frames after their release.
    static RenderTexture* GetTemporary(int width, int height, int depth = 0,
                                       RenderTextureFormat format = RenderTextureFormat::ARGB32);
    static RenderTexture* GetTemporary(const RenderTextureDescriptor& d);
    static void ReleaseTemporary(RenderTexture* rt);
    // Once a frame: frees pooled targets unused for a few frames.
    static void CollectTemporaries();
    static int TemporaryPoolSize();

private:
    RenderTextureDescriptor mDesc;
    unsigned mFbo = 0, mColor = 0, mDepth = 0;
};

}  // namespace Engine
