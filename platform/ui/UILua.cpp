#include "platform/ui/UILua.h"

#include "platform/lua/Lua.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace Engine {

void PublishUI(Lua::LuaState& lua) {
    namespace L = Lua;
    L::Class<Graphic>(lua, "Engine.UI.Graphic").Base<MonoBehaviour>();
    L::Class<Text>(lua, "Engine.UI.Text")
        .Base<Graphic>()
        .Property("text", [](const Text& t) { return t.text(); }, [](Text& t, std::string v) { t.SetText(std::move(v)); });
    L::Class<RichTextLabel>(lua, "Engine.UI.RichTextLabel")
        .Base<Graphic>()
        .Property("text", [](const RichTextLabel& t) { return t.text(); },
                  [](RichTextLabel& t, std::string v) { t.SetText(std::move(v)); });
    L::Class<RtlRichTextLabel>(lua, "Engine.UI.RtlRichTextLabel").Base<RichTextLabel>();
    L::Class<Button>(lua, "Engine.UI.Button")
        .Base<MonoBehaviour>()
        .Property("interactable", &Button::interactable, &Button::SetInteractable)
        .Method("Press", &Button::Press);
    L::Class<Slider>(lua, "Engine.UI.Slider")
        .Base<MonoBehaviour>()
        .Property("value", &Slider::value, &Slider::SetValue);
    L::Class<Scrollbar>(lua, "Engine.UI.Scrollbar")
        .Base<MonoBehaviour>()
        .Property("value", &Scrollbar::value, &Scrollbar::SetValue);
}

}  // namespace Engine
