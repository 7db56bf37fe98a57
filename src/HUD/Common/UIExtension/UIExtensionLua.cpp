#include "UIExtensionLua.h"

#include <mutex>

#include "CircleUI.h"
#include "InvertMask.h"
#include "ShapeImage.h"
#include "ShapeText.h"
#include "TextSpacing.h"
#include "UIChangeEffStencil.h"
#include "platform/core/TypeInfo.h"
#include "platform/ui/UITypes.h"

using namespace Engine;
namespace L = Engine::Lua;

void RegisterUIExtensionTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterUITypes();
        TypeInfo::Register<TextSpacing, MonoBehaviour>("TextSpacing").Field("_textSpacing", &TextSpacing::_textSpacing);
        TypeInfo::Register<ShapeImage, Image>("ShapeImage")
            .Field("shearX", &ShapeImage::shearX)
            .Field("shearY", &ShapeImage::shearY);
        TypeInfo::Register<ShapeText, MonoBehaviour>("ShapeText")
            .Field("perspectiveAngle", &ShapeText::perspectiveAngle)
            .Field("perspectiveDistance", &ShapeText::perspectiveDistance)
            .Field("perspectiveCenter", &ShapeText::perspectiveCenter)
            .Field("autoUpdate", &ShapeText::autoUpdate)
            .Field("showDebugGizmos", &ShapeText::showDebugGizmos);
        TypeInfo::Register<CircleUI, Graphic>("CircleUI")
            .Field("Radius", &CircleUI::Radius)
            .Field("Segments", &CircleUI::Segments);
        TypeInfo::Register<InvertMask, Image>("InvertMask");
        TypeInfo::Register<UIChangeEffStencil, MonoBehaviour>("UIChangeEffStencil")
            .Field("stencilID", &UIChangeEffStencil::stencilID)
            .Field("StencilOp", &UIChangeEffStencil::StencilOp)
            .Field("StencilComp", &UIChangeEffStencil::StencilComp)
            .Field("renderers", &UIChangeEffStencil::renderers)
            .Field("skeletonUiGraphics", &UIChangeEffStencil::skeletonUiGraphics);
    });
}

void PublishUIExtension(L::LuaState& lua) {
    L::Class<TextSpacing>(lua, "TextSpacing").Base<MonoBehaviour>().Field("_textSpacing", &TextSpacing::_textSpacing);
    L::Class<ShapeImage>(lua, "ShapeImage")
        .Base<Image>()
        .Property("shearX", [](const ShapeImage& i) { return i.shearX; },
                  [](ShapeImage& i, float v) { i.shearX = v; i.SetVerticesDirty(); })
        .Property("shearY", [](const ShapeImage& i) { return i.shearY; },
                  [](ShapeImage& i, float v) { i.shearY = v; i.SetVerticesDirty(); });
    L::Class<ShapeText>(lua, "ShapeText")
        .Base<MonoBehaviour>()
        .Method("GetPerspectiveAngle", &ShapeText::GetPerspectiveAngle)
        .Method("SetPerspectiveAngle", &ShapeText::SetPerspectiveAngle)
        .Method("GetPerspectiveDistance", &ShapeText::GetPerspectiveDistance)
        .Method("SetPerspectiveDistance", &ShapeText::SetPerspectiveDistance)
        .Method("GetPerspectiveCenter", &ShapeText::GetPerspectiveCenter)
        .Method("SetPerspectiveCenter", &ShapeText::SetPerspectiveCenter)
        .Method("GetAutoUpdate", &ShapeText::GetAutoUpdate)
        .Method("SetAutoUpdate", &ShapeText::SetAutoUpdate)
        .Method("GetShowDebugGizmos", &ShapeText::GetShowDebugGizmos)
        .Method("SetShowDebugGizmos", &ShapeText::SetShowDebugGizmos)
        .Method("UpdateText", &ShapeText::UpdateText)
        .Method("ResetToOriginal", &ShapeText::ResetToOriginal);
    L::Class<CircleUI>(lua, "CircleUI")
        .Base<Graphic>()
        .Property("Radius", [](const CircleUI& c) { return c.Radius; },
                  [](CircleUI& c, float v) { c.Radius = v; c.SetVerticesDirty(); })
        .Property("Segments", [](const CircleUI& c) { return c.Segments; },
                  [](CircleUI& c, int v) { c.Segments = v; c.SetVerticesDirty(); });
    L::Class<InvertMask>(lua, "InvertMask").Base<Image>();
}
