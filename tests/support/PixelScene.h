#pragma once
// A camera that sees world units as screen pixels, and quads placed in those pixels.
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"

namespace TestSupport {

// An orthographic camera over a w x h screen, world (x, y) at pixel (x, y) from the bottom-left.
inline Engine::Camera* PixelCamera(int w, int h, Engine::Color clear = Engine::Color::black(), float depth = 0) {
    auto* go = Engine::GameObject::Create("Camera");
    go->transform()->SetPosition({w / 2.f, h / 2.f, -10});
    auto* cam = go->AddComponent<Engine::Camera>();
    cam->SetOrthographic(true);
    cam->SetOrthographicSize(h / 2.f);
    cam->SetBackgroundColor(clear);
    cam->SetDepth(depth);
    return cam;
}

// A quad renderer covering pixels [x0, x1) x [y0, y1) at depth z.
inline Engine::MeshRenderer* PixelQuad(float x0, float y0, float x1, float y1, Engine::Material* m, float z = 0) {
    auto* go = Engine::GameObject::Create("Quad");
    go->transform()->SetPosition({x0, y0, z});
    go->transform()->SetLocalScale({x1 - x0, y1 - y0, 1});
    go->AddComponent<Engine::MeshFilter>()->SetSharedMesh(Engine::Mesh::Quad());
    auto* r = go->AddComponent<Engine::MeshRenderer>();
    r->SetSharedMaterial(m);
    return r;
}

}  // namespace TestSupport
