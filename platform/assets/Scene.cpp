/*
 * Copies a scene's identity out of the world's record and finds the live record again by handle on
 * each access, so a handle that outlives its scene yields null, zero roots or an empty list.
 */
#include "platform/assets/Scene.h"

#include "platform/core/World.h"

namespace Engine {

Scene::Scene(const SceneData* d) {
    if (!d) return;
    mHandle = d->handle;
    mName = d->name;
    mPath = d->path;
    mBuildIndex = d->buildIndex;
}

SceneData* Scene::data() const {
    World* w = World::Current();
    if (!w || mHandle == 0) return nullptr;
    if (w->DontDestroyScene()->handle == mHandle) return w->DontDestroyScene();
    for (SceneData* s : w->Scenes())
        if (s->handle == mHandle) return s;
    return nullptr;
}

int Scene::rootCount() const {
    SceneData* d = data();
    return d ? static_cast<int>(d->roots.size()) : 0;
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    SceneData* d = data();
    return d ? d->roots : std::vector<GameObject*>{};
}

}  // namespace Engine
