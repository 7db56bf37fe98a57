#pragma once
// Per-graphic draw colour beside a UI graphic: its alpha multiplies the graphic's (not the children's).
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace Engine {

class CanvasRenderer : public Component {
public:
    Color GetColor() const { return mColor; }
    void SetColor(Color c) { mColor = c; }
    float GetAlpha() const { return mColor.a; }
    void SetAlpha(float a) { mColor.a = a; }

private:
    Color mColor{1, 1, 1, 1};
};

}  // namespace Engine
