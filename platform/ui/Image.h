#pragma once
// The UI image: a sprite drawn simple, sliced, tiled or filled (a fill method, origin and amount).
#include <cstdint>

#include "platform/package/PackageAssets.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/ILayoutElement.h"

namespace Engine {

class Image : public Graphic, public ILayoutElement, public ICanvasElement {
public:
    ~Image() override;
    enum class Type : int32_t { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    enum class FillMethod : int32_t { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
    // Fill origins of the horizontal method (the other methods number their own origins from 0).
    enum class OriginHorizontal : int32_t { Left = 0, Right = 1 };
    enum class OriginVertical : int32_t { Bottom = 0, Top = 1 };

    Sprite* sprite() const { return mSprite.get(); }
    void SetSprite(Sprite* s);
    Type type() const { return mType; }
    void SetType(Type t) { Set(mType, t); }
    FillMethod fillMethod() const { return mFillMethod; }
    void SetFillMethod(FillMethod m) { Set(mFillMethod, m); }
    int fillOrigin() const { return mFillOrigin; }
    void SetFillOrigin(int o) { Set(mFillOrigin, o); }
    float fillAmount() const { return mFillAmount; }
    void SetFillAmount(float v) { Set(mFillAmount, Mathf::Clamp01(v)); }
    bool fillClockwise() const { return mFillClockwise; }
    void SetFillClockwise(bool v) { Set(mFillClockwise, v); }
    bool preserveAspect() const { return mPreserveAspect; }
    void SetPreserveAspect(bool v) { Set(mPreserveAspect, v); }
    bool fillCenter() const { return mFillCenter; }
    void SetFillCenter(bool v) { Set(mFillCenter, v); }

    // The rect takes the sprite's pixel size; nothing happens without a sprite.
    void SetNativeSize();

    void OnPopulateMesh(VertexHelper& vh) override;
    Texture2D* mainTexture() const override;
    // The sprite's size (its borders for sliced and tiled images); 0 without a sprite.
    float preferredWidth() const override;
    float preferredHeight() const override;

    void OnEnable() override;
    void OnDisable() override;
    void PrepareForDraw() override;

private:
    template <class T> void Set(T& field, T v) {
        if (field == v) return;
        field = v;
        SetVerticesDirty();
    }
    void SimpleMesh(VertexHelper& vh, Rect r) const;
    void SlicedOrTiledMesh(VertexHelper& vh, Rect r, bool tiled) const;
    void FilledMesh(VertexHelper& vh, Rect r) const;
    Rect outerUV() const;

    friend void RegisterUITypes();
    Ref<Sprite> mSprite;
    Type mType = Type::Simple;
    FillMethod mFillMethod = FillMethod::Radial360;
    int mFillOrigin = 0;
    float mFillAmount = 1;
    bool mFillClockwise = true;
    bool mPreserveAspect = false;
    bool mFillCenter = true;
    Rect mMeshRect;
};

}  // namespace Engine
