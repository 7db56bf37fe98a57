/*
 * Parses clips from JSON, keeps their events in time order, writes curve values into component
 * fields and calls event methods on components. Curves and events name their targets by string and
 * go through reflection, so a path, type, field or method that is not found is passed over
 * silently. FromJson is stricter: it gives up at the first part it finds malformed and says where
 * that was.
 */
#include "platform/anim/AnimationClip.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeInfo.h"
#include "platform/core/World.h"

namespace Engine {
namespace {

// Curves write numbers and vector parts, not object references, so this context and the snapshot
// one below have nothing to resolve.
struct NoContext : ApplyContext {
    Object* Resolve(const LocalTarget&) const override { return nullptr; }
};
struct NoSnapshot : SnapshotContext {
    bool Local(const Object*, LocalTarget&) const override { return false; }
};

// A number a float holds (finite, in range).
bool Finite(const nlohmann::json& j) {
    // The type test must come first, as get<double> throws on a string or an object. A value such
    // as 1e300 is finite as a double and is stopped by FLT_MAX.
    return j.is_number() && std::isfinite(j.get<double>()) && std::fabs(j.get<double>()) <= FLT_MAX;
}

// Index of a part name in a vector / colour value, -1 for none.
int PartIndex(std::string_view part) {
    // The two sets share positions, so "x" and "r" both give 0. The whole name must match: "xy"
    // gives -1.
    static constexpr std::string_view parts[][4] = {{"x", "y", "z", "w"}, {"r", "g", "b", "a"}};
    for (const auto& set : parts)
        for (int i = 0; i < 4; ++i)
            if (part == set[i]) return i;
    return -1;
}

// Every index other than 0 to 2 lands on w, so the caller has to rule out -1 first.
float& Part(Vector4& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }

// Writes one sampled value to the field that cc.field names. A plain name sets a whole scalar
// field; a name such as "color.a" reads the current vector, replaces one part and writes it back,
// so the other parts keep their values.
void WriteField(Component* c, const ClipCurve& cc, float value) {
    const TypeInfo* type = TypeInfo::Of(*c);
    if (!type) return;
    const size_t dot = cc.field.find('.');
    // Without a dot, find gives npos and substr then takes the whole string, so one line serves
    // both forms.
    const std::string_view name = std::string_view(cc.field).substr(0, dot);
    const FieldInfo* f = type->FindField(name);
    if (!f) return;
    void* self = type->Cast(c);
    FieldValue v;
    if (dot == std::string::npos) {
        switch (f->kind()) {
            // A curve is continuous, so a bool needs a threshold: 0.5 itself still counts as
            // false.
            case FieldKind::Bool: v.tag = FieldValue::Tag::Bool; v.b = value > 0.5f; break;
            case FieldKind::Int32: case FieldKind::Int64: case FieldKind::Enum:
                v.tag = FieldValue::Tag::Int;
                // Rounds to the nearest whole number, halves away from zero: 2.5 becomes 3 and
                // -2.5 becomes -3.
                v.i = static_cast<int64_t>(std::lround(value));
                break;
            case FieldKind::Float: case FieldKind::Double: v.tag = FieldValue::Tag::Float; v.d = value; break;
            default: return;
        }
    } else {
        const int part = PartIndex(std::string_view(cc.field).substr(dot + 1));
        if (part < 0) return;
        f->Snapshot(self, v, NoSnapshot{});
        // Only a field stored as a vector has parts to replace.
        if (v.tag != FieldValue::Tag::Vector) return;
        Part(v.v, part) = value;
    }
    f->Apply(self, v, NoContext{});
}

// Returns the first match in component order, so when an object has several components of the
// type, a curve drives just that one.
Component* FindComponent(GameObject* go, const TypeInfo& type) {
    for (const auto& c : go->Components())
        if (type.IsInstance(c.get())) return c.get();
    return nullptr;
}

}  // namespace

void AnimationClip::AddCurve(ClipCurve c) { mCurves.push_back(std::move(c)); }

// upper_bound places the event after those of equal time, so events at the same moment fire in the
// order they were added. The version count grows with each change, which lets a holder of a copied
// list notice that it is out of date.
void AnimationClip::AddEvent(AnimationEvent e) {
    auto it = std::upper_bound(mEvents.begin(), mEvents.end(), e.time,
                               [](float t, const AnimationEvent& x) { return t < x.time; });
    mEvents.insert(it, std::move(e));
    ++mEventsVersion;
}

void AnimationClip::SetEvents(std::vector<AnimationEvent> events) {
    // A stable sort keeps the given order among equal times, the same rule AddEvent follows.
    std::stable_sort(events.begin(), events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    mEvents = std::move(events);
    ++mEventsVersion;
}

// Applies every curve at a position inside the clip; wrapping or clamping for the wrap mode is the
// caller's work, as Animation::Advance does.
void AnimationClip::SampleAnimation(GameObject* root, float time) const {
    if (!IsAlive(root)) return;
    for (const ClipCurve& cc : mCurves) {
        // An empty path means the root itself. The target is looked up anew for each sample, so a
        // child that appears later is picked up.
        Transform* t = cc.path.empty() ? root->transform() : root->transform()->Find(cc.path);
        const TypeInfo* type = TypeInfo::Find(cc.type);
        if (!t || !type) continue;
        if (Component* c = FindComponent(t->gameObject(), *type)) WriteField(c, cc, cc.curve.Evaluate(time));
    }
}

// Calls the named method on each component of the object that has it registered, not just on the
// first.
void AnimationClip::SendEvent(GameObject* go, const AnimationEvent& e) {
    if (!IsAlive(go)) return;
    // Collected before any call, because a method may add or remove components while this loop
    // runs. One destroyed in the meantime reads as null and is skipped.
    std::vector<Ref<Component>> targets;
    for (const auto& c : go->Components()) targets.emplace_back(c.get());
    for (const Ref<Component>& ref : targets) {
        Component* c = ref.get();
        if (!c) continue;
        const TypeInfo* type = TypeInfo::Of(*c);
        const MethodInfo* m = type ? type->FindMethod(e.functionName) : nullptr;
        if (!m) continue;
        FieldValue arg;
        // The method's parameter type decides which of the event's three values is passed; a
        // method without a parameter gets null instead.
        if (const ValueType* p = m->param()) {
            switch (p->kind) {
                case FieldKind::String: arg.tag = FieldValue::Tag::String; arg.s = e.stringParameter; break;
                case FieldKind::Float: case FieldKind::Double:
                    arg.tag = FieldValue::Tag::Float;
                    arg.d = e.floatParameter;
                    break;
                case FieldKind::Int32: case FieldKind::Int64: case FieldKind::Enum:
                    arg.tag = FieldValue::Tag::Int;
                    arg.i = e.intParameter;
                    break;
                default: break;
            }
        }
        CallLogged([&] { m->Invoke(c, m->param() ? &arg : nullptr); });
    }
}

// Returns the clip, or null with "name: reason" in error if the caller gave one. Optional parts
// that are absent leave the clip's defaults in place.
std::unique_ptr<AnimationClip> AnimationClip::FromJson(std::string_view text, std::string name, std::string* error) {
    auto fail = [&](const std::string& what) -> std::unique_ptr<AnimationClip> {
        if (error) *error = name + ": " + what;
        return nullptr;
    };
    // With exceptions turned off, bad syntax yields a discarded value, which the next line tests.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return fail("not a JSON object");
    auto clip = std::make_unique<AnimationClip>(doc.value("name", name));
    if (doc.contains("length")) {
        if (!Finite(doc["length"]) || doc["length"].get<double>() < 0) return fail("length is not a finite number >= 0");
        clip->mLength = doc["length"].get<float>();
    }
    if (doc.contains("frameRate")) {
        if (!Finite(doc["frameRate"]) || doc["frameRate"].get<double>() <= 0) return fail("frameRate is not a positive number");
        clip->mFrameRate = doc["frameRate"].get<float>();
    }
    if (doc.contains("wrapMode")) {
        static const std::pair<const char*, WrapMode> modes[] = {{"Default", WrapMode::Default}, {"Once", WrapMode::Once},
            {"Loop", WrapMode::Loop}, {"PingPong", WrapMode::PingPong}, {"ClampForever", WrapMode::ClampForever}};
        const auto& w = doc["wrapMode"];
        auto it = std::find_if(std::begin(modes), std::end(modes),
                               [&](const auto& m) { return w.is_string() && w.get<std::string>() == m.first; });
        if (it == std::end(modes)) return fail("unknown wrapMode " + w.dump());
        clip->mWrapMode = it->second;
    }
    if (doc.contains("curves")) {
        if (!doc["curves"].is_array()) return fail("curves is not a list");
        int index = 0;
        for (const auto& c : doc["curves"]) {
            const std::string where = "curve " + std::to_string(index++);
            // value() falls back to a JSON null, so a missing entry and one that is not a string
            // fail the same test.
            if (!c.is_object() || !c.value("type", nlohmann::json()).is_string() ||
                !c.value("field", nlohmann::json()).is_string())
                return fail(where + ": needs a type and a field");
            ClipCurve cc;
            cc.path = c.value("path", "");
            cc.type = c["type"].get<std::string>();
            cc.field = c["field"].get<std::string>();
            if (!c.contains("keys") || !c["keys"].is_array()) return fail(where + " (" + cc.field + "): no keys");
            for (const auto& k : c["keys"]) {
                if (!k.is_array() || k.size() < 2 || k.size() > 4 ||
                    !std::all_of(k.begin(), k.end(), [](const nlohmann::json& x) { return Finite(x); }))
                    return fail(where + " (" + cc.field + "): a key is not [time, value, in, out] of finite numbers");
                // Tangents are optional: [0, 1] gets 0 for both, and [0, 1, 2] gets an in tangent
                // of 2 and an out tangent of 0.
                Keyframe kf{k[0].get<float>(), k[1].get<float>(), k.size() > 2 ? k[2].get<float>() : 0.f,
                            k.size() > 3 ? k[3].get<float>() : 0.f};
                cc.curve.AddKey(kf);
            }
            clip->mCurves.push_back(std::move(cc));
        }
    }
    if (doc.contains("events")) {
        if (!doc["events"].is_array()) return fail("events is not a list");
        std::vector<AnimationEvent> events;
        int index = 0;
        for (const auto& e : doc["events"]) {
            const std::string where = "event " + std::to_string(index++);
            if (!e.is_object() || !e.contains("time") || !Finite(e["time"]) ||
                !e.value("functionName", nlohmann::json()).is_string())
                return fail(where + ": needs a finite time and a functionName");
            AnimationEvent ev;
            ev.time = e["time"].get<float>();
            ev.functionName = e["functionName"].get<std::string>();
            ev.stringParameter = e.value("stringParameter", "");
            const auto fp = e.value("floatParameter", nlohmann::json(0));
            const auto ip = e.value("intParameter", nlohmann::json(0));
            // The comparison catches integers that do not fit: 3000000000 turns into -1294967296
            // as an int and is refused. 3.0 is refused too, since JSON reads it as a float.
            if (!Finite(fp) || !ip.is_number_integer() || ip.get<long long>() != ip.get<int>())
                return fail(where + ": bad parameter");
            ev.floatParameter = fp.get<float>();
            ev.intParameter = ip.get<int>();
            events.push_back(std::move(ev));
        }
        // SetEvents sorts, so the file may list its events in any order.
        clip->SetEvents(std::move(events));
    }
    return clip;
}

}  // namespace Engine
