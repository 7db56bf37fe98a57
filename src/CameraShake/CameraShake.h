#pragma once
// Shakes a camera each time an effect object is enabled, stronger the closer the effect is, then puts the camera
// back at its rest pose. Only the newest enabled instance shakes.
#include <functional>

#include "platform/anim/AnimationCurve.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Routine.h"

namespace Engine::Lua {
class LuaState;
}

class CameraShake : public Engine::MonoBehaviour {
public:
    static constexpr const char* kThreeCameraName = "FishThreeCamera";
    static constexpr float kMoveThreshold = 1;

    static inline Engine::Vector3 MainCameraPosition;
    static inline Engine::Vector3 MainCameraRotation;
    static inline bool Is3DScene = false;
    static void SetMainCamerPR(Engine::Vector3 position, Engine::Vector3 rotation);
    static void SetIs3DScene(bool is3D) { Is3DScene = is3D; }
    // The 2D noise of the rotation jitter (Perlin noise; tests inject their own). Empty restores the default.
    static void SetNoise(std::function<float(float, float)> noise);

    Engine::AnimationCurve ShakeCurve = Engine::AnimationCurve::EaseInOut(0, 1, 1, 0);
    float Duration = 2;
    float Speed = 22;
    float Magnitude = 1;
    float DistanceForce = 100;
    float RotationDamper = 2;
    bool IsEnabled = true;
    bool IsUseMainCamera = false;
    bool ShakeIn3d = false;
    Engine::Vector3 m_cameraPosition;
    Engine::Vector3 m_cameraRotation;
    bool isPlaying = false;
    bool canUpdate = false;

    void PlayShake();
    void GetCameraPosition();
    bool IsShaking() const { return mShaking; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    bool UsesMainCamera() const;
    Engine::Transform* ShakenCamera() const;
    Engine::Routine Shake();
    // Puts the camera at the kept rest pose, or at a new one when the rest pose moved by more than a unit.
    void EndShake();
    bool mShaking = false;
};

void RegisterCameraShakeTypes();
void PublishCameraShake(Engine::Lua::LuaState& lua);
