#pragma once

namespace Engine {

// Registers the UI components, their enums and materials with the type descriptors (and the asset and
// core types they refer to). Safe to call again.
void RegisterUITypes();

}  // namespace Engine
