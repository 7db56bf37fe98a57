#pragma once
// Messages by object name: the shell and the page call an operation by name on a named scene object
// with one text argument. Components declare which operations they accept.
#include <functional>
#include <string>
#include <typeindex>

#include "platform/core/Component.h"

namespace Engine::Shell {

class MessageRouter {
public:
    using Handler = std::function<bool(Component* target, const std::string& text)>;

    // Declares that components of type T accept `method` (idempotent; the first handler stays).
    template <class T>
    static void Register(const std::string& method, std::function<void(T&, const std::string&)> fn) {
        RegisterRaw(typeid(T), method, [fn = std::move(fn)](Component* c, const std::string& text) {
            T* t = dynamic_cast<T*>(c);
            if (!t) return false;
            fn(*t, text);
            return true;
        });
    }

    // Main thread: calls `method` on every component of the active object `objectName` that accepts it.
    // Returns false (and logs an error) when the object or a receiver is missing.
    static bool SendMessage(const std::string& objectName, const std::string& method, const std::string& text);
    // Any thread: delivers the message on the main thread in the next frame.
    static void PostMessage(std::string objectName, std::string method, std::string text);

private:
    static void RegisterRaw(std::type_index type, const std::string& method, Handler handler);
};

}  // namespace Engine::Shell
