/*
 * Serves the current world's clock values, looking the world up again on each call. Without a
 * world, reads return 0, except the time scale, which returns 1, and setters do nothing.
 */
#include "platform/core/Time.h"

#include "platform/core/World.h"

namespace Engine {
namespace {
TimeState* T() {
    World* w = World::Current();
    return w ? &w->time() : nullptr;
}
float F(double v) { return static_cast<float>(v); }
}  // namespace

// Inside a fixed step this reports the fixed clock, and deltaTime the fixed step.
float Time::time() { return T() ? F(T()->inFixedStep ? T()->fixedTime : T()->time) : 0.f; }
double Time::timeAsDouble() { return T() ? T()->time : 0.0; }
float Time::deltaTime() { return T() ? F(T()->inFixedStep ? T()->fixedDeltaTime : T()->deltaTime) : 0.f; }
float Time::unscaledTime() { return T() ? F(T()->unscaledTime) : 0.f; }
float Time::unscaledDeltaTime() { return T() ? F(T()->unscaledDeltaTime) : 0.f; }
float Time::realtimeSinceStartup() {
    // Asks the world itself, while the double version reads the value stored in TimeState.
    World* w = World::Current();
    return w ? F(w->RealtimeSinceStartup()) : 0.f;
}
double Time::realtimeSinceStartupAsDouble() { return T() ? T()->realtimeSinceStartup : 0.0; }
float Time::fixedTime() { return T() ? F(T()->fixedTime) : 0.f; }
float Time::fixedDeltaTime() { return T() ? F(T()->fixedDeltaTime) : 0.f; }
// Zero, negative and NaN values are ignored, keeping the old step.
void Time::SetFixedDeltaTime(float v) { if (T() && v > 0) T()->fixedDeltaTime = v; }
float Time::maximumDeltaTime() { return T() ? F(T()->maximumDeltaTime) : 0.f; }
void Time::SetMaximumDeltaTime(float v) { if (T() && v > 0) T()->maximumDeltaTime = v; }
float Time::timeScale() { return T() ? F(T()->timeScale) : 1.f; }
// Unlike the step setters, this accepts zero.
void Time::SetTimeScale(float v) { if (T() && v >= 0) T()->timeScale = v; }
int Time::frameCount() { return T() ? static_cast<int>(T()->frameCount) : 0; }

}  // namespace Engine
