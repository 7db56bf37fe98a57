#pragma once
// Lets mesh renderers and images under a rectangular UI mask be clipped by their shaders: registers with the
// enclosing RectMask2D and writes its rect, in world space, into "_ClipRect" (and "_Clipping" 0) of their materials.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"

class ClippableRenderers : public Engine::MonoBehaviour, public Engine::IClippable {
public:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Leaves the old mask and joins the enclosing one (none while switched off or not clippable).
    void RecalculateClipping();
    void SetClipRect(Engine::Rect clipRect, bool validRect) override;
    void Cull(Engine::Rect, bool) {}
    void SetClipSoftness(Engine::Vector2) {}
    // The clip rect in world space (0, 0, 0, 0 without mask or canvas).
    Engine::Vector4 WorldRect(Engine::Rect clipRect);

    bool clippable = true;
    std::vector<Engine::Ref<Engine::Renderer>> renderers;
    std::vector<Engine::Ref<Engine::Image>> images;
    Engine::Ref<Engine::RectMask2D> mask;
    Engine::Ref<Engine::Canvas> m_Canvas;

private:
    Engine::Routine RecalculateAtEndOfFrame();
    Engine::Canvas* canvas();
    void Leave();
};
