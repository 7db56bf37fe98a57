/*
 * Owns the shadow texture and the quad that shows it on the ground. Update clears the texture
 * before the frame is rendered, the blur-shadow casters then draw into it at AfterForwardOpaque,
 * and the quad samples it at the later BeforeImageEffectsOpaque. The quad's size and height change
 * through SetShadowMeshHW, which rebuilds the buffer at once.
 */
#include "RenderCommandBlurQuad.h"

#include "EffectMaterials.h"
#include "platform/render/Graphics.h"
#include "platform/render/GL.h"
#include "platform/render/Shader.h"

using namespace Engine;

namespace Tarvik {

void RenderCommandBlurQuad::Awake() { mInstance = Ref<RenderCommandBlurQuad>(this); }

void RenderCommandBlurQuad::OnDestroy() {
    // Only the registered instance unregisters itself, so a quad that woke later stays reachable
    // through Get.
    if (mInstance.Raw() == this) mInstance.reset();
    if (mRt) {
        if (Shader::GetGlobalTexture("_OrthShadowTex") == mRt.get()) Shader::SetGlobalTexture("_OrthShadowTex", nullptr);
        mRt.reset();
    }
    mQuad.reset();
}

RenderTexture* RenderCommandBlurQuad::GetRT() {
    if (!mRt) {
        mRt = std::make_unique<RenderTexture>(kShadowSize, kShadowSize, 16, RenderTextureFormat::ARGB32);
        mRt->SetName("OrthShadowTex");
        Shader::SetGlobalTexture("_OrthShadowTex", mRt.get());
    }
    return mRt.get();
}

RenderTexture* RenderCommandBlurQuad::GetShadowRT() {
    RenderCommandBlurQuad* q = Get();
    return q ? q->GetRT() : nullptr;
}

void RenderCommandBlurQuad::Update() {
    RenderTexture* rt = GetRT();
    RenderTexture* previous = RenderTexture::active();
    if (Graphics::BindTarget(rt)) {
        // glClear obeys the colour and depth write masks, so both are opened first; a mask left
        // closed by earlier drawing would keep last frame's shadows.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClearDepthf(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    RenderTexture::SetActive(previous);
    Graphics::BindTarget(previous);
}

// Works on the manager's material slot, so it needs a manager but no quad instance. A material
// created here is the one the quad later draws with.
void RenderCommandBlurQuad::SetQuadHeight(float landHeight) {
    auto* mgr = RenderCommandBufferMgr::Get();
    if (!mgr) return;
    Material* m = mgr->TryGetBufferMaterial(EBufferType::BlurQuad);
    if (!m) {
        auto copy = LoadMaterial();
        if (!copy) return;
        m = copy.get();
        mgr->SetBufferMaterial(EBufferType::BlurQuad, std::move(copy));
    }
    m->SetFloat("_LandHeight", landHeight);
}

void RenderCommandBlurQuad::SetShadowMeshHW(float height, float width, float rotation, float y) {
    // Sizes and height arrive in hundredths of a unit: 640, 1386 and 10 give the defaults 6.4,
    // 13.86 and 0.1. The rotation is in degrees and isn't scaled.
    mMeshH = height / 100;
    mMeshW = width / 100;
    mMeshY = y / 100;
    mMeshRotation = rotation;
    ForceUpdateBuffer();
}

void RenderCommandBlurQuad::OnUpdateBuffer(Material* material, CommandBuffer& camBuffer) {
    if (!mQuad) mQuad = std::make_unique<Mesh>();
    // Half extents around the origin: the default size gives corners at x = ±6.93 and z = ±3.2, at
    // height 0.1. The two triangles share the diagonal from corner 0 to corner 2.
    const float w = mMeshW / 2, h = mMeshH / 2, y = mMeshY;
    mQuad->Clear();
    mQuad->SetVertices({{w, y, h}, {w, y, -h}, {-w, y, -h}, {-w, y, h}});
    mQuad->SetUVs({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    mQuad->SetTriangles({0, 1, 2, 0, 2, 3});
    const Matrix4x4 m = Matrix4x4::TRS({0, 0, 0}, Quaternion::Euler(0, mMeshRotation, 0), {1, 1, 1});
    camBuffer.DrawMesh(mQuad.get(), m, material);
}

}  // namespace Tarvik
