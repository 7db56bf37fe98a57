/*
 * Describes the localized components to the engine's type descriptors by name, together with the
 * fields and methods that can be reached through them. One guarded function does it all: the UI
 * types go first, then each component is registered with its base class as the second template
 * argument. LocalizeObject and LocalizeKeyObject come ahead of the classes derived from them.
 */
#include "BaseFrame/Localization/LocalizationTypes.h"

#include <mutex>

#include "BaseFrame/Localization/LocalizeLayout.h"
#include "BaseFrame/Localization/LocalizeMirror.h"
#include "BaseFrame/Localization/LocalizeRectTransform.h"
#include "BaseFrame/Localization/LocalizeSlider.h"
#include "BaseFrame/Localization/LocalizeMat.h"
#include "BaseFrame/Localization/LocalizeScrollRect.h"
#include "BaseFrame/Localization/LocalizeSprite.h"
#include "BaseFrame/Localization/LocalizeText.h"
#include "platform/core/TypeInfo.h"
#include "platform/ui/UITypes.h"

namespace Tarvik {

void RegisterLocalizationTypes() {
    // The flag is shared by all callers, so a repeated call registers nothing twice, and a
    // concurrent one waits until the first has finished.
    static std::once_flag once;
    std::call_once(once, [] {
        using Engine::TypeInfo;
        Engine::RegisterUITypes();
        // Refresh is overloaded, so its plain address is ambiguous; the typed pointer picks the
        // version without parameters, which looks up the language itself.
        void (LocalizeObject::*refresh)() = &LocalizeObject::Refresh;
        TypeInfo::Register<LocalizeObject, Engine::MonoBehaviour>("Tarvik.LocalizeObject").Method("Refresh", refresh);
        TypeInfo::Register<LocalizeKeyObject, LocalizeObject>("Tarvik.LocalizeKeyObject")
            .Field("Key", &LocalizeKeyObject::Key)
            .Method("SetKey", &LocalizeKeyObject::SetKey);
        TypeInfo::Register<LocalizeText, LocalizeKeyObject>("Tarvik.LocalizeText")
            .Field("Args", &LocalizeText::Args)
            .Field("Alignment", &LocalizeText::Alignment)
            .Field("RevertAlignment", &LocalizeText::RevertAlignment)
            .Field("Upper", &LocalizeText::Upper)
            .Method("SetArgs", &LocalizeText::SetArgs)
            .Method("SetKeyWithData", &LocalizeText::SetKeyWithData)
            .Method("SetPropName", &LocalizeText::SetPropName)
            .Method("SetPropDesc", &LocalizeText::SetPropDesc)
            .Method("SetGameIdName", &LocalizeText::SetGameIdName)
            .Method("SetGameModeName", &LocalizeText::SetGameModeName)
            .Method("SetMailTitle", &LocalizeText::SetMailTitle)
            .Method("SetRarity", &LocalizeText::SetRarity);
        TypeInfo::Register<LocalizeSprite, LocalizeKeyObject>("Tarvik.LocalizeSprite");
        TypeInfo::Register<LocalizeMat, LocalizeKeyObject>("Tarvik.LocalizeMat").Field("ShaderKey", &LocalizeMat::ShaderKey);
        // Only the three switches are described; the group references are private and filled by
        // Awake.
        TypeInfo::Register<LocalizeLayout, LocalizeObject>("Tarvik.LocalizeLayout")
            .Field("ReverseReverse", &LocalizeLayout::ReverseReverse)
            .Field("ControlAlignment", &LocalizeLayout::ControlAlignment)
            .Field("ReverseAlignment", &LocalizeLayout::ReverseAlignment);
        TypeInfo::Register<LocalizeMirror, LocalizeObject>("Tarvik.LocalizeMirror");
        TypeInfo::Register<LocalizeRectTransform, LocalizeObject>("Tarvik.LocalizeRectTransform");
        // LocalizeScrollRect has no Refresh override, so a language change does not move its
        // content; ScrollToFirst must be called, and this entry makes it callable by name.
        TypeInfo::Register<LocalizeScrollRect, LocalizeObject>("Tarvik.LocalizeScrollRect")
            .Method("ScrollToFirst", &LocalizeScrollRect::ScrollToFirst);
        TypeInfo::Register<LocalizeSlider, LocalizeObject>("Tarvik.LocalizeSlider");
    });
}

}  // namespace Tarvik
