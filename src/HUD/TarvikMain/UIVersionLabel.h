#pragma once
// A label showing "V<app version>.<resource version>.<package name>", set once when it starts.
#include <string>

#include "HUD/TarvikMain/LuaObject.h"

namespace Engine {
class RichTextLabel;
}

namespace Tarvik::Main::Lua {

class UIVersionLabel : public LuaBehaviour {
public:
    Engine::Ref<Engine::RichTextLabel> text;

    static std::string VersionText();
    const char* BaseTypeName() const override { return "LuaBehaviour"; }
    void Start() override;
};

}  // namespace Tarvik::Main::Lua
