/*
 * Shakes a camera from a coroutine and then puts it back at a rest pose. Enabling the component
 * ends other running shakes and sets isPlaying, which Update turns into PlayShake; that records
 * the rest pose and starts Shake. EndShake restores the pose when time runs out, the component is
 * disabled or another shake takes over. The main camera's rest pose is static and shared by all
 * instances.
 */
#include "CameraShake/CameraShake.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/TypeInfo.h"
#include "platform/core/World.h"
#include "platform/lua/Lua.h"
#include "platform/render/Camera.h"

using namespace Engine;

namespace {

std::function<float(float, float)>& Noise() {
    static std::function<float(float, float)> noise = Mathf::PerlinNoise;
    return noise;
}

// The engine's vector equality with zero.
bool IsZero(Vector3 v) { return Vector3::Dot(v, v) < 9.99999944e-11f; }

// Brings an angle into one turn: -30 gives 330 and 725 gives 5.
float Wrap360(float a) { return a - 360.f * std::floor(a / 360.f); }
Vector3 Wrap360(Vector3 e) { return {Wrap360(e.x), Wrap360(e.y), Wrap360(e.z)}; }

Transform* MainCameraTransform() {
    Camera* c = Camera::main();
    return c ? c->transform() : nullptr;
}

}  // namespace

void CameraShake::SetMainCamerPR(Vector3 position, Vector3 rotation) {
    MainCameraPosition = position;
    MainCameraRotation = rotation;
}

void CameraShake::SetNoise(std::function<float(float, float)> noise) {
    // An empty function selects Perlin noise again, so Noise() always holds something callable.
    Noise() = noise ? std::move(noise) : std::function<float(float, float)>(Mathf::PerlinNoise);
}

// In a 3D scene ShakeIn3d overrides IsUseMainCamera.
bool CameraShake::UsesMainCamera() const { return IsUseMainCamera && !(Is3DScene && ShakeIn3d); }

// Falls back to the main camera when the named object is not found; the result can still be null.
Transform* CameraShake::ShakenCamera() const {
    if (UsesMainCamera()) return MainCameraTransform();
    if (GameObject* three = GameObject::Find(kThreeCameraName)) return three->transform();
    return MainCameraTransform();
}

void CameraShake::OnEnable() {
    isPlaying = true;
    if (World* w = World::Current())
        for (CameraShake* other : w->FindObjectsOfType<CameraShake>()) {
            // This may clear the flag of the component being enabled too, so its own canUpdate is
            // set only after the loop.
            other->canUpdate = false;
            // A shake cut short ends now, before this one reads the rest pose.
            if (other != this && other->mShaking) {
                other->StopAllCoroutines();
                other->EndShake();
            }
        }
    canUpdate = true;
}

void CameraShake::OnDisable() {
    if (!mShaking) return;
    StopAllCoroutines();
    EndShake();
}

void CameraShake::Update() {
    if (isPlaying && IsEnabled) {
        // Cleared first, so one enable gives one shake. While IsEnabled is false the request stays
        // pending.
        isPlaying = false;
        PlayShake();
    }
}

void CameraShake::PlayShake() {
    StopAllCoroutines();
    mShaking = false;
    // The rest pose has to be recorded before the coroutine starts moving the camera.
    GetCameraPosition();
    StartCoroutine(Shake());
}

void CameraShake::GetCameraPosition() {
    if (UsesMainCamera()) {
        Transform* cam = MainCameraTransform();
        // A zero vector counts as not set. The current value is then used and, if it is not zero,
        // stored for later shakes. Position and rotation are checked separately.
        auto rest = [&](Vector3& stored, Vector3 current) {
            if (!IsZero(stored)) return stored;
            if (!IsZero(current)) {
                stored = current;
                Debug::LogError("未赋值相机位置");
            }
            return current;
        };
        m_cameraPosition = rest(MainCameraPosition, cam ? cam->localPosition() : Vector3{});
        m_cameraRotation = rest(MainCameraRotation, cam ? cam->localEulerAngles() : Vector3{});
        return;
    }
    if (Transform* cam = ShakenCamera()) {
        m_cameraPosition = cam->localPosition();
        m_cameraRotation = cam->localEulerAngles();
    }
}

