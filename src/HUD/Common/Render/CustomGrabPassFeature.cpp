/*
 * Runs either a screen grab followed by tagged object drawing, or a single blur, for game cameras.
 * AddRenderPasses picks the branch from settings.useBlur, which GetBlurFeature sets and
 * BlurPass::Execute clears once it has recorded its blits. SetupRenderPasses needs the passes made
 * by Create and does nothing before that. The blurred result stays in settings.blurRT across
 * frames until DestroyRT releases it, while the second blur texture lives only until the camera's
 * cleanup.
 */
#include "CustomGrabPassFeature.h"

#include "platform/core/Application.h"
#include "platform/render/Camera.h"

using namespace Engine;

namespace {

bool IsGame(const RenderingData& d) { return d.cameraType == CameraType::Game; }

RenderTextureDescriptor ColorLike(const RenderTextureDescriptor& camera) {
    return RenderTextureDescriptor{camera.width, camera.height, 0, RenderTextureFormat::ARGB32, FilterMode::Bilinear};
}

}  // namespace

CustomGrabPassFeature::BlitPass::BlitPass() {
    profilingName = "ColorBlit";
    renderPassEvent = RenderPassEvent::AfterRenderingTransparents;
}

void CustomGrabPassFeature::BlitPass::Configure(CommandBuffer&, const RenderTextureDescriptor& d) {
    RTHandles::ReAllocateIfNeeded(mRT, ColorLike(d), "ScreenGrabTexture");
}

void CustomGrabPassFeature::BlitPass::Execute(ScriptableRenderContext& context, RenderingData& data) {
    // mRT is still null if Configure has not allocated it, and then the global texture keeps its
    // former value.
    if (!IsGame(data) || !mRT) return;
    CommandBuffer cmd(profilingName);
    cmd.Blit(BuiltinRenderTextureType::CameraTarget, mRT->rt());
    cmd.SetGlobalTexture("_ScreenGrabTexture", mRT->rt());
    context.ExecuteCommandBuffer(cmd);
}

CustomGrabPassFeature::CustomObjectRenderingPass::CustomObjectRenderingPass(std::vector<std::string> tags)
    : shaderTagIdList(std::move(tags)) {
    renderPassEvent = RenderPassEvent::AfterRenderingTransparents;
}

void CustomGrabPassFeature::CustomObjectRenderingPass::Execute(ScriptableRenderContext& context, RenderingData& data) {
    if (!IsGame(data)) return;
    context.DrawRenderers(data, shaderTagIdList, mQueueMin, mQueueMax);
}

CustomGrabPassFeature::BlurPass::BlurPass(Setting* s, Shader* shader) : setting(s) {
    profilingName = "Blur";
    renderPassEvent = RenderPassEvent::BeforeRenderingPostProcessing;
    if (shader) mBlurMat = std::make_unique<Material>(shader);
}

void CustomGrabPassFeature::BlurPass::Configure(CommandBuffer&, const RenderTextureDescriptor& d) {
    // An existing blurRT is left alone, so a result already handed out is not reallocated by a
    // later blur; DestroyRT makes room for a new one.
    if (!setting->blurRT) RTHandles::ReAllocateIfNeeded(setting->blurRT, ColorLike(d), "BlurTexture");
    RTHandles::ReAllocateIfNeeded(blurRTTemp, ColorLike(d), "BlurTempTexture");
}

void CustomGrabPassFeature::BlurPass::Execute(ScriptableRenderContext& context, RenderingData& data) {
    if (!IsGame(data) || !setting->blurRT || !blurRTTemp) return;
    RenderTexture* rt = setting->blurRT->rt();
    RenderTexture* temp = blurRTTemp->rt();
    CommandBuffer cmd(profilingName);
    cmd.Blit(BuiltinRenderTextureType::CameraTarget, rt);
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // Each blit reads one texture and writes the other, since a texture can't be source and target
    // at once. For 1920 x 1080 the steps are 1/1920 across, 1/1080 down, then 2/1920 and 2/1080.
    // The fourth blit lands in rt again, the texture callers read. Without a blur material rt
    // keeps the plain copy.
    if (mBlurMat) {
        const int offsets = Shader::PropertyToID("offsets");
        cmd.SetGlobalVector(offsets, {1 / w, 0, 0, 0});
        cmd.Blit(rt, temp, mBlurMat.get(), 0);
        cmd.SetGlobalVector(offsets, {0, 1 / h, 0, 0});
        cmd.Blit(temp, rt, mBlurMat.get(), 0);
        cmd.SetGlobalVector(offsets, {2 / w, 0, 0, 0});
        cmd.Blit(rt, temp, mBlurMat.get(), 0);
        cmd.SetGlobalVector(offsets, {0, 2 / h, 0, 0});
        cmd.Blit(temp, rt, mBlurMat.get(), 0);
    }
    // Makes the request one-shot: the next frame returns to the grab and object passes unless
    // someone asks again.
    setting->useBlur = false;
    context.ExecuteCommandBuffer(cmd);
}

void CustomGrabPassFeature::BlurPass::OnCameraCleanup(CommandBuffer&) { RTHandles::Release(blurRTTemp); }

void CustomGrabPassFeature::Create() {
    mBlitPass = std::make_unique<BlitPass>();
    // The pass takes its own copy of the tags, so tags changed later reach the drawing only after
    // another Create.
    mCustomObjPass = std::make_unique<CustomObjectRenderingPass>(settings.shaderTagIdList);
    // The blur pass keeps a pointer to this feature's settings, through which it shares blurRT and
    // useBlur, so it must not outlive the feature.
    mBlurPass = std::make_unique<BlurPass>(&settings, settings.blurShader.get());
}

void CustomGrabPassFeature::AddRenderPasses(ScriptableRenderer& renderer, RenderingData& data) {
    if (settings.shaderTagIdList.empty() || !IsGame(data)) return;
    if (!mBlitPass) Create();
    if (settings.useBlur) {
        renderer.EnqueuePass(mBlurPass.get());
    } else {
        // Both passes have the event AfterRenderingTransparents, so the order of enqueueing
        // counts: the grab comes first and the objects can sample this frame's copy.
        renderer.EnqueuePass(mBlitPass.get());
        renderer.EnqueuePass(mCustomObjPass.get());
    }
}

void CustomGrabPassFeature::SetupRenderPasses(ScriptableRenderer& renderer, const RenderingData& data) {
    if (!IsGame(data) || !mBlitPass) return;
    for (ScriptableRenderPass* p : {static_cast<ScriptableRenderPass*>(mBlitPass.get()),
                                    static_cast<ScriptableRenderPass*>(mCustomObjPass.get()),
                                    static_cast<ScriptableRenderPass*>(mBlurPass.get())})
        p->ConfigureInput(ScriptableRenderPassInput::Color);
    mBlitPass->m_CameraColorTarget = renderer.cameraColorTarget();
    mCustomObjPass->m_CameraColorTarget = renderer.cameraColorTarget();
    mBlurPass->m_CameraColorTarget = renderer.cameraColorTarget();
}

void CustomGrabPassFeature::DestroyRT() { RTHandles::Release(settings.blurRT); }
