#include <gtest/gtest.h>

#include <memory>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/lua/Lua.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/UILua.h"
#include "platform/ui/UITypes.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {

class UILuaTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        RegisterUITypes();
        lua = std::make_unique<Lua::LuaState>();
        PublishUI(*lua);
    }
    void TearDown() override {
        lua.reset();
        EngineFixture::TearDown();
    }
    std::unique_ptr<Lua::LuaState> lua;
};

TEST_F(UILuaTest, ScriptsSetTextsAndImagesAndRebuildALayout) {
    auto* list = GameObject::Create("list")->AddComponent<RectTransform>();
    list->SetSizeDelta({200, 200});
    auto* group = list->gameObject()->AddComponent<VerticalLayoutGroup>();
    group->SetChildControlHeight(true);
    group->SetChildForceExpandHeight(false);
    auto* row = GameObject::Create("row")->AddComponent<RectTransform>();
    row->SetParent(list, false);
    auto* text = row->gameObject()->AddComponent<Text>();
    auto* img = GameObject::Create("img")->AddComponent<Image>();
    lua->SetGlobal("list", list);
    lua->SetGlobal("text", text);
    lua->SetGlobal("img", img);
    lua->DoString(R"(
        text.text = "Hello"
        text.fontSize = 30
        text.color = Host.Engine.Color(1, 0, 0, 1)
        img.fillAmount = 1.5
        Host.Engine.UI.LayoutRebuilder.ForceRebuildLayoutImmediate(list)
    )", "test");
    EXPECT_EQ(text->text(), "Hello");
    EXPECT_EQ(text->fontSize(), 30);
    EXPECT_EQ(text->color(), Color(1, 0, 0, 1));
    EXPECT_EQ(img->fillAmount(), 1);
    EXPECT_TRUE(text->verticesDirty());
    EXPECT_NEAR(lua->Eval<double>("return text.preferredWidth", "test"), text->preferredWidth(), 1e-3);
    EXPECT_GT(text->preferredWidth(), 50);
    // The row took the text's preferred height.
    EXPECT_NEAR(row->rect().height, text->preferredHeight(), 1e-3);
}

}  // namespace
