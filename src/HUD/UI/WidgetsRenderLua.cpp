/*
 * Describes the slider, slide-texture and scratch-card components twice: to TypeInfo, which lists
 * fields that templates can fill by name, and to a Lua state, which also gets methods. The two
 * lists are kept by hand, so a member added to one does not appear in the other. Registration runs
 * once per process, while publishing runs on whatever state it is given. Ref members pass through
 * the Get and Set helpers, which let scripts work with plain pointers; plain values are bound
 * directly as fields.
 */
#include "HUD/UI/WidgetsRenderLua.h"

#include <mutex>

#include "HUD/Common/LuaBehaviour/LuaBehaviourTypes.h"
#include "HUD/Common/Render/CustomizeSliderRenderer.h"
#include "HUD/Common/Render/DragonTigerSliderRenderer.h"
#include "HUD/UI/ScratchImage.h"
#include "HUD/UI/UISlideTexture.h"
#include "platform/core/TypeInfo.h"

using namespace Engine;
namespace L = Engine::Lua;
using Tarvik::CustomizeSliderRenderer;
using Tarvik::DragonTigerSliderRenderer;
using Tarvik::SliderRenderer;
using Tarvik::UISlideTexture;

namespace {

// A Ref<T> member as a script property (nil clears it).
template <class C, class T>
auto Get(Ref<T> C::*f) {
    // The member pointer is captured by value, so the accessor stays valid after Get has returned.
    // C is deduced from the class that declares the member: for an inherited member that is the
    // base, not the class named at the call.
    return [f](const C& c) { return (c.*f).get(); };
}
// The writing half of the pair. T comes from the member's own Ref type, so the setter takes
// exactly that pointer type and needs no cast.
template <class C, class T>
auto Set(Ref<T> C::*f) {
    // Assigning a new Ref replaces the old reference in one step; a null pointer leaves the member
    // empty.
    return [f](C& c, T* v) { c.*f = Ref<T>(v); };
}

}  // namespace

// May be called repeatedly and from several threads: call_once lets one caller do the work and
// holds the others until it has finished. If the lambda throws, the flag stays unset and the next
// call tries again from the start.
void RegisterWidgetsRenderTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Comes first because ScratchImage below names Tarvik::LuaBehaviour as its parent type.
        Tarvik::RegisterLuaBehaviourTypes();
        // The common slider base is registered before the two sliders that name it as parent. The
        // strings are the lookup names, so renaming a C++ member does not change what a template
        // has to write.
        TypeInfo::Register<SliderRenderer, MonoBehaviour>("Tarvik.SliderRenderer")
            .Field("canvas", &SliderRenderer::canvas)
            .Field("mRenderTarget", &SliderRenderer::mRenderTarget);
        // Adds no fields of its own; canvas and mRenderTarget are declared on the parent entry.
        TypeInfo::Register<CustomizeSliderRenderer, SliderRenderer>("Tarvik.CustomizeSliderRenderer");
        using D = DragonTigerSliderRenderer;
        // Lists the parts a template can wire up. mNickNameSubMeshUI is left out here and is
        // reachable from scripts alone, through PublishWidgetsRender.
        TypeInfo::Register<D, SliderRenderer>("Tarvik.DragonTigerSliderRenderer")
            .Field("nickNameText", &D::nickNameText)
            .Field("winJQText", &D::winJQText)
            .Field("head", &D::head)
            .Field("headMeshFilter", &D::headMeshFilter)
            .Field("headMaskMeshFilter", &D::headMaskMeshFilter)
            .Field("headMaterial", &D::headMaterial)
            .Field("headMaskMaterial", &D::headMaskMaterial);
        // The textures and the interval are not fields here; scripts hand them over through
        // SetSlideTexture and SetSlideInterval.
        TypeInfo::Register<UISlideTexture, MonoBehaviour>("Tarvik.UISlideTexture")
            .Field("inverseDir", &UISlideTexture::inverseDir)
            .Field("luaBehaviour", &UISlideTexture::luaBehaviour);
        using S = ScratchImage;
        // Registered without the Tarvik prefix, and the same bare name is used for the Lua class.
        // checkAreas and effCheckAreas are absent from this list but open to scripts. The spelling
        // moveThreshhold is part of the public name, so correcting it would break the templates
        // and scripts that use it.
        TypeInfo::Register<S, Tarvik::LuaBehaviour>("ScratchImage")
            .Field("startScratch", &S::startScratch)
            .Field("autoAnim", &S::autoAnim)
            .Field("effOpen", &S::effOpen)
            .Field("mouseTagTransform", &S::mouseTagTransform)
            .Field("uiCamera", &S::uiCamera)
            .Field("maskImage", &S::maskImage)
            .Field("boxMaskImage", &S::boxMaskImage)
            .Field("brushTex", &S::brushTex)
            .Field("brushSize", &S::brushSize)
            .Field("paintStep", &S::paintStep)
            .Field("moveThreshhold", &S::moveThreshhold)
            .Field("brushAlpha", &S::brushAlpha)
            .Field("paintMaterial", &S::paintMaterial)
            .Field("autoObj", &S::autoObj)
            .Field("effVariablePixel", &S::effVariablePixel)
            .Field("effObj", &S::effObj)
            .Field("mouseDetectionCollider", &S::mouseDetectionCollider)
            .Field("canvasHandle", &S::canvasHandle);
    });
}

