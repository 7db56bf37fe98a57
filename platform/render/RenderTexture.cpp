/*
 * Manages offscreen targets and a pool that reuses temporary ones. GPU objects are made lazily:
 * Bind calls Create, which builds a texture with its framebuffer and, for multisampling, a second
 * framebuffer to draw into. Bind marks a multisampled target as unresolved, and the next request
 * for its texture or framebuffer blits the samples across. The pool owns its targets and hands out
 * raw pointers; CollectTemporaries frees those that have stayed released for long enough.
 */
#include "platform/render/RenderTexture.h"

#include <cstdlib>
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
    // Items hold their target through a unique_ptr, so pointers already handed out stay valid when
    // this vector grows or moves its elements.
    std::vector<Pooled> items;
    long long frame = 0;
};

Pool& ThePool() {
    static Pool p;
    return p;
}

// A target released at frame 10 survives the collections of frames 11 to 13 and is freed at 14,
// when the difference first exceeds 3.
constexpr long long kKeepFrames = 3;

}  // namespace

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : RenderTexture(RenderTextureDescriptor{width, height, depth, format}) {}

RenderTexture::RenderTexture(const RenderTextureDescriptor& d) : Texture("RenderTexture"), mDesc(d) {
    // A zero-sized attachment would leave the framebuffer incomplete, so sizes are raised to at
    // least one pixel.
    if (mDesc.width < 1) mDesc.width = 1;
    if (mDesc.height < 1) mDesc.height = 1;
    SetFilterMode(d.filterMode);
}

RenderTexture::~RenderTexture() {
    Release();
}

namespace {

// The nearest sample count the device offers for the format, at least 2 (0: none).
int SupportedSamples(GLenum internalFormat, int want) {
    GLint n = 0;
    glGetInternalformativ(GL_RENDERBUFFER, internalFormat, GL_NUM_SAMPLE_COUNTS, 1, &n);
    if (n <= 0) return 0;
    std::vector<GLint> counts(static_cast<size_t>(n));
    glGetInternalformativ(GL_RENDERBUFFER, internalFormat, GL_SAMPLES, n, counts.data());
    int best = 0;
    // The closest count wins, and a tie goes to the smaller. For a wish of 6 and counts 8, 4, 2,
    // the loop takes 8, replaces it with 4 (both are 2 away) and keeps 4.
    for (GLint c : counts)
        if (c >= 2 && (best == 0 || std::abs(c - want) < std::abs(best - want) || (std::abs(c - want) == std::abs(best - want) && c < best)))
            best = c;
    return best;
}

// Attaches to whichever framebuffer is bound, so the caller must bind the right one first. From 24
// bits up, depth and stencil share one packed buffer; below that there is no stencil.
GLuint DepthRenderbuffer(int bits, int samples, int w, int h) {
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    const GLenum f = bits >= 24 ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT16;
    if (samples > 1) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, f, w, h);
    else glRenderbufferStorage(GL_RENDERBUFFER, f, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, bits >= 24 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, rb);
    return rb;
}

}  // namespace

bool RenderTexture::Create() {
    // A nonzero mFbo marks the target as created, so repeated calls cost nothing and leave the
    // bindings alone. A call that does allocate leaves its new framebuffer bound, so callers must
    // bind what they need next.
    if (mFbo) return true;
    if (!GraphicsDevice::Available()) return false;
    glGenTextures(1, &mColor);
    glBindTexture(GL_TEXTURE_2D, mColor);
    const bool r8 = mDesc.colorFormat == RenderTextureFormat::R8;
    const GLenum internal = r8 ? GL_R8 : GL_RGBA8;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), mDesc.width, mDesc.height, 0, r8 ? GL_RED : GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    Gpu::ApplySampler(GL_TEXTURE_2D, filterMode(), wrapMode());
    glGenFramebuffers(1, &mFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, mFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mColor, 0);
    if (mDesc.depthBufferBits > 0) mDepth = DepthRenderbuffer(mDesc.depthBufferBits, 1, mDesc.width, mDesc.height);
    // New storage has undefined contents, so both framebuffers are cleared to transparent black.
    // This acts on the one currently bound and therefore runs right after each is set up.
    const auto clear = [&] {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | (mDesc.depthBufferBits > 0 ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0u));
    };
    clear();
    // SupportedSamples returns 0 when the device offers nothing suitable; the else branch then
    // sets the count back to 1 and drawing goes straight to the texture.
    mSamples = mDesc.msaaSamples > 1 ? SupportedSamples(internal, mDesc.msaaSamples) : 1;
    if (mSamples > 1) {
        glGenFramebuffers(1, &mMsFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, mMsFbo);
        glGenRenderbuffers(1, &mMsColor);
        glBindRenderbuffer(GL_RENDERBUFFER, mMsColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, mSamples, internal, mDesc.width, mDesc.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mMsColor);
        if (mDesc.depthBufferBits > 0)
            mMsDepth = DepthRenderbuffer(mDesc.depthBufferBits, mSamples, mDesc.width, mDesc.height);
        clear();
    } else {
        mSamples = 1;
    }
    mUnresolved = false;
    return true;
}

void RenderTexture::Release() {
    if (!mFbo) return;
    glDeleteFramebuffers(1, &mFbo);
    glDeleteTextures(1, &mColor);
    if (mDepth) glDeleteRenderbuffers(1, &mDepth);
    if (mMsFbo) glDeleteFramebuffers(1, &mMsFbo);
    if (mMsColor) glDeleteRenderbuffers(1, &mMsColor);
    if (mMsDepth) glDeleteRenderbuffers(1, &mMsDepth);
    // Zeroed ids put the object back in its uncreated state: a second Release does nothing, and
    // the next Create or Bind allocates afresh with empty contents.
    mFbo = mColor = mDepth = mMsFbo = mMsColor = mMsDepth = 0;
    mUnresolved = false;
}

void RenderTexture::ResolveAntiAliasedSurface() const {
    if (!mUnresolved || !mMsFbo) return;
    // Cleared up front, so repeated reads without a new Bind blit once. The flag is mutable
    // because the const getters trigger this.
    mUnresolved = false;
    GLint draw = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mMsFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mFbo);
    // A blit is clipped by the scissor box, so a leftover one would resolve just part of the
    // image. The test stays off afterwards.
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, mDesc.width, mDesc.height, 0, 0, mDesc.width, mDesc.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Puts the previous draw framebuffer back for drawing and makes it the read framebuffer as
    // well.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(draw));
}

bool RenderTexture::Bind() {
    if (!Create()) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, mMsFbo ? mMsFbo : mFbo);
    glViewport(0, 0, mDesc.width, mDesc.height);
    mUnresolved = mMsFbo != 0;
    return true;
}

RenderTexture* RenderTexture::active() { return sActive.get(); }
void RenderTexture::SetActive(RenderTexture* rt) { sActive = Ref<RenderTexture>(rt); }

RenderTexture* RenderTexture::GetTemporary(int width, int height, int depth, RenderTextureFormat format) {
    return GetTemporary(RenderTextureDescriptor{width, height, depth, format});
}

RenderTexture* RenderTexture::GetTemporary(const RenderTextureDescriptor& d) {
    RenderTextureDescriptor want = d;
    // Matches the clamping in the constructor; otherwise a request with width 0 would not equal
    // the stored descriptor of 1 and the pool would grow with each call.
    if (want.width < 1) want.width = 1;
    if (want.height < 1) want.height = 1;
    Pool& pool = ThePool();
    for (Pooled& p : pool.items)
        if (!p.inUse && p.rt->descriptor() == want) {
            // A reused target is not cleared, so it may still hold the previous user's pixels.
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
