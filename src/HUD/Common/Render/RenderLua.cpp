/*
 * Makes the render effects known to two systems: the type registry, filled once per process with
 * names, bases and authored fields, and each Lua state, which gets classes with methods and
 * properties. The two lists are written by hand, so a component meant for both templates and
 * scripts needs an entry in each. Where a script call does not map straight onto a C++ member, a
 * lambda adapts it by rejecting nil, picking an overload or wrapping a result in a shared pointer.
 */
#include "RenderLua.h"

#include <mutex>
#include <stdexcept>
#include <string>

#include "BaseFrame/Common/SingletonLua.h"
#include "CmdBufferBlurRefraction.h"
#include "GetBlurFeature.h"
#include "RenderCommandBlurQuad.h"
#include "RenderMatProperty.h"
#include "RenderSetMatProperty.h"
#include "platform/core/TypeInfo.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/SpriteRenderer.h"

using namespace Engine;
namespace L = Engine::Lua;

namespace Tarvik {
namespace {

// Moves a uniquely owned material into shared ownership for a script. The shared pointer is built
// from the released T pointer, so its deleter remembers T and destroys the object as that type
// even though callers see Material.
template <class T>
std::shared_ptr<Material> Shared(std::unique_ptr<T> m) {
    return std::shared_ptr<Material>(m.release());
}

// Scripts passing nil where a component is needed get an error naming the call.
template <class T>
T* Need(T* p, const char* call) {
    if (!p) throw std::invalid_argument(std::string(call) + ": argument is nil or destroyed");
    return p;
}

}  // namespace

// Can be called repeatedly: the first call does the work and concurrent ones wait for it. If the
// lambda throws, call_once leaves the flag unset and the next call runs the whole list again.
void RegisterRenderEffectTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterRenderTypes();
        using E = RenderCommandBufferMgr::EBufferType;
        // The numbers repeat EBufferType by hand and have to stay equal to it. Shadow to BlurQuad,
        // 0 to 2, index the manager's arrays; None and Count lie outside the range its Valid check
        // accepts.
        TypeInfo::RegisterEnum<E>("Tarvik.RenderCommandBufferMgr.EBufferType",
                                  {{"None", -1}, {"Shadow", 0}, {"BlurShadow", 1}, {"BlurQuad", 2}, {"Count", 3}});
        TypeInfo::Register<RenderCommandBufferMgr, MonoBehaviour>("Tarvik.RenderCommandBufferMgr");
        TypeInfo::Register<RenderCommandBuffer, MonoBehaviour>("Tarvik.RenderCommandBuffer");
        TypeInfo::Register<RenderShadowCommandBuffer, RenderCommandBuffer>("Tarvik.RenderShadowCommandBuffer");
        TypeInfo::Register<RenderBlurShadowBuffer, RenderCommandBuffer>("Tarvik.RenderBlurShadowBuffer");
        // The strings are keys of their own, not derived from the members: if a member is renamed,
        // its string has to stay for existing templates to match.
        TypeInfo::Register<RenderCommandBlurQuad, RenderCommandBuffer>("Tarvik.RenderCommandBlurQuad")
            .Field("mMeshW", &RenderCommandBlurQuad::mMeshW)
            .Field("mMeshH", &RenderCommandBlurQuad::mMeshH)
            .Field("mMeshY", &RenderCommandBlurQuad::mMeshY)
            .Field("mMeshRotation", &RenderCommandBlurQuad::mMeshRotation);
        // mAlpha and mUseAlpha are not listed, so a component made from a template has no alpha of
        // its own until SetAlpha is called.
        TypeInfo::Register<RenderSetMatProperty, MonoBehaviour>("Tarvik.RenderSetMatProperty")
            .Field("mRenderer", &RenderSetMatProperty::mRenderer)
            .Field("mColor", &RenderSetMatProperty::mColor)
            .Field("mSprite", &RenderSetMatProperty::mSprite)
            .Field("mTex", &RenderSetMatProperty::mTex)
            .Field("mMatIndex", &RenderSetMatProperty::mMatIndex)
            .Field("mMatIndices", &RenderSetMatProperty::mMatIndices);
        // The material index is declared once on the base; the module classes below name this base
        // and list only their own fields.
        TypeInfo::Register<RenderMatProperty, MonoBehaviour>("Tarvik.RenderMatProperty")
            .Field("mOverrideMatIndex", &RenderMatProperty::mOverrideMatIndex);
        TypeInfo::Register<RenderSetMatDarken, RenderMatProperty>("Tarvik.RenderSetMatDarken")
            .Field("mDarken", &RenderSetMatDarken::mDarken);
        TypeInfo::Register<RenderSetMatDiceLight, RenderMatProperty>("Tarvik.RenderSetMatDiceLight")
            .Field("mDirLightExposure", &RenderSetMatDiceLight::mDirLightExposure)
            .Field("mEnvExposure", &RenderSetMatDiceLight::mEnvExposure)
            .Field("mSHExposure", &RenderSetMatDiceLight::mSHExposure);
        TypeInfo::Register<RenderSetMatHighLight, RenderMatProperty>("Tarvik.RenderSetMatHighLight")
            .Field("mHightOffsetV", &RenderSetMatHighLight::mHightOffsetV)
            .Field("mForward", &RenderSetMatHighLight::mForward);
        TypeInfo::Register<RenderSetMatOffset, RenderMatProperty>("Tarvik.RenderSetMatOffset")
            .Field("mMainTexST", &RenderSetMatOffset::mMainTexST);
        // mId is left out because ResolveName works it out from mTextName when the block is
        // written; a blank name becomes _MainTex there.
        TypeInfo::Register<RenderSetMatTexture, RenderMatProperty>("Tarvik.RenderSetMatTexture")
            .Field("mTex", &RenderSetMatTexture::mTex)
            .Field("mTextName", &RenderSetMatTexture::mTextName);
        TypeInfo::Register<CmdBufferBlurRefraction, MonoBehaviour>("CmdBufferBlurRefraction")
            .Field("m_BlurShader", &CmdBufferBlurRefraction::m_BlurShader)
            .Field("m_MeshMaterial", &CmdBufferBlurRefraction::m_MeshMaterial)
            .Field("m_MainCam", &CmdBufferBlurRefraction::m_MainCam);
        TypeInfo::Register<GetBlurFeature, MonoBehaviour>("GetBlurFeature");
    });
}

