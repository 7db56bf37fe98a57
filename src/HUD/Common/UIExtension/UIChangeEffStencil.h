#pragma once
// Shared stencil copies of the materials of effect renderers and skeleton graphics placed inside masked UI: one
// copy per stencil id, source material and kind, counted; a component gives its renderers their sources back when
// destroyed, and a copy no one uses any more is freed.
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/core/Component.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Graphic.h"

class MaterialRefInfo {
public:
    std::unique_ptr<Engine::Material> material;
    int refCount = 0;
};

class UIChangeEffStencil : public Engine::MonoBehaviour {
public:
    void Awake() override;
    void OnDestroy() override;

    int stencilID = 0, StencilOp = 0, StencilComp = 0;
    std::vector<Engine::Ref<Engine::Renderer>> renderers;
    std::vector<Engine::Ref<Engine::Graphic>> skeletonUiGraphics;
    int materialID = 0;

    // Entries by (source material, kind: 0 renderer, 1 skeleton graphic), per stencil id.
    using Key = std::pair<const Engine::Material*, int>;
    static inline std::map<int, std::map<Key, MaterialRefInfo>> materialDic;

private:
    struct Switched {
        Engine::Ref<Engine::Renderer> renderer;
        Engine::Ref<Engine::Graphic> graphic;
        Engine::Ref<Engine::Material> source;
        int stencil;
        Key key;
    };
    Engine::Material* Take(Engine::Material* source, int kind, Switched& s);
    std::vector<Switched> mSwitched;
};
