/*
 * Emits and moves particles once per frame: LateUpdate calls Step, which ages, moves and drops the
 * living ones, then has EmitFor cut the step into cycle windows and Emit create the births of a
 * window. The play controls switch mState and reach child systems through ForEach. A new cycle
 * from Stopped goes through Restart, which resets clock, delay, carry and random seed. Changes to
 * the particle list raise mVersion, so a reader knows when to rebuild.
 */
#include "platform/anim/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/anim/ParticleSystemRenderer.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace Engine {
namespace {

// Negative or non-finite settings read as `low`.
float AtLeast(float v, float low) { return std::isfinite(v) && v > low ? v : low; }

}  // namespace

template <class Fn>
void ParticleSystem::ForEach(bool withChildren, Fn&& fn) {
    if (!withChildren || !gameObject()) {
        fn(*this);
        return;
    }
    for (ParticleSystem* ps : GetComponentsInChildren<ParticleSystem>(true)) fn(*ps);
}

bool ParticleSystem::isEmitting() const { return mState == State::Playing && !mCycleDone; }

// Leaves mParticles alone, so particles that outlived a StopEmitting carry on into the new cycle.
void ParticleSystem::Restart() {
    mTime = 0;
    mDelayLeft = AtLeast(mMain.startDelay, 0);
    mEmitCarry = 0;
    mCycleDone = false;
    mRandom.seed(static_cast<uint32_t>(randomSeed));
    mParticles.reserve(static_cast<size_t>(std::clamp(mMain.maxParticles, 0, 100000)));
}

// A finished non-looping cycle whose particles still live counts as Playing, so Play does not
// begin a new one until Step has set Stopped.
void ParticleSystem::Play(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) {
        if (ps.mState == State::Stopped) ps.Restart();
        ps.mState = State::Playing;
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) { ps.mState = State::Paused; });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    ForEach(withChildren, [behavior](ParticleSystem& ps) {
        // Particles left alive keep moving, as LateUpdate goes on stepping a stopped system until
        // its list is empty.
        ps.mState = State::Stopped;
        if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) ps.Clear(false);
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) {
        if (ps.mParticles.empty()) return;
        ps.mParticles.clear();
        ++ps.mVersion;
    });
}

void ParticleSystem::Simulate(float t, bool withChildren, bool restart) {
    ForEach(withChildren, [t, restart](ParticleSystem& ps) {
        if (restart) {
            ps.Clear(false);
            ps.mState = State::Stopped;
        }
        if (ps.mState == State::Stopped) ps.Restart();
        ps.mState = State::Playing;
        ps.Step(AtLeast(t, 0));
        ps.mState = State::Paused;
    });
}

void ParticleSystem::Awake() {
    if (!GetComponent<ParticleSystemRenderer>()) gameObject()->AddComponent<ParticleSystemRenderer>();
}

void ParticleSystem::OnEnable() {
    if (!mMain.playOnAwake) return;
    Clear(false);
    // Play calls Restart only from Stopped, so a state left over from before must be reset first.
    mState = State::Stopped;
    Play(false);
}

void ParticleSystem::OnDisable() { Stop(false, ParticleSystemStopBehavior::StopEmittingAndClear); }

void ParticleSystem::LateUpdate() {
    if (mState == State::Paused || (mState == State::Stopped && mParticles.empty())) return;
    Step(Time::deltaTime());
}

// Born `count` particles in a window ending `tail` seconds before the step's end; the newest was born
// `carry / rate` seconds before the window's end, the others one rate interval apart (oldest first).
void ParticleSystem::Emit(int count, float tail) {
    const float rate = mEmission.rateOverTime;
    const float lifetime = AtLeast(mMain.startLifetime, 0);
    const size_t room = static_cast<size_t>(std::max(mMain.maxParticles, 0));
    constexpr float kDeg = std::numbers::pi_v<float> / 180;
    const float spread = mShape.enabled ? AtLeast(mShape.angle, 0) * kDeg : 0;
    std::uniform_real_distribution<float> angle(-spread, spread);
    for (int j = count - 1; j >= 0; --j) {
        // With rate 10, carry 0.5, tail 0 and count 2 the ages are 0.15 and then 0.05 seconds.
        const float age = tail + (mEmitCarry + static_cast<float>(j)) / rate;
        if (age >= lifetime) continue;
        // Drawn before the room check, so a full system uses up random numbers at the same pace
        // and later spreads do not depend on how full it was.
        const float a = spread > 0 ? angle(mRandom) : 0;
        if (mParticles.size() >= room) continue;
        Particle p;
        p.velocity = Vector3{-std::sin(a), std::cos(a), 0} * mMain.startSpeed;
        p.position = p.velocity * age;
        p.age = age;
        p.lifetime = lifetime;
        p.size = mMain.startSize;
        p.color = mMain.startColor;
        mParticles.push_back(p);
    }
}

void ParticleSystem::Step(float dt) {
    if (!(dt > 0)) return;
    if (!mParticles.empty()) {
        // Moves old particles before the births, because Emit already places new ones where they
        // are at the step's end.
        for (Particle& p : mParticles) {
            p.age += dt;
            p.position = p.position + p.velocity * dt;
        }
        std::erase_if(mParticles, [](const Particle& p) { return p.age >= p.lifetime; });
        ++mVersion;
    }
    if (mState == State::Playing && !mCycleDone) EmitFor(dt);
    if (mState == State::Playing && mCycleDone && mParticles.empty()) mState = State::Stopped;
}

void ParticleSystem::EmitFor(float dt) {
    float left = dt;
    const float used = std::min(mDelayLeft, left);
    mDelayLeft -= used;
    left -= used;
    // The lower bound keeps the windows below from having zero length, which would never use up
    // the step.
    const float duration = AtLeast(mMain.duration, 0.05f);
    const float rate = mEmission.enabled ? AtLeast(mEmission.rateOverTime, 0) : 0;
    const float lifetime = AtLeast(mMain.startLifetime, 0);
    // Only the last lifetime of a long looping step leaves particles behind.
    if (mMain.loop && left > lifetime + duration) {
        // With lifetime 5, duration 5 and 23 seconds left from time 0, 13 are skipped: the cycle
        // resumes at 3 with 10 to go.
        const float skip = left - (lifetime + duration);
        mTime = std::fmod(mTime + skip, duration);
        left -= skip;
    }
    const size_t before = mParticles.size();
    while (left > 0 && !mCycleDone) {
        const float window = std::min(left, duration - mTime);
        left -= window;
        if (rate > 0) {
            // At rate 10 a 0.25 second window adds 2.5: two births now, and 0.5 carried so that
            // short frames lose none.
            mEmitCarry += rate * window;
            const float whole = std::floor(mEmitCarry);
            mEmitCarry -= whole;
            // Births beyond one lifetime's worth would be dead already; the fixed cap also keeps
            // the conversion to int in range.
            const int count = static_cast<int>(std::min({whole, rate * lifetime + 1, 1e6f}));
            Emit(count, left);
        }
        mTime += window;
        if (mTime >= duration) {
            if (mMain.loop) mTime = 0;
            else {
                mTime = duration;
                mCycleDone = true;
            }
        }
    }
    if (mParticles.size() != before) ++mVersion;
}

}  // namespace Engine