Routine CameraShake::Shake() {
    Ref<Transform> camRef(ShakenCamera());
    if (!camRef) co_return;
    mShaking = true;
    Transform* cam = camRef.get();
    Vector3 base = Wrap360(cam->rotation().eulerAngles());
    const Vector3 toEffect = transform()->position() - cam->position();
    // The distance weakens the shake: 25 with a DistanceForce of 100 gives a damper of 0.75, and
    // from 100 on it is 0.
    const float distance = toEffect.Magnitude();
    // An effect practically at the camera has no usable direction; zero avoids the division and
    // leaves only the rotation shake.
    const Vector3 direction = distance > 1e-5f ? toEffect / distance : Vector3{};
    float clock = 0;
    const float randomStart = Random::Range(-1000.f, 1000.f);
    // No reach (DistanceForce <= 0) shakes nothing rather than giving a NaN pose.
    const float damper = DistanceForce > 0 ? 1 - std::min(1.f, distance / DistanceForce) : 0.f;
    Vector3 lastOffset;
    float elapsed = 0;
    // A Duration of 0 or less skips the loop, so the division by it below is never reached with
    // zero.
    while (elapsed < Duration && canUpdate) {
        // The camera may have gone away during the wait, so it is fetched anew each frame.
        cam = camRef.get();
        if (!cam) {
            mShaking = false;
            co_return;
        }
        const float dt = Time::deltaTime();
        elapsed += dt;
        // Elapsed time grows before this division, so the last frame can pass 1: 0.51 of 0.5
        // seconds gives 1.02.
        const float t = elapsed / Duration;
        const float k = ShakeCurve.Evaluate(t) * damper;
        // The clock advances by the current strength, so the oscillation slows as the curve fades.
        clock += k * dt;
        const float s = std::sin(clock * Speed);
        // The push is added to the current position, which keeps movement made by other code
        // during the shake.
        cam->SetPosition(cam->position() + direction * (dt * s * k * Magnitude * -0.5f));
        const float c = randomStart + t * Speed / 10;
        // If the rotation differs from what the last frame set, something else turned the camera,
        // and that becomes the new base. Otherwise the base stays, so offsets do not pile up.
        if (Quaternion::Dot(cam->rotation(), Quaternion::Euler(base + lastOffset)) <= 0.999999f)
            base = Wrap360(cam->rotation().eulerAngles());
        const float a = Magnitude * k * s * RotationDamper;
        const auto& noise = Noise();
        // The random start gives each shake its own stretch of noise. For noise from 0 to 1 the x
        // factor runs from -0.5 to 1.5, the others from -0.7 to 1.3.
        lastOffset = {(2 * noise(c + 1000, c + 1000) - 0.5f) * a, (2 * noise(c, 0) - 0.7f) * a, (2 * noise(0, c) - 0.7f) * a};
        cam->SetRotation(Quaternion::Euler(base + lastOffset));
        co_await NextFrame{};
    }
    EndShake();
}

void CameraShake::EndShake() {
    mShaking = false;
    // GetCameraPosition overwrites both members, so the pose recorded at the start is copied
    // first.
    const Vector3 keptPosition = m_cameraPosition, keptRotation = m_cameraRotation;
    GetCameraPosition();
    Transform* cam = ShakenCamera();
    if (!cam) return;
    // If the rest position has moved beyond the threshold meanwhile, for example through
    // SetMainCamerPR, the new pose wins; otherwise the recorded one is restored. Only position is
    // compared, and rotation follows the same choice.
    if (Vector3::Distance(m_cameraPosition, keptPosition) > kMoveThreshold) {
        cam->SetLocalPosition(m_cameraPosition);
        cam->SetLocalEulerAngles(m_cameraRotation);
    } else {
        cam->SetLocalPosition(keptPosition);
        cam->SetLocalEulerAngles(keptRotation);
    }
}

void RegisterCameraShakeTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterCoreTypes();
        constexpr FieldFlag kBoth = FieldFlag::Authored | FieldFlag::Script;
        TypeInfo::Register<CameraShake, MonoBehaviour>("CameraShake")
            .Field("Duration", &CameraShake::Duration, kBoth)
            .Field("Speed", &CameraShake::Speed, kBoth)
            .Field("Magnitude", &CameraShake::Magnitude, kBoth)
            .Field("DistanceForce", &CameraShake::DistanceForce, kBoth)
            .Field("RotationDamper", &CameraShake::RotationDamper, kBoth)
            .Field("IsEnabled", &CameraShake::IsEnabled, kBoth)
            .Field("IsUseMainCamera", &CameraShake::IsUseMainCamera, kBoth)
            .Field("ShakeIn3d", &CameraShake::ShakeIn3d, kBoth);
    });
}

// The static values go through getter and setter pairs, so a write from Lua changes the same value
// the shakes read. The recorded pose, isPlaying and canUpdate are published here but not in the
// type descriptor.
void PublishCameraShake(Lua::LuaState& lua) {
    Lua::Class<CameraShake>(lua, "CameraShake")
        .Base<MonoBehaviour>()
        .StaticProperty("MainCameraPosition", [] { return CameraShake::MainCameraPosition; },
                        [](Vector3 v) { CameraShake::MainCameraPosition = v; })
        .StaticProperty("MainCameraRotation", [] { return CameraShake::MainCameraRotation; },
                        [](Vector3 v) { CameraShake::MainCameraRotation = v; })
        .StaticProperty("Is3DScene", [] { return CameraShake::Is3DScene; }, [](bool v) { CameraShake::Is3DScene = v; })
        .Static("SetMainCamerPR", &CameraShake::SetMainCamerPR)
        .Static("SetIs3DScene", &CameraShake::SetIs3DScene)
        .ScriptFields()
        .Field("m_cameraPosition", &CameraShake::m_cameraPosition)
        .Field("m_cameraRotation", &CameraShake::m_cameraRotation)
        .Field("isPlaying", &CameraShake::isPlaying)
        .Field("canUpdate", &CameraShake::canUpdate)
        .Method("PlayShake", &CameraShake::PlayShake)
        .Method("GetCameraPosition", &CameraShake::GetCameraPosition);
}
