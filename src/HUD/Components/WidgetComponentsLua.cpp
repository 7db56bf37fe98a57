/*
 * Describes the widget components twice: to the type registry under string names, and to a Lua
 * state as script classes. Field lists that both sides share sit in templates that accept either
 * builder, while members that need conversion, a refresh or read-only access are written out for
 * scripts. Registration runs once per process; publishing has no such guard and works on the state
 * it is given. Some types expose different members on the two sides, so a new member has to be
 * added to each side that should see it.
 */
#include "HUD/Components/WidgetComponentsLua.h"

#include <mutex>

#include "HUD/Components/AnimatorResetIntegerEvent.h"
#include "HUD/Components/ClippableRenderers.h"
#include "HUD/Components/HistoryFrameRender.h"
#include "HUD/Components/MultiplyGradientColor.h"
#include "HUD/Components/SetHitNetShader.h"
#include "HUD/Components/UIMatAnimationBridge.h"
#include "HUD/Components/UITextAnimation.h"
#include "HUD/Components/UI_Anim.h"
#include "platform/core/TypeInfo.h"
#include "platform/render/Material.h"
#include "platform/render/RenderTypes.h"
#include "platform/ui/UITypes.h"

using namespace Engine;
namespace L = Engine::Lua;

namespace {

using Script::Common::UI_Anim;
using Tarvik::UITextAnimation;

// Fields that templates author and scripts read and write alike, each list for either builder (a type's
// registration or its script class).
template <class Builder>
Builder& UIAnimFields(Builder&& b) {
    // The quoted names are independent of the member pointers, so renaming a member in C++ leaves
    // the name that templates and scripts use as it was.
    return b.Field("m_strFPropertieName", &UI_Anim::m_strFPropertieName)
        .Field("m_fPropertieSize", &UI_Anim::m_fPropertieSize)
        .Field("PropertieName1", &UI_Anim::PropertieName1)
        .Field("PropertieSet1", &UI_Anim::PropertieSet1)
        .Field("m_strVPropertieName", &UI_Anim::m_strVPropertieName)
        .Field("m_vPropertieSize", &UI_Anim::m_vPropertieSize)
        .Field("m_strCPropertieName", &UI_Anim::m_strCPropertieName)
        .Field("m_colorPropertieSize", &UI_Anim::m_colorPropertieSize)
        .Field("m_strTPropertieName", &UI_Anim::m_strTPropertieName)
        .Field("m_vOffsetSize", &UI_Anim::m_vOffsetSize)
        .Field("m_vTilingSize", &UI_Anim::m_vTilingSize);
}

// Builder&& accepts a named builder or a temporary. The returned reference may point into a
// temporary, so the rest of the chain has to stay in the same full expression, as it does in the
// calls below.
template <class Builder>
Builder& TextAnimationFields(Builder&& b) {
    return b.Field("useSprite", &UITextAnimation::useSprite).Field("num", &UITextAnimation::num);
}

// Every value but the texture, which only the type registration has.
template <class Builder>
Builder& BridgeFields(Builder&& b) {
    // Lists the bridge's own members; targetGraphic comes from UIGraphicGetter, which both callers
    // name as the base.
    return b.Field("propertyName", &UIMatAnimationBridge::propertyName)
        .Field("propertyType", &UIMatAnimationBridge::propertyType)
        .Field("floatValue", &UIMatAnimationBridge::floatValue)
        .Field("intValue", &UIMatAnimationBridge::intValue)
        .Field("vector4Value", &UIMatAnimationBridge::vector4Value)
        .Field("colorValue", &UIMatAnimationBridge::colorValue)
        .Field("hdrColorValue", &UIMatAnimationBridge::hdrColorValue)
        .Field("textureOffsetValue", &UIMatAnimationBridge::textureOffsetValue)
        .Field("textureScaleValue", &UIMatAnimationBridge::textureScaleValue)
        .Field("enableKeywordValue", &UIMatAnimationBridge::enableKeywordValue);
}

}  // namespace

