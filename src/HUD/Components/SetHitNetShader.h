#pragma once
// Drives a hit-net shader after a hit: every frame for totalTime seconds the material gets the hit point and size
// (keySize) and the seconds since the hit (keyTime). Works on a sprite renderer's shared material or on a UI
// image's material; without a usable sprite or image the component removes itself.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Image.h"

namespace Engine {
class Material;
}

class SetHitNetShader : public Engine::MonoBehaviour {
public:
    void Start() override;
    void OnEnable() override;
    void Update() override;
    // A hit at `pos` (0..1 in the shader's space): the time starts again at 0.
    void Hit(Engine::Vector2 pos);

    double totalTime = 10;
    Engine::Ref<Engine::Renderer> render;
    Engine::Ref<Engine::SpriteRenderer> spriteRender;
    Engine::Ref<Engine::Image> uiImage;
    bool isUI = false;
    double startTime = 0;
    Engine::Vector4 info{0.5f, 0.5f, 0.7f, 0.7f};
    std::string keyTime = "_HitNetTime";
    std::string keySize = "_HitNetSize";

private:
    Engine::Material* target() const;
    void RemoveSelf();
    bool mRemoved = false;
};
