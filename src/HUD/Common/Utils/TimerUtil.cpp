/*
 * Runs callbacks after a delay or repeatedly as coroutines on one component, with a map from id to
 * coroutine. Timeout and Interval first go through InvokeCheck, which refuses an inactive object,
 * creates the map on first use and stops an earlier timer of that id.
 */
#include "HUD/Common/Utils/TimerUtil.h"

#include "platform/core/GameObject.h"

namespace Tarvik {

void TimerUtil::OnDestroy() {
    SingletonObject<TimerUtil>::OnDestroy();
    StopAllCoroutines();
    if (invokeLuaFuncs) invokeLuaFuncs->clear();
}

// Since -1 means refusal, an id of -1 never starts a timer.
int TimerUtil::InvokeCheck(int id) {
    if (!gameObject() || !gameObject()->activeInHierarchy()) return -1;
    if (!invokeLuaFuncs) invokeLuaFuncs = std::make_unique<std::unordered_map<int, Engine::Coroutine>>();
    if (invokeLuaFuncs->contains(id)) Clear(id);
    return id;
}

Engine::Routine TimerUtil::YieldInvokeWrap(float delay, Callback func) {
    co_await Engine::WaitForSeconds{delay};
    func();
}

Engine::Routine TimerUtil::YieldInvokeRepeatingWrap(float delay, float interval, Callback func) {
    co_await Engine::WaitForSeconds{delay};
    while (true) {
        // The interval is waited before the first call too: delay 2 and interval 0.5 call at about
        // 2.5, then 3.
        co_await Engine::WaitForSeconds{interval};
        func();
    }
}

int TimerUtil::Timeout(float delay, int id, Callback func) {
    if (InvokeCheck(id) == -1) return -1;
    Engine::Coroutine routine = StartCoroutine(YieldInvokeWrap(delay, std::move(func)));
    (*invokeLuaFuncs)[id] = routine;
    return id;
}

int TimerUtil::Interval(float delay, float interval, int id, Callback func) {
    if (InvokeCheck(id) == -1) return -1;
    Engine::Coroutine routine = StartCoroutine(YieldInvokeRepeatingWrap(delay, interval, std::move(func)));
    (*invokeLuaFuncs)[id] = routine;
    return id;
}

void TimerUtil::Clear(int id) {
    if (!invokeLuaFuncs) return;
    auto it = invokeLuaFuncs->find(id);
    if (it == invokeLuaFuncs->end()) return;
    // Stopped before its handle is erased.
    StopCoroutine(it->second);
    invokeLuaFuncs->erase(it);
}

}  // namespace Tarvik
