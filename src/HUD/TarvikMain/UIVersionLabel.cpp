/*
 * Builds the version text by going from the Configs script global to its live instance, then to
 * the app and launch settings, and writes it to the label at start.
 */
#include "HUD/TarvikMain/UIVersionLabel.h"

#include "BaseFrame/Common/AppSettings.h"
#include "platform/ui/RichTextLabel.h"

namespace Tarvik::Main::Lua {

std::string UIVersionLabel::VersionText() {
    auto configs = LuaAcs::GetClass<IConfigs>();
    // Each null check names the member about to be called.
    if (!configs) throw Engine::Lua::LuaError("no such function Get");
    auto live = configs->Get();
    if (!live) throw Engine::Lua::LuaError("no such function appConfig");
    auto app = live->appConfig();
    if (!app) throw Engine::Lua::LuaError("no such function GetResVersion");
    const int res = app->GetResVersion();
    auto launch = live->launch();
    if (!launch) throw Engine::Lua::LuaError("no such function GetPackageName");
    // Without an app version the text begins "V.".
    return "V" + Tarvik::AppSettings::GetAppVersion().value_or("") + "." + std::to_string(res) + "." +
           launch->GetPackageName();
}

void UIVersionLabel::Start() {
    const std::string v = VersionText();
    if (Engine::RichTextLabel* l = text.get()) l->SetText(v);
}

}  // namespace Tarvik::Main::Lua
