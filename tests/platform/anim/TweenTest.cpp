/*
 * Checks the tween engine by stepping frames and comparing the values that setters receive with
 * results worked out by hand. Most tests use linear easing, so a value follows directly from
 * elapsed time over duration. Single tweens come first, then sequences, kills and restarts by
 * target or id, destroyed targets, and callbacks that change tweens during a step. The last test
 * runs the same tween through different stepping paths and demands equal results. Many setters
 * write to locals of the test, so those must outlive the frames that step them.
 */
#include <gtest/gtest.h>

#include "platform/anim/Tweens.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {

class TweenTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Time::SetMaximumDeltaTime(10);  // whole-second steps
    }
    float value = 0;
    // The getter supplies the value to start from and the setter receives each new one; both work
    // on the fixture's own field.
    std::shared_ptr<ValueTween<float>> FloatTo(float end, float duration) {
        return Tweens::To([this] { return value; }, [this](float v) { value = v; }, end, duration);
    }
};

TEST_F(TweenTest, OneSecondTweenEndsExactlyAtOneSecondAndCompletesOnce) {
    int completes = 0, starts = 0;
    auto t = FloatTo(10, 1);
    t->SetEase(Ease::Linear).OnStart([&] { ++starts; }).OnComplete([&] { ++completes; });
    // A default frame is 1/60 s, so 30 frames reach the middle and the 60th must land on the end.
    RunFrames(30);
    EXPECT_NEAR(value, 5, 1e-4);
    RunFrames(29);
    EXPECT_LT(value, 10);
    EXPECT_EQ(completes, 0);
    RunFrames(1);
    // Exact equality on purpose: sixty summed frame times must not leave the tween just short of
    // its end or one frame late.
    EXPECT_EQ(value, 10.f);
    EXPECT_EQ(completes, 1);
    RunFrames(10);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(starts, 1);
    // The local pointer keeps the tween object itself alive, so its state can still be asked after
    // the engine has let go of it.
    EXPECT_FALSE(t->IsActive());  // auto-killed
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, DelayLoopsAndUnscaledTime) {
    value = 0;
    auto t = FloatTo(1, 1);
    t->SetEase(Ease::Linear).SetDelay(0.5f);
    RunFrames(1, 0.25);
    EXPECT_EQ(value, 0.f);
    RunFrames(1, 0.5);  // 0.25 s past the delay
    EXPECT_FLOAT_EQ(value, 0.25f);

    float yoyo = 0;
    int steps = 0;
    auto y = Tweens::To([&] { return yoyo; }, [&](float v) { yoyo = v; }, 1, 1);
    y->SetEase(Ease::Linear).SetLoops(3, LoopType::Yoyo).OnStepComplete([&] { ++steps; });
    // One loop up takes 1 s and 0.5 s of the way back follow, so the value is 0.5 with one loop
    // finished.
    RunFrames(1, 1.5);
    EXPECT_FLOAT_EQ(yoyo, 0.5f);  // on the way back
    EXPECT_EQ(steps, 1);
    RunFrames(1, 0.25);
    EXPECT_FLOAT_EQ(yoyo, 0.25f);
    // From 1.75 s to 3 s this one step crosses the loop ends at 2 s and 3 s, and each must report
    // its own step completion.
    RunFrames(1, 1.25);  // third loop forward, then done
    EXPECT_EQ(yoyo, 1.f);
    EXPECT_EQ(steps, 3);

    float restart = 0;
    auto r = Tweens::To([&] { return restart; }, [&](float v) { restart = v; }, 4, 1);
    r->SetEase(Ease::Linear).SetLoops(-1);
    // An endless tween at 1.25 s is a quarter into its second loop, and 0.25 * 4 = 1.
    RunFrames(1, 1.25);
    EXPECT_FLOAT_EQ(restart, 1.f);
    EXPECT_TRUE(r->IsPlaying());

    float unscaled = 0, scaled = 0;
    // SetUpdate(true) makes the tween follow unscaled time, so it moves on while the time scale is
    // 0.
    Tweens::To([&] { return unscaled; }, [&](float v) { unscaled = v; }, 1, 1)->SetEase(Ease::Linear).SetUpdate(true);
    Tweens::To([&] { return scaled; }, [&](float v) { scaled = v; }, 1, 1)->SetEase(Ease::Linear);
    Time::SetTimeScale(0);
    RunFrames(1, 0.5);
    EXPECT_FLOAT_EQ(unscaled, 0.5f);
    EXPECT_EQ(scaled, 0.f);
    Time::SetTimeScale(1);
}

