/*
 * Drives particle systems through simulated time and checks what comes out: live counts, ages,
 * positions, play states, drawn pixels, template loading and Lua access. Time moves in two ways:
 * RunFrames steps the engine clock, while Simulate takes one system to a given time and leaves it
 * paused. The tests share an emitter whose particles stand still at one spot, so counts can be
 * worked out by hand and pixels sampled at a known place. A test that needs motion, another rate
 * or another lifetime changes the modules after the emitter is made.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/anim/AnimLua.h"
#include "platform/anim/AnimTypes.h"
#include "platform/anim/ParticleSystem.h"
#include "platform/anim/ParticleSystemRenderer.h"
#include "platform/assets/Instantiate.h"
#include "platform/assets/TemplateReader.h"
#include "platform/core/Time.h"
#include "platform/lua/Lua.h"
#include "tests/platform/render/RenderFixture.h"

using namespace Engine;

namespace {

// Frames of 1/64 s and rates in powers of two keep the emission sums exact.
constexpr double kFrame = 1.0 / 64;

// Builds on the render fixture because some tests read back pixels, while others look at the
// system's state alone.
class ParticleSystemTest : public TestSupport::RenderFixture {
protected:
    // The template test names its components by strings such as Engine.ParticleSystem, so the
    // animation types are registered after the base set-up.
    void SetUp() override {
        RenderFixture::SetUp();
        RegisterAnimTypes();
    }
    // A still emitter (speed 0, no spread) at pixel (x, y).
    ParticleSystem* Emitter(float x, float y, Color c, float size = 4) {
        auto* go = GameObject::Create("Sparks");
        go->transform()->SetPosition({x, y, 0});
        auto* ps = go->AddComponent<ParticleSystem>();
        // The system is already playing once the component is added, and main() hands out the live
        // module. No frame runs between here and the return, so no particle is born with the
        // default settings.
        auto& m = ps->main();
        m.startSpeed = 0;
        m.startSize = size;
        m.startColor = c;
        m.startLifetime = 0.5f;
        // One birth every 1/16 s with a life of 0.5 s settles at 8 live particles.
        ps->emission().rateOverTime = 16;
        ps->shape().enabled = false;
        return ps;
    }
};

TEST_F(ParticleSystemTest, EmissionFollowsRateLifetimeDurationAndLimits) {
    // The time t is reached in a single Simulate call, so births, deaths, loop ends and the delay
    // must come out right inside one big step.
    struct Case {
        const char* name;
        float rate, lifetime, duration, delay;
        bool loop, emission;
        int maxParticles;
        float t;
        int count;
    };
    // The first birth comes at the end of the first interval: at 16 per second, 0.25 s holds
    // births at 1/16, 2/16, 3/16 and 4/16, which makes 4. A particle is gone once its age reaches
    // its lifetime, so at 2 s those born after 1.5 s remain, which is 8. With a single cycle of 1
    // s, at 1.25 s those born after 0.75 s and up to 1 s remain, which is 4.
    const Case cases[] = {
        {"quarter second", 16, 0.5f, 5, 0, true, true, 1000, 0.25f, 4},
        {"steady: a lifetime's worth", 16, 0.5f, 5, 0, true, true, 1000, 2, 8},
        {"across the loop", 16, 0.5f, 1, 0, true, true, 1000, 1.125f, 8},
        {"in the delay", 16, 0.5f, 5, 0.5f, true, true, 1000, 0.25f, 0},
        {"after the delay", 16, 0.5f, 5, 0.5f, true, true, 1000, 0.75f, 4},
        {"cycle over, the last ones live", 16, 0.5f, 1, 0, false, true, 1000, 1.25f, 4},
        {"cycle over, all gone", 16, 0.5f, 1, 0, false, true, 1000, 2, 0},
        {"emission off", 16, 0.5f, 5, 0, true, false, 1000, 1, 0},
        {"rate zero", 0, 0.5f, 5, 0, true, true, 1000, 1, 0},
        {"max particles", 16, 0.5f, 5, 0, true, true, 3, 1, 3},
        {"a very long step", 16, 0.5f, 5, 0, true, true, 1000, 1e6f, 8},
        {"a zero-length cycle loops at its shortest", 16, 0.5f, 0, 0, true, true, 1000, 2, 8},
        {"negative rate and lifetime emit nothing", -16, -1, 5, 0, true, true, 1000, 1, 0},
    };
    for (const Case& c : cases) {
        ParticleSystem* ps = Emitter(0, 0, Color::white());
        ps->emission().rateOverTime = c.rate;
        ps->emission().enabled = c.emission;
        ps->main().startLifetime = c.lifetime;
        ps->main().duration = c.duration;
        ps->main().startDelay = c.delay;
        ps->main().loop = c.loop;
        ps->main().maxParticles = c.maxParticles;
        ps->Simulate(c.t);
        EXPECT_EQ(ps->particleCount(), c.count) << c.name;
        EXPECT_TRUE(ps->isPaused()) << c.name;
        // The bound is strict: a particle exactly as old as its lifetime must already have been
        // removed.
        for (const Particle& p : ps->particles()) EXPECT_LT(p.age, p.lifetime) << c.name;
        // Each case gets a new emitter, so no leftover time, particles or settings reach the next
        // one.
        Object::DestroyImmediate(ps->gameObject());
    }
}

TEST_F(ParticleSystemTest, ParticlesMoveAtTheirStartSpeedOnTheFrameClock) {
    ParticleSystem* ps = Emitter(0, 0, Color::white());
    ps->main().startSpeed = 8;
    // At 4 per second the first birth falls exactly at 0.25 s, so after 16 frames there is one
    // particle of age 0 that has not moved yet.
    ps->emission().rateOverTime = 4;
    RunFrames(16, kFrame);  // 0.25 s: the first particle is born at the end
    ASSERT_EQ(ps->particleCount(), 1);
    EXPECT_FLOAT_EQ(ps->particles()[0].position.y, 0);
    // Eight frames are 0.125 s, and at speed 8 that is a distance of 1.
    RunFrames(8, kFrame);
    EXPECT_FLOAT_EQ(ps->particles()[0].position.y, 1);  // along local +Y
    EXPECT_FLOAT_EQ(ps->particles()[0].position.x, 0);

    // With the time scale at 0 frames still run but game time stands still, so the particle must
    // stay at 1.
    Time::SetTimeScale(0);
    RunFrames(8, kFrame);
    EXPECT_FLOAT_EQ(ps->particles()[0].position.y, 1);
    Time::SetTimeScale(1);

    // Particles born inside a step are as old as the part of the step after their birth.
    ps->Clear();
    ps->emission().rateOverTime = 16;
    // Simulate counts from zero here, not from the time already played. The births are at 1/16 to
    // 4/16 s and the step ends 1/32 s after the last, so the newest has moved 8 * 1/32 = 0.25 and
    // the oldest has the age 7/32.
    ps->Simulate(0.25f + 1.f / 32);
    ASSERT_EQ(ps->particleCount(), 4);
    EXPECT_FLOAT_EQ(ps->particles().back().age, 1.f / 32);
    EXPECT_FLOAT_EQ(ps->particles().back().position.y, 0.25f);
    EXPECT_FLOAT_EQ(ps->particles().front().age, 1.f / 32 + 3.f / 16);

    // A spread keeps the speed and stays within the cone.
    ps->shape().enabled = true;
    ps->shape().angle = 30;
    ps->Simulate(2);
    ASSERT_GT(ps->particleCount(), 0);
    for (const Particle& p : ps->particles()) {
        EXPECT_NEAR(p.velocity.Magnitude(), 8, 1e-4);
        // A direction at most 30 degrees off +Y keeps at least 8 * cos(30°), about 6.93, of the
        // speed along Y. The small margin allows for float rounding.
        EXPECT_GE(p.velocity.y, 8 * std::cos(30 * 3.14159265f / 180) - 1e-4);
    }
}

TEST_F(ParticleSystemTest, PlayStopPauseAndClear) {
    ParticleSystem* ps = Emitter(0, 0, Color::white());
    EXPECT_TRUE(ps->isPlaying());  // played on awake
    RunFrames(16, kFrame);
    EXPECT_EQ(ps->particleCount(), 4);

    ps->Pause();
    EXPECT_TRUE(ps->isPaused());
    EXPECT_FALSE(ps->isPlaying());
    // Compared for exact equality below, since a paused system must not add even a tiny step to
    // the age.
    const float age = ps->particles()[0].age;
    RunFrames(8, kFrame);
    EXPECT_EQ(ps->particles()[0].age, age);

    ps->Play();  // resumes the cycle
    // Another 0.125 s adds the births at 5/16 and 6/16. The oldest is then 5/16 s old, below its
    // lifetime of 0.5 s, so all six are alive.
    RunFrames(8, kFrame);
    EXPECT_EQ(ps->particleCount(), 6);
    EXPECT_FLOAT_EQ(ps->time(), 0.375f);

    ps->Clear();
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isPlaying());

    // Stopping ends emission; the particles alive play out.
    RunFrames(16, kFrame);
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_FALSE(ps->isEmitting());
    // Between playing and stopped lies a third state: emission has ended but live particles
    // remain, so both queries answer false.
    EXPECT_FALSE(ps->isStopped());
    EXPECT_EQ(ps->particleCount(), 4);
    // These 0.5 s equal one lifetime, so even a particle born on the last frame before Stop has
    // expired.
    RunFrames(32, kFrame);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isStopped());

    // Play after stop starts a new cycle; stop-and-clear empties at once.
    ps->Play();
    EXPECT_FLOAT_EQ(ps->time(), 0);
    RunFrames(16, kFrame);
    EXPECT_EQ(ps->particleCount(), 4);
    ps->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isStopped());

    // Deactivation stops and clears; without play on awake nothing is emitted until Play.
    ParticleSystem* idle = Emitter(0, 0, Color::white());
    RunFrames(16, kFrame);
    // Cleared before the object goes off, so that coming back on does not start the system again.
    idle->main().playOnAwake = false;
    idle->gameObject()->SetActive(false);
    EXPECT_EQ(idle->particleCount(), 0);
    EXPECT_TRUE(idle->isStopped());
    idle->gameObject()->SetActive(true);
    RunFrames(16, kFrame);
    EXPECT_EQ(idle->particleCount(), 0);
    EXPECT_FALSE(idle->isPlaying());
    idle->main().playOnAwake = true;  // on awake: every time the object comes back
    idle->gameObject()->SetActive(false);
    idle->gameObject()->SetActive(true);
    EXPECT_TRUE(idle->isPlaying());
}

TEST_F(ParticleSystemTest, NonLoopingSystemPlaysUntilItsLastParticleDies) {
    ParticleSystem* ps = Emitter(0, 0, Color::white());
    ps->main().loop = false;
    ps->main().duration = 0.5f;
    // At 0.625 s the births from 1/16 to 8/16 are over and those born after 0.125 s still live.
    // The last one, born at 0.5 s, dies at 1 s, within the next 32 frames.
    RunFrames(40, kFrame);  // past the cycle; particles of its end still live
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_GT(ps->particleCount(), 0);
    RunFrames(32, kFrame);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->isStopped());
    EXPECT_FALSE(ps->IsAlive());
}

TEST_F(ParticleSystemTest, ChildrenFollowUnlessAskedNotTo) {
    ParticleSystem* parent = Emitter(0, 0, Color::white());
    ParticleSystem* child = Emitter(0, 0, Color::white());
    child->transform()->SetParent(parent->transform(), false);
    // The flag decides whether the call reaches child systems; left out, it counts as true.
    parent->Stop(false);
    EXPECT_TRUE(child->isPlaying());
    parent->Stop();
    EXPECT_FALSE(child->isPlaying());
    parent->Play();
    EXPECT_TRUE(child->isPlaying());
    parent->Simulate(0.25f);
    EXPECT_EQ(child->particleCount(), 4);
    EXPECT_TRUE(child->isPaused());
    parent->Clear();
    EXPECT_EQ(child->particleCount(), 0);
}

TEST_F(ParticleSystemTest, StartColourShowsInPixelsAndEachParticleKeepsItsOwn) {
    PixelCamera();
    ParticleSystem* ps = Emitter(8, 8, Color(1, 0, 0, 1));
    ps->Simulate(0.25f);
    // A frame of zero length draws the scene without moving time on.
    RunFrames(1, 0);
    ExpectPx(7, 7, {255, 0, 0, 255});
    ExpectPx(9, 9, {255, 0, 0, 255});
    ExpectPx(11, 8, {0, 0, 0, 255});  // a 4-pixel quad around (8, 8)
    ExpectPx(20, 8, {0, 0, 0, 255});

    ps->main().startColor = Color(0, 1, 0, 0.5f);  // new particles only
    RunFrames(1, 0);
    ExpectPx(8, 8, {255, 0, 0, 255});
    // Four half-transparent quads on the same spot would build up to about 94 percent green, so
    // the blend can be checked with a single particle only.
    ps->emission().rateOverTime = 4;  // one particle: no overlap
    ps->Simulate(0.25f);
    RunFrames(1, 0);
    ExpectPx(8, 8, {0, 128, 0, -1}, 4);  // half alpha over black

    // Moving particles are drawn where they are, the emitter's transform placing them.
    ps->main().startColor = Color(0, 0, 1, 1);
    ps->main().startSpeed = 16;
    ps->main().startSize = 2;
    // The oldest particle will be 0.5 s old, and with the emitter's usual lifetime of 0.5 s it
    // would already be gone.
    ps->main().startLifetime = 1;
    ps->transform()->SetPosition({20, 2, 0});
    ps->Simulate(0.75f);  // three particles, 0.5, 0.25 and 0 s old: 8, 4 and 0 pixels up
    RunFrames(1, 0);
    ExpectPx(20, 10, {0, 0, 255, 255});
    ExpectPx(20, 6, {0, 0, 255, 255});
    ExpectPx(20, 2, {0, 0, 255, 255});
    // Quads of size 2 centred at heights 2 and 6 cover 1 to 3 and 5 to 7, so this pixel lies in
    // the gap between them.
    ExpectPx(20, 4, {0, 0, 0, 255});
    ps->Clear();
    RunFrames(1, 0);
    ExpectPx(20, 10, {0, 0, 0, 255});
}

TEST_F(ParticleSystemTest, RendererSortsByOrderAndTintsWithItsMaterial) {
    PixelCamera();
    ParticleSystem* red = Emitter(8, 8, Color(1, 0, 0, 1));
    ParticleSystem* blue = Emitter(8, 8, Color(0, 0, 1, 1));
    blue->emission().rateOverTime = 4;  // one particle: no overlap
    red->Simulate(0.25f);
    blue->Simulate(0.25f);
    // Nobody adds a renderer here: adding the particle system brings one along.
    auto* redR = red->GetComponent<ParticleSystemRenderer>();
    auto* blueR = blue->GetComponent<ParticleSystemRenderer>();
    ASSERT_NE(redR, nullptr);
    RunFrames(1, 0);
    ExpectPx(8, 8, {0, 0, 255, 255});  // same order: the later one on top
    redR->SetSortingOrder(1);
    RunFrames(1, 0);
    ExpectPx(8, 8, {255, 0, 0, 255});
    blueR->SetSortingOrder(2);
    RunFrames(1, 0);
    ExpectPx(8, 8, {0, 0, 255, 255});

    // The renderer's material multiplies the particle colour.
    blueR->SetSharedMaterial(MakeMaterial("Sprites/Default", Color(0, 0, 1, 0.5f)));
    RunFrames(1, 0);
    ExpectPx(8, 8, {128, 0, 128, -1}, 4);
}

TEST_F(ParticleSystemTest, TemplatesAuthorTheModules) {
    std::string error;
    // The system is listed ahead of its renderer. As a system brings its own renderer when there
    // is none, a mistake in this order would show up as two renderers or as a lost sorting order.
    auto tpl = TemplateReader::Read(std::string_view(R"({"format":1,"root":{"id":1,"name":"Fx",
      "transform":{"pos":[8,8,0]},
      "components":[{"type":"Engine.ParticleSystem","fields":{"main":{"startColor":[0,1,0,1],"startSpeed":0,
          "startSize":4,"startLifetime":0.5},"emission":{"rateOverTime":16},"shape":{"enabled":false}}},
        {"type":"Engine.ParticleSystemRenderer","fields":{"sortingOrder":3}}]}})"),
                                   TemplateReadOptions{"fx"}, &error);
    ASSERT_TRUE(tpl) << error;
    GameObject* go = Instantiate(*tpl);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->GetComponents<ParticleSystemRenderer>().size(), 1u);  // the authored one, none added
    EXPECT_EQ(go->GetComponent<ParticleSystemRenderer>()->sortingOrder(), 3);
    PixelCamera();
    // No Play call is needed: the instantiated system starts on awake and has 4 particles after
    // 0.25 s.
    RunFrames(16, kFrame);
    EXPECT_EQ(go->GetComponent<ParticleSystem>()->particleCount(), 4);
    ExpectPx(8, 8, {0, 255, 0, 255});
}

TEST_F(ParticleSystemTest, ScriptsDriveTheSystem) {
    Lua::LuaState lua;
    PublishAnim(lua);
    ParticleSystem* ps = Emitter(8, 8, Color::white());
    // Empties the system, so that the script's Play begins a new cycle and no white particle from
    // before is left.
    ps->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    // Go writes through ps.main and ps.emission, which must change the live modules and not
    // copies. Later reads the count before Simulate replaces the particles, then hands back four
    // values that the tuple below takes in the same order.
    lua.DoString(R"(
        function Go(ps)
            ps.main.startColor = Host.Engine.Color(1, 1, 0, 1)
            ps.main.startLifetime = 2
            ps.emission.rateOverTime = 32
            ps:Play()
            return ps.isPlaying
        end
        function Later(ps)
            local n = ps.particleCount
            ps:Simulate(0.5)
            local paused = ps.isPaused
            ps:Stop(true, Host.Engine.ParticleSystemStopBehavior.StopEmittingAndClear)
            return n, paused, ps.particleCount, ps.main.startLifetime
        end
        function Keep(ps) kept = ps.main end
        function Dead() return kept.startSize end
    )",
                 "particles");
    EXPECT_TRUE(lua.GetGlobal<Lua::LuaFunction>("Go").Call<bool>(ps));
    PixelCamera();
    RunFrames(16, kFrame);
    ExpectPx(8, 8, {255, 255, 0, 255});
    auto [n, paused, after, lifetime] =
        lua.GetGlobal<Lua::LuaFunction>("Later").Call<std::tuple<int, bool, int, float>>(ps);
    // The script's rate of 32 over 16 frames, 0.25 s, gives 8.
    EXPECT_EQ(n, 8);
    EXPECT_TRUE(paused);
    EXPECT_EQ(after, 0);
    EXPECT_FLOAT_EQ(lifetime, 2);
    // A module kept past its system's end says so instead of touching it.
    lua.GetGlobal<Lua::LuaFunction>("Keep").Call(ps);
    // Lua still holds the module in its global kept, while the system it belongs to is gone.
    Object::DestroyImmediate(ps->gameObject());
    try {
        lua.GetGlobal<Lua::LuaFunction>("Dead").Call<float>();
        ADD_FAILURE() << "no error";
    } catch (const Lua::LuaError& e) {
        EXPECT_NE(std::string(e.what()).find("the particle system is destroyed"), std::string::npos) << e.what();
    }
}

}  // namespace
