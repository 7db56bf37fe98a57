/*
 * Gathers an object's children under one holder so the whole group can vanish and return while the
 * component's own object stays active to run the coroutine.
 */
#include "Effects/DelayCo.h"

#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace Tarvik {

using namespace Engine;

void DelayCo::Awake() {
    OnValidate();
    // The children are listed first because creating "Root" and moving children both change the
    // list being walked.
    std::vector<Transform*> children;
    for (int i = 0; i < transform()->childCount(); ++i) children.push_back(transform()->GetChild(i));
    mRoot = Ref<GameObject>(GameObject::Create("Root", transform()));
    for (Transform* c : children) c->SetParent(mRoot->transform(), false);
}

void DelayCo::OnValidate() { mWaiter = WaitForSeconds{delayTime}; }

void DelayCo::OnEnable() {
    if (delayTime <= 0 || !mRoot) return;
    mRoot->SetActive(false);
    StartCoroutine(ShowLater());
}

Routine DelayCo::ShowLater() {
    co_await mWaiter;
    if (mRoot) mRoot->SetActive(true);
}

}  // namespace Tarvik
