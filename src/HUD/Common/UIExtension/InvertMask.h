#pragma once
// An image drawn where the stencil does not match ("_StencilComp" 6): inside a mask it covers everything but the
// mask's shape. It keeps one material copy, freed with it.
#include <memory>

#include "platform/render/Material.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"

class InvertMask : public Engine::Image, public Engine::IMaterialModifier {
public:
    Engine::Material* GetModifiedMaterial(Engine::Material* baseMaterial) override;

private:
    std::unique_ptr<Engine::Material> mCopy;
    Engine::Material* mSource = nullptr;
};
