/*
 * Describes the UI components and their enums to the type registry: each goes in under a string
 * name, with its fields and methods given as member pointers. The work is one function whose body
 * runs once per process. Types from other modules go in first, then enums and components, and a
 * base class is registered ahead of the classes that name it as parent. The strings are the
 * outside names and often differ from the C++ members, so a member can be renamed freely while a
 * changed string breaks whatever looks it up.
 */
#include "platform/ui/UITypes.h"

#include <mutex>

#include "platform/core/TypeInfo.h"
#include "platform/render/RenderTypes.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/Mask.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/RichTextDropdown.h"
#include "platform/ui/RichTextInputField.h"

namespace Engine {

// A second thread that arrives during the first call waits inside call_once, so the types are in
// place when either returns. If the body throws, the flag stays unset and the next call runs it
// again from the top. Nothing in the body may lead back to this function, because entering
// call_once again on the same flag from inside it would deadlock.
void RegisterUITypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Behaviour and MonoBehaviour are named as parents below but not registered here, so the
        // groundwork has to come before the UI types.
        RegisterCoreTypes();
        RegisterPackageAssetTypes();
        RegisterRenderTypes();
        // Rect is the one type checked before it is registered, so a descriptor that already
        // exists is kept rather than registered a second time.
        if (!TypeInfo::Get<Rect>())
            TypeInfo::Register<Rect>("Engine.Rect")
                .Field("x", &Rect::x)
                .Field("y", &Rect::y)
                .Field("width", &Rect::width)
                .Field("height", &Rect::height);