TEST_F(TweenTest, SequenceTimings) {
    float a = 0, b = 0, c = 0;
    std::vector<std::string> log;
    auto seq = Tweens::NewSequence();
    auto ta = Tweens::To([&] { return a; }, [&](float v) { a = v; }, 1, 1);
    auto tb = Tweens::To([&] { return b; }, [&](float v) { b = v; }, 1, 1);
    auto tc = Tweens::To([&] { return c; }, [&](float v) { c = v; }, 1, 0.5f);
    ta->SetEase(Ease::Linear);
    tb->SetEase(Ease::Linear);
    tc->SetEase(Ease::Linear);
    // On the sequence's time line a runs from 0 to 1, the callback sits at 1, the interval lasts
    // until 1.5, and b runs from 1.5 to 2.5. Join starts c together with b, so it runs from 1.5 to
    // 2 and does not lengthen the whole.
    seq->Append(ta).AppendCallback([&] { log.push_back("after a"); }).AppendInterval(0.5f).Append(tb).Join(tc);
    // Added last but placed at time 0, so it must fire before the appended callback.
    seq->InsertCallback(0, [&] { log.push_back("start"); });
    seq->OnComplete([&] { log.push_back("done"); });
    EXPECT_FLOAT_EQ(seq->Duration(), 2.5f);
    RunFrames(1, 0.5);
    EXPECT_FLOAT_EQ(a, 0.5f);
    EXPECT_EQ(b, 0.f);
    // The step from 0.5 to 1.5 passes the callback at 1, which must still fire.
    RunFrames(1, 1.0);  // 1.5: a done, in the interval
    EXPECT_EQ(a, 1.f);
    EXPECT_EQ(b, 0.f);
    RunFrames(1, 0.25);  // 1.75: b and c started together
    EXPECT_FLOAT_EQ(b, 0.25f);
    EXPECT_FLOAT_EQ(c, 0.5f);
    RunFrames(1, 1.0);
    EXPECT_EQ(b, 1.f);
    EXPECT_EQ(c, 1.f);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "after a", "done"}));
    EXPECT_EQ(Tweens::ActiveCount(), 0);  // nested tweens are not stepped by themselves
}

TEST_F(TweenTest, KillAndRestartByTargetAndId) {
    auto* go = GameObject::Create("Mover");
    Transform* tr = go->transform();
    // With auto-kill off the finished move stays registered, which lets Restart find it by its
    // transform later.
    Tweens::LocalMove(tr, {10, 0, 0}, 1)->SetEase(Ease::Linear).SetAutoKill(false);
    float other = 0;
    // Lasts 10 s so that it is still running when it is killed by its id.
    Tweens::To([&] { return other; }, [&](float v) { other = v; }, 1, 10)->SetId("panel").SetEase(Ease::Linear);
    RunFrames(1, 0.5);
    EXPECT_FLOAT_EQ(tr->localPosition().x, 5);
    EXPECT_EQ(Tweens::Restart(tr), 1);
    EXPECT_FLOAT_EQ(tr->localPosition().x, 0);
    RunFrames(1, 1.0);
    EXPECT_FLOAT_EQ(tr->localPosition().x, 10);
    EXPECT_EQ(Tweens::Restart(tr), 1);  // kept after completing: restartable
    RunFrames(1, 0.25);
    EXPECT_FLOAT_EQ(tr->localPosition().x, 2.5f);

    EXPECT_EQ(Tweens::Kill(std::string("panel")), 1);
    // The first call already removed it, so nothing matches any more.
    EXPECT_EQ(Tweens::Kill(std::string("panel")), 0);
    const float frozen = other;
    RunFrames(1, 0.25);
    EXPECT_EQ(other, frozen);
    // The second argument completes the tween before killing it: the move is only halfway at this
    // point but jumps to 10.
    EXPECT_EQ(Tweens::Kill(tr, true), 1);
    EXPECT_FLOAT_EQ(tr->localPosition().x, 10);
}

