#pragma once
// A shared clip: curves that write component fields of an object tree through TypeInfo, and timed events.
// Read from ".anim.json" (see content/README.md).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimationCurve.h"
#include "platform/assets/Asset.h"

namespace Engine {

class GameObject;
class FieldInfo;
class TypeInfo;

enum class WrapMode : int { Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

struct AnimationEvent {
    float time = 0;
    std::string functionName;
    std::string stringParameter;
    float floatParameter = 0;
    int intParameter = 0;
};

// One animated field: the child at `path` below the animated object ("" = itself), a component type and a field,
// optionally one part of a vector or colour field ("localPosition.x").
struct ClipCurve {
    std::string path, type, field;
    AnimationCurve curve;
};

class AnimationClip : public Asset {
public:
    AnimationClip() = default;
    explicit AnimationClip(std::string name) : Asset(std::move(name)) {}
    // Null and `error` set on bad input (naming the bad item).
    static std::unique_ptr<AnimationClip> FromJson(std::string_view text, std::string name, std::string* error);

    float length() const { return mLength; }
    void SetLength(float s) { mLength = s; }
    float frameRate() const { return mFrameRate; }
    void SetFrameRate(float f) { mFrameRate = f; }
    WrapMode wrapMode() const { return mWrapMode; }
    void SetWrapMode(WrapMode w) { mWrapMode = w; }
    const std::vector<ClipCurve>& curves() const { return mCurves; }
    void AddCurve(ClipCurve c);
    // Kept sorted by time; every user of the clip sees the change.
    const std::vector<AnimationEvent>& events() const { return mEvents; }
    void AddEvent(AnimationEvent e);
    void SetEvents(std::vector<AnimationEvent> events);
    // Bumped by every event change (so players can notice one).
    int eventsVersion() const { return mEventsVersion; }

    // Writes every curve's value at `time` into the tree under `root`; missing targets are skipped.
    void SampleAnimation(GameObject* root, float time) const;
    // Calls every component of `go` with a method named like the event, passing the event's parameter.
    static void SendEvent(GameObject* go, const AnimationEvent& e);

private:
    float mLength = 0, mFrameRate = 60;
    WrapMode mWrapMode = WrapMode::Default;
    std::vector<ClipCurve> mCurves;
    std::vector<AnimationEvent> mEvents;
    int mEventsVersion = 0;
};

}  // namespace Engine
