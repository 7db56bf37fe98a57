/*
 * Clones only when a different base material arrives, but recopies its properties on each call,
 * before the stencil override they would otherwise overwrite.
 */
#include "InvertMask.h"

using namespace Engine;

Material* InvertMask::GetModifiedMaterial(Material* baseMaterial) {
    if (!baseMaterial) return nullptr;
    if (!mCopy || mSource != baseMaterial) {
        mCopy = baseMaterial->Clone();
        mSource = baseMaterial;
    }
    mCopy->CopyPropertiesFromMaterial(*baseMaterial);
    mCopy->SetInt("_StencilComp", 6);
    return mCopy.get();
}