TEST_F(TweenTest, DestroyedTargetIsKilledBeforeItWrites) {
    auto* go = GameObject::Create("Gone");
    int killed = 0;
    Tweens::Scale(go->transform(), 2, 1)->OnKill([&] { ++killed; });
    RunFrames(2);
    Object::DestroyImmediate(go);
    RunFrames(2);  // the setter would write into a freed transform
    // The loss of the target counts as a kill, so the callback runs, and just once although two
    // more frames follow.
    EXPECT_EQ(killed, 1);
    EXPECT_EQ(Tweens::ActiveCount(), 0);

    // Inside a sequence too.
    auto* go2 = GameObject::Create("Gone2");
    auto seq = Tweens::NewSequence();
    seq->Append(Tweens::LocalMove(go2->transform(), {1, 1, 1}, 1));
    RunFrames(1);
    Object::DestroyImmediate(go2);
    RunFrames(3);
    // The nested tween has lost its target, but the sequence around it carries on.
    EXPECT_TRUE(seq->IsActive());
}

TEST_F(TweenTest, ChangeValuesRewindAndSnap) {
    value = 0;
    auto t = FloatTo(10, 1);
    t->SetEase(Ease::Linear).SetAutoKill(false);
    RunFrames(1, 0.5);
    EXPECT_FLOAT_EQ(value, 5);
    // The run begins anew from 5 towards 20, so half a second gives 5 + 7.5 = 12.5.
    t->ChangeEndValue(20, true);  // from where it is now
    RunFrames(1, 0.5);
    EXPECT_FLOAT_EQ(value, 12.5f);
    // The value goes back to the kept start and runs from 5 to 0, which is 2.5 after half a
    // second.
    t->ChangeEndValue(0, false);  // keeps its start (5)
    RunFrames(1, 0.5);
    EXPECT_FLOAT_EQ(value, 2.5f);
    // The third number is a new duration: 1 s of 2 s is half of the way from 100 to 200.
    t->ChangeValues(100, 200, 2);
    RunFrames(1, 1);
    EXPECT_FLOAT_EQ(value, 150);
    // End and duration stay at 200 and 2 s, so a step of 2 s finishes the run.
    t->ChangeStartValue(0);
    RunFrames(1, 2);
    EXPECT_EQ(value, 200.f);
    EXPECT_TRUE(t->IsComplete());
}

TEST_F(TweenTest, CallbacksMayKillAndStartTweensMidStep) {
    float a = 0, b = 0, c = 0;
    // Declared ahead of the callback that captures it but filled after ta is made, so ta has its
    // turn first in a step.
    std::shared_ptr<ValueTween<float>> tb;
    auto ta = Tweens::To([&] { return a; }, [&](float v) { a = v; }, 1, 0.1f);
    tb = Tweens::To([&] { return b; }, [&](float v) { b = v; }, 1, 1);
    ta->OnComplete([&] {
        tb->Kill();
        Tweens::To([&] { return c; }, [&](float v) { c = v; }, 1, 0.5f)->SetEase(Ease::Linear);
    });
    RunFrames(1, 0.2);
    EXPECT_EQ(a, 1.f);
    EXPECT_EQ(b, 0.f);  // killed before its turn in the same step
    EXPECT_EQ(c, 0.f);  // new tweens start next frame
    RunFrames(1, 0.25);
    EXPECT_FLOAT_EQ(c, 0.5f);
    EXPECT_FALSE(tb->IsActive());
}

