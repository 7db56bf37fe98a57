// Camera shake: strength by distance, the newest effect taking over, the rest pose kept or moved, which camera
// shakes, and the camera restored when a shake is cut short. The noise is a constant.
#include <gtest/gtest.h>

#include <cmath>

#include "CameraShake/CameraShake.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/lua/Lua.h"
#include "platform/render/Camera.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {

class CameraShakeTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        RegisterCameraShakeTypes();
        // A constant makes the offsets repeatable. The tests that expect movement depend on this
        // value giving an offset other than zero.
        CameraShake::SetNoise([](float, float) { return 0.5f; });
        // Zero vectors stand for a rest pose that nobody has set, so the first shake of the main
        // camera has to read it from the camera.
        CameraShake::SetMainCamerPR({}, {});
        CameraShake::SetIs3DScene(false);
        auto* go = GameObject::Create("Main Camera");
        go->SetTag("MainCamera");
        go->AddComponent<Camera>();
        main = go->transform();
        main->SetLocalPosition(kRest);
    }
    void TearDown() override {
        CameraShake::SetNoise(nullptr);
        CameraShake::SetMainCamerPR({}, {});
        CameraShake::SetIs3DScene(false);
        EngineFixture::TearDown();
    }
    // An inactive effect: enabling it asks for a shake.
    CameraShake* Effect(Vector3 at, float duration = 0.5f, bool useMain = true) {
        auto* go = GameObject::Create("Boom");
        // Deactivated before the component is added, so that Duration and the other fields are in
        // place when a test activates the object.
        go->SetActive(false);
        go->transform()->SetPosition(at);
        auto* s = go->AddComponent<CameraShake>();
        s->Duration = duration;
        s->IsUseMainCamera = useMain;
        return s;
    }
    Transform* ThreeCamera(Vector3 at) {
        auto* t = GameObject::Create(CameraShake::kThreeCameraName)->transform();
        t->SetLocalPosition(at);
        // The tilt gives this camera a rotation other than identity, so a restore to zero angles
        // would be noticed.
        t->SetLocalEulerAngles({30, 0, 0});
        return t;
    }
    // Frames until the shake is over; the largest distance from `rest` seen meanwhile.
    float Watch(Transform* cam, Vector3 rest, int frames) {
        float most = 0;
        for (int i = 0; i < frames; ++i) {
            RunFrames(1, 0.02);
            most = std::max(most, Vector3::Distance(cam->localPosition(), rest));
            // The angle is in degrees and is divided by 100 to share one maximum with the
            // distance: a turn of 1 degree counts as 0.01. A shake that only rotates the camera is
            // therefore seen too.
            most = std::max(most, Quaternion::Angle(cam->localRotation(), Quaternion::Euler(restEuler)) / 100);
        }
        return most;
    }
    // Differs from the zero vector, which counts as unset.
    static constexpr Vector3 kRest{0, 0, -10};
    Vector3 restEuler;
    Transform* main = nullptr;
};

