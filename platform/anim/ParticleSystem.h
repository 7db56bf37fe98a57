#pragma once
// A particle emitter stepped on the frame clock: particles born at a steady rate along the object's local +Y
// (spread over a cone in the local XY plane), moving at their start speed until their lifetime is over. Each
// particle keeps the start colour and size it was born with. Drawn by the ParticleSystemRenderer beside it.
#include <cstdint>
#include <random>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace Engine {

enum class ParticleSystemStopBehavior : int { StopEmittingAndClear = 0, StopEmitting = 1 };

struct Particle {
    Vector3 position;  // in the system's local space
    Vector3 velocity;
    float age = 0, lifetime = 1, size = 1;
    Color color = Color::white();
};

class ParticleSystem : public Behaviour {
public:
    struct MainModule {
        float duration = 5;  // seconds of one emission cycle
        bool loop = true;
        float startDelay = 0;
        float startLifetime = 5;
        float startSpeed = 5;
        float startSize = 1;
        Color startColor = Color::white();
        int maxParticles = 1000;
        bool playOnAwake = true;
    };
    struct EmissionModule {
        bool enabled = true;
        float rateOverTime = 10;  // particles per second
    };
    struct ShapeModule {
        bool enabled = true;
        float angle = 25;  // half the spread around local +Y, degrees
    };

    MainModule& main() { return mMain; }
    const MainModule& main() const { return mMain; }
    EmissionModule& emission() { return mEmission; }
    ShapeModule& shape() { return mShape; }
    // Seeds the random spread each time the system starts playing from stopped.
    int randomSeed = 0;

    // From stopped: starts a new cycle (particles still alive are kept); from paused: resumes.
    void Play(bool withChildren = true);
    void Pause(bool withChildren = true);
    void Stop(bool withChildren = true,
              ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    // Removes every particle; the play state stays.
    void Clear(bool withChildren = true);
    // Advances by `t` seconds at once (from a fresh start when `restart`), then pauses.
    void Simulate(float t, bool withChildren = true, bool restart = true);

    // Playing: emitting, or a finished non-looping cycle whose particles still live. False after Stop and Pause.
    bool isPlaying() const { return mState == State::Playing; }
    bool isPaused() const { return mState == State::Paused; }
    // Not playing, not paused and no particle left.
    bool isStopped() const { return mState == State::Stopped && mParticles.empty(); }
    bool isEmitting() const;
    // Emitting or holding particles.
    bool IsAlive() const { return isEmitting() || !mParticles.empty(); }
    int particleCount() const { return static_cast<int>(mParticles.size()); }
    // Seconds into the current cycle.
    float time() const { return mTime; }
    const std::vector<Particle>& particles() const { return mParticles; }
    // Counts every step that changed the particles (the renderer rebuilds its mesh on a change).
    uint64_t version() const { return mVersion; }

    void Awake() override;
    // Enabled: plays from the start when playOnAwake. Disabled: stops and clears.
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    friend void RegisterAnimTypes();
    enum class State { Stopped, Playing, Paused };
    template <class Fn> void ForEach(bool withChildren, Fn&& fn);
    void Restart();
    void Step(float dt);
    void EmitFor(float dt);
    void Emit(int count, float remainder);

    MainModule mMain;
    EmissionModule mEmission;
    ShapeModule mShape;
    State mState = State::Stopped;
    float mTime = 0, mDelayLeft = 0, mEmitCarry = 0;
    bool mCycleDone = false;
    std::vector<Particle> mParticles;
    std::minstd_rand mRandom;
    uint64_t mVersion = 0;
};

}  // namespace Engine