// call_once makes later calls return without work and concurrent callers wait for the first. If
// the lambda throws, the flag stays unset and the next call runs it again.
void RegisterWidgetComponentTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Registered first, ahead of the widgets whose fields refer to UI and render objects.
        RegisterUITypes();
        RegisterRenderTypes();
        AnimatorResetIntegerEvent::Register();
        // m_material is outside the shared list because scripts reach it through a getter and
        // setter on the raw pointer, while the registry takes the stored Ref.
        UIAnimFields(TypeInfo::Register<UI_Anim, MonoBehaviour>("Script.Common.UI_Anim").Field("m_material", &UI_Anim::m_material));
        TextAnimationFields(TypeInfo::Register<UITextAnimation, MonoBehaviour>("Tarvik.UITextAnimation"));
        // renderers and images go in as the stored vectors of Ref, without the conversion scripts
        // need. mask is published to scripts but not registered.
        TypeInfo::Register<ClippableRenderers, MonoBehaviour>("ClippableRenderers")
            .Field("clippable", &ClippableRenderers::clippable)
            .Field("renderers", &ClippableRenderers::renderers)
            .Field("images", &ClippableRenderers::images);
        TypeInfo::Register<HistoryFrameRender, MonoBehaviour>("HistoryFrameRender")
            .Field("mainCamera", &HistoryFrameRender::mainCamera)
            .Field("rawImage", &HistoryFrameRender::rawImage);
        // Plain member pointers here; the script properties of the same names also call Refresh.
        TypeInfo::Register<MultiplyGradientColor, MonoBehaviour>("MultiplyGradientColor")
            .Field("isVertical", &MultiplyGradientColor::isVertical)
            .Field("isMultiplyOriginalColor", &MultiplyGradientColor::isMultiplyOriginalColor);
        // The target references render, spriteRender and uiImage are registered here but not
        // published, while startTime, isUI and Hit are on the script side only.
        TypeInfo::Register<SetHitNetShader, MonoBehaviour>("SetHitNetShader")
            .Field("totalTime", &SetHitNetShader::totalTime)
            .Field("render", &SetHitNetShader::render)
            .Field("spriteRender", &SetHitNetShader::spriteRender)
            .Field("uiImage", &SetHitNetShader::uiImage)
            .Field("info", &SetHitNetShader::info)
            .Field("keyTime", &SetHitNetShader::keyTime)
            .Field("keySize", &SetHitNetShader::keySize);
        // The numbers are typed out, whereas the script enum takes the enumerators themselves. A
        // changed enumerator value has to be carried into this list by hand.
        TypeInfo::RegisterEnum<EMatPropertyType>(
            "EMatPropertyType", {{"Float", 0}, {"Int", 1}, {"Vector4", 2}, {"Color", 3}, {"HDRColor", 4}, {"Matrix4x4", 5},
                                 {"Texture", 6}, {"TextureOffset", 7}, {"TextureScale", 8}, {"EnableKeyword", 9}});
        // Comes before UIMatAnimationBridge, which names it as its base.
        TypeInfo::Register<UIGraphicGetter, MonoBehaviour>("UIGraphicGetter").Field("targetGraphic", &UIGraphicGetter::targetGraphic);
        // Every value field but the matrix can be driven by clips.
        BridgeFields(TypeInfo::Register<UIMatAnimationBridge, UIGraphicGetter>("UIMatAnimationBridge"))
            .Field("textureValue", &UIMatAnimationBridge::textureValue);
    });
}