TEST_F(TweenTest, PathAndVectorTweens) {
    auto* go = GameObject::Create("Path");
    Transform* tr = go->transform();
    // The path starts at the object's position, the origin. Both halves are mirror images, so half
    // of the time falls on the waypoint (1, 1).
    auto p = Tweens::LocalPathMove(tr, {{1, 1, 0}, {2, 0, 0}}, 1);
    p->SetEase(Ease::Linear);
    RunFrames(1, 0.5);
    EXPECT_NEAR(tr->localPosition().x, 1, 1e-5);  // passes through the waypoint
    EXPECT_NEAR(tr->localPosition().y, 1, 1e-5);
    // A straight line from (1, 1) to (2, 0) would have a height of exactly 0.5 here.
    RunFrames(1, 0.25);
    EXPECT_GT(tr->localPosition().y, 0.5f);  // curved, not a straight line to (2, 0)
    RunFrames(1, 0.25);
    EXPECT_EQ(tr->localPosition(), (Vector3{2, 0, 0}));

    Color col{0, 0, 0, 0};
    Tweens::To([&] { return col; }, [&](Color c) { col = c; }, Color{1, 0.5f, 0, 1}, 1)->SetEase(Ease::Linear);
    RunFrames(1, 0.5);
    EXPECT_FLOAT_EQ(col.r, 0.5f);
    EXPECT_FLOAT_EQ(col.g, 0.25f);
}

}  // namespace

