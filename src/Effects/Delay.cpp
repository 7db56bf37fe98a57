#include "Effects/Delay.h"

#include <algorithm>

#include "platform/core/GameObject.h"

namespace Common::Util {

using namespace Engine;

namespace {
// Negative delays count as 0.
float Seconds(float s) { return std::max(0.f, s); }
}  // namespace

void Delay::Start() {
    gameObject()->SetActive(false);
    Invoke("DelayFunc", Seconds(delayTime));
}

void Delay::OnEnable() {
    if (!m_bFlag) return;
    m_bFlag = false;
    Invoke("InvokeDelayFunc1", 0.01f);
}

void Delay::DelayFunc() {
    // Its own activation is no later activation: with the flag still set from an earlier appearance (a direct
    // InvokeDelayFunc), OnEnable would hide it again and the object would blink for ever.
    m_bFlag = false;
    gameObject()->SetActive(true);
    m_bFlag = true;
}

void Delay::InvokeDelayFunc() {
    if (gameObject()->activeInHierarchy()) StartCoroutine(EndOfFrameThenHide());
}

Routine Delay::EndOfFrameThenHide() {
    co_await WaitForEndOfFrame{};
    InvokeDelayFunc1();
}

void Delay::InvokeDelayFunc1() {
    Invoke("DelayFunc", Seconds(delayTime));
    gameObject()->SetActive(false);
}

void Delay::Stop() {
    CancelInvoke();
    m_bFlag = true;
}

}  // namespace Common::Util
