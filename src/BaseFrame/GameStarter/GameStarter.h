#pragma once
// The boot component of the first scene: device settings, the native bridge, start-up reports, registry and
// localization start, the update flow on a device, package set-up and the start scene. A resource update
// ends with a reload of the first scene, which runs the whole boot again.
#include <string>

#include "BaseFrame/Common/Singleton.h"
#include "platform/async/Task.h"
#include "platform/core/GameObject.h"
#include "platform/core/Routine.h"

namespace Tarvik {

class HUr;

class GameStarter : public Singleton<GameStarter> {
public:
    enum class EStartStage : int { Invalid = 0, HU = 1, InitEnv = 2 };

    static constexpr int msMaxLoadProgress = 5;
    static constexpr int kFirstReportCode = 40002;
    static constexpr double kSilentUpdateMiB = 30.0;
    static constexpr const char* kStartSceneFolder = "SceneStreamed";
    static constexpr const char* kPreloadWindow = "UIWindow/LoginWindow/LoginWindow";

    int LoadProgress = 0;
    EStartStage mStage = EStartStage::Invalid;
    int mReportCode = kFirstReportCode;
    std::string mStartSceneName;
    Engine::Ref<Engine::GameObject> windowCanvas;

    EStartStage GetStage() const { return mStage; }
    void SetStage(EStartStage stage) { mStage = stage; }
    float LoadPercent() const { return static_cast<float>(LoadProgress) / static_cast<float>(msMaxLoadProgress); }
    void SendReport();

    // A new persistent object named typeName with one T.
    template <class T>
    static T* InitSingletion(const std::string& typeName) {
        Engine::GameObject* go = Engine::GameObject::Create(typeName);
        T* t = go->AddComponent<T>();
        Engine::Object::DontDestroyOnLoad(go);
        return t;
    }

    // Destroys every content package and what was loaded from them, then loads the first scene again.
    static Engine::Routine ReloadScene();

    void Start() override;

private:
    Engine::Routine HideSplash();
    void InitGameSetting();
    Engine::Routine DelaySetOrentation();
    void SetUpGlobalSingleton();
    Engine::Task<void> StartGameAsync();
    Engine::Routine CoDoHU();
    Engine::Routine CoWaitUpdateNewAppConfirm(HUr* hur);
    Engine::Routine CoCheckResUpdate(HUr* hur);
    // Downloads and reloads; after a failed download asks again instead (Yes retries, Skip only with a
    // complete package).
    Engine::Routine DownloadAndReload(HUr* hur);
    // The user skipped the update: the local manifest, and with a complete package its language texts.
    // mBootGoesOn tells whether the boot continues with the local content.
    Engine::Routine TakeLocalContent();
    Engine::Task<void> InitDefaultAndAttachDLC();
    Engine::Routine OnClassLoaded();

    bool mBootGoesOn = false;
};

}  // namespace Tarvik
