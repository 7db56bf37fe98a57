/*
 * Loads a controller from JSON and keeps the registry from which state behaviours are made by type
 * name. FromJson turns state names into indices and stops at the first bad item, so a controller
 * it returns has a valid default state and valid transition ends. Parameters are read first, then
 * states, then the default state and transitions, because the later parts refer to the earlier
 * ones by name. Behaviour names are only stored here; Animator creates the objects through Create
 * each time it enters a state.
 */
#include "platform/anim/AnimatorController.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>

namespace Engine {
namespace {

// A function-local static is built on first use, so Register can run during another file's static
// initialisation. The transparent std::less<> lets Create search with a string_view without
// building a string.
std::map<std::string, StateMachineBehaviour::Factory, std::less<>>& Factories() {
    static std::map<std::string, StateMachineBehaviour::Factory, std::less<>> f;
    return f;
}

// Looks a JSON string up in a list of names and enum values; the match is exact. A non-string or
// unknown name gives false and leaves `out` as it was.
template <class E>
bool Named(const nlohmann::json& j, std::initializer_list<std::pair<const char*, E>> names, E& out) {
    if (!j.is_string()) return false;
    for (const auto& [n, v] : names)
        if (j.get<std::string>() == n) {
            out = v;
            return true;
        }
    return false;
}

// A number a float holds (finite, in range).
bool Finite(const nlohmann::json& j) {
    // The range is tested as a double before any cast: 1e39 is finite as a double but too large
    // for a float.
    return j.is_number() && std::isfinite(j.get<double>()) && std::fabs(j.get<double>()) <= FLT_MAX;
}

}  // namespace

void StateMachineBehaviour::Register(std::string typeName, Factory factory) {
    // Registering a name again replaces its earlier factory.
    Factories()[std::move(typeName)] = std::move(factory);
}

// Gives null for an unregistered name, which Animator::Enter skips. Since FromJson does not check
// these names, types may be registered after a controller is loaded.
std::unique_ptr<StateMachineBehaviour> StateMachineBehaviour::Create(std::string_view typeName) {
    auto it = Factories().find(typeName);
    return it == Factories().end() ? nullptr : it->second();
}

int AnimatorController::FindState(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    // AnimatorTransition uses -1 for "any state", so a failed lookup must be caught before it is
    // stored as a source.
    return -1;
}

// Keeps the order of the states; a clip shared by two states is listed once, and states without a
// clip add nothing.
std::vector<AnimationClip*> AnimatorController::animationClips() const {
    std::vector<AnimationClip*> out;
    for (const auto& s : states)
        if (AnimationClip* c = s.clip.get(); c && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    return out;
}

std::unique_ptr<AnimatorController> AnimatorController::FromJson(std::string_view text, std::string name,
                                                                 const ClipResolver& clips, std::string* error) {
    auto fail = [&](const std::string& what) -> std::unique_ptr<AnimatorController> {
        if (error) *error = name + ": " + what;
        return nullptr;
    };
    // With exceptions turned off, malformed text comes back as a discarded value, tested next.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return fail("not a JSON object");
    // The name is copied, not moved, because fail still puts it in front of later messages.
    auto c = std::make_unique<AnimatorController>(name);
    // A section that is absent reads as an empty array, so parameters and transitions are
    // optional.
    for (const auto& p : doc.value("parameters", nlohmann::json::array())) {
        AnimatorParameter ap;
        // The object test must come first, as value() throws on anything else. The null fallback
        // lets a missing name and a non-string name fail alike.
        if (!p.is_object() || !p.value("name", nlohmann::json()).is_string()) return fail("a parameter without a name");
        ap.name = p["name"].get<std::string>();
        if (!Named<AnimatorParameterType>(p.value("type", nlohmann::json()),
                                          {{"Float", AnimatorParameterType::Float}, {"Int", AnimatorParameterType::Int},
                                           {"Bool", AnimatorParameterType::Bool},
                                           {"Trigger", AnimatorParameterType::Trigger}},
                                          ap.type))
            return fail("parameter " + ap.name + ": unknown type");
        const auto d = p.value("default", nlohmann::json(0));
        // A boolean sets only defaultBool; a number sets both numeric defaults, so 2.7 is kept as
        // 2.7 and as 2.
        if (d.is_boolean()) ap.defaultBool = d.get<bool>();
        else if (Finite(d)) {
            ap.defaultFloat = d.get<float>();
            // Clamped first because casting a double outside int's range is undefined; 3e9 becomes
            // 2147483647.
            ap.defaultInt = static_cast<int>(std::clamp(d.get<double>(), -2147483648.0, 2147483647.0));
        } else
            return fail("parameter " + ap.name + ": bad default");
        // Names must be unique across types, because conditions refer to a parameter by name
        // alone.
        if (std::any_of(c->parameters.begin(), c->parameters.end(), [&](const auto& x) { return x.name == ap.name; }))
            return fail("duplicate parameter " + ap.name);
        c->parameters.push_back(std::move(ap));
    }
    for (const auto& s : doc.value("states", nlohmann::json::array())) {
        AnimatorStateDef st;
        if (!s.is_object() || !s.value("name", nlohmann::json()).is_string()) return fail("a state without a name");
        st.name = s["name"].get<std::string>();
        if (c->FindState(st.name) >= 0) return fail("duplicate state " + st.name);
        if (s.contains("clip")) {
            const std::string clipName = s["clip"].is_string() ? s["clip"].get<std::string>() : "";
            // Without a resolver every state that has a clip entry fails; a state with no such
            // entry simply keeps a null clip.
            AnimationClip* clip = clips ? clips(clipName) : nullptr;
            if (!clip) return fail("state " + st.name + ": unknown clip " + s["clip"].dump());
            st.clip = clip;
        }
        const auto speed = s.value("speed", nlohmann::json(1));
        if (!Finite(speed)) return fail("state " + st.name + ": bad speed");
        st.speed = speed.get<float>();
        for (const auto& b : s.value("behaviours", nlohmann::json::array())) {
            // A type name, or {"type": name, field: value...}.
            std::map<std::string, std::string> fields;
            if (b.is_object() && b.value("type", nlohmann::json()).is_string()) {
                // Strings are stored as they are, since dump() would add quotes; other values keep
                // their JSON text, such as 1.5 or true.
                for (const auto& [k, v] : b.items())
                    if (k != "type") fields[k] = v.is_string() ? v.get<std::string>() : v.dump();
                st.behaviours.push_back(b["type"].get<std::string>());
            } else if (b.is_string()) {
                st.behaviours.push_back(b.get<std::string>());
            } else {
                return fail("state " + st.name + ": a behaviour is not a type name");
            }
            // Added for a bare type name too, as an empty map, so that both lists keep the same
            // indices for Animator::Enter.
            st.behaviourFields.push_back(std::move(fields));
        }
        c->states.push_back(std::move(st));
    }
    // The default state is 0 unless named below, so at least one state has to exist.
    if (c->states.empty()) return fail("no states");
    if (doc.contains("defaultState")) {
        c->defaultState = doc["defaultState"].is_string() ? c->FindState(doc["defaultState"].get<std::string>()) : -1;
        if (c->defaultState < 0) return fail("unknown defaultState " + doc["defaultState"].dump());
    }
    int index = 0;
    for (const auto& t : doc.value("transitions", nlohmann::json::array())) {
        // Counted from 0, so the first entry is reported as "transition 0".
        const std::string where = "transition " + std::to_string(index++);
        AnimatorTransition tr;
        if (!t.is_object()) return fail(where + ": not an object");
        const auto from = t.value("from", nlohmann::json("Any"));
        if (!from.is_string()) return fail(where + ": bad from");
        // "Any", or no entry at all, leaves tr.from at -1. A misspelt source must be refused, or
        // its -1 from FindState would make the transition apply in any state.
        if (from.get<std::string>() != "Any") {
            tr.from = c->FindState(from.get<std::string>());
            if (tr.from < 0) return fail(where + ": unknown state " + from.dump());
        }
        tr.to = t.value("to", nlohmann::json()).is_string() ? c->FindState(t["to"].get<std::string>()) : -1;
        if (tr.to < 0) return fail(where + ": unknown target state " + t.value("to", nlohmann::json()).dump());
        // The presence of the key alone turns the exit time on, even for a value of 0.
        tr.hasExitTime = t.contains("exitTime");
        if (tr.hasExitTime) {
            if (!Finite(t["exitTime"])) return fail(where + ": bad exitTime");
            tr.exitTime = t["exitTime"].get<float>();
        }
        for (const auto& k : t.value("conditions", nlohmann::json::array())) {
            AnimatorCondition cond;
            if (!k.is_object() || !k.value("parameter", nlohmann::json()).is_string())
                return fail(where + ": a condition without a parameter");
            cond.parameter = k["parameter"].get<std::string>();
            // Caught at load, because Holds just returns false for an unknown parameter and the
            // transition would never be taken.
            if (std::none_of(c->parameters.begin(), c->parameters.end(),
                             [&](const auto& p) { return p.name == cond.parameter; }))
                return fail(where + ": unknown parameter " + cond.parameter);
            if (!Named<AnimatorConditionMode>(
                    k.value("mode", nlohmann::json("If")),
                    {{"If", AnimatorConditionMode::If}, {"IfNot", AnimatorConditionMode::IfNot},
                     {"Greater", AnimatorConditionMode::Greater}, {"Less", AnimatorConditionMode::Less},
                     {"Equals", AnimatorConditionMode::Equals}, {"NotEqual", AnimatorConditionMode::NotEqual}},
                    cond.mode))
                return fail(where + ": unknown mode " + k.value("mode", nlohmann::json()).dump());
            // If and IfNot ignore the threshold, so it may be left out.
            const auto th = k.value("threshold", nlohmann::json(0));
            if (!Finite(th)) return fail(where + ": bad threshold");
            cond.threshold = th.get<float>();
            tr.conditions.push_back(std::move(cond));
        }
        c->transitions.push_back(std::move(tr));
    }
    return c;
}

}  // namespace Engine