// Gives scripts what they need to build something drawable: create a Material from a Shader, fill
// a Mesh, hand it to a MeshFilter and set the material on a Renderer. The lambdas fix the property
// key as a string, so scripts name shader properties by text and not by numeric id.
void PublishRenderSurface(L::LuaState& lua) {
    L::Class<Shader>(lua, "Engine.Shader").Base<Object>().Static("Find", &Shader::Find);
    L::Class<Material>(lua, "Engine.Material")
        .Base<Object>()
        .Ctor<Shader*>()
        .Method("HasProperty", [](const Material& m, const std::string& p) { return m.HasProperty(p); })
        .Method("SetColor", [](Material& m, const std::string& p, Color c) { m.SetColor(p, c); })
        .Method("GetColor", [](const Material& m, const std::string& p) { return m.GetColor(p); })
        .Method("SetFloat", [](Material& m, const std::string& p, float v) { m.SetFloat(p, v); })
        .Method("GetFloat", [](const Material& m, const std::string& p) { return m.GetFloat(p); })
        .Method("SetVector", [](Material& m, const std::string& p, Vector4 v) { m.SetVector(p, v); })
        .Method("GetVector", [](const Material& m, const std::string& p) { return m.GetVector(p); })
        .Method("SetTexture", [](Material& m, const std::string& p, Texture* t) { m.SetTexture(p, t); })
        .Property("renderQueue", &Material::renderQueue, &Material::SetRenderQueue);
    L::Class<Mesh>(lua, "Engine.Mesh")
        .Base<Object>()
        .Ctor<>()
        .Method("SetVertices", &Mesh::SetVertices)
        .Method("SetNormals", &Mesh::SetNormals)
        .Method("SetUVs", &Mesh::SetUVs)
        .Method("SetTriangles", &Mesh::SetTriangles)
        .Property("subMeshCount", &Mesh::subMeshCount, &Mesh::SetSubMeshCount);
    L::Class<MeshFilter>(lua, "Engine.MeshFilter")
        .Base<Component>()
        .Property("sharedMesh", &MeshFilter::sharedMesh, &MeshFilter::SetSharedMesh);
    // Scripts get getters but no setters. They can construct an empty block and pass it to a
    // module's OnSetMaterialProperty to see what that module writes.
    L::Class<MaterialPropertyBlock>(lua, "Engine.MaterialPropertyBlock")
        .Ctor<>()
        .Method("GetFloat", [](const MaterialPropertyBlock& b, const std::string& p) { return b.GetFloat(p); })
        .Method("GetColor", [](const MaterialPropertyBlock& b, const std::string& p) { return b.GetColor(p); })
        .Method("GetVector", [](const MaterialPropertyBlock& b, const std::string& p) { return b.GetVector(p); })
        .Method("GetTexture", [](const MaterialPropertyBlock& b, const std::string& p) { return b.GetTexture(p); })
        .Property("isEmpty", &MaterialPropertyBlock::isEmpty);
    L::Class<Renderer>(lua, "Engine.Renderer")
        .Base<Component>()
        .Property("enabled", &Renderer::enabled, &Renderer::SetEnabled)
        .Property("sortingOrder", &Renderer::sortingOrder, &Renderer::SetSortingOrder)
        .Property("sharedMaterial", &Renderer::sharedMaterial, &Renderer::SetSharedMaterial)
        .Method("SetSharedMaterials", &Renderer::SetSharedMaterials)
        .Method("GetPropertyBlock", [](const Renderer& r, int index) {
            // The renderer fills a block supplied by the caller, so one is made for each call and
            // returned shared, which keeps it alive while the script refers to it.
            auto b = std::make_shared<MaterialPropertyBlock>();
            r.GetPropertyBlock(*b, index);
            return b;
        });
    L::Class<MeshRenderer>(lua, "Engine.MeshRenderer").Base<Renderer>();
    L::Class<SpriteRenderer>(lua, "Engine.SpriteRenderer")
        .Base<Renderer>()
        .Property("color", &SpriteRenderer::color, &SpriteRenderer::SetColor);
}

