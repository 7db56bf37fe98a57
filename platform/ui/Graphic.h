#pragma once
// Base of UI graphics: a tint colour, whether pointer hits stop on it, and the mesh it draws.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/VertexHelper.h"

namespace Engine {

class Transform;
class RectTransform;
class Texture;
class Texture2D;
class Material;

class Graphic : public MonoBehaviour {
public:
    Color color() const { return mColor; }
    void SetColor(Color c) {
        if (c == mColor) return;
        mColor = c;
        SetVerticesDirty();
    }
    bool raycastTarget() const { return mRaycastTarget; }
    void SetRaycastTarget(bool v) { mRaycastTarget = v; }
    // Fades the draw tint (the CanvasRenderer colour, which multiplies the mesh colours) to `target` over
    // `duration` seconds (0, or an inactive object: at once); `useAlpha` / `useRGB` pick the channels.
    void CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB = true);
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
    // The draw tint now (white without a CanvasRenderer).
    Color drawTint() const;
    // The object's rect transform (null when the object has a plain transform).
    RectTransform* rectTransform() const;

    // Fills `vh` with this graphic's mesh in local space; the default is its rect in its colour.
    virtual void OnPopulateMesh(VertexHelper& vh);
    // The texture the mesh samples (null: white).
    virtual Texture2D* mainTexture() const { return nullptr; }
    // The material it draws with (null: the default UI material).
    Material* material() const { return mMaterial.get(); }
    void SetMaterial(Material* m);
    // The material the canvas actually draws it with (mask variants and material modifiers applied).
    Material* materialForRendering() const;
    // The texture the canvas draws it with: mainTexture() unless the graphic shows another kind.
    virtual Texture* drawTexture() const;

    // Fills the two lists with the mesh as drawn: OnPopulateMesh, then the active mesh effects beside it. The mesh
    // is built in the lists themselves (an effect may exchange them for lists it keeps), so a steady rebuild copies
    // and allocates nothing.
    void BuildMesh(std::vector<UIVertex>& vertices, std::vector<uint32_t>& indices);

    // The mesh must be built again before the next draw (a changed colour, rect, sprite or text).
    void SetVerticesDirty() {
        mVerticesDirty = true;
        ++mMeshVersion;
    }
    // Goes up with each SetVerticesDirty: a mesh built at one version is current while it stays (the rect and the
    // mesh effects unchanged).
    unsigned long long meshVersion() const { return mMeshVersion; }
    void SetMaterialDirty() { mMaterialDirty = true; }
    void SetAllDirty() {
        SetVerticesDirty();
        SetMaterialDirty();
    }
    bool verticesDirty() const { return mVerticesDirty; }
    bool materialDirty() const { return mMaterialDirty; }
    // Called by the canvas once it has rebuilt what was dirty.
    void ClearDirty() {
        mVerticesDirty = false;
        mMaterialDirty = false;
    }

protected:
    friend void RegisterUITypes();
    Routine Fade(Color from, Color to, float duration, bool unscaled);
    void SetDrawTint(Color c);
    Coroutine mFade;
    Color mColor{1, 1, 1, 1};
    Ref<Material> mMaterial;
    bool mRaycastTarget = true;
    bool mVerticesDirty = true;
    bool mMaterialDirty = true;
    unsigned long long mMeshVersion = 0;
};

// A component beside a graphic that rewrites its mesh after the graphic has filled it.
class BaseMeshEffect : public MonoBehaviour {
public:
    virtual void ModifyMesh(VertexHelper& vh) = 0;
    // Turning an effect on or off changes the mesh of the graphic beside it.
    void OnEnable() override;
    void OnDisable() override;
};

class Material;

// A component beside a graphic that swaps the material it draws with.
class IMaterialModifier {
public:
    virtual ~IMaterialModifier() = default;
    virtual Material* GetModifiedMaterial(Material* baseMaterial) = 0;
};

}  // namespace Engine
