/*
 * Declares the components that the asset tests build from JSON and copy. Kinds has a field for
 * each shape of value under test and notes which bound methods were called; Probe and Throwing
 * write their lifecycle events to one shared list, from which tests read the order. Call
 * RegisterTestTypes before using them by name, since files and copies find fields through the
 * registered descriptions.
 */
#pragma once
// Components with every field kind, and a probe that records lifecycle events.
#include <string>
#include <vector>

#include "platform/assets/TextAsset.h"
#include "platform/core/PersistentEvent.h"
#include "platform/core/TypeInfo.h"

namespace AssetsTest {

// The values have a gap, so a position in the list cannot pass for a value: High is the third
// member but equals 4.
enum class EMode { Low = 0, Normal = 3, High = 4 };

struct WaitComp {
    Engine::Ref<Engine::GameObject> waitArea;
    bool waitNeedBg = false;
};

struct Param {
    std::string name;
    int64_t intVal = 0;
    float floatVal = 0;
    Engine::Ref<Engine::Object> engineObj;
    // A vector of the type still being defined is allowed since C++17, as long as the type is
    // complete before the vector's members are used.
    std::vector<Param> arrObj;
};

class Kinds : public Engine::MonoBehaviour {
public:
    bool b = false;
    // Not zero, so a test can tell a field that was left alone from one that was reset; the
    // "default" text of s works the same way.
    int32_t i32 = 7;
    int64_t i64 = 0;
    float f = 0;
    double d = 0;
    std::string s = "default";
    EMode mode = EMode::Normal;
    Engine::Vector2 v2{};
    Engine::Vector3 v3{};
    Engine::Vector4 v4{};
    Engine::Quaternion q{};
    Engine::Color c{};
    Engine::Ref<Engine::GameObject> go;
    Engine::Ref<Engine::Transform> tr;
    Engine::Ref<Kinds> other;
    Engine::Ref<Engine::TextAsset> text;
    Engine::Ref<Engine::Object> any;
    WaitComp wait;
    std::vector<int32_t> ints;
    std::vector<bool> flags;
    std::vector<std::string> strs;
    std::vector<Param> params;
    std::vector<Engine::Ref<Engine::GameObject>> objs;
    Engine::PersistentEvent<> onClick;
    Engine::PersistentEvent<bool> onToggle;
    int runtime = 5;  // scripts only, never copied

    // Filled by the three methods below in the order they are called. A new copy starts with an
    // empty list.
    std::vector<std::string> calls;
    void OnButtonClick() { calls.push_back("click"); }
    void SetLabel(std::string v) { calls.push_back("label:" + v); }
    void OnToggleValueChange(bool v) { calls.push_back(std::string("toggle:") + (v ? "true" : "false")); }
};

// Logs "Awake <tag>", "OnEnable <tag>", "Start <tag>", "OnDestroy <tag>" to Events().
class Probe : public Engine::MonoBehaviour {
public:
    std::string tag;
    int32_t state = 0;
    Engine::Ref<Engine::Transform> parentAtAwake;
    std::string nameAtAwake;
    // Stays at -1 until Awake has run.
    int32_t stateAtAwake = -1;
    void Awake() override;
    void OnEnable() override { Events().push_back("OnEnable " + tag); }
    void Start() override { Events().push_back("Start " + tag); }
    void OnDestroy() override { Events().push_back("OnDestroy " + tag); }
    static std::vector<std::string>& Events();
};

// An authored property whose setter refuses negative values.
class Throwing : public Engine::MonoBehaviour {
public:
    int32_t value() const { return mValue; }
    void SetValue(int32_t v);
    // Uses Probe's list, so a wake-up during a failed build would be noticed by a check that the
    // list is empty.
    void Awake() override { Probe::Events().push_back("Awake throwing"); }

private:
    int32_t mValue = 0;
};

// A component type that is not registered.
class Unregistered : public Engine::MonoBehaviour {};

// May be called again at no cost: only the first call registers anything.
void RegisterTestTypes();

}  // namespace AssetsTest
