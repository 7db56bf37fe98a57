/*
 * Picks between a shared material and a private clone, which takes precedence once material() has
 * made it.
 */
#include "platform/ui/Renderer.h"

namespace Engine {

Renderer::~Renderer() = default;

Material* Renderer::sharedMaterial() const { return mOwnMaterial ? mOwnMaterial.get() : mSharedMaterial.get(); }

void Renderer::SetSharedMaterial(Material* m) {
    mSharedMaterial = Ref<Material>(m);
    // Frees the clone, so pointers from earlier material() calls end here.
    mOwnMaterial.reset();
}

Material* Renderer::material() {
    if (!mOwnMaterial) {
        Material* shared = mSharedMaterial.get();
        if (!shared) return nullptr;
        mOwnMaterial = shared->Clone();
    }
    return mOwnMaterial.get();
}

}  // namespace Engine
