#pragma once
// A renderer: draws with a shared material, or with its own copy once material() is asked for.
#include <memory>

#include "platform/core/Component.h"
#include "platform/ui/Material.h"

namespace Engine {

class Renderer : public Component {
public:
    Renderer() = default;
    ~Renderer() override;

    bool enabled() const { return mEnabled; }
    void SetEnabled(bool v) { mEnabled = v; }
    int sortingOrder() const { return mSortingOrder; }
    void SetSortingOrder(int v) { mSortingOrder = v; }

    // The material drawn with: the own instance when there is one, else the shared material.
    Material* sharedMaterial() const;
    // Sets the shared material and drops the own instance.
    void SetSharedMaterial(Material* m);
    // The renderer's own instance, copied from the shared material on first use (null without one).
    // The renderer owns it and frees it when destroyed.
    Material* material();
    bool HasOwnMaterial() const { return mOwnMaterial != nullptr; }

private:
    friend void RegisterUITypes();
    bool mEnabled = true;
    int mSortingOrder = 0;
    Ref<Material> mSharedMaterial;
    std::unique_ptr<Material> mOwnMaterial;
};

class SpriteRenderer : public Renderer {
public:
    Sprite* sprite() const { return mSprite.get(); }
    void SetSprite(Sprite* s) { mSprite = Ref<Sprite>(s); }
    Color color() const { return mColor; }
    void SetColor(Color c) { mColor = c; }

private:
    friend void RegisterUITypes();
    Ref<Sprite> mSprite;
    Color mColor{1, 1, 1, 1};
};

class MeshRenderer : public Renderer {};

}  // namespace Engine
