#pragma once

namespace Engine {

// Registers the animation layer's types for templates and scripts (once).
void RegisterAnimTypes();

}  // namespace Engine
