/*
 * Turns engine textures into bound GL textures, creating and refreshing the GL side on demand.
 * BindTexture is the centre: render textures bring their own GL name, CPU textures keep an
 * Uploaded record in their gpu slot, and anything else gets the shared white texture. Version
 * numbers in the record decide whether pixels or sampler settings must be sent again. The calls
 * need a current GL context and change the active texture unit's binding.
 */
#include "platform/render/GpuTextures.h"

#include <cstring>
#include <vector>

#include "platform/render/GL.h"
#include "platform/render/GpuResource.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/RenderTexture.h"

namespace Engine::Gpu {
namespace {

// The GL side of one CPU texture, with the versions and size last sent. The value -1 means nothing
// has been sent.
struct Uploaded : GpuTextureData, GpuResource {
    GLuint name = 0;
    int version = -1, sampler = -1, width = -1, height = -1;
    TextureFormat format = TextureFormat::RGBA32;
    ~Uploaded() override { ReleaseGpu(); }
    void ReleaseGpu() override {
        if (name) glDeleteTextures(1, &name);
        name = 0;
        // The records go with the name, so a texture made later under a new name is not taken for
        // one already filled.
        version = sampler = width = height = -1;
    }
};

struct White : GpuResource {
    GLuint name = 0;
    void ReleaseGpu() override {
        if (name) glDeleteTextures(1, &name);
        name = 0;
    }
};

void Upload(const Texture2D& t, Uploaded& u) {
    const int w = t.width(), h = t.height(), bpp = t.bytesPerPixel();
    const auto& px = t.pixels();
    std::vector<std::uint8_t> flipped;
    const size_t row = static_cast<size_t>(w) * static_cast<size_t>(bpp);
    // Pixel data shorter than width x height x bytes per pixel is not read. The flipped copy then
    // stays empty and data below is null.
    if (px.size() >= row * static_cast<size_t>(h) && w > 0 && h > 0) {
        flipped.resize(row * static_cast<size_t>(h));
        // Rows are stored in reverse order: with a height of 4, row 0 goes to row 3 and row 1 to
        // row 2.
        for (int y = 0; y < h; ++y)
            std::memcpy(&flipped[row * static_cast<size_t>(h - 1 - y)], &px[row * static_cast<size_t>(y)], row);
    }
    const bool one = bpp == 1;
    const GLenum internal = one ? GL_R8 : GL_RGBA8, format = one ? GL_RED : GL_RGBA;
    const void* data = flipped.empty() ? nullptr : flipped.data();
    // Storage is allocated anew only when size or format changes; otherwise the pixels are
    // replaced in place. A zero size still gets 1x1 storage, without data.
    if (u.width != w || u.height != h || u.format != t.format()) {
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), w > 0 ? w : 1, h > 0 ? h : 1, 0, format,
                     GL_UNSIGNED_BYTE, w > 0 && h > 0 ? data : nullptr);
        u.width = w;
        u.height = h;
        u.format = t.format();
    } else if (data) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format, GL_UNSIGNED_BYTE, data);
    }
    if (t.format() == TextureFormat::Alpha8) {
        // Alpha8 samples as white with the stored alpha.
        const GLint swz[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        // The single byte is stored in the red channel, so alpha reads from red while the colour
        // channels read as one.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, swz[0]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, swz[1]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, swz[2]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, swz[3]);
    }
    u.version = t.version();
}

}  // namespace

// Acts on the texture bound to glTarget on the active unit. Minification uses no mipmap filter
// because only level 0 is uploaded here, and a mipmap filter would leave such a texture
// incomplete.
void ApplySampler(unsigned glTarget, FilterMode f, TextureWrapMode w) {
    const GLint filter = f == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    const GLint wrap = w == TextureWrapMode::Repeat ? GL_REPEAT : w == TextureWrapMode::Mirror ? GL_MIRRORED_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(glTarget, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(glTarget, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(glTarget, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(glTarget, GL_TEXTURE_WRAP_T, wrap);
}

unsigned WhiteTexture() {
    static White white;
    // Built on first use, and again after ReleaseGpu has reset the name to 0. Building it changes
    // the binding of the active unit.
    if (!white.name) {
        const std::uint8_t px[4] = {255, 255, 255, 255};
        glGenTextures(1, &white.name);
        glBindTexture(GL_TEXTURE_2D, white.name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        ApplySampler(GL_TEXTURE_2D, FilterMode::Point, TextureWrapMode::Repeat);
    }
    return white.name;
}

unsigned BindTexture(const Texture* t, int unit) {
    // The unit is selected first because the bind and parameter calls below act on the active one.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    if (auto* rt = dynamic_cast<const RenderTexture*>(t)) {
        auto* mut = const_cast<RenderTexture*>(rt);
        if (!mut->IsCreated()) mut->Create();
        glBindTexture(GL_TEXTURE_2D, rt->colorTexture());
        // No sampler version is kept for render textures, so their settings are applied at each
        // bind.
        ApplySampler(GL_TEXTURE_2D, rt->filterMode(), rt->wrapMode());
        return rt->colorTexture();
    }
    auto* t2 = dynamic_cast<const Texture2D*>(t);
    if (!t2 || t2->IsDestroyed()) {
        GLuint w = WhiteTexture();
        glBindTexture(GL_TEXTURE_2D, w);
        return w;
    }
    auto* u = dynamic_cast<Uploaded*>(t2->gpu());
    if (!u) {
        auto fresh = std::make_unique<Uploaded>();
        u = fresh.get();
        t2->SetGpu(std::move(fresh));
    }
    // The name is 0 for a new record and also after ReleaseGpu, so a texture outliving its GL
    // object gets another here.
    if (!u->name) glGenTextures(1, &u->name);
    glBindTexture(GL_TEXTURE_2D, u->name);
    // Pixels and sampler have separate versions, so changing only the filter does not upload the
    // pixels again.
    if (u->version != t2->version()) Upload(*t2, *u);
    if (u->sampler != t2->samplerVersion()) {
        ApplySampler(GL_TEXTURE_2D, t2->filterMode(), t2->wrapMode());
        u->sampler = t2->samplerVersion();
    }
    return u->name;
}

}  // namespace Engine::Gpu