// Nothing is remembered between calls, so each further Lua state needs its own call.
void PublishWidgetComponents(L::LuaState& lua) {
    L::Class<GradientColorKey>(lua, "Engine.GradientColorKey")
        .Ctor<>()
        .Ctor<Color, float>()
        .Field("color", &GradientColorKey::color)
        .Field("time", &GradientColorKey::time);
    // The key list crosses by value: a script that edits the list it read must assign it back, and
    // that assignment goes through SetColorKeys.
    L::Class<Gradient>(lua, "Engine.Gradient")
        .Ctor<>()
        .Property("colorKeys", [](const Gradient& g) { return g.colorKeys(); },
                  [](Gradient& g, std::vector<GradientColorKey> k) { g.SetColorKeys(std::move(k)); })
        .Method("Evaluate", &Gradient::Evaluate);

    // The inner chain sets the base and m_material first, then UIAnimFields appends the shared
    // fields. The setter wraps the raw pointer in a new Ref, so assigning it changes which
    // material UI_Anim::Update writes to.
    UIAnimFields(L::Class<UI_Anim>(lua, "Script.Common.UI_Anim")
                     .Base<MonoBehaviour>()
                     .Property("m_material", [](const UI_Anim& a) { return a.m_material.get(); },
                               [](UI_Anim& a, Material* m) { a.m_material = Ref<Material>(m); }));
    // mText and mTmpText have no setter: Start looks them up on the object, and scripts change
    // what is shown through num and useSprite.
    TextAnimationFields(L::Class<UITextAnimation>(lua, "Tarvik.UITextAnimation").Base<MonoBehaviour>())
        .Property("mText", [](const UITextAnimation& a) { return a.mText.get(); })
        .Property("mTmpText", [](const UITextAnimation& a) { return a.mTmpText.get(); });

    L::Class<ClippableRenderers>(lua, "ClippableRenderers")
        .Base<MonoBehaviour>()
        .Field("clippable", &ClippableRenderers::clippable)
        .Property("renderers", [](const ClippableRenderers& c) {
                      // Rebuilt on each read, with one raw pointer per stored Ref in the same
                      // order. Three Refs give three entries, and appending to the returned list
                      // leaves the component unchanged.
                      std::vector<Renderer*> out;
                      for (const auto& r : c.renderers) out.push_back(r.get());
                      return out;
                  },
                  [](ClippableRenderers& c, std::vector<Renderer*> rs) {
                      // Assignment replaces the whole list, so assigning an empty one removes
                      // every renderer. It does not call RecalculateClipping, which is published
                      // as a separate method.
                      c.renderers.clear();
                      for (Renderer* r : rs) c.renderers.emplace_back(r);
                  })
        .Property("images", [](const ClippableRenderers& c) {
                      std::vector<Image*> out;
                      for (const auto& i : c.images) out.push_back(i.get());
                      return out;
                  },
                  [](ClippableRenderers& c, std::vector<Image*> is) {
                      // Cleared first, since emplace_back would otherwise add the new images after
                      // the old ones.
                      c.images.clear();
                      for (Image* i : is) c.images.emplace_back(i);
                  })
        .Property("mask", [](const ClippableRenderers& c) { return c.mask.get(); })
        .Method("RecalculateClipping", &ClippableRenderers::RecalculateClipping);
    // Both references pass as raw pointers and are wrapped in a Ref on assignment, so scripts
    // don't handle the Ref type here.
    L::Class<HistoryFrameRender>(lua, "HistoryFrameRender")
        .Base<MonoBehaviour>()
        .Property("mainCamera", [](const HistoryFrameRender& h) { return h.mainCamera.get(); },
                  [](HistoryFrameRender& h, Camera* c) { h.mainCamera = Ref<Camera>(c); })
        .Property("rawImage", [](const HistoryFrameRender& h) { return h.rawImage.get(); },
                  [](HistoryFrameRender& h, RawImage* r) { h.rawImage = Ref<RawImage>(r); });
    L::Class<MultiplyGradientColor>(lua, "MultiplyGradientColor")
        .Base<MonoBehaviour>()
        .Property("gradientColor", [](const MultiplyGradientColor& m) { return m.gradientColor; },
                  [](MultiplyGradientColor& m, Gradient g) {
                      // Moved in before Refresh, so that the refresh works from the new gradient.
                      // The getter returns a copy, so changing that copy's keys has no effect
                      // until it is assigned back.
                      m.gradientColor = std::move(g);
                      m.Refresh();
                  })
        .Property("isVertical", [](const MultiplyGradientColor& m) { return m.isVertical; },
                  [](MultiplyGradientColor& m, bool v) {
                      // Stored before the refresh, which runs even when the value is the same as
                      // before.
                      m.isVertical = v;
                      m.Refresh();
                  })
        .Property("isMultiplyOriginalColor", [](const MultiplyGradientColor& m) { return m.isMultiplyOriginalColor; },
                  [](MultiplyGradientColor& m, bool v) {
                      m.isMultiplyOriginalColor = v;
                      m.Refresh();
                  });
    L::Class<SetHitNetShader>(lua, "SetHitNetShader")
        .Base<MonoBehaviour>()
        .Field("totalTime", &SetHitNetShader::totalTime)
        .Field("startTime", &SetHitNetShader::startTime)
        .Field("info", &SetHitNetShader::info)
        .Field("isUI", &SetHitNetShader::isUI)
        .Field("keyTime", &SetHitNetShader::keyTime)
        .Field("keySize", &SetHitNetShader::keySize)
        .Method("Hit", &SetHitNetShader::Hit);
    L::Enum<EMatPropertyType>(lua, "EMatPropertyType")
        .Value("Float", EMatPropertyType::Float).Value("Int", EMatPropertyType::Int)
        .Value("Vector4", EMatPropertyType::Vector4).Value("Color", EMatPropertyType::Color)
        .Value("HDRColor", EMatPropertyType::HDRColor).Value("Matrix4x4", EMatPropertyType::Matrix4x4)
        .Value("Texture", EMatPropertyType::Texture).Value("TextureOffset", EMatPropertyType::TextureOffset)
        .Value("TextureScale", EMatPropertyType::TextureScale).Value("EnableKeyword", EMatPropertyType::EnableKeyword);
    // TargetMaterial has a getter and no setter; targetGraphic is the assignable one.
    L::Class<UIGraphicGetter>(lua, "UIGraphicGetter")
        .Base<MonoBehaviour>()
        .Property("targetGraphic", [](const UIGraphicGetter& g) { return g.targetGraphic.get(); },
                  [](UIGraphicGetter& g, Graphic* t) { g.targetGraphic = Ref<Graphic>(t); })
        .Property("TargetMaterial", &UIGraphicGetter::TargetMaterial);
    // The base named here also gives scripts targetGraphic and TargetMaterial on the bridge.
    BridgeFields(L::Class<UIMatAnimationBridge>(lua, "UIMatAnimationBridge").Base<UIGraphicGetter>());
}
