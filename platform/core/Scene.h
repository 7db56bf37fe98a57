#pragma once
// A loaded scene: its root objects in order.
#include <string>
#include <vector>

namespace Engine {

class GameObject;

struct SceneData {
    int handle = 0;
    std::string name;
    std::string path;
    int buildIndex = -1;
    bool isLoaded = true;
    std::vector<GameObject*> roots;
};

}  // namespace Engine
