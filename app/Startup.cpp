/*
 * Prepares the program before scripts run. RegisterSystem registers the engine and game types,
 * then fills EasyLuaGlobal with publishers, functions that each receive a Lua state and put one
 * module's functions into it. StartServices creates the logger object, loads canned file dialog
 * answers and, for an Android run, installs the stub shell. The two functions share no variables
 * here; what they set up lives in the modules they call.
 */
#include "Startup.h"

#include "BaseFrame/Common/AppSettings.h"
#include "BaseFrame/Common/BaseFrameCommonLua.h"
#include "BaseFrame/FileSystem/FileSystemLua.h"
#include "BaseFrame/GameStarter/BootTypes.h"
#include "BaseFrame/Localization/LocalizationTypes.h"
#include "BaseFrame/GameStarter/DebugSceneReference/Logger/LoggerLua.h"
#include "BaseFrame/GameStarter/DebugSceneReference/Logger/LoggerTypes.h"
#include "HUD/Common/LuaBehaviour/LuaBehaviourTypes.h"
#include "HUD/Common/LuaCallJava/LuaCallJavaLua.h"
#include "HUD/Common/Net/Socket/SocketLua.h"
#include "HUD/Common/SoundManager/SoundManagerLua.h"
#include "HUD/Common/Net/NetLua.h"
#include "HUD/Common/Utils/CaptureLua.h"
#include "HUD/Common/Utils/Kolvo/KolvoToolsLua.h"
#include "HUD/Games/Zururi/ZururiLua.h"
#include "CameraShake/CameraShake.h"
#include "TestDrAnime/TestDrAnime.h"
#include "HUD/Common/Utils/FoundationLua.h"
#include "HUD/Common/Utils/ScriptUtilsLua.h"
#include "HUD/Components/ComponentsLua.h"
#include "HUD/Common/UI/ListsLua.h"
#include "HUD/Common/UI/PointerWidgetsLua.h"
#include "HUD/UI/ConsoleLua.h"
#include "HUD/UI/WidgetsRenderLua.h"
#include "HUD/Components/EffectComponentsLua.h"
#include "HUD/Components/WidgetComponentsLua.h"
#include "Effects/EffectsLua.h"
#include "HUD/Common/Render/RenderLua.h"
#include "HUD/Common/UIExtension/UIExtensionLua.h"
#include "HUD/DataBase/DataBaseLua.h"
#include "HUD/VoiceSystem/VoiceSystemLua.h"
#include "HUD/EasyLua/Src/EasyLuaGlobal.h"
#include "HUD/Window/WindowTypes.h"
#include "HUD/TarvikMain/TarvikMainTypes.h"
#include "HUD/EasyLua/Src/LuaReloader.h"
#include "platform/shell/FileDialog.h"
#include "HUD/EasyLua/Src/EasyLuaTypes.h"
#include "BaseFrame/GameStarter/DebugSceneReference/Logger/AsyncLogger.h"
#include "platform/assets/Asset.h"
#include "platform/audio/AudioTypes.h"
#include "platform/ui/UILua.h"
#include "platform/ui/UITypes.h"
#include "platform/core/GameObject.h"
#include "platform/lua/Lua.h"
#include "platform/shell/StubShell.h"

