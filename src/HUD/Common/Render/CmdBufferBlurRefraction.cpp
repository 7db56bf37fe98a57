/*
 * Gives enabled panes a shared blurred screen texture and a mesh draw each, through command
 * buffers hung on m_MainCam. The first pane to enable records the screen buffer, and the last to
 * disable takes it down with its material and the global texture. In between, the panes share the
 * static buffer map, the enable count and the state behind S(). The screen buffer runs at
 * AfterForwardAlpha, ahead of the mesh buffers at BeforeImageEffects, so a pane samples this
 * frame's blur.
 */
#include "CmdBufferBlurRefraction.h"

#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/MeshFilter.h"
#include "platform/ui/EventSystem.h"

using namespace Engine;

namespace {

struct Shared {
    std::set<int> used;  // indices of enabled instances
    std::unique_ptr<Material> blur;
    Ref<Camera> screenCamera;
};

Shared& S() {
    static Shared s;
    return s;
}

}  // namespace

void CmdBufferBlurRefraction::Awake() {
    if (auto* f = GetComponent<MeshFilter>()) m_Mesh = Ref<Mesh>(f->sharedMesh());
}

// Four blits alternate between t1 and t2, horizontal then vertical, first with a step of 1 and
// then of 2 screen pixels. Being even in number they end in t1, which is the texture published.
// The steps use the full screen size while the targets are half of it: at 1920 wide, 2 / 1920 is
// one texel of a 960-wide target.
void CmdBufferBlurRefraction::RecordScreenBuffer(CommandBuffer& cb, Material* blur) {
    const int copy = Shader::PropertyToID("_ScreenCopyTexture");
    const int t1 = Shader::PropertyToID("_Temp1"), t2 = Shader::PropertyToID("_Temp2");
    cb.GetTemporaryRT(copy, -1, -1, 0, FilterMode::Bilinear);
    cb.Blit(BuiltinRenderTextureType::CurrentActive, copy);
    cb.GetTemporaryRT(t1, -2, -2, 0, FilterMode::Bilinear);
    cb.GetTemporaryRT(t2, -2, -2, 0, FilterMode::Bilinear);
    cb.Blit(copy, t1);
    cb.ReleaseTemporaryRT(copy);
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    const int offsets = Shader::PropertyToID("offsets");
    cb.SetGlobalVector(offsets, {1 / w, 0, 0, 0});
    cb.Blit(t1, t2, blur);
    cb.SetGlobalVector(offsets, {0, 1 / h, 0, 0});
    cb.Blit(t2, t1, blur);
    cb.SetGlobalVector(offsets, {2 / w, 0, 0, 0});
    cb.Blit(t1, t2, blur);
    cb.SetGlobalVector(offsets, {0, 2 / h, 0, 0});
    cb.Blit(t2, t1, blur);
    cb.SetGlobalTexture("_ScreenBlurTexture", t1);
}

void CmdBufferBlurRefraction::OnEnable() {
    Camera* cam = m_MainCam.get();
    if (!cam) return;
    Shared& s = S();
    // Takes the lowest free index, so names are reused: with 0 and 2 in use, the pane becomes 1.
    m_iIndex = 0;
    while (s.used.count(m_iIndex)) ++m_iIndex;
    s.used.insert(m_iIndex);
    ++s_CurEnableCount;
    if (!s_dicCmdBuffers.count(kScreenBuffer)) {
        if (!s.blur && m_BlurShader) s.blur = std::make_unique<Material>(m_BlurShader.get());
        auto cb = std::make_shared<CommandBuffer>(kScreenBuffer);
        RecordScreenBuffer(*cb, s.blur.get());
        cam->AddCommandBuffer(CameraEvent::AfterForwardAlpha, cb);
        s_dicCmdBuffers[kScreenBuffer] = cb;
        s.screenCamera = Ref<Camera>(cam);
    }
    m_Material = s.blur.get();
    const std::string name = kMeshBuffer + std::to_string(m_iIndex);
    mOwnBuffer = std::make_shared<CommandBuffer>(name);
    if (m_Mesh && m_MeshMaterial)
        for (int sub = 0; sub < m_Mesh->subMeshCount(); ++sub)
            mOwnBuffer->DrawMesh(m_Mesh.get(), transform()->localToWorldMatrix(), m_MeshMaterial.get(), sub);
    cam->AddCommandBuffer(CameraEvent::BeforeImageEffects, mOwnBuffer);
    mAttachedTo = Ref<Camera>(cam);
    s_dicCmdBuffers[name] = mOwnBuffer;
}

void CmdBufferBlurRefraction::OnDisable() {
    // No own buffer means OnEnable found no camera and counted nothing, so the count must not drop
    // here.
    if (!mOwnBuffer) return;
    Shared& s = S();
    --s_CurEnableCount;
    s.used.erase(m_iIndex);
    if (s_CurEnableCount == 0) {
        if (auto it = s_dicCmdBuffers.find(kScreenBuffer); it != s_dicCmdBuffers.end()) {
            // Detached before the blur material is destroyed below, because the recorded blits
            // refer to that material.
            if (Camera* c = s.screenCamera.get()) c->RemoveCommandBuffer(CameraEvent::AfterForwardAlpha, it->second);
            s_dicCmdBuffers.erase(it);
        }
        s.blur.reset();
        s.screenCamera.reset();
        Shader::SetGlobalTexture("_ScreenBlurTexture", nullptr);
    }
    if (Camera* c = mAttachedTo.get()) c->RemoveCommandBuffer(CameraEvent::BeforeImageEffects, mOwnBuffer);
    const std::string name = kMeshBuffer + std::to_string(m_iIndex);
    // The entry goes only if it still holds this pane's buffer, not one stored later under the
    // same name.
    if (auto it = s_dicCmdBuffers.find(name); it != s_dicCmdBuffers.end() && it->second == mOwnBuffer) s_dicCmdBuffers.erase(it);
    mOwnBuffer.reset();
    mAttachedTo.reset();
    m_Material = nullptr;
}

void CmdBufferBlurRefraction::Update() {
    std::vector<RaycastResult> hits;
    EventSystem::current().RaycastAll({0, 0}, hits);
    if (!hits.empty()) gameObject()->SetActive(false);
}
