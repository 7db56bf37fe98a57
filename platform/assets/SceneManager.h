#pragma once
// Scene loading over the world's scenes. Built-in scenes come from the resources folder: the list
// "Scenes/build.json" ({"scenes":["Boot",...]}, index = build index) names files "Scenes/<name>.json".
// A load in single mode builds the new scene's objects inactive, destroys the old scenes' objects
// (objects kept with DontDestroyOnLoad stay), makes the new scene active and only then wakes its objects.
// Loads happen in the frame's scene-switch step: LoadScene in the step of the current frame (or of the
// next one when called between frames), LoadSceneAsync in a later frame.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/AsyncOperation.h"
#include "platform/assets/ObjectTemplate.h"
#include "platform/assets/Scene.h"
#include "platform/core/Event.h"

namespace Engine {

class GameObject;

enum class LoadSceneMode { Single = 0, Additive = 1 };

class SceneManager {
public:
    static Scene GetActiveScene();
    static bool SetActiveScene(const Scene& scene);
    static int sceneCount();
    static Scene GetSceneAt(int index);
    static Scene GetSceneByName(std::string_view name);
    static Scene GetSceneByBuildIndex(int buildIndex);  // a loaded scene with that index
    static int sceneCountInBuildSettings();
    // Name and path ("Scenes/Boot.json") of a build scene; empty when out of range.
    static std::string GetBuildSceneName(int buildIndex);

    // Errors (unknown scene, malformed file) are logged and change nothing.
    static void LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    static void LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    // Null (with an error) for an unknown scene; a malformed file ends the operation as failed.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    // A scene read elsewhere (content packages).
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::shared_ptr<const ObjectTemplate> scene, std::string name,
                                                          std::string path, LoadSceneMode mode = LoadSceneMode::Single);
    static void MoveGameObjectToScene(GameObject* go, const Scene& scene);

    static Event<Scene, LoadSceneMode>& sceneLoaded();
    static Event<Scene>& sceneUnloaded();
    static Event<Scene, Scene>& activeSceneChanged();  // (previous, new)

    // Reads the build list again (after Resources::SetRootPath), or sets it: paths below the resources folder.
    static void RefreshBuildScenes();
    static void SetBuildScenes(std::vector<std::string> paths);
};

}  // namespace Engine
