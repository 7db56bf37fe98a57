#pragma once

namespace Engine {

// Registers the skeleton assets and components for templates (once).
void RegisterSkeletonTypes();

}  // namespace Engine
