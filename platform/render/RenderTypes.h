#pragma once
// Type descriptors of the render layer's components and assets. Safe to call again.
namespace Engine {
void RegisterRenderTypes();
}