// Has no once guard, unlike the registration above, because the classes belong to the state passed
// in and a second state needs its own set. Base classes are published before the classes that
// refer to them.
void PublishWidgetsRender(L::LuaState& lua) {
    // name is bound as a field, while sizeInCommands gets a getter and no setter, so scripts can
    // read the size but not assign it.
    L::Class<CommandBuffer>(lua, "Engine.Rendering.CommandBuffer")
        .Field("name", &CommandBuffer::name)
        .Property("sizeInCommands", &CommandBuffer::sizeInCommands);
    // The methods are wrapped in lambdas, which fix the argument list a script sees. The calls go
    // through a SliderRenderer reference, so a virtual method still reaches the derived slider's
    // version.
    L::Class<SliderRenderer>(lua, "Tarvik.SliderRenderer")
        .Base<MonoBehaviour>()
        .Property("canvas", Get(&SliderRenderer::canvas), Set(&SliderRenderer::canvas))
        .Property("mRenderTarget", Get(&SliderRenderer::mRenderTarget), Set(&SliderRenderer::mRenderTarget))
        .Method("SetBGTexture", [](SliderRenderer& s, Texture* t) { s.SetBGTexture(t); })
        .Method("DrawPic", [](SliderRenderer& s) { s.DrawPic(); })
        .Method("GetRenderRT", [](SliderRenderer& s) { return s.GetRenderRT(); })
        .Method("RemoveCommandBuffer", [](SliderRenderer& s) { s.RemoveCommandBuffer(); })
        .Method("SetHeadTexture", [](SliderRenderer& s, Texture* t) { s.SetHeadTexture(t); })
        .Method("DoResolutionAdaptation", [](SliderRenderer& s) { s.DoResolutionAdaptation(); });
    using C = CustomizeSliderRenderer;
    // Methods bound by member pointer take their script signature straight from C++, so changing a
    // parameter there changes the script call too.
    L::Class<C>(lua, "Tarvik.CustomizeSliderRenderer")
        .Base<SliderRenderer>()
        .Method("SetDrawRt", &C::SetDrawRt)
        .Method("DrawText", &C::DrawText)
        .Method("DrawSubMeshUI", &C::DrawSubMeshUI)
        .Method("DrawImage", &C::DrawImage)
        // SetHeadTexture(material, texture); with one argument the base's (nothing).
        .Method("SetHeadTexture", [](C& c, Material* m, Texture* t) { c.SetHeadTexture(m, t); })
        .Method("DoResolutionTextObj", &C::DoResolutionTextObj)
        .Method("DoResolutionImageObj", &C::DoResolutionImageObj);
    using D = DragonTigerSliderRenderer;
    // All of these members are Refs, hence Get and Set throughout. A new Ref member needs the same
    // pair, and also a Field line in the registration if templates are to fill it.
    L::Class<D>(lua, "Tarvik.DragonTigerSliderRenderer")
        .Base<SliderRenderer>()
        .Property("nickNameText", Get(&D::nickNameText), Set(&D::nickNameText))
        .Property("winJQText", Get(&D::winJQText), Set(&D::winJQText))
        .Property("head", Get(&D::head), Set(&D::head))
        .Property("headMeshFilter", Get(&D::headMeshFilter), Set(&D::headMeshFilter))
        .Property("headMaskMeshFilter", Get(&D::headMaskMeshFilter), Set(&D::headMaskMeshFilter))
        .Property("headMaterial", Get(&D::headMaterial), Set(&D::headMaterial))
        .Property("headMaskMaterial", Get(&D::headMaskMaterial), Set(&D::headMaskMaterial))
        .Property("mNickNameSubMeshUI", Get(&D::mNickNameSubMeshUI), Set(&D::mNickNameSubMeshUI));
    // inverseDir is a plain value and is bound directly; luaBehaviour is a Ref and goes through
    // the helpers, so a script sees the component itself or nil.
    L::Class<UISlideTexture>(lua, "Tarvik.UISlideTexture")
        .Base<MonoBehaviour>()
        .Method("SetSlideTexture", &UISlideTexture::SetSlideTexture)
        .Method("SetSlideInterval", &UISlideTexture::SetSlideInterval)
        .Field("inverseDir", &UISlideTexture::inverseDir)
        .Property("luaBehaviour", Get(&UISlideTexture::luaBehaviour), Set(&UISlideTexture::luaBehaviour));
    using S = ScratchImage;
    // GetRt is wrapped to return its result as a Texture pointer, the same type that the sliders'
    // SetBGTexture accepts. Plain values follow as fields and Refs as properties, so the binding
    // form shows which members hold a reference.
    L::Class<S>(lua, "ScratchImage")
        .Base<Tarvik::LuaBehaviour>()
        .Method("Init", &S::Init)
        .Method("ResetMask", &S::ResetMask)
        .Method("LuaCheckScratchedArea", &S::LuaCheckScratchedArea)
        .Method("GetRt", [](const S& s) { return static_cast<Texture*>(s.GetRt()); })
        .Method("GetCommandB", &S::GetCommandB)
        .Method("SetEffOpen", &S::SetEffOpen)
        .Method("SetEffColor", &S::SetEffColor)
        .Method("EffFollow", &S::EffFollow)
        .Method("GetMousePosition", &S::GetMousePosition)
        .Field("startScratch", &S::startScratch)
        .Field("autoAnim", &S::autoAnim)
        .Field("effOpen", &S::effOpen)
        .Field("checkAreas", &S::checkAreas)
        .Field("effCheckAreas", &S::effCheckAreas)
        .Field("brushSize", &S::brushSize)
        .Field("paintStep", &S::paintStep)
        .Field("moveThreshhold", &S::moveThreshhold)
        .Field("brushAlpha", &S::brushAlpha)
        .Field("effVariablePixel", &S::effVariablePixel)
        .Property("mouseTagTransform", Get(&S::mouseTagTransform), Set(&S::mouseTagTransform))
        .Property("uiCamera", Get(&S::uiCamera), Set(&S::uiCamera))
        .Property("maskImage", Get(&S::maskImage), Set(&S::maskImage))
        .Property("boxMaskImage", Get(&S::boxMaskImage), Set(&S::boxMaskImage))
        .Property("brushTex", Get(&S::brushTex), Set(&S::brushTex))
        .Property("paintMaterial", Get(&S::paintMaterial), Set(&S::paintMaterial))
        .Property("autoObj", Get(&S::autoObj), Set(&S::autoObj))
        .Property("effObj", Get(&S::effObj), Set(&S::effObj))
        .Property("mouseDetectionCollider", Get(&S::mouseDetectionCollider), Set(&S::mouseDetectionCollider))
        .Property("canvasHandle", Get(&S::canvasHandle), Set(&S::canvasHandle));
}
