/*
 * Publishes the UI components and their enums to a Lua state, binding script names to C++ getters,
 * setters and methods. Each class names its base, and a base published here comes before the
 * classes that build on it. Behaviour and MonoBehaviour are named as bases but not published here.
 * A property bound with a getter alone has no setter for scripts. Lambdas stand in where a value
 * is converted or where a C++ method takes more arguments than the script should pass.
 */
#include "platform/ui/UILua.h"

#include "platform/lua/Lua.h"
#include "platform/render/Material.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/Mask.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/RichTextDropdown.h"
#include "platform/ui/RichTextInputField.h"
#include "platform/ui/ScrollRect.h"

namespace Engine {

// The script names are the contract with the Lua code: renaming a C++ method is harmless as long
// as the string beside it stays, while changing a string breaks the scripts that use it.
void PublishUI(Lua::LuaState& lua) {
    namespace L = Lua;
    // Base of the drawn components below: Text, RichTextLabel, Image and RawImage link to it, so
    // the colour, material and dirty calls are bound once here and not repeated on them.
    L::Class<Graphic>(lua, "Engine.UI.Graphic")
        .Base<MonoBehaviour>()
        .Property("color", &Graphic::color, &Graphic::SetColor)
        .Property("raycastTarget", &Graphic::raycastTarget, &Graphic::SetRaycastTarget)
        .Property("material", &Graphic::material, &Graphic::SetMaterial)
        .Method("SetVerticesDirty", &Graphic::SetVerticesDirty)
        .Method("SetAllDirty", &Graphic::SetAllDirty);
    // The text getter returns a copy, since the lambda's return type drops the reference.
    // Assigning the same string again costs a comparison and no rebuild, because SetText returns
    // early. The preferred sizes are read-only and worked out on reading; the height uses the
    // rect's width at that moment. The overflow mode and the right-to-left flag are not published.
    L::Class<Text>(lua, "Engine.UI.Text")
        .Base<Graphic>()
        .Property("text", [](const Text& t) { return t.text(); }, [](Text& t, std::string v) { t.SetText(std::move(v)); })
        .Property("fontSize", &Text::fontSize, &Text::SetFontSize)
        .Property("alignment", &Text::alignment, &Text::SetAlignment)
        .Property("lineSpacing", &Text::lineSpacing, &Text::SetLineSpacing)
        .Property("supportRichText", &Text::supportRichText, &Text::SetSupportRichText)
        .Property("preferredWidth", [](const Text& t) { return t.preferredWidth(); })
        .Property("preferredHeight", [](const Text& t) { return t.preferredHeight(); });
    // Values for Text.alignment. They come from the C++ constants, so the row-by-row numbering
    // stays in one place: MiddleRight is row 1, column 2, thus 1 * 3 + 2 = 5. An anchor added to
    // the enum needs a line here to be reachable by name.
    L::Enum<TextAnchor>(lua, "Engine.TextAnchor")
        .Value("UpperLeft", TextAnchor::UpperLeft).Value("UpperCenter", TextAnchor::UpperCenter)
        .Value("UpperRight", TextAnchor::UpperRight).Value("MiddleLeft", TextAnchor::MiddleLeft)
        .Value("MiddleCenter", TextAnchor::MiddleCenter).Value("MiddleRight", TextAnchor::MiddleRight)
        .Value("LowerLeft", TextAnchor::LowerLeft).Value("LowerCenter", TextAnchor::LowerCenter)
        .Value("LowerRight", TextAnchor::LowerRight);
    // Not linked to Text: the two share only what Graphic publishes, and the property names they
    // have in common are bound separately.
    L::Class<RichTextLabel>(lua, "Engine.UI.RichTextLabel")
        .Base<Graphic>()
        .Property("text", [](const RichTextLabel& t) { return t.text(); },
                  [](RichTextLabel& t, std::string v) { t.SetText(std::move(v)); })
        .Property("fontSize", &RichTextLabel::fontSize, &RichTextLabel::SetFontSize)
        .Property("preferredWidth", [](const RichTextLabel& t) { return t.preferredWidth(); })
        .Property("preferredHeight", [](const RichTextLabel& t) { return t.preferredHeight(); })
        .Property("spriteAsset",
                  [](const RichTextLabel& t) {
                      // Scripts get plain sprite pointers, one for each reference and in the same
                      // order. The list is a new one, so changing it in a script does nothing to
                      // the label until it is assigned back.
                      std::vector<Sprite*> out;
                      for (const Ref<Sprite>& s : t.spriteAsset()) out.push_back(s.get());
                      return out;
                  },
                  [](RichTextLabel& t, std::vector<Sprite*> sprites) {
                      // Assigning replaces the whole list. To add one sprite, a script reads the
                      // list, appends to it and assigns the result.
                      std::vector<Ref<Sprite>> refs;
                      for (Sprite* s : sprites) refs.emplace_back(s);
                      t.SetSpriteAsset(std::move(refs));
                  })
        .Method("ForceMeshUpdate", &RichTextLabel::ForceMeshUpdate);
    // When the image is the fill of a Slider and its type is Filled, the slider writes fillAmount
    // on each of its updates and overwrites what a script set there.
    L::Class<Image>(lua, "Engine.UI.Image")
        .Base<Graphic>()
        .Property("sprite", &Image::sprite, &Image::SetSprite)
        .Property("type", &Image::type, &Image::SetType)
        .Property("fillMethod", &Image::fillMethod, &Image::SetFillMethod)
        .Property("fillOrigin", &Image::fillOrigin, &Image::SetFillOrigin)
        .Property("fillClockwise", &Image::fillClockwise, &Image::SetFillClockwise)
        .Property("fillCenter", &Image::fillCenter, &Image::SetFillCenter)
        .Property("fillAmount", &Image::fillAmount, &Image::SetFillAmount)
        .Property("preserveAspect", &Image::preserveAspect, &Image::SetPreserveAspect)
        .Method("SetNativeSize", &Image::SetNativeSize);
    // Filled is the type Slider::UpdateVisuals looks for; with the other three the slider moves
    // the fill rect's anchors instead.
    L::Enum<Image::Type>(lua, "Engine.UI.Image.Type")
        .Value("Simple", Image::Type::Simple).Value("Sliced", Image::Type::Sliced)
        .Value("Tiled", Image::Type::Tiled).Value("Filled", Image::Type::Filled);
    // Nested C++ enums are published under the name of their class, so scripts reach this one
    // through Engine.UI.Image.
    L::Enum<Image::FillMethod>(lua, "Engine.UI.Image.FillMethod")
        .Value("Horizontal", Image::FillMethod::Horizontal).Value("Vertical", Image::FillMethod::Vertical)
        .Value("Radial90", Image::FillMethod::Radial90).Value("Radial180", Image::FillMethod::Radial180)
        .Value("Radial360", Image::FillMethod::Radial360);
    L::Class<RawImage>(lua, "Engine.UI.RawImage")
        .Base<Graphic>()
        .Property("texture", &RawImage::texture, &RawImage::SetTexture)
        .Property("uvRect", &RawImage::uvRect, &RawImage::SetUvRect)
        .Method("SetNativeSize", &RawImage::SetNativeSize);
    // Lives under Engine, not Engine.UI, as do Canvas, CanvasGroup and TextAnchor.
    L::Enum<RenderMode>(lua, "Engine.RenderMode")
        .Value("ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay)
        .Value("ScreenSpaceCamera", RenderMode::ScreenSpaceCamera)
        .Value("WorldSpace", RenderMode::WorldSpace);
    // Linked to Behaviour and not MonoBehaviour, as are CanvasScaler, CanvasGroup and Mask below,
    // so what is published on MonoBehaviour is not reached through this link. isRootCanvas and
    // rootCanvas have getters only.
    L::Class<Canvas>(lua, "Engine.Canvas")
        .Base<Behaviour>()
        .Property("renderMode", &Canvas::renderMode, &Canvas::SetRenderMode)
        .Property("worldCamera", &Canvas::worldCamera, &Canvas::SetWorldCamera)
        .Property("planeDistance", &Canvas::planeDistance, &Canvas::SetPlaneDistance)
        .Property("sortingOrder", &Canvas::sortingOrder, &Canvas::SetSortingOrder)
        .Property("sortingLayerID", &Canvas::sortingLayerID, &Canvas::SetSortingLayerID)
        .Property("overrideSorting", &Canvas::overrideSorting, &Canvas::SetOverrideSorting)
        .Property("scaleFactor", &Canvas::scaleFactor, &Canvas::SetScaleFactor)
        .Property("isRootCanvas", &Canvas::isRootCanvas)
        .Property("rootCanvas", &Canvas::rootCanvas);
    // Its scaleFactor is bound to the scaler's own accessors, separate from the property of the
    // same name on Canvas.
    L::Class<CanvasScaler>(lua, "Engine.UI.CanvasScaler")
        .Base<Behaviour>()
        .Property("uiScaleMode", &CanvasScaler::uiScaleMode, &CanvasScaler::SetUiScaleMode)
        .Property("scaleFactor", &CanvasScaler::scaleFactor, &CanvasScaler::SetScaleFactor)
        .Property("referenceResolution", &CanvasScaler::referenceResolution, &CanvasScaler::SetReferenceResolution)
        .Property("screenMatchMode", &CanvasScaler::screenMatchMode, &CanvasScaler::SetScreenMatchMode)
        .Property("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight, &CanvasScaler::SetMatchWidthOrHeight);
    L::Enum<CanvasScaler::ScaleMode>(lua, "Engine.UI.CanvasScaler.ScaleMode")
        .Value("ConstantPixelSize", CanvasScaler::ScaleMode::ConstantPixelSize)
        .Value("ScaleWithScreenSize", CanvasScaler::ScaleMode::ScaleWithScreenSize)
        .Value("ConstantPhysicalSize", CanvasScaler::ScaleMode::ConstantPhysicalSize);
    L::Enum<CanvasScaler::ScreenMatchMode>(lua, "Engine.UI.CanvasScaler.ScreenMatchMode")
        .Value("MatchWidthOrHeight", CanvasScaler::ScreenMatchMode::MatchWidthOrHeight)
        .Value("Expand", CanvasScaler::ScreenMatchMode::Expand)
        .Value("Shrink", CanvasScaler::ScreenMatchMode::Shrink);
    // A group's interactable also counts for the controls below it: Selectable::IsInteractable
    // asks the groups, so a control can ignore clicks while its own flag is true.
    L::Class<CanvasGroup>(lua, "Engine.CanvasGroup")
        .Base<Behaviour>()
        .Property("alpha", &CanvasGroup::alpha, &CanvasGroup::SetAlpha)
        .Property("interactable", &CanvasGroup::interactable, &CanvasGroup::SetInteractable)
        .Property("blocksRaycasts", &CanvasGroup::blocksRaycasts, &CanvasGroup::SetBlocksRaycasts)
        .Property("ignoreParentGroups", &CanvasGroup::ignoreParentGroups, &CanvasGroup::SetIgnoreParentGroups);
    L::Class<Mask>(lua, "Engine.UI.Mask")
        .Base<Behaviour>()
        .Property("showMaskGraphic", &Mask::showMaskGraphic, &Mask::SetShowMaskGraphic);
    // preferredWidth and preferredHeight can be assigned here, unlike on Text and RichTextLabel,
    // where they are results of the text layout.
    L::Class<LayoutElement>(lua, "Engine.UI.LayoutElement")
        .Base<MonoBehaviour>()
        .Property("ignoreLayout", &LayoutElement::ignoreLayout, &LayoutElement::SetIgnoreLayout)
        .Property("minWidth", &LayoutElement::minWidth, &LayoutElement::SetMinWidth)
        .Property("minHeight", &LayoutElement::minHeight, &LayoutElement::SetMinHeight)
        .Property("preferredWidth", &LayoutElement::preferredWidth, &LayoutElement::SetPreferredWidth)
        .Property("preferredHeight", &LayoutElement::preferredHeight, &LayoutElement::SetPreferredHeight)
        .Property("flexibleWidth", &LayoutElement::flexibleWidth, &LayoutElement::SetFlexibleWidth)
        .Property("flexibleHeight", &LayoutElement::flexibleHeight, &LayoutElement::SetFlexibleHeight);
    // Static functions, called without an instance. Text already marks its layout when a property
    // changes, so scripts need not do so after editing one.
    L::Class<LayoutRebuilder>(lua, "Engine.UI.LayoutRebuilder")
        .Static("ForceRebuildLayoutImmediate", &LayoutRebuilder::ForceRebuildLayoutImmediate)
        .Static("MarkLayoutForRebuild", &LayoutRebuilder::MarkLayoutForRebuild);
    // Adds no entries of its own; it gives the type a script name and the link to RichTextLabel.
    L::Class<RtlRichTextLabel>(lua, "Engine.UI.RtlRichTextLabel").Base<RichTextLabel>();
    // interactable is the control's own flag, not the combined answer of IsInteractable, so it can
    // read true under a group that blocks input. Setting it to false also drops the selection if
    // this control holds it. Select does nothing while the component is inactive.
    L::Class<Selectable>(lua, "Engine.UI.Selectable")
        .Base<MonoBehaviour>()
        .Property("interactable", &Selectable::interactable, &Selectable::SetInteractable)
        .Property("targetGraphic", &Selectable::targetGraphic, &Selectable::SetTargetGraphic)
        .Method("Select", &Selectable::Select);
    // interactable is bound again here although Selectable publishes it, so a change to that
    // property has to be made in both places.
    L::Class<Button>(lua, "Engine.UI.Button")
        .Base<Selectable>()
        .Property("interactable", &Button::interactable, &Button::SetInteractable)
        .Method("Press", &Button::Press);
    // SetIsOn has a second, defaulted parameter that a member pointer would still demand, hence
    // the lambda. Assigning isOn raises onValueChanged; SetIsOnWithoutNotify is the silent way. In
    // an active group that does not allow switching off, assigning false to the only toggle on
    // leaves it on, so a script should read the value back.
    L::Class<Toggle>(lua, "Engine.UI.Toggle")
        .Base<Selectable>()
        .Property("isOn", &Toggle::isOn, [](Toggle& t, bool v) { t.SetIsOn(v); })
        .Property("group", &Toggle::group, &Toggle::SetGroup)
        .Property("graphic", &Toggle::graphic, &Toggle::SetGraphic)
        .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify);
    // The lambda fixes the default argument, so switching all off from a script raises the
    // toggles' events. It works even when allowSwitchOff is false. AnyTogglesOn sees registered
    // toggles only, which leaves out disabled ones.
    L::Class<ToggleGroup>(lua, "Engine.UI.ToggleGroup")
        .Base<MonoBehaviour>()
        .Property("allowSwitchOff", &ToggleGroup::allowSwitchOff, &ToggleGroup::SetAllowSwitchOff)
        .Method("AnyTogglesOn", &ToggleGroup::AnyTogglesOn)
        .Method("SetAllTogglesOff", [](ToggleGroup& g) { g.SetAllTogglesOff(); });
    // Assigning a position moves the content at once and raises onValueChanged if it moved. The
    // per-axis setters read the other axis first and pass it on unchanged. Values are not clamped:
    // 1.2 scrolls past the edge where the content is larger than the viewport. StopMovement clears
    // the velocity and leaves the content where it is.
    L::Class<ScrollRect>(lua, "Engine.UI.ScrollRect")
        .Base<MonoBehaviour>()
        .Property("normalizedPosition", &ScrollRect::normalizedPosition, &ScrollRect::SetNormalizedPosition)
        .Property("horizontalNormalizedPosition", &ScrollRect::horizontalNormalizedPosition,
                  &ScrollRect::SetHorizontalNormalizedPosition)
        .Property("verticalNormalizedPosition", &ScrollRect::verticalNormalizedPosition,
                  &ScrollRect::SetVerticalNormalizedPosition)
        .Method("StopMovement", &ScrollRect::StopMovement);
    // IsExpanded is a property, read without a call, although its name is written like those of
    // the methods beside it.
    L::Class<RichTextDropdown>(lua, "Engine.UI.RichTextDropdown")
        .Base<Selectable>()
        .Property("value", &RichTextDropdown::value, [](RichTextDropdown& d, int v) { d.SetValue(v); })
        .Property("IsExpanded", &RichTextDropdown::IsExpanded)
        .Method("Show", &RichTextDropdown::Show)
        .Method("Hide", &RichTextDropdown::Hide)
        .Method("RefreshShownValue", &RichTextDropdown::RefreshShownValue);
    // isFocused can only be read; the activate and deactivate methods are bound beside it as
    // calls.
    L::Class<RichTextInputField>(lua, "Engine.UI.RichTextInputField")
        .Base<Selectable>()
        .Property("text", [](const RichTextInputField& f) { return f.text(); },
                  [](RichTextInputField& f, std::string v) { f.SetText(std::move(v)); })
        .Property("isFocused", &RichTextInputField::isFocused)
        .Method("ActivateInputField", &RichTextInputField::ActivateInputField)
        .Method("DeactivateInputField", &RichTextInputField::DeactivateInputField);
    // Only the value is published, not the limits, direction or fill rect. Assigning clamps to the
    // range, rounds for whole numbers and raises onValueChanged on a change: with the default
    // 0..1, assigning 1.5 stores 1. The base is MonoBehaviour, so the properties of Selectable are
    // not available on a slider.
    L::Class<Slider>(lua, "Engine.UI.Slider")
        .Base<MonoBehaviour>()
        .Property("value", &Slider::value, &Slider::SetValue);
    // Clamped to 0..1, with the event raised only on a change; the size and direction are not
    // published.
    L::Class<Scrollbar>(lua, "Engine.UI.Scrollbar")
        .Base<MonoBehaviour>()
        .Property("value", &Scrollbar::value, &Scrollbar::SetValue);
}

}  // namespace Engine
