#pragma once
// Base of the components that follow the current language: re-applied when enabled and on every language
// change while enabled.
#include "BaseFrame/Localization/Language.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace Tarvik {

class LocalizeObject : public Engine::MonoBehaviour {
public:
    // Refresh with the current language (before Localization.Init: the fallback from the stored id).
    void Refresh();
    virtual void Refresh(const Language& curLan);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override { Unsubscribe(); }

private:
    void Unsubscribe();
    int mHandlerId = 0;
};

// A localized component addressed by a text key.
class LocalizeKeyObject : public LocalizeObject {
public:
    using LocalizeObject::Refresh;
    void SetKey(std::string key);

    std::string Key;
};

}  // namespace Tarvik