        // The value is row * 3 + column: LowerCenter is row 2, column 1, giving 2 * 3 + 1 = 7. The
        // numbers in this and the other enum tables are literals, not taken from the enumerators,
        // so the compiler will not notice if a C++ enum is reordered and its table is not.
        TypeInfo::RegisterEnum<TextAnchor>(
            "Engine.TextAnchor", {{"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2}, {"MiddleLeft", 3},
                                  {"MiddleCenter", 4}, {"MiddleRight", 5}, {"LowerLeft", 6}, {"LowerCenter", 7},
                                  {"LowerRight", 8}});
        // Each value is a bit of its own, not a running index. A new entry cannot simply take the
        // next integer: 33 would read as Left (1) plus Geometry (32).
        TypeInfo::RegisterEnum<HorizontalAlignment>(
            "Engine.UI.HorizontalAlignment",
            {{"Left", 1}, {"Center", 2}, {"Right", 4}, {"Justified", 8}, {"Flush", 16}, {"Geometry", 32}});
        // These bits start above the horizontal ones, so the two sets never overlap: Center with
        // Middle is 2 + 512 = 514, which still splits back into its parts.
        TypeInfo::RegisterEnum<VerticalAlignment>("Engine.UI.VerticalAlignment",
                                                  {{"Top", 256}, {"Middle", 512}, {"Bottom", 1024}});
        TypeInfo::RegisterEnum<HorizontalWrapMode>("Engine.UI.HorizontalWrapMode", {{"Wrap", 0}, {"Overflow", 1}});
        // An enum nested in a class carries the class in its registered name, which keeps it apart
        // from enums with the same short name, such as the two called Direction.
        TypeInfo::RegisterEnum<ContentSizeFitter::FitMode>(
            "Engine.UI.ContentSizeFitter.FitMode", {{"Unconstrained", 0}, {"MinSize", 1}, {"PreferredSize", 2}});
        TypeInfo::RegisterEnum<Image::Type>("Engine.UI.Image.Type",
                                            {{"Simple", 0}, {"Sliced", 1}, {"Tiled", 2}, {"Filled", 3}});
        TypeInfo::RegisterEnum<Image::FillMethod>(
            "Engine.UI.Image.FillMethod",
            {{"Horizontal", 0}, {"Vertical", 1}, {"Radial90", 2}, {"Radial180", 3}, {"Radial360", 4}});
        // The number works as two bits, 1 for right and 2 for lower, so LowerRight is 1 + 2 = 3.
        // It is not interchangeable with TextAnchor, where 3 means MiddleLeft.
        TypeInfo::RegisterEnum<GridLayoutGroup::Corner>(
            "Engine.UI.GridLayoutGroup.Corner", {{"UpperLeft", 0}, {"UpperRight", 1}, {"LowerLeft", 2}, {"LowerRight", 3}});
        TypeInfo::RegisterEnum<GridLayoutGroup::Axis>("Engine.UI.GridLayoutGroup.Axis", {{"Horizontal", 0}, {"Vertical", 1}});
        TypeInfo::RegisterEnum<GridLayoutGroup::Constraint>(
            "Engine.UI.GridLayoutGroup.Constraint", {{"Flexible", 0}, {"FixedColumnCount", 1}, {"FixedRowCount", 2}});
        TypeInfo::RegisterEnum<ScrollRect::MovementType>("Engine.UI.ScrollRect.MovementType",
                                                         {{"Unrestricted", 0}, {"Elastic", 1}, {"Clamped", 2}});
        // Values 0 and 1 run horizontally, 2 and 3 vertically, and the odd value of each pair is
        // the right-to-left or top-to-bottom one.
        TypeInfo::RegisterEnum<Slider::Direction>(
            "Engine.UI.Slider.Direction", {{"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2}, {"TopToBottom", 3}});

        TypeInfo::RegisterEnum<RenderMode>("Engine.RenderMode",
                                           {{"ScreenSpaceOverlay", 0}, {"ScreenSpaceCamera", 1}, {"WorldSpace", 2}});
        // Canvas, like CanvasGroup and RenderMode, is named directly under "Engine." while most
        // components here sit under "Engine.UI.", so a lookup has to use the right prefix.
        TypeInfo::Register<Canvas, Behaviour>("Engine.Canvas")
            .Field("renderMode", &Canvas::mRenderMode)
            .Field("worldCamera", &Canvas::mWorldCamera)
            .Field("planeDistance", &Canvas::mPlaneDistance)
            .Field("sortingOrder", &Canvas::mSortingOrder)
            .Field("sortingLayerID", &Canvas::mSortingLayer)
            .Field("overrideSorting", &Canvas::mOverrideSorting);
        TypeInfo::RegisterEnum<CanvasScaler::ScaleMode>(
            "Engine.UI.CanvasScaler.ScaleMode", {{"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1}, {"ConstantPhysicalSize", 2}});
        TypeInfo::RegisterEnum<CanvasScaler::ScreenMatchMode>(
            "Engine.UI.CanvasScaler.ScreenMatchMode", {{"MatchWidthOrHeight", 0}, {"Expand", 1}, {"Shrink", 2}});
        // Several strings here do not follow the member names: "referenceResolution" is mReference
        // and "matchWidthOrHeight" is mMatch.
        TypeInfo::Register<CanvasScaler, Behaviour>("Engine.UI.CanvasScaler")
            .Field("uiScaleMode", &CanvasScaler::mScaleMode)
            .Field("scaleFactor", &CanvasScaler::mScaleFactor)
            .Field("referenceResolution", &CanvasScaler::mReference)
            .Field("screenMatchMode", &CanvasScaler::mMatchMode)
            .Field("matchWidthOrHeight", &CanvasScaler::mMatch);
        TypeInfo::Register<CanvasGroup, Behaviour>("Engine.CanvasGroup")
            .Field("alpha", &CanvasGroup::mAlpha)
            .Field("interactable", &CanvasGroup::mInteractable)
            .Field("blocksRaycasts", &CanvasGroup::mBlocksRaycasts)
            .Field("ignoreParentGroups", &CanvasGroup::mIgnoreParentGroups);
        TypeInfo::Register<Mask, Behaviour>("Engine.UI.Mask").Field("showMaskGraphic", &Mask::mShowMaskGraphic);
        // It has no fields to expose, but still needs its own entry to be known by name and by
        // parent.
        TypeInfo::Register<RectMask2D, Behaviour>("Engine.UI.RectMask2D");
        TypeInfo::Register<GraphicRaycaster, Behaviour>("Engine.UI.GraphicRaycaster")
            .Field("ignoreReversedGraphics", &GraphicRaycaster::mIgnoreReversedGraphics);

        // Parent of the text and image types below, which therefore do not repeat color or
        // raycastTarget. A field is a pointer to the data member itself, so it does not name
        // SetColor; that is registered separately as a method.
        TypeInfo::Register<Graphic, MonoBehaviour>("Engine.UI.Graphic")
            .Field("color", &Graphic::mColor)
            .Field("raycastTarget", &Graphic::mRaycastTarget)
            .Method("SetColor", &Graphic::SetColor);
        TypeInfo::Register<Text, Graphic>("Engine.UI.Text")
            .Field("text", &Text::mText)
            .Field("alignment", &Text::mAlignment)
            .Field("fontSize", &Text::mFontSize)
            .Field("supportRichText", &Text::mRichText)
            .Field("isRightToLeftText", &Text::mRightToLeft)
            .Field("lineSpacing", &Text::mLineSpacing)
            .Field("horizontalOverflow", &Text::mHorizontalOverflow)
            .Method("SetText", &Text::SetText);
        // Not a drop-in for Text at the level of names: alignment is split into
        // horizontalAlignment and verticalAlignment, the markup switch is "richText" instead of
        // "supportRichText", and wrapping is "enableWordWrapping" where Text has
        // "horizontalOverflow".
        TypeInfo::Register<RichTextLabel, Graphic>("Engine.UI.RichTextLabel")
            .Field("text", &RichTextLabel::mText)
            .Field("horizontalAlignment", &RichTextLabel::mHorizontalAlignment)
            .Field("fontSize", &RichTextLabel::mFontSize)
            .Field("richText", &RichTextLabel::mRichText)
            .Field("isRightToLeftText", &RichTextLabel::mRightToLeft)
            .Field("verticalAlignment", &RichTextLabel::mVerticalAlignment)
            .Field("enableWordWrapping", &RichTextLabel::mWordWrapping)
            .Field("lineSpacing", &RichTextLabel::mLineSpacing)
            .Field("spriteAsset", &RichTextLabel::mSpriteAsset)
            .Method("SetText", &RichTextLabel::SetText);
        // Its parent is RichTextLabel rather than Graphic, so that entry must already exist and
        // only the extra field is listed.
        TypeInfo::Register<RtlRichTextLabel, RichTextLabel>("Engine.UI.RtlRichTextLabel")
            .Field("forceRtl", &RtlRichTextLabel::mForceRtl);
        TypeInfo::Register<RichTextSpriteGraphic, Graphic>("Engine.UI.RichTextSpriteGraphic")
            .Field("texture", &RichTextSpriteGraphic::mTexture);
        // No enum of origins is registered in this function, so fillOrigin has no value names
        // here, unlike type and fillMethod, whose enums are registered above.
        TypeInfo::Register<Image, Graphic>("Engine.UI.Image")
            .Field("sprite", &Image::mSprite)
            .Field("type", &Image::mType)
            .Field("fillMethod", &Image::mFillMethod)
            .Field("fillOrigin", &Image::mFillOrigin)
            .Field("fillAmount", &Image::mFillAmount)
            .Field("fillClockwise", &Image::mFillClockwise)
            .Field("preserveAspect", &Image::mPreserveAspect)
            .Field("fillCenter", &Image::mFillCenter)
            .Method("SetNativeSize", &Image::SetNativeSize)
            .Method("SetFillAmount", &Image::SetFillAmount);
        TypeInfo::Register<RawImage, Graphic>("Engine.UI.RawImage")
            .Field("texture", &RawImage::mTexture)
            .Field("uvRect", &RawImage::mUvRect)
            .Method("SetNativeSize", &RawImage::SetNativeSize);

        TypeInfo::Register<LayoutGroup, MonoBehaviour>("Engine.UI.LayoutGroup")
            .Field("childAlignment", &LayoutGroup::mChildAlignment)
            .Field("padding", &LayoutGroup::mPadding);
        // An intermediate parent that holds what the row and column groups share, so a field added
        // here belongs to both of them.
        TypeInfo::Register<HorizontalOrVerticalLayoutGroup, LayoutGroup>("Engine.UI.HorizontalOrVerticalLayoutGroup")
            .Field("spacing", &HorizontalOrVerticalLayoutGroup::mSpacing)
            .Field("reverseArrangement", &HorizontalOrVerticalLayoutGroup::mReverseArrangement)
            .Field("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::mChildForceExpandWidth)
            .Field("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::mChildForceExpandHeight)
            .Field("childControlWidth", &HorizontalOrVerticalLayoutGroup::mChildControlWidth)
            .Field("childControlHeight", &HorizontalOrVerticalLayoutGroup::mChildControlHeight);
        // The horizontal and vertical groups add no fields; separate entries are what tells the
        // two apart by name.
        TypeInfo::Register<HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup>("Engine.UI.HorizontalLayoutGroup");
        TypeInfo::Register<VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup>("Engine.UI.VerticalLayoutGroup");
        // Derives straight from LayoutGroup, so it has childAlignment and padding but none of the
        // childControl or childForceExpand fields. Its "spacing" is a separate member from the one
        // in the row and column groups, and the names cannot clash because neither class is a
        // parent of the other.
        TypeInfo::Register<GridLayoutGroup, LayoutGroup>("Engine.UI.GridLayoutGroup")
            .Field("startCorner", &GridLayoutGroup::mStartCorner)
            .Field("startAxis", &GridLayoutGroup::mStartAxis)
            .Field("cellSize", &GridLayoutGroup::mCellSize)
            .Field("spacing", &GridLayoutGroup::mSpacing)
            .Field("constraint", &GridLayoutGroup::mConstraint)
            .Field("constraintCount", &GridLayoutGroup::mConstraintCount);

        TypeInfo::Register<LayoutElement, MonoBehaviour>("Engine.UI.LayoutElement")
            .Field("ignoreLayout", &LayoutElement::mIgnoreLayout)
            .Field("minWidth", &LayoutElement::mMinWidth)
            .Field("minHeight", &LayoutElement::mMinHeight)
            .Field("preferredWidth", &LayoutElement::mPreferredWidth)
            .Field("preferredHeight", &LayoutElement::mPreferredHeight)
            .Field("flexibleWidth", &LayoutElement::mFlexibleWidth)
            .Field("flexibleHeight", &LayoutElement::mFlexibleHeight)
            .Field("layoutPriority", &LayoutElement::mLayoutPriority);
        TypeInfo::Register<ContentSizeFitter, MonoBehaviour>("Engine.UI.ContentSizeFitter")
            .Field("horizontalFit", &ContentSizeFitter::mHorizontalFit)
            .Field("verticalFit", &ContentSizeFitter::mVerticalFit);

        // The event is a public member without the m prefix, and is registered as a field like the
        // plain settings; the same holds for the events of the controls below.
        TypeInfo::Register<ScrollRect, MonoBehaviour>("Engine.UI.ScrollRect")
            .Field("content", &ScrollRect::mContent)
            .Field("viewport", &ScrollRect::mViewport)
            .Field("horizontal", &ScrollRect::mHorizontal)
            .Field("vertical", &ScrollRect::mVertical)
            .Field("movementType", &ScrollRect::mMovementType)
            .Field("elasticity", &ScrollRect::mElasticity)
            .Field("inertia", &ScrollRect::mInertia)
            .Field("decelerationRate", &ScrollRect::mDecelerationRate)
            .Field("scrollSensitivity", &ScrollRect::mScrollSensitivity)
            .Field("onValueChanged", &ScrollRect::onValueChanged)
            .Method("StopMovement", &ScrollRect::StopMovement);
        // Registered under MonoBehaviour, not Selectable, so the descriptor offers no interactable
        // or targetGraphic; Scrollbar is the same.
        TypeInfo::Register<Slider, MonoBehaviour>("Engine.UI.Slider")
            .Field("fillRect", &Slider::mFillRect)
            .Field("handleRect", &Slider::mHandleRect)
            .Field("direction", &Slider::mDirection)
            .Field("minValue", &Slider::mMinValue)
            .Field("maxValue", &Slider::mMaxValue)
            .Field("wholeNumbers", &Slider::mWholeNumbers)
            .Field("value", &Slider::mValue)
            .Field("onValueChanged", &Slider::onValueChanged)
            .Method("SetValue", &Slider::SetValue);
        // Same four names and numbers as Slider::Direction, but a distinct C++ type, so it needs
        // its own entry and a change to one does not carry over to the other.
        TypeInfo::RegisterEnum<Scrollbar::Direction>(
            "Engine.UI.Scrollbar.Direction", {{"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2}, {"TopToBottom", 3}});
        TypeInfo::Register<Scrollbar, MonoBehaviour>("Engine.UI.Scrollbar")
            .Field("value", &Scrollbar::mValue)
            .Field("size", &Scrollbar::mSize)
            .Field("direction", &Scrollbar::mDirection)
            .Field("onValueChanged", &Scrollbar::onValueChanged)
            .Method("SetValue", &Scrollbar::SetValue);
        // Spelling out the pointer's type picks the Press that takes no arguments and returns
        // bool, a choice template deduction cannot make from a bare overloaded name.
        bool (Button::*press)() = &Button::Press;
        // Must stay ahead of Button, Toggle, RichTextDropdown and RichTextInputField, which name
        // it as parent.
        TypeInfo::Register<Selectable, MonoBehaviour>("Engine.UI.Selectable")
            .Field("interactable", &Selectable::mInteractable)
            .Field("targetGraphic", &Selectable::mTargetGraphic);
        TypeInfo::Register<Button, Selectable>("Engine.UI.Button")
            .Field("onClick", &Button::onClick)
            .Method("Press", press);
        TypeInfo::Register<ToggleGroup, MonoBehaviour>("Engine.UI.ToggleGroup")
            .Field("allowSwitchOff", &ToggleGroup::mAllowSwitchOff);
        // Its own "graphic" is a different field from the "targetGraphic" it gets from Selectable,
        // so setting one leaves the other as it was.
        TypeInfo::Register<Toggle, Selectable>("Engine.UI.Toggle")
            .Field("isOn", &Toggle::mIsOn)
            .Field("group", &Toggle::mGroup)
            .Field("graphic", &Toggle::mGraphic)
            .Field("onValueChanged", &Toggle::onValueChanged);
        TypeInfo::Register<RichTextDropdown, Selectable>("Engine.UI.RichTextDropdown")
            .Field("options", &RichTextDropdown::options)
            .Field("value", &RichTextDropdown::mValue)
            .Field("captionText", &RichTextDropdown::mCaptionText)
            .Field("template", &RichTextDropdown::mTemplate)
            .Field("onValueChanged", &RichTextDropdown::onValueChanged);
        TypeInfo::Register<RichTextInputField, Selectable>("Engine.UI.RichTextInputField")
            .Field("text", &RichTextInputField::mText)
            .Field("textComponent", &RichTextInputField::mTextComponent)
            .Field("onValueChanged", &RichTextInputField::onValueChanged)
            .Field("onEndEdit", &RichTextInputField::onEndEdit)
            .Field("onSelect", &RichTextInputField::onSelect)
            .Field("onDeselect", &RichTextInputField::onDeselect);

    });
}

}  // namespace Engine
