#pragma once
// Letter spacing for a legacy UI text: the n-th character of each line moves n spacings right, and centred or
// right-aligned lines move back by half or all of their last shift.
#include "platform/ui/Graphic.h"

class TextSpacing : public Engine::BaseMeshEffect {
public:
    // Six stream vertices (two triangles) per character quad.
    class Line {
    public:
        Line(int startVertexIndex, int length)
            : StartVertexIndex(startVertexIndex), EndVertexIndex(startVertexIndex + length * 6 - 1), VertexCount(length * 6) {}
        const int StartVertexIndex, EndVertexIndex, VertexCount;
    };

    void ModifyMesh(Engine::VertexHelper& vh) override;
    float _textSpacing = 1;
};