// Has no once guard, unlike RegisterRenderEffectTypes: the classes belong to one Lua state, so
// this must run for each state that needs them.
void PublishRenderEffects(L::LuaState& lua) {
    PublishRenderSurface(lua);
    using Mgr = RenderCommandBufferMgr;
    using E = Mgr::EBufferType;
    // Calls that take a caster go through Need, so nil raises an error. SetTargetCamera and
    // SetBufferMaterial hand nil on, and the manager ignores a null material. The
    // SetBufferMaterial lambda also selects the plain pointer overload: the other one takes
    // ownership through a unique_ptr, which a script reference cannot give up.
    L::Class<Mgr>(lua, "Tarvik.RenderCommandBufferMgr")
        .Base<MonoBehaviour>()
        .Static("Get", [] { return Mgr::Get(); })
        .Method("SetTargetCamera", &Mgr::SetTargetCamera)
        .Method("AddCommandBuffer", [](Mgr& m, RenderCommandBuffer* b) { m.AddCommandBuffer(Need(b, "AddCommandBuffer")); })
        .Method("RemoveCommandBuffer",
                [](Mgr& m, RenderCommandBuffer* b) { m.RemoveCommandBuffer(Need(b, "RemoveCommandBuffer")); })
        .Method("UpdateAll", &Mgr::UpdateAll)
        .Method("ForceUpdateBuffer", [](Mgr& m, RenderCommandBuffer* b) { m.ForceUpdateBuffer(Need(b, "ForceUpdateBuffer")); })
        .Method("TryGetBufferMaterial", &Mgr::TryGetBufferMaterial)
        .Method("SetBufferMaterial", [](Mgr& m, E type, Material* mat) { m.SetBufferMaterial(type, mat); });
    // Repeats the values registered in RegisterRenderEffectTypes, so a new kind has to be added to
    // both lists, and the manager's arrays of three have to grow with it.
    L::Enum<E>(lua, "Tarvik.RenderCommandBufferMgr.EBufferType")
        .Value("None", E::None).Value("Shadow", E::Shadow).Value("BlurShadow", E::BlurShadow)
        .Value("BlurQuad", E::BlurQuad).Value("Count", E::Count);
    PublishSingletonAccess<Mgr>(lua, "RenderCommandBufferMgr");

    // GetMaterial yields a uniquely owned material, so Shared passes ownership to the script and
    // the caster does not keep it.
    L::Class<RenderCommandBuffer>(lua, "Tarvik.RenderCommandBuffer")
        .Base<MonoBehaviour>()
        .Method("GetRenderers", &RenderCommandBuffer::GetRenderers)
        .Method("GetBufferType", &RenderCommandBuffer::GetBufferType)
        .Method("GetMaterial", [](RenderCommandBuffer& b) { return Shared(b.GetMaterial()); })
        .Method("GetCameraEvent", &RenderCommandBuffer::GetCameraEvent)
        .Method("OnUpdateBuffer", [](RenderCommandBuffer& b, Material* m, CommandBuffer* cb) {
            // The command buffer is dereferenced on the next line to pass it by reference, so nil
            // has to be stopped here.
            if (!m || !cb) throw std::invalid_argument("OnUpdateBuffer: material and command buffer needed");
            b.OnUpdateBuffer(m, *cb);
        })
        .Method("ForceUpdateBuffer", &RenderCommandBuffer::ForceUpdateBuffer);
    L::Class<RenderShadowCommandBuffer>(lua, "Tarvik.RenderShadowCommandBuffer")
        .Base<RenderCommandBuffer>()
        .Static("SetShadowProperties", &RenderShadowCommandBuffer::SetShadowProperties);
    L::Class<RenderBlurShadowBuffer>(lua, "Tarvik.RenderBlurShadowBuffer")
        .Base<RenderCommandBuffer>()
        .Static("SetShadowProperties", &RenderBlurShadowBuffer::SetShadowProperties);
    // GetShadowRT and SetQuadHeight are called on the class, while SetShadowMeshHW and GetRT need
    // an instance, which scripts can fetch with Get.
    L::Class<RenderCommandBlurQuad>(lua, "Tarvik.RenderCommandBlurQuad")
        .Base<RenderCommandBuffer>()
        .Static("Get", [] { return RenderCommandBlurQuad::Get(); })
        .Static("GetShadowRT", [] { return RenderCommandBlurQuad::GetShadowRT(); })
        .Static("SetQuadHeight", &RenderCommandBlurQuad::SetQuadHeight)
        .Method("SetShadowMeshHW", &RenderCommandBlurQuad::SetShadowMeshHW)
        .Method("GetRT", &RenderCommandBlurQuad::GetRT);

    // The setters rebuild the blocks at once, but writing mRenderer, mMatIndex or mMatIndices only
    // stores the value, and AddOnSetBlock only extends the list: call RefreshProperty afterwards.
    // Modules add themselves in Awake; adding one again makes it run twice per rebuild, and
    // RemoveOnSetBlock takes out one entry at a time. GetBlock returns a copy of the own
    // properties, without what the modules write.
    L::Class<RenderSetMatProperty>(lua, "Tarvik.RenderSetMatProperty")
        .Base<MonoBehaviour>()
        .Method("SetColor", &RenderSetMatProperty::SetColor)
        .Method("SetTexture", &RenderSetMatProperty::SetTexture)
        .Method("SetSprite", &RenderSetMatProperty::SetSprite)
        .Method("SetAlpha", &RenderSetMatProperty::SetAlpha)
        .Method("GetBlock", [](const RenderSetMatProperty& p) { return std::make_shared<MaterialPropertyBlock>(p.GetBlock()); })
        .Method("AddOnSetBlock",
                [](RenderSetMatProperty& p, RenderMatProperty* m) { p.AddOnSetBlock(Need(m, "AddOnSetBlock")); })
        .Method("RemoveOnSetBlock",
                [](RenderSetMatProperty& p, RenderMatProperty* m) { p.RemoveOnSetBlock(Need(m, "RemoveOnSetBlock")); })
        .Method("RefreshProperty", &RenderSetMatProperty::RefreshProperty)
        .Method("UseIndices", &RenderSetMatProperty::UseIndices)
        .Property("mRenderer", [](const RenderSetMatProperty& p) { return p.mRenderer.get(); },
                  [](RenderSetMatProperty& p, Renderer* r) { p.mRenderer = Ref<Renderer>(r); })
        .Field("mMatIndex", &RenderSetMatProperty::mMatIndex)
        .Field("mMatIndices", &RenderSetMatProperty::mMatIndices);
    L::Class<RenderMatProperty>(lua, "Tarvik.RenderMatProperty")
        .Base<MonoBehaviour>()
        .Method("Refresh", &RenderMatProperty::Refresh)
        .Method("GetMatIndex", &RenderMatProperty::GetMatIndex)
        .Method("SetMatIndex", &RenderMatProperty::SetMatIndex)
        .Method("OnSetMaterialProperty", [](RenderMatProperty& p, MaterialPropertyBlock* b) {
            if (!b) throw std::invalid_argument("OnSetMaterialProperty: block needed");
            p.OnSetMaterialProperty(*b);
        });
    L::Class<RenderSetMatDarken>(lua, "Tarvik.RenderSetMatDarken")
        .Base<RenderMatProperty>()
        .Method("SetDarken", &RenderSetMatDarken::SetDarken);
    // Script names follow the C++ spelling, SetSHExposuer included; scripts look methods up by
    // these strings, so changing one breaks its callers.
    L::Class<RenderSetMatDiceLight>(lua, "Tarvik.RenderSetMatDiceLight")
        .Base<RenderMatProperty>()
        .Method("SetDirLightExposure", &RenderSetMatDiceLight::SetDirLightExposure)
        .Method("SetEnvExposure", &RenderSetMatDiceLight::SetEnvExposure)
        .Method("SetSHExposuer", &RenderSetMatDiceLight::SetSHExposuer);
    // The two properties have no setter: offset and direction change together through
    // SetHighLightPropties, which costs one rebuild instead of two.
    L::Class<RenderSetMatHighLight>(lua, "Tarvik.RenderSetMatHighLight")
        .Base<RenderMatProperty>()
        .Method("SetHighLightPropties", &RenderSetMatHighLight::SetHighLightPropties)
        .Property("HightOffsetV", &RenderSetMatHighLight::HightOffsetV)
        .Property("Forward", &RenderSetMatHighLight::Forward);
    L::Class<RenderSetMatOffset>(lua, "Tarvik.RenderSetMatOffset")
        .Base<RenderMatProperty>()
        .Method("SetOffsetTile", &RenderSetMatOffset::SetOffsetTile);
    // A nil texture leaves both the texture and the name as they were; an empty or blank name
    // selects _MainTex.
    L::Class<RenderSetMatTexture>(lua, "Tarvik.RenderSetMatTexture")
        .Base<RenderMatProperty>()
        .Method("SetTexture", &RenderSetMatTexture::SetTexture);

    // Authored fields, for scripts that build panes at run time.
    L::Class<CmdBufferBlurRefraction>(lua, "CmdBufferBlurRefraction")
        .Base<MonoBehaviour>()
        .Property("m_BlurShader", [](const CmdBufferBlurRefraction& c) { return c.m_BlurShader.get(); },
                  [](CmdBufferBlurRefraction& c, Shader* s) { c.m_BlurShader = Ref<Shader>(s); })
        .Property("m_MeshMaterial", [](const CmdBufferBlurRefraction& c) { return c.m_MeshMaterial.get(); },
                  [](CmdBufferBlurRefraction& c, Material* m) { c.m_MeshMaterial = Ref<Material>(m); })
        .Property("m_MainCam", [](const CmdBufferBlurRefraction& c) { return c.m_MainCam.get(); },
                  [](CmdBufferBlurRefraction& c, Camera* cam) { c.m_MainCam = Ref<Camera>(cam); });
    L::Class<GetBlurFeature>(lua, "GetBlurFeature")
        .Base<MonoBehaviour>()
        .Method("GetFeature", &GetBlurFeature::GetFeature)
        .Method("GetRT", &GetBlurFeature::GetRT)
        .Method("DestroyRT", &GetBlurFeature::DestroyRT);
}

}  // namespace Tarvik
