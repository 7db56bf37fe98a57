/*
 * Feeds a hit position and a running clock to a material. Start chooses between the sprite and the
 * image path, OnEnable and Hit restart the clock, and Update writes both values until totalTime
 * has passed. A startTime of 0 means idle.
 */
#include "HUD/Components/SetHitNetShader.h"

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/render/Material.h"

using namespace Engine;

void SetHitNetShader::RemoveSelf() {
    // The flag makes Update return at once, should it still be called on this component.
    mRemoved = true;
    Object::Destroy(this);
}

void SetHitNetShader::Start() {
    if (!spriteRender) spriteRender = Ref<SpriteRenderer>(GetComponent<SpriteRenderer>());
    if (spriteRender) {
        if (!spriteRender->sprite()) return RemoveSelf();
        isUI = false;
    } else {
        if (!uiImage) uiImage = Ref<Image>(GetComponent<Image>());
        if (!uiImage) return RemoveSelf();
        isUI = true;
    }
    if (!render) render = Ref<Renderer>(GetComponent<Renderer>());
}

void SetHitNetShader::OnEnable() {
    startTime = Time::timeAsDouble();
    // Enabling plays a hit at a random point, with x and y each between 0 and 1.
    info.x = Random::Range(0.f, 10.f) / 10.f;
    info.y = Random::Range(0.f, 10.f) / 10.f;
}

void SetHitNetShader::Hit(Vector2 pos) {
    startTime = Time::timeAsDouble();
    info.x = pos.x;
    info.y = pos.y;
}

Material* SetHitNetShader::target() const {
    if (isUI) return uiImage ? uiImage->material() : nullptr;
    return render ? render->sharedMaterial() : nullptr;
}

void SetHitNetShader::Update() {
    if (mRemoved || startTime <= 0) return;
    const double elapsed = Time::timeAsDouble() - startTime;
    if (Material* m = target()) {
        m->SetVector(keySize, info);
        m->SetFloat(keyTime, static_cast<float>(elapsed));
    }
    // Checked after the write, so the last value sent is just past totalTime.
    if (elapsed > totalTime) startTime = 0;
}
