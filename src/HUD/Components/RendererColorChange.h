#pragma once
// Fades the renderers beneath its object through per-slot property blocks ("_Color" with the alpha replaced),
// leaving their shared materials alone; works only when the alpha changed.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/render/MaterialPropertyBlock.h"
#include "platform/render/Renderer.h"

class RendererColorChange : public Engine::MonoBehaviour {
public:
    void Start() override;
    void Update() override;
    void ReLoadRendererList();

    float alpha = 1;
    float mAlphaTemp = 0;
    std::string mColorPropName = "_Color";
    Engine::MaterialPropertyBlock mPropertyBlock;
    std::vector<Engine::Ref<Engine::Renderer>> mRendererList;
    bool isClear = false;

private:
    void Collect();
};
