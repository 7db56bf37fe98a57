#include "platform/render/RenderTexture.h"

#include <memory>
#include <vector>

#include "platform/render/GL.h"
#include "platform/render/GpuTextures.h"
#include "platform/render/GraphicsDevice.h"

namespace Engine {
namespace {

Ref<RenderTexture> sActive;

struct Pooled {
    std::unique_ptr<RenderTexture> rt;
    bool inUse = false;
    long long releasedAt = 0;
};

struct Pool {
    std::vector<Pooled> items;
    long long frame = 0;
};

Pool& ThePool() {
    static Pool p;
    return p;
}

constexpr long long kKeepFrames = 3;

}  // namespace

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : RenderTexture(RenderTextureDescriptor{width, height, depth, format}) {}

RenderTexture::RenderTexture(const RenderTextureDescriptor& d) : Texture("RenderTexture"), mDesc(d) {
    if (mDesc.width < 1) mDesc.width = 1;
    if (mDesc.height < 1) mDesc.height = 1;
    SetFilterMode(d.filterMode);
}

RenderTexture::~RenderTexture() {
    Release();
}

bool RenderTexture::Create() {
    if (mFbo) return true;
    if (!GraphicsDevice::Available()) return false;
    glGenTextures(1, &mColor);
    glBindTexture(GL_TEXTURE_2D, mColor);
    const bool r8 = mDesc.colorFormat == RenderTextureFormat::R8;
    glTexImage2D(GL_TEXTURE_2D, 0, r8 ? GL_R8 : GL_RGBA8, mDesc.width, mDesc.height, 0, r8 ? GL_RED : GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    Gpu::ApplySampler(GL_TEXTURE_2D, filterMode(), wrapMode());
    glGenFramebuffers(1, &mFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, mFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mColor, 0);
    if (mDesc.depthBufferBits > 0) {
        glGenRenderbuffers(1, &mDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, mDepth);
        const bool stencil = mDesc.depthBufferBits >= 24;
        glRenderbufferStorage(GL_RENDERBUFFER, stencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16, mDesc.width,
                              mDesc.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, mDepth);
    }
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | (mDepth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0u));
    return true;
}

void RenderTexture::Release() {
    if (!mFbo) return;
    glDeleteFramebuffers(1, &mFbo);
    glDeleteTextures(1, &mColor);
    if (mDepth) glDeleteRenderbuffers(1, &mDepth);
    mFbo = mColor = mDepth = 0;
}

bool RenderTexture::Bind() {
    if (!Create()) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, mFbo);
    glViewport(0, 0, mDesc.width, mDesc.height);
    return true;
}

RenderTexture* RenderTexture::active() { return sActive.get(); }
void RenderTexture::SetActive(RenderTexture* rt) { sActive = Ref<RenderTexture>(rt); }

RenderTexture* RenderTexture::GetTemporary(int width, int height, int depth, RenderTextureFormat format) {
    return GetTemporary(RenderTextureDescriptor{width, height, depth, format});
}

RenderTexture* RenderTexture::GetTemporary(const RenderTextureDescriptor& d) {
    RenderTextureDescriptor want = d;
    if (want.width < 1) want.width = 1;
    if (want.height < 1) want.height = 1;
    Pool& pool = ThePool();
    for (Pooled& p : pool.items)
        if (!p.inUse && p.rt->descriptor() == want) {
            p.inUse = true;
            return p.rt.get();
        }
    pool.items.push_back({std::make_unique<RenderTexture>(want), true, 0});
    pool.items.back().rt->SetName("TempBuffer " + std::to_string(pool.items.size()));
    return pool.items.back().rt.get();
}

void RenderTexture::ReleaseTemporary(RenderTexture* rt) {
    Pool& pool = ThePool();
    for (Pooled& p : pool.items)
        if (p.rt.get() == rt && p.inUse) {
            p.inUse = false;
            p.releasedAt = pool.frame;
            if (active() == rt) SetActive(nullptr);
        }
}

void RenderTexture::CollectTemporaries() {
    Pool& pool = ThePool();
    ++pool.frame;
    std::erase_if(pool.items, [&](const Pooled& p) { return !p.inUse && pool.frame - p.releasedAt > kKeepFrames; });
}

int RenderTexture::TemporaryPoolSize() { return static_cast<int>(ThePool().items.size()); }

}  // namespace Engine
