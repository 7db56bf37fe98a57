/*
 * Plays the part of the user answering permission requests, using tables behind one mutex. A
 * request settles its answer at once, then posts a task to the current world that records the
 * result and invokes the matching callback.
 */
#include "platform/shell/Permission.h"

#include <mutex>
#include <set>

#include "platform/core/Debug.h"
#include "platform/core/World.h"

namespace Engine::Android {
namespace {

struct State {
    std::mutex mutex;
    std::map<std::string, PermissionAnswer> answers;
    PermissionAnswer defaultAnswer = PermissionAnswer::Denied;
    std::set<std::string> granted;
    std::set<std::string> deniedForGood;
};

State& S() {
    static State s;
    return s;
}

}  // namespace

bool Permission::HasUserAuthorizedPermission(const std::string& name) {
    std::lock_guard lock(S().mutex);
    return S().granted.count(name) != 0;
}

void Permission::RequestUserPermission(const std::string& name, std::shared_ptr<PermissionCallbacks> callbacks) {
    PermissionAnswer answer;
    {
        std::lock_guard lock(S().mutex);
        auto& s = S();
        // Earlier outcomes win over configured answers: a granted name stays granted even if
        // SetAnswer now says Denied. The default applies to names without an entry.
        if (s.granted.count(name)) answer = PermissionAnswer::Granted;
        else if (s.deniedForGood.count(name)) answer = PermissionAnswer::DeniedForGood;
        else if (auto it = s.answers.find(name); it != s.answers.end()) answer = it->second;
        else answer = s.defaultAnswer;
    }
    World* w = World::Current();
    // Nothing is recorded on this path, so a name whose answer would be Granted stays
    // unauthorized.
    if (!w || !callbacks) {
        Debug::LogError("Permission request for " + name + " has no running world or callbacks");
        return;
    }
    // The answer is captured by value, so a SetAnswer call made before the task runs does not
    // alter it.
    w->Post([name, callbacks, answer] {
        {
            // The result is stored before the callback, which can then see the name as authorized.
            // The lock ends first as well, since a callback may call back into Permission.
            std::lock_guard lock(S().mutex);
            if (answer == PermissionAnswer::Granted) S().granted.insert(name);
            if (answer == PermissionAnswer::DeniedForGood) S().deniedForGood.insert(name);
        }
        switch (answer) {
            case PermissionAnswer::Granted: callbacks->PermissionGranted.Invoke(name); break;
            case PermissionAnswer::Denied: callbacks->PermissionDenied.Invoke(name); break;
            case PermissionAnswer::DeniedForGood: callbacks->PermissionDeniedAndDontAskAgain.Invoke(name); break;
        }
    });
}

void Permission::SetAnswer(const std::string& name, PermissionAnswer answer) {
    std::lock_guard lock(S().mutex);
    S().answers[name] = answer;
}

void Permission::SetDefaultAnswer(PermissionAnswer answer) {
    std::lock_guard lock(S().mutex);
    S().defaultAnswer = answer;
}

void Permission::SetAuthorized(const std::string& name, bool granted) {
    std::lock_guard lock(S().mutex);
    if (granted) {
        S().granted.insert(name);
        // Without this, a later revoke would bring back the old permanent denial instead of
        // letting the name be asked again.
        S().deniedForGood.erase(name);
    } else {
        S().granted.erase(name);
    }
}

void Permission::Reset() {
    std::lock_guard lock(S().mutex);
    S().answers.clear();
    S().granted.clear();
    S().deniedForGood.clear();
    S().defaultAnswer = PermissionAnswer::Denied;
}

}  // namespace Engine::Android
