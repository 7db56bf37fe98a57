#include "HUD/Common/Utils/Kolvo/KolvoToolsLua.h"

#include "HUD/Common/Utils/Kolvo/KolvoTools.h"
#include "platform/lua/Lua.h"

namespace Tarvik {

void PublishKolvoTools(Engine::Lua::LuaState& lua) {
    Engine::Lua::Class<KolvoTools>(lua, "Tarvik.KolvoTools").Static("GetMonyString", &KolvoTools::GetMonyString);
}

}  // namespace Tarvik
