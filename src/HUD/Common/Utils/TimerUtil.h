#pragma once
// Timers on one scene component: a callback once after a delay or repeatedly, keyed by the caller's id
// (for scripts, the binding's reference number of the function, so the same function replaces its timer).
#include <functional>
#include <memory>
#include <unordered_map>

#include "BaseFrame/Common/SingletonObject.h"
#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace Tarvik {

class TimerUtil : public SingletonObject<TimerUtil> {
public:
    // The scheduled work, with its arguments bound; an exception ends that timer only (logged).
    using Callback = std::function<void()>;

    // Game-time (scaled) delay; returns id, or -1 when the timer's object is inactive.
    int Timeout(float delay, int id, Callback func);
    // First call after delay + interval, then every interval.
    int Interval(float delay, float interval, int id, Callback func);
    void Clear(int id);
    // -1 when inactive; otherwise clears a timer of the same id and returns id.
    int InvokeCheck(int id);

    static Engine::Routine YieldInvokeWrap(float delay, Callback func);
    static Engine::Routine YieldInvokeRepeatingWrap(float delay, float interval, Callback func);

    bool HasTimer(int id) const { return invokeLuaFuncs && invokeLuaFuncs->contains(id); }
    size_t TimerCount() const { return invokeLuaFuncs ? invokeLuaFuncs->size() : 0; }

    void OnDestroy() override;

private:
    std::unique_ptr<std::unordered_map<int, Engine::Coroutine>> invokeLuaFuncs;
};

}  // namespace Tarvik
