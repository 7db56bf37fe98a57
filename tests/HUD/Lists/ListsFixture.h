#pragma once
// The script host with the UI and the lists published, and a builder for a list under a viewport.
#include <string>

#include "HUD/Common/UI/ListsLua.h"
#include "HUD/EasyLua/ScriptHostFixture.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/ui/UILua.h"

class ListsFixture : public ScriptHostFixture {
protected:
    void SetUp() override {
        ScriptHostFixture::SetUp();
        RegisterListsTypes();
        EasyLua::EasyLuaGlobal::AddPublisher(Engine::PublishUI);
        EasyLua::EasyLuaGlobal::AddPublisher(PublishLists);
        Engine::Time::SetMaximumDeltaTime(10);
    }
    Engine::RectTransform* NewRect(const std::string& name, Engine::Vector2 size,
                                   Engine::RectTransform* parent = nullptr) {
        auto* go = Engine::GameObject::Create(name);
        auto* rt = go->AddComponent<Engine::RectTransform>();
        rt->SetSizeDelta(size);
        if (parent) rt->SetParent(parent, false);
        return rt;
    }
    // A viewport of `viewSize` with a content panel and an inactive item template of `itemSize` whose root
    // carries a script component of class `itemClass` (none: no script); the list goes on the viewport.
    template <class List>
    List* MakeList(Engine::Vector2 viewSize, Engine::Vector2 itemSize, const std::string& itemClass) {
        viewport = NewRect("viewport", viewSize);
        content = NewRect("content", {viewSize.x, 0}, viewport);
        itemTemplate = NewRect("item", itemSize, content);
        itemTemplate->gameObject()->SetActive(false);
        if (!itemClass.empty()) {
            itemScript = itemTemplate->gameObject()->AddComponent<Tarvik::LuaBehaviour>();
            itemScript->SetLuaCode(Asset(itemClass + ".lua.txt", "-- class text"));
        }
        auto* list = viewport->gameObject()->AddComponent<List>();
        list->Parameters().content = content;
        list->Parameters().itemTemplate = itemTemplate;
        return list;
    }
    Engine::RectTransform* viewport = nullptr;
    Engine::RectTransform* content = nullptr;
    Engine::RectTransform* itemTemplate = nullptr;
    Tarvik::LuaBehaviour* itemScript = nullptr;
};
