/*
 * Registers the rendering types with the type system by name, along with their bases, enum values
 * and the fields that can be reached by name. It also installs a factory that turns shader text
 * from packages into Shader objects and a resolver that finds builtin shaders by name. Everything
 * happens inside one call_once, with the core and package types registered first.
 */
#include "platform/render/RenderTypes.h"

#include <mutex>

#include "platform/core/TypeInfo.h"
#include "platform/package/AssetFactories.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"
#include "platform/render/SortingGroup.h"
#include "platform/render/SpriteMask.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/assets/BuiltinResources.h"

namespace Engine {

void RegisterRenderTypes() {
    static std::once_flag once;
    // Concurrent callers wait here until the first has finished, so on return the types are
    // registered whichever thread did the work.
    std::call_once(once, [] {
        RegisterCoreTypes();
        RegisterPackageAssetTypes();
        // Rect may have been registered elsewhere already, so it is added just when the lookup
        // finds nothing.
        if (!TypeInfo::Get<Rect>())
            TypeInfo::Register<Rect>("Engine.Rect")
                .Field("x", &Rect::x)
                .Field("y", &Rect::y)
                .Field("width", &Rect::width)
                .Field("height", &Rect::height);
        TypeInfo::Register<Material, Asset>("Engine.Material");
        TypeInfo::Register<Shader, Asset>("Engine.Shader");
        // Shader text files of packages (".shader"): found by Shader::Find under their declared names.
        Package::AssetFactories::Register("Shader", [](Package::AssetSource& s, std::string& error) {
            std::vector<std::unique_ptr<Object>> out;
            std::string why;
            // On failure Parse returns null and fills why; the factory then returns an empty list,
            // with the address and reason in error.
            if (auto sh = Shader::Parse(s.bytes, &why)) {
                out.push_back(std::move(sh));
            } else {
                error = "cannot read shader " + s.address + ": " + why;
            }
            return out;
        });
        // Templates name the shaders of the resources folder as builtins ({"builtin": "Hidden/BlitCopy"}).
        BuiltinResources::AddResolver([](std::string_view name) -> Object* { return Shader::Find(std::string(name)); });
        TypeInfo::Register<Mesh, Asset>("Engine.Mesh");
        TypeInfo::Register<RenderTexture, Texture>("Engine.RenderTexture");
        // These numbers have to agree with the C++ enumerators, since the names are tied to values
        // by this table alone.
        TypeInfo::RegisterEnum<CameraClearFlags>("Engine.CameraClearFlags",
                                                 {{"Skybox", 1}, {"SolidColor", 2}, {"Depth", 3}, {"Nothing", 4}});
        TypeInfo::RegisterEnum<SpriteMaskInteraction>(
            "Engine.SpriteMaskInteraction", {{"None", 0}, {"VisibleInsideMask", 1}, {"VisibleOutsideMask", 2}});

        // The strings are the outside names and the member pointers say where the values live, so
        // a member can be renamed freely while changing a string breaks data that uses it. The two
        // may differ: orthographicSize maps to mOrthoSize. A new Camera member stays unreachable
        // by name until it gets a line here.
        TypeInfo::Register<Camera, Behaviour>("Engine.Camera")
            .Field("depth", &Camera::mDepth)
            .Field("clearFlags", &Camera::mClearFlags)
            .Field("backgroundColor", &Camera::mBackground)
            .Field("cullingMask", &Camera::mCullingMask)
            .Field("orthographic", &Camera::mOrthographic)
            .Field("orthographicSize", &Camera::mOrthoSize)
            .Field("fieldOfView", &Camera::mFov)
            .Field("nearClipPlane", &Camera::mNear)
            .Field("farClipPlane", &Camera::mFar)
            .Field("rect", &Camera::mRect)
            .Field("targetTexture", &Camera::mTarget);
        // Comes before SpriteRenderer, MeshRenderer and SpriteMask, which name Renderer as their
        // base. The settings they share are listed here and not repeated for them.
        TypeInfo::Register<Renderer, Component>("Engine.Renderer")
            .Field("enabled", &Renderer::mEnabled)
            .Field("sortingOrder", &Renderer::mSortingOrder)
            .Field("sortingLayerID", &Renderer::mSortingLayer)
            .Field("sharedMaterial", &Renderer::mSharedMaterial);
        TypeInfo::Register<SpriteRenderer, Renderer>("Engine.SpriteRenderer")
            .Field("sprite", &SpriteRenderer::mSprite)
            .Field("color", &SpriteRenderer::mColor)
            .Field("flipX", &SpriteRenderer::mFlipX)
            .Field("flipY", &SpriteRenderer::mFlipY)
            .Field("maskInteraction", &SpriteRenderer::mMaskInteraction);
        // No fields of its own are listed; MeshRenderer adds just its name and its base, Renderer.
        TypeInfo::Register<MeshRenderer, Renderer>("Engine.MeshRenderer");
        TypeInfo::Register<MeshFilter, Component>("Engine.MeshFilter");
        // The name carries an extra Rendering part that the C++ class lacks, so the string can't
        // be derived from the class name.
        TypeInfo::Register<SortingGroup, Behaviour>("Engine.Rendering.SortingGroup")
            .Field("sortingOrder", &SortingGroup::mSortingOrder)
            .Field("sortingLayerID", &SortingGroup::mSortingLayer);
        TypeInfo::Register<SpriteMask, Renderer>("Engine.SpriteMask")
            .Field("sprite", &SpriteMask::mSprite)
            .Field("frontSortingOrder", &SpriteMask::mFront)
            .Field("backSortingOrder", &SpriteMask::mBack);
    });
}

}  // namespace Engine
