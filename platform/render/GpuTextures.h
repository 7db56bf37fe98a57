#pragma once
// Binding any texture for sampling: CPU textures upload (rows flipped so v = 0 is the bottom row) whenever
// their pixels or sampler settings changed since the last upload.
#include "platform/package/PackageAssets.h"

namespace Engine::Gpu {

// Binds `t` (null: a 1x1 white texture) to the texture unit. Returns the GL name bound.
unsigned BindTexture(const Texture* t, int unit);
// The 1x1 white texture's GL name.
unsigned WhiteTexture();
void ApplySampler(unsigned glTarget, FilterMode f, TextureWrapMode w);

}  // namespace Engine::Gpu
