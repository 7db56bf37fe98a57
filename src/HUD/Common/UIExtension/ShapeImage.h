#pragma once
// A UI image sheared after its mesh is built: x' = x + y * shearX, then y' = y + x' * shearY.
#include "platform/ui/Image.h"

class ShapeImage : public Engine::Image {
public:
    void OnPopulateMesh(Engine::VertexHelper& vh) override;
    float shearX = 0, shearY = 0;
};
