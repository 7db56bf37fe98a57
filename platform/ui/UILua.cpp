#include "platform/ui/UILua.h"

#include "platform/lua/Lua.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace Engine {

void PublishUI(Lua::LuaState& lua) {
    namespace L = Lua;
    L::Class<Graphic>(lua, "Engine.UI.Graphic")
        .Base<MonoBehaviour>()
        .Property("color", &Graphic::color, &Graphic::SetColor)
        .Property("raycastTarget", &Graphic::raycastTarget, &Graphic::SetRaycastTarget)
        .Method("SetVerticesDirty", &Graphic::SetVerticesDirty)
        .Method("SetAllDirty", &Graphic::SetAllDirty);
    L::Class<Text>(lua, "Engine.UI.Text")
        .Base<Graphic>()
        .Property("text", [](const Text& t) { return t.text(); }, [](Text& t, std::string v) { t.SetText(std::move(v)); })
        .Property("fontSize", &Text::fontSize, &Text::SetFontSize)
        .Property("lineSpacing", &Text::lineSpacing, &Text::SetLineSpacing)
        .Property("supportRichText", &Text::supportRichText, &Text::SetSupportRichText)
        .Property("preferredWidth", [](const Text& t) { return t.preferredWidth(); })
        .Property("preferredHeight", [](const Text& t) { return t.preferredHeight(); });
    L::Class<RichTextLabel>(lua, "Engine.UI.RichTextLabel")
        .Base<Graphic>()
        .Property("text", [](const RichTextLabel& t) { return t.text(); },
                  [](RichTextLabel& t, std::string v) { t.SetText(std::move(v)); })
        .Property("fontSize", &RichTextLabel::fontSize, &RichTextLabel::SetFontSize)
        .Property("preferredWidth", [](const RichTextLabel& t) { return t.preferredWidth(); })
        .Property("preferredHeight", [](const RichTextLabel& t) { return t.preferredHeight(); })
        .Method("ForceMeshUpdate", &RichTextLabel::ForceMeshUpdate);
    L::Class<Image>(lua, "Engine.UI.Image")
        .Base<Graphic>()
        .Property("sprite", &Image::sprite, &Image::SetSprite)
        .Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount)
        .Property("preserveAspect", &Image::preserveAspect, &Image::SetPreserveAspect)
        .Method("SetNativeSize", &Image::SetNativeSize);
    L::Class<RawImage>(lua, "Engine.UI.RawImage")
        .Base<Graphic>()
        .Property("texture", &RawImage::texture, &RawImage::SetTexture)
        .Property("uvRect", &RawImage::uvRect, &RawImage::SetUvRect)
        .Method("SetNativeSize", &RawImage::SetNativeSize);
    L::Class<LayoutElement>(lua, "Engine.UI.LayoutElement")
        .Base<MonoBehaviour>()
        .Property("ignoreLayout", &LayoutElement::ignoreLayout, &LayoutElement::SetIgnoreLayout)
        .Property("minWidth", &LayoutElement::minWidth, &LayoutElement::SetMinWidth)
        .Property("minHeight", &LayoutElement::minHeight, &LayoutElement::SetMinHeight)
        .Property("preferredWidth", &LayoutElement::preferredWidth, &LayoutElement::SetPreferredWidth)
        .Property("preferredHeight", &LayoutElement::preferredHeight, &LayoutElement::SetPreferredHeight)
        .Property("flexibleWidth", &LayoutElement::flexibleWidth, &LayoutElement::SetFlexibleWidth)
        .Property("flexibleHeight", &LayoutElement::flexibleHeight, &LayoutElement::SetFlexibleHeight);
    L::Class<LayoutRebuilder>(lua, "Engine.UI.LayoutRebuilder")
        .Static("ForceRebuildLayoutImmediate", &LayoutRebuilder::ForceRebuildLayoutImmediate)
        .Static("MarkLayoutForRebuild", &LayoutRebuilder::MarkLayoutForRebuild);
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
