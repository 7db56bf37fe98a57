/*
 * Delivers a text message to the components of a named object through a table from method name to
 * typed handlers. Registration fills the table under a mutex; sending copies out the matching
 * handlers and offers the text to each live component in turn. Posting queues that same send on
 * the current world.
 */
#include "platform/shell/MessageRouter.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace Engine::Shell {
namespace {

using Handler = MessageRouter::Handler;

struct Entry {
    std::type_index type;
    Handler handler;
};

struct Table {
    std::mutex mutex;
    std::map<std::string, std::vector<Entry>> byMethod;
};

Table& T() {
    static Table t;
    return t;
}

}  // namespace

void MessageRouter::RegisterRaw(std::type_index type, const std::string& method, Handler handler) {
    std::lock_guard lock(T().mutex);
    auto& list = T().byMethod[method];
    for (const auto& e : list)
        if (e.type == type) return;
    list.push_back({type, std::move(handler)});
}

bool MessageRouter::SendMessage(const std::string& objectName, const std::string& method, const std::string& text) {
    GameObject* go = GameObject::Find(objectName);
    if (!go) {
        Debug::LogError("SendMessage: no active object named \"" + objectName + "\" for " + method);
        return false;
    }
    // Handlers are copied so that they run without the lock; one that registers or sends again
    // would otherwise deadlock on the non-recursive mutex.
    std::vector<Handler> handlers;
    {
        std::lock_guard lock(T().mutex);
        auto it = T().byMethod.find(method);
        if (it != T().byMethod.end())
            for (const auto& e : it->second) handlers.push_back(e.handler);
    }
    std::vector<Ref<Component>> targets;
    // Disabled components receive messages too; only the object must be active.
    for (const auto& c : go->Components())
        if (!c->IsDestroyed()) targets.emplace_back(c.get());
    bool received = false;
    for (auto& ref : targets) {
        for (const auto& h : handlers) {
            // Fetched anew before each handler, because an earlier one may have destroyed this
            // component.
            Component* c = ref.get();
            if (!c) break;
            bool handled = false;
            CallLogged([&] { handled = h(c, text); });
            // One handler per component is enough. If a base and a derived type both registered
            // the method, a derived component passes both casts, and the handler registered first
            // takes the message.
            if (handled) {
                received = true;
                break;
            }
        }
    }
    if (!received) Debug::LogError("SendMessage " + method + " has no receiver!");
    return received;
}

void MessageRouter::PostMessage(std::string objectName, std::string method, std::string text) {
    World* w = World::Current();
    if (!w) {
        Debug::LogError("SendMessage: no running world for " + method);
        return;
    }
    // The strings are moved into the task, which therefore does not depend on the caller's storage
    // when it runs later.
    w->Post([o = std::move(objectName), m = std::move(method), t = std::move(text)] { SendMessage(o, m, t); });
}

}  // namespace Engine::Shell
