#pragma once
// Layout passes: sizes are gathered children first, rects set parents first, widths before heights.
// Pending rebuilds run before the canvas draws (UIUpdate::BeforeDraw).
#include <vector>

#include "platform/core/Object.h"

namespace Engine {

class RectTransform;

class LayoutRebuilder {
public:
    // Lays out `layoutRoot` and everything below it now.
    static void ForceRebuildLayoutImmediate(RectTransform* layoutRoot);
    // Asks for a layout pass over the outermost layout group above `rect` (or `rect` itself) before the next draw.
    static void MarkLayoutForRebuild(RectTransform* rect);
    // Runs the pending passes (layout groups whose children or size changed count as pending).
    static void RebuildPending();
    static bool HasPending();

    // Layout groups and size fitters in the scene, watched for changed children and sizes.
    static void Track(Object* controller);
    static void Untrack(Object* controller);
};

}  // namespace Engine
