#pragma once
// A filled circle graphic of Radius (local units) with Segments triangles around its centre; fewer than three
// segments draw nothing.
#include <memory>

#include "platform/render/Mesh.h"
#include "platform/ui/Graphic.h"

class CircleUI : public Engine::Graphic {
public:
    void OnPopulateMesh(Engine::VertexHelper& vh) override;
    float Radius = 100;
    int Segments = 10;
    std::unique_ptr<Engine::Mesh> mesh;
    float createRadius = 0, createSegments = 0;
};
