#pragma once
// A mesh effect that splits every quad of its graphic into colour bands along a gradient: the first key's colour
// on the start edge, the last key's on the end edge, a boundary at each middle key's time. Vertical bands run
// from the left edge to the right one; otherwise from the bottom edge to the top one. Colours may multiply the
// vertex colours instead of replacing them.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/Gradient.h"
#include "platform/ui/Graphic.h"

class MultiplyGradientColor : public Engine::BaseMeshEffect {
public:
    void ModifyMesh(Engine::VertexHelper& vh) override;
    // Marks the graphic's mesh for a rebuild (after the gradient or a flag changed).
    void Refresh();

    Engine::Gradient gradientColor;
    bool isVertical = true;
    bool isMultiplyOriginalColor = false;

private:
    // A band boundary: where across the quad, its colour as bytes and as the colour of the vertex.
    struct Boundary {
        float time;
        std::array<uint8_t, 4> bytes;
        Engine::Color color;
    };
    // Kept between rebuilds, so their storage is reused.
    std::vector<Boundary> mBoundaries;
    std::vector<Engine::UIVertex> mVertices;
    std::vector<uint32_t> mIndices;
    std::vector<uint32_t> mNext, mStep;  // each quad's indices, built from the first quad's
};
