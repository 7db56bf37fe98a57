#pragma once
// A one-line read-out in the top-left corner of the screen: the smoothed frame rate and the heap size
// (last and largest sample, MiB), drawn in the immediate-mode pass.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/GUI.h"

namespace Tarvik {

class CustomProfiler : public Engine::MonoBehaviour {
public:
    // Seconds between heap samples, at least 0.0001.
    void SetUpdateInterval(float interval);
    // The smoothing factor of the frame rate, as given.
    void SetFpsUpdateFactor(float f) { mUpdateFactor = f; }
    // The unsmoothed rate of the last frame.
    float GetFPS() const;

    void Start() override;
    void Update() override;
    void OnGUI() override;

    // The read-out text for these values.
    std::string Readout() const;
    // "{i:Nd}" places of `pattern` filled with the values, digits grouped by thousands, d decimals.
    static std::string FormatPattern(const std::string& pattern, const double* values, int count);

    std::string mPattern = "({0:N0}fps, heap_mem:{1:N1}Mb,max_heap_mem:{2:N1}Mb)";
    float mUpdateFactor = 0.01f;
    float mUpdateInterval = 1;
    float mCountDown = 0;
    float mFps = 0;
    float mHeapSize = 0, mMaxHeapSize = 0;
    Engine::Rect mRect;
    Engine::GUIStyle mStyle;
    static constexpr float sMb = 1048576.f;

private:
    float FrameTime() const;
};

}  // namespace Tarvik
