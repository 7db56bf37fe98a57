/*
 * Ties a component to the language event between OnEnable and OnDisable, and routes refreshes to
 * the virtual Refresh overload.
 */
#include "BaseFrame/Localization/LocalizeObject.h"

#include "BaseFrame/Localization/Localization.h"

namespace Tarvik {

void LocalizeObject::Refresh() { Refresh(Localization::Get().CurLanOrFallback()); }

void LocalizeObject::Refresh(const Language&) {}

void LocalizeObject::OnEnable() {
    // Drops an earlier subscription, so enabling twice cannot leave two handlers.
    Unsubscribe();
    Engine::Ref<LocalizeObject> self(this);
    // The handler checks its Ref, so a component that is gone is skipped.
    mHandlerId = Localization::Get().onLanguageChange.Add([self](const Language& lan) {
        if (LocalizeObject* o = self.get()) o->Refresh(lan);
    });
    Refresh();
}

void LocalizeObject::OnDisable() { Unsubscribe(); }

void LocalizeObject::Unsubscribe() {
    if (mHandlerId == 0) return;
    Localization::Get().onLanguageChange.Remove(mHandlerId);
    mHandlerId = 0;
}

void LocalizeKeyObject::SetKey(std::string key) {
    Key = std::move(key);
    Refresh();
}

}  // namespace Tarvik