TEST_F(CameraShakeTest, StrengthFadesWithDistanceAndTheCameraIsAlwaysPutBack) {
    struct Case {
        const char* name;
        Vector3 effect;
        float distanceForce;
        bool moves;
    };
    // The camera stands at z = -10, so the effects at z = 0, 90 and 300 are 10, 100 and 310 away.
    // With a reach of 100 the second is exactly at the limit, where the strength has already
    // dropped to nothing.
    const Case cases[] = {
        {"near", {0, 0, 0}, 100, true},
        {"at the reach", {0, 0, 90}, 100, false},
        {"beyond it", {0, 0, 300}, 100, false},
        {"no reach", {0, 0, 0}, 0, false},
        {"negative reach", {0, 0, 0}, -5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraShake* s = Effect(c.effect);
        s->DistanceForce = c.distanceForce;
        s->gameObject()->SetActive(true);
        // 40 frames are 0.8 s, longer than the effect's 0.5 s, so the checks below see a finished
        // shake.
        const float most = Watch(main, kRest, 40);
        EXPECT_EQ(most > 1e-4f, c.moves) << most;
        EXPECT_FALSE(s->IsShaking());
        EXPECT_EQ(main->localPosition(), kRest);
        // A reach of 0 must not put a NaN into the rotation, for instance through a division by
        // the reach.
        EXPECT_TRUE(std::isfinite(main->localRotation().w));
        Object::DestroyImmediate(s->gameObject());
    }
    // The stored rest pose was filled from the camera once.
    EXPECT_EQ(CameraShake::MainCameraPosition, kRest);
}

TEST_F(CameraShakeTest, AnUnsetRestPoseIsTakenFromTheMainCameraWithAnError) {
    LogCapture log;
    CameraShake* s = Effect({0, 0, 0});
    s->gameObject()->SetActive(true);
    RunFrames(1, 0.02);
    EXPECT_TRUE(log.Contains("未赋值相机位置", LogType::Error));
    EXPECT_EQ(s->m_cameraPosition, kRest);
    // Drops the first error, so the last check speaks only for the second read.
    log.Clear();
    CameraShake::SetMainCamerPR({1, 2, -10}, {1, 0, 0});
    s->GetCameraPosition();
    EXPECT_EQ(s->m_cameraPosition, Vector3(1, 2, -10));
    EXPECT_FALSE(log.Contains("未赋值相机位置"));
}

TEST_F(CameraShakeTest, TheNewestEffectTakesOverAndTheFirstResetsAtOnce) {
    CameraShake* a = Effect({0, 0, 0}, 1.0f);
    CameraShake* b = Effect({1, 0, 0}, 0.5f);
    a->gameObject()->SetActive(true);
    // 0.2 s of A's 1 s: it is still running when B starts, so its stop below cannot be its own
    // end.
    Watch(main, kRest, 10);
    EXPECT_TRUE(a->IsShaking());
    EXPECT_NE(main->localPosition(), kRest);
    b->gameObject()->SetActive(true);
    // No frame has run since B was activated, so the activation itself stops A and puts the camera
    // back.
    EXPECT_FALSE(a->canUpdate);
    EXPECT_FALSE(a->IsShaking());
    EXPECT_EQ(main->localPosition(), kRest);
    // B runs its whole half second.
    RunFrames(20, 0.02);
    EXPECT_TRUE(b->IsShaking());
    RunFrames(10, 0.02);
    EXPECT_FALSE(b->IsShaking());
    EXPECT_EQ(main->localPosition(), kRest);
}

TEST_F(CameraShakeTest, ARestPoseMovedByMoreThanAUnitIsKeptASmallerMoveIsUndone) {
    struct Case {
        Vector3 newRest;
        Vector3 want;
    };
    // The rest moves by 3 in the first case and by 0.5 in the second. Only the first is over one
    // unit, so the second ends at the old rest.
    const Case cases[] = {{{0, 3, -10}, {0, 3, -10}}, {{0, 0.5f, -10}, kRest}};
    for (const Case& c : cases) {
        // The round before may have left another stored rest and a moved camera, so both start
        // again from kRest.
        CameraShake::SetMainCamerPR(kRest, {});
        main->SetLocalPosition(kRest);
        CameraShake* s = Effect({0, 0, 0});
        s->gameObject()->SetActive(true);
        RunFrames(5, 0.02);
        // Changed after 0.1 s of a 0.5 s shake, so the effect began with the old rest and ends
        // with the new one stored.
        CameraShake::SetMainCamerPR(c.newRest, {});
        RunFrames(40, 0.02);
        EXPECT_EQ(main->localPosition(), c.want) << c.newRest.y;
        Object::DestroyImmediate(s->gameObject());
    }
}

TEST_F(CameraShakeTest, WhichCameraShakes) {
    struct Case {
        const char* name;
        bool is3D, shakeIn3d, useMain, threeCamera;
        bool wantThree;
    };
    // ShakeIn3d picks the 3D camera only when the scene is 3D too, as the first two cases show.
    // The last case asks for a 3D camera that does not exist.
    const Case cases[] = {
        {"3D and ShakeIn3d beat IsUseMainCamera", true, true, true, true, true},
        {"main camera asked", false, true, true, true, false},
        {"not the main camera", false, false, false, true, true},
        {"no 3D camera: the main one", true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraShake::SetIs3DScene(c.is3D);
        CameraShake::SetMainCamerPR(kRest, {});
        Transform* three = c.threeCamera ? ThreeCamera({5, 5, 5}) : nullptr;
        CameraShake* s = Effect({0, 0, 0}, 0.5f, c.useMain);
        s->ShakeIn3d = c.shakeIn3d;
        s->gameObject()->SetActive(true);
        // 0.16 s is mid-shake; the 30 frames further down bring it to 0.76 s, past the end.
        RunFrames(8, 0.02);
        const bool threeMoved = three && three->localPosition() != Vector3(5, 5, 5);
        const bool mainMoved = main->localPosition() != kRest;
        EXPECT_EQ(threeMoved, c.wantThree);
        EXPECT_EQ(mainMoved, !c.wantThree);
        RunFrames(30, 0.02);
        if (three) {
            EXPECT_EQ(three->localPosition(), Vector3(5, 5, 5));
            // Removed at once, because the last case needs a scene with no 3D camera.
            Object::DestroyImmediate(three->gameObject());
        }
        EXPECT_EQ(main->localPosition(), kRest);
        Object::DestroyImmediate(s->gameObject());
    }
}

TEST_F(CameraShakeTest, AShakeCutShortRestoresTheCamera) {
    // A pooled effect deactivated mid-shake.
    CameraShake* s = Effect({0, 0, 0}, 1.0f);
    s->gameObject()->SetActive(true);
    RunFrames(10, 0.02);
    // Without an offset at this point, the restore check below would pass for nothing.
    ASSERT_NE(main->localPosition(), kRest);
    s->gameObject()->SetActive(false);
    EXPECT_EQ(main->localPosition(), kRest);

    // The 3D camera's rest pose is its current pose: a second effect taking over reads it only after the first
    // put the camera back, so no offset sticks.
    CameraShake::SetIs3DScene(true);
    Transform* three = ThreeCamera({5, 5, 5});
    const Quaternion threeRot = three->localRotation();
    CameraShake* a = Effect({0, 0, 0}, 1.0f, false);
    CameraShake* b = Effect({0, 1, 0}, 0.3f, false);
    a->gameObject()->SetActive(true);
    RunFrames(10, 0.02);
    ASSERT_NE(three->localPosition(), Vector3(5, 5, 5));
    b->gameObject()->SetActive(true);
    RunFrames(1, 0.02);
    // A's offset would show up here if B had read the pose before A restored it.
    EXPECT_EQ(b->m_cameraPosition, Vector3(5, 5, 5));
    RunFrames(30, 0.02);
    EXPECT_EQ(three->localPosition(), Vector3(5, 5, 5));
    // A quaternion and its negative are the same rotation, hence the absolute value. The limit
    // just under 1 leaves room for rounding.
    EXPECT_GT(std::fabs(Quaternion::Dot(three->localRotation(), threeRot)), 0.99999f);
}

TEST_F(CameraShakeTest, ScriptsSetTheStaticsAndTheFields) {
    Lua::LuaState lua;
    PublishCameraShake(lua);
    CameraShake* s = Effect({0, 0, 0});
    lua.SetGlobal("shake", s);
    lua.DoString(R"(
        Host.CameraShake.SetMainCamerPR({x = 1, y = 2, z = -10}, {x = 5, y = 0, z = 0})
        Host.CameraShake.SetIs3DScene(true)
        shake.Duration = 0.25
        shake.ShakeIn3d = true
    )", "test");
    EXPECT_EQ(CameraShake::MainCameraPosition, Vector3(1, 2, -10));
    EXPECT_EQ(CameraShake::MainCameraRotation, Vector3(5, 0, 0));
    EXPECT_TRUE(CameraShake::Is3DScene);
    EXPECT_EQ(s->Duration, 0.25f);
    EXPECT_TRUE(s->ShakeIn3d);
    // Neither Effect nor the script sets this field, so 100 is its default.
    EXPECT_EQ(lua.Eval<float>("return shake.DistanceForce", "test"), 100);
    EXPECT_TRUE(lua.Eval<bool>("return Host.CameraShake.Is3DScene", "test"));
}

}  // namespace
