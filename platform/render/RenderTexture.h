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
    int msaaSamples = 1;  // >1: drawn multisampled, resolved into the texture before it is read or sampled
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
    // Samples asked for (1: none); the device may give the nearest count it supports (samples()).
    int antiAliasing() const { return mDesc.msaaSamples; }
    int samples() const { return mSamples; }
    const RenderTextureDescriptor& descriptor() const { return mDesc; }

    // Allocates the GPU storage (done on first use anyway). False without a device.
    bool Create();
    void Release();
    void ReleaseGpu() override { Release(); }
    bool IsCreated() const { return mFbo != 0; }
    // Binds it as the framebuffer (creating it when needed). False without a device.
    bool Bind();
    // The single-sample texture and framebuffer (resolved first when drawn multisampled since).
    unsigned colorTexture() const {
        ResolveAntiAliasedSurface();
        return mColor;
    }
    unsigned framebuffer() const {
        ResolveAntiAliasedSurface();
        return mFbo;
    }
    void ResolveAntiAliasedSurface() const;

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
    unsigned mMsFbo = 0, mMsColor = 0, mMsDepth = 0;
    int mSamples = 1;
    mutable bool mUnresolved = false;
};

}  // namespace Engine
