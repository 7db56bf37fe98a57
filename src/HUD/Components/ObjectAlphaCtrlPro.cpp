/*
 * Fades an object, and its children if wanted, through one record per object that has something to
 * fade. Collect walks the tree and saves the original colours or alphas, Apply writes original
 * times alphaValue, and Restore writes the originals back. Update applies every frame without
 * checking for a change, so an animated alphaValue or a colour set elsewhere is overwritten on the
 * next frame. Apply and Restore handle the same kinds of component and must be kept in step.
 */
#include "ObjectAlphaCtrlPro.h"

#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Transform.h"
#include "platform/skeleton/Skeleton.h"

using namespace Engine;

namespace {

Color WithAlpha(Color c, float a) {
    c.a = a;
    return c;
}

}  // namespace

void ObjectAlphaCtrlPro::Awake() { RefreshRendererList(); }

// Awake has normally collected already, so enabling again keeps the records and their saved
// originals.
void ObjectAlphaCtrlPro::OnEnable() {
    if (!isInitialized) RefreshRendererList();
}

void ObjectAlphaCtrlPro::Collect(GameObject* go) {
    RendererData d;
    bool any = false;
    // A skeleton found here ends the search on this object, so the canvas renderer beneath a
    // skeleton graphic is not faded on top of the graphic's own colour.
    if (auto* g = go->GetComponent<SkeletonGraphic>()) {
        d.skeletonUiGraphic = Ref<SkeletonGraphic>(g);
        d.originalGraphicColor = g->color();
        any = true;
    } else if (auto* sk = go->GetComponent<SkeletonAnimation>()) {
        d.skeletonMeshRenderer = Ref<SkeletonAnimation>(sk);
        // A skeleton that does not exist yet counts as fully opaque.
        d.originalSkeletonAlpha = sk->skeleton() ? sk->skeleton()->color.a : 1.f;
        any = true;
    } else {
        if (auto* c = go->GetComponent<CanvasRenderer>()) {
            d.canvasRenderer = Ref<CanvasRenderer>(c);
            d.originalCanvasAlpha = c->GetAlpha();
            any = true;
        }
        if (auto* p = go->GetComponent<ParticleSystem>()) {
            d.particleSystem = Ref<ParticleSystem>(p);
            d.particleMain = &p->main();
            d.originalParticleColor = p->main().startColor;
            any = true;
        }
        if (auto* s = go->GetComponent<SpriteRenderer>()) {
            d.spriteRenderer = Ref<SpriteRenderer>(s);
            d.originalSpriteColor = s->color();
            any = true;
        }
        if (auto* i = go->GetComponent<Image>()) {
            d.image = Ref<Image>(i);
            d.originalImageColor = i->color();
            any = true;
        }
    }
    if (any) allRenderers.push_back(d);
    if (!includeChildren) return;
    // The walk is depth first and also enters children of objects that gave no record themselves.
    for (Transform* child : go->transform()->Children()) Collect(child->gameObject());
}

void ObjectAlphaCtrlPro::RefreshRendererList() {
    // The first call has no records to put back. On later calls the objects show their original
    // alpha until the next Apply.
    if (isInitialized) Restore();
    allRenderers.clear();
    const bool children = includeChildren;
    Collect(gameObject());
    includeChildren = children;
    isInitialized = true;
}

// Limits the value to 0..1, so 1.5 becomes 1, and shows it at once. A value written straight to
// alphaValue skips this limit and waits for Update.
void ObjectAlphaCtrlPro::SetAlpha(float value) {
    alphaValue = Mathf::Clamp01(value);
    Apply();
}

void ObjectAlphaCtrlPro::Update() {
    if (isInitialized) Apply();
}

void ObjectAlphaCtrlPro::Apply() {
    const float a = alphaValue;
    for (RendererData& d : allRenderers) {
        // The product starts from the saved alpha each time: 0.8 at a = 0.5 is 0.4 on every frame,
        // not 0.4 and then 0.2.
        if (d.skeletonUiGraphic) d.skeletonUiGraphic->SetColor(WithAlpha(d.originalGraphicColor, d.originalGraphicColor.a * a));
        if (d.skeletonMeshRenderer && d.skeletonMeshRenderer->skeleton())
            d.skeletonMeshRenderer->skeleton()->color.a = d.originalSkeletonAlpha * a;
        if (d.canvasRenderer) d.canvasRenderer->SetAlpha(d.originalCanvasAlpha * a);
        if (d.particleSystem) d.particleSystem->main().startColor = WithAlpha(d.originalParticleColor, d.originalParticleColor.a * a);
        if (d.spriteRenderer) d.spriteRenderer->SetColor(WithAlpha(d.originalSpriteColor, d.originalSpriteColor.a * a));
        if (d.image) d.image->SetColor(WithAlpha(d.originalImageColor, d.originalImageColor.a * a));
    }
}

void ObjectAlphaCtrlPro::Restore() {
    for (RendererData& d : allRenderers) {
        if (d.skeletonUiGraphic) d.skeletonUiGraphic->SetColor(d.originalGraphicColor);
        if (d.skeletonMeshRenderer && d.skeletonMeshRenderer->skeleton())
            d.skeletonMeshRenderer->skeleton()->color.a = d.originalSkeletonAlpha;
        if (d.canvasRenderer) d.canvasRenderer->SetAlpha(d.originalCanvasAlpha);
        if (d.particleSystem) d.particleSystem->main().startColor = d.originalParticleColor;
        if (d.spriteRenderer) d.spriteRenderer->SetColor(d.originalSpriteColor);
        if (d.image) d.image->SetColor(d.originalImageColor);
    }
}

void ObjectAlphaCtrlPro::OnDestroy() { Restore(); }