namespace {

// A tween with an update callback is stepped on its own every frame; one without runs in a lane between loop
// ends. Both must show the same values, across loops and changes made while running.
TEST_F(TweenTest, LaneSteppedTweensMatchTweensSteppedOnTheirOwn) {
    struct Case {
        const char* name;
        Ease ease;
        int loops;
        LoopType type;
        double dt;
    };
    // At 0.07 s a frame the 0.8 s loop does not divide evenly, so loop ends fall inside a step; at
    // 1/60 s a loop is 48 whole frames.
    const Case cases[] = {
        {"out quad once", Ease::OutQuad, 1, LoopType::Restart, 1.0 / 60},
        {"linear yoyo", Ease::Linear, 4, LoopType::Yoyo, 1.0 / 30},
        {"in-out quad forever", Ease::InOutQuad, -1, LoopType::Restart, 0.07},
        {"out back yoyo (through its function)", Ease::OutBack, 3, LoopType::Yoyo, 1.0 / 60},
    };
    for (const Case& c : cases) {
        float own = 0, lane = 0, direct = 0;
        int ownDone = 0, laneDone = 0, directDone = 0;
        auto a = Tweens::To([&] { return own; }, [&](float v) { own = v; }, 10, 0.8f);
        auto b = Tweens::To([&] { return lane; }, [&](float v) { lane = v; }, 10, 0.8f);  // through std::function
        auto d = Tweens::To([&] { return direct; }, [&](float v) { direct = v; }, 10.f, 0.8f);  // its own setter type
        // Auto-kill is off so that a tween that has finished can still be compared. The
        // single-loop case ends about 48 frames after its restart at frame 90, before the 160
        // frames are over.
        for (auto* t : {a.get(), b.get(), d.get()}) t->SetEase(c.ease).SetLoops(c.loops, c.type).SetAutoKill(false);
        a->OnUpdate([] {});
        a->OnComplete([&] { ++ownDone; });
        b->OnComplete([&] { ++laneDone; });
        d->OnComplete([&] { ++directDone; });
        for (int frame = 0; frame < 160; ++frame) {
            // Each change is made to all three tweens before the frame runs, so they enter every
            // step in the same state.
            if (frame == 20) a->Pause(), b->Pause(), d->Pause();
            if (frame == 30) a->Play(), b->Play(), d->Play();
            if (frame == 50) a->ChangeEndValue(-5, true), b->ChangeEndValue(-5, true), d->ChangeEndValue(-5, true);
            if (frame == 70) a->Goto(0.3f, true), b->Goto(0.3f, true), d->Goto(0.3f, true);
            if (frame == 90) a->Restart(), b->Restart(), d->Restart();
            RunFrames(1, c.dt);
            // Compared exactly, not within a margin: the two ways of stepping must produce the
            // same float.
            ASSERT_EQ(lane, own) << c.name << " frame " << frame;
            ASSERT_EQ(direct, own) << c.name << " frame " << frame;
            ASSERT_EQ(b->Elapsed(), a->Elapsed()) << c.name << " frame " << frame;
            ASSERT_EQ(d->Elapsed(), a->Elapsed()) << c.name << " frame " << frame;
            // Equal values would prove little if no tween ever ran in a lane. By this frame they
            // have been paused and resumed, so they must also have found their way back.
            if (frame == 40) {
                EXPECT_TRUE(b->InLane()) << c.name;
                EXPECT_TRUE(d->InLane()) << c.name;
                EXPECT_FALSE(a->InLane()) << c.name;
            }
        }
        EXPECT_EQ(laneDone, ownDone) << c.name;
        EXPECT_EQ(directDone, ownDone) << c.name;
        EXPECT_EQ(b->IsComplete(), a->IsComplete()) << c.name;
        EXPECT_EQ(d->IsComplete(), a->IsComplete()) << c.name;
        // The tweens do not end themselves, and their setters point at locals of this loop pass,
        // so they are killed before those go away.
        a->Kill();
        b->Kill();
        d->Kill();
    }

    // A callback that changes other tweens mid-step: each still steps once in that frame, in a lane or not.
    float x = 0, own = 0, lane = 0, direct = 0;
    auto first = Tweens::To([&] { return x; }, [&](float v) { x = v; }, 1, 0.5f);
    auto a = Tweens::To([&] { return own; }, [&](float v) { own = v; }, 10, 2);
    auto b = Tweens::To([&] { return lane; }, [&](float v) { lane = v; }, 10, 2);
    auto d = Tweens::To([&] { return direct; }, [&](float v) { direct = v; }, 10.f, 2.f);
    a->OnUpdate([] {});
    // This tween was made first and has its turn first, so its callback changes the other three in
    // the middle of a step they have not had yet.
    first->SetEase(Ease::Linear).OnComplete([&] {
        a->ChangeEndValue(-10, true);
        b->ChangeEndValue(-10, true);
        d->ChangeEndValue(-10, true);
    });
    for (int frame = 0; frame < 60; ++frame) {
        RunFrames(1, 1.0 / 30);
        ASSERT_EQ(lane, own) << "frame " << frame;
        ASSERT_EQ(direct, own) << "frame " << frame;
    }

    // One lane (one setter type): the first tween's setter kills the second mid-step; it writes no more.
    float xs[2] = {0, 0};
    std::shared_ptr<ValueTween<float>> tw[2];
    // Both tweens come from the same lambda expressions, so their setters share one type, which
    // puts them in one lane.
    auto make = [&](int i) {
        return Tweens::To([&xs, i] { return xs[i]; },
                          [&xs, &tw, i](float v) {
                              xs[i] = v;
                              // Runs again for each later value above 5, so Kill is also called on
                              // a tween that is already dead.
                              if (i == 0 && v > 5) tw[1]->Kill();
                          },
                          10.f, 1.f);
    };
    tw[0] = make(0);
    tw[1] = make(1);
    for (int frame = 0; frame < 60 && tw[1]->IsActive(); ++frame) {
        // Taken ahead of the frame: in the step that kills the second tween its value must stay as
        // it was.
        const float before = xs[1];
        RunFrames(1, 1.0 / 30);
        if (!tw[1]->IsActive()) {
            EXPECT_EQ(xs[1], before) << "frame " << frame;
        }
    }
    EXPECT_FALSE(tw[1]->IsActive());
    // Shows that the second tween did write before it was killed, so the check in the loop was not
    // met by a tween that never moved.
    EXPECT_GT(xs[1], 0);
    // Forty frames are about 1.33 s, more than the first tween's 1 s, so it finishes undisturbed
    // by the kill.
    RunFrames(40, 1.0 / 30);
    EXPECT_EQ(xs[0], 10);
}

}  // namespace
