/*
 * Holds a world's clock values in one plain struct and declares static accessors for those of the
 * current world, so callers need no world pointer.
 */
#pragma once
// Frame time of the current world.

namespace Engine {

struct TimeState {
    // Doubles keep small steps visible in long runs: a float near 100000 moves by about 0.008.
    double time = 0;
    double deltaTime = 0;
    double unscaledTime = 0;
    double unscaledDeltaTime = 0;
    double realtimeSinceStartup = 0;
    double fixedTime = 0;
    double fixedDeltaTime = 0.02;
    double maximumDeltaTime = 1.0 / 3.0;
    double timeScale = 1;
    long long frameCount = 0;
    // While true, Time::time and Time::deltaTime return the fixed values.
    bool inFixedStep = false;
};

class Time {
public:
    static float time();
    static float deltaTime();  // the fixed step inside FixedUpdate
    static float unscaledTime();
    static float unscaledDeltaTime();
    static float realtimeSinceStartup();
    static double realtimeSinceStartupAsDouble();
    static double timeAsDouble();
    static float fixedTime();
    static float fixedDeltaTime();
    static void SetFixedDeltaTime(float v);
    static float maximumDeltaTime();
    static void SetMaximumDeltaTime(float v);
    static float timeScale();
    static void SetTimeScale(float v);
    static int frameCount();
};

}  // namespace Engine
