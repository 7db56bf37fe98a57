#pragma once
// An event a component holds: calls bound by name in templates, then runtime listeners.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/FieldInfo.h"

namespace Engine {

class PersistentEventBase {
public:
    struct Call {
        Ref<Object> target;
        std::string method;
        const MethodInfo* methodInfo = nullptr;  // null: the target type has no such method
        FieldValue arg;
        bool hasArg = false;
    };

    const std::vector<Call>& persistentCalls() const { return mCalls; }
    void SetPersistentCalls(std::vector<Call> calls) { mCalls = std::move(calls); }
    int GetPersistentEventCount() const { return static_cast<int>(mCalls.size()); }
    // Binds `method` of the target's registered type; false (nothing added) when it has none.
    bool AddPersistentCall(Object* target, const std::string& method, std::optional<FieldValue> arg = std::nullopt);
    void RemovePersistentCalls() { mCalls.clear(); }

protected:
    // A call with its own argument passes it; one without passes the event's argument when the
    // method takes that type, else the parameter's default. Dead targets are skipped.
    void InvokePersistent(const FieldValue* dynamicArg, const std::type_index* dynamicType) const;

private:
    std::vector<Call> mCalls;
};

template <class... Args>
class PersistentEvent : public PersistentEventBase {
    static_assert(sizeof...(Args) <= 1, "persistent events take at most one argument");

public:
    int AddListener(std::function<void(Args...)> fn) { return mListeners.Add(std::move(fn)); }
    void RemoveListener(int id) { mListeners.Remove(id); }
    void RemoveAllListeners() { mListeners.Clear(); }
    size_t ListenerCount() const { return mListeners.Count(); }

    // Persistent calls first, then runtime listeners; an exception stops the rest and reaches the caller.
    void Invoke(Args... args) const {
        if constexpr (sizeof...(Args) == 0) {
            InvokePersistent(nullptr, nullptr);
        } else {
            InvokeWith(args...);
        }
        mListeners.Invoke(args...);
    }

private:
    template <class A>
    void InvokeWith(const A& a) const {
        if (persistentCalls().empty()) return;
        FieldValue v;
        struct NoLocals : SnapshotContext {
            bool Local(const Object*, LocalTarget&) const override { return false; }
        } ctx;
        Codec<std::decay_t<A>>::Snapshot(&a, v, ctx);
        std::type_index t = typeid(std::decay_t<A>);
        InvokePersistent(&v, &t);
    }
    Event<Args...> mListeners;
};

}  // namespace Engine

#include "platform/core/TypeInfo.h"
