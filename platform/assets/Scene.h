#pragma once
// A scene as callers see it: a handle into the world's loaded scenes (invalid once unloaded).
#include <string>
#include <vector>

namespace Engine {

class GameObject;
struct SceneData;

class Scene {
public:
    Scene() = default;
    explicit Scene(const SceneData* data);

    int handle() const { return mHandle; }
    // Name, path and build index stay readable after the scene is unloaded.
    const std::string& name() const { return mName; }
    const std::string& path() const { return mPath; }
    int buildIndex() const { return mBuildIndex; }
    bool IsValid() const { return data() != nullptr; }
    bool isLoaded() const { return IsValid(); }
    int rootCount() const;
    std::vector<GameObject*> GetRootGameObjects() const;
    // The world's record of the scene; null once unloaded.
    SceneData* data() const;

    bool operator==(const Scene& o) const { return mHandle == o.mHandle; }

private:
    int mHandle = 0;
    int mBuildIndex = -1;
    std::string mName, mPath;
};

}  // namespace Engine