namespace HubApp {

// Works in two passes: the C++ types are registered first, then the publishers that expose
// functions to Lua. A new module usually needs a line in both, though some have just one:
// Localization registers types without a publisher here, and LuaCallJava has a publisher without a
// type registration. Keep a new type in the first pass, so that it is known by the time a
// publisher refers to it.
void RegisterSystem() {
    Engine::RegisterAssetTypes();
    Tarvik::RegisterLuaBehaviourTypes();
    Tarvik::RegisterLoggerTypes();
    Tarvik::RegisterFileSystemTypes();
    Engine::RegisterUITypes();
    Engine::RegisterAudioTypes();
    RegisterSoundManagerTypes();
    Tarvik::RegisterCaptureTypes();
    Tarvik::RegisterLocalizationTypes();
    Tarvik::RegisterGameStarterTypes();
    Tarvik::RegisterFoundationTypes();
    RegisterNetTypes();
    RegisterComponentsTypes();
    Tarvik::RegisterVoiceTypes();
    Tarvik::RegisterKolvoTypes();
    Tarvik::RegisterZururiTypes();
    RegisterCameraShakeTypes();
    RegisterTestDrAnimeTypes();
    RegisterListsTypes();
    RegisterConsoleTypes();
    Tarvik::RegisterRenderEffectTypes();
    RegisterUIExtensionTypes();
    RegisterPointerWidgetTypes();
    RegisterEffectComponentTypes();
    RegisterWidgetComponentTypes();
    RegisterDelayEffectTypes();
    Tarvik::RegisterWindowTypes();
    Tarvik::Main::Lua::RegisterTarvikMainTypes();
    RegisterWidgetsRenderTypes();
    // Comes after the type registrations and closes the first pass; the calls below deal with
    // publishers.
    EasyLua::RegisterEasyLuaStatics();
    using EasyLua::EasyLuaGlobal;
    // Empties the list before it is filled, so that calling RegisterSystem a second time does not
    // leave each publisher in it twice.
    EasyLuaGlobal::ClearPublishers();
    // The functions are handed over by name and not called here; each one takes the Lua state it
    // is to fill as its argument.
    EasyLuaGlobal::AddPublisher(EasyLua::PublishEasyLua);
    EasyLuaGlobal::AddPublisher(Tarvik::PublishLuaBehaviour);
    EasyLuaGlobal::AddPublisher(Tarvik::PublishBaseFrameCommon);
    EasyLuaGlobal::AddPublisher(Tarvik::PublishLoggerToLua);
    EasyLuaGlobal::AddPublisher(Tarvik::PublishScriptUtils);
    EasyLuaGlobal::AddPublisher(Tarvik::PublishFoundationUtils);
    EasyLuaGlobal::AddPublisher(Tarvik::PublishCaptureUtils);
    EasyLuaGlobal::AddPublisher(Tarvik::PublishLuaCallJava);
    EasyLuaGlobal::AddPublisher(Tarvik::Database::PublishDataBaseToLua);
    EasyLuaGlobal::AddPublisher(Tarvik::PublishFileSystem);
    EasyLuaGlobal::AddPublisher(Engine::PublishUI);
    EasyLuaGlobal::AddPublisher(Net::Socket::PublishSocketToLua);
    // The demo content reads its peer addresses from the settings named "demo..." (nothing else).
    EasyLuaGlobal::AddPublisher([](Engine::Lua::LuaState& lua) {
        // Gives scripts one narrow view of the settings. The value is looked up at each call and
        // not when the function is published, so a script gets what AppSettings returns at that
        // moment.
        Engine::Lua::Publish(lua, "HubApp.DemoSetting", [](const std::string& key) -> std::optional<std::string> {
            // rfind with position 0 tests the start of the key alone: "demoVoiceToken" passes,
            // while "voiceRoomServer", "myDemo" and an empty key yield no value. The check is
            // case-sensitive and comes before the lookup, so a script cannot use this function to
            // read other settings.
            if (key.rfind("demo", 0) != 0) return std::nullopt;
            return Tarvik::AppSettings::GetValue(key);
        });
    });
    EasyLuaGlobal::AddPublisher(Tarvik::PublishGameStarter);
    EasyLuaGlobal::AddPublisher(PublishSoundManager);
    EasyLuaGlobal::AddPublisher(PublishNet);
    EasyLuaGlobal::AddPublisher(PublishComponents);
    EasyLuaGlobal::AddPublisher(PublishLists);
    EasyLuaGlobal::AddPublisher(PublishConsole);
    EasyLuaGlobal::AddPublisher(Tarvik::PublishRenderEffects);
    EasyLuaGlobal::AddPublisher(PublishPointerWidgets);
    EasyLuaGlobal::AddPublisher(PublishUIExtension);
    EasyLuaGlobal::AddPublisher(PublishEffectComponents);
    EasyLuaGlobal::AddPublisher(PublishWidgetComponents);
    EasyLuaGlobal::AddPublisher(PublishDelayEffects);
    EasyLuaGlobal::AddPublisher(Tarvik::PublishKolvoTools);
    EasyLuaGlobal::AddPublisher(Tarvik::PublishVoiceSystem);
    EasyLuaGlobal::AddPublisher(Tarvik::PublishZururi);
    EasyLuaGlobal::AddPublisher(PublishCameraShake);
    EasyLuaGlobal::AddPublisher(PublishTestDrAnime);
    EasyLuaGlobal::AddPublisher(Tarvik::PublishWindow);
    EasyLuaGlobal::AddPublisher(Tarvik::Main::Lua::PublishTarvikMain);
    EasyLuaGlobal::AddPublisher(Tarvik::PublishLuaReloader);
    EasyLuaGlobal::AddPublisher(PublishWidgetsRender);
}

// Returns the installed stub shell, or null when android is false, so the caller must allow for
// null. With a config file and android false, the dialog answers are still loaded but no shell is
// installed; with android true and no file, the shell runs on a default configuration and no
// answers are loaded.
std::shared_ptr<Engine::Shell::StubShell> StartServices(bool android, const std::string& shellConfig) {
    // The logger is created before the other services. Its object is marked to survive scene
    // loads, since logging has to go on when scenes change.
    Engine::GameObject* logger = Engine::GameObject::Create("TarvikLogger");
    Engine::Object::DontDestroyOnLoad(logger);
    logger->AddComponent<Tarvik::AsyncLogger>();
    // The file dialog's headless answers ("openFile", "saveFile") come from the same file.
    if (!shellConfig.empty()) Engine::Shell::FileDialog::LoadAnswers(shellConfig);
    // The same path is read twice when both apply, once for the dialog answers and once for the
    // shell configuration. An empty path means no file and is not passed to either loader.
    if (android) {
        auto config = shellConfig.empty() ? Engine::Shell::StubShellConfig{}
                                          : Engine::Shell::StubShellConfig::Load(shellConfig);
        return Engine::Shell::StubShell::Install(std::move(config));
    }
    return nullptr;
}

}  // namespace HubApp
