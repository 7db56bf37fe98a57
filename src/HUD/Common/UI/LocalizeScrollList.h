#pragma once
// Mirrors a script list for right-to-left languages: reverses a list, or only the cells of a grid's groups,
// optionally moves the gravity to the reading end, and re-binds an initialised list.
#include "BaseFrame/Localization/LocalizeObject.h"
#include "platform/scrollview/ListAdapterBase.h"

class LocalizeScrollList : public Tarvik::LocalizeObject {
public:
    Engine::Ref<Engine::ListAdapterBase> _ScrollList;
    bool ControlGravity = false;

    void Awake() override { _ScrollList = Engine::Ref<Engine::ListAdapterBase>(GetComponent<Engine::ListAdapterBase>()); }
    using LocalizeObject::Refresh;
    void Refresh(const Tarvik::Language& curLan) override;
};
