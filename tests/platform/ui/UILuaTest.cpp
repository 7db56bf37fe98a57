/*
 * Sets UI properties from Lua and reads them back through the C++ components, with a few getters
 * checked in the other direction. Each test builds its objects in C++, hands them to the script as
 * globals, runs one chunk and then compares. The globals refer to the same objects the test holds,
 * so a script's assignment is visible in C++ as soon as the chunk returns. The Lua state lives
 * inside the engine's lifetime: it is created after the base set-up and dropped before the base
 * tear-down.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/lua/Lua.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/Mask.h"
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
        // Publishing puts the UI classes and enums under Host.Engine in this state, which the
        // scripts rely on when they name them.
        PublishUI(*lua);
    }
    void TearDown() override {
        // The state goes first because its globals refer to objects of the engine that the next
        // call takes down.
        lua.reset();
        EngineFixture::TearDown();
    }
    std::unique_ptr<Lua::LuaState> lua;
};

TEST_F(UILuaTest, ScriptsSetTextsAndImagesAndRebuildALayout) {
    auto* list = GameObject::Create("list")->AddComponent<RectTransform>();
    list->SetSizeDelta({200, 200});
    auto* group = list->gameObject()->AddComponent<VerticalLayoutGroup>();
    // With height control on and forced expansion off, the row gets its preferred height instead
    // of a share of the list's 200 units. The last check of this test depends on both settings.
    group->SetChildControlHeight(true);
    group->SetChildForceExpandHeight(false);
    auto* row = GameObject::Create("row")->AddComponent<RectTransform>();
    row->SetParent(list, false);
    auto* text = row->gameObject()->AddComponent<Text>();
    auto* img = GameObject::Create("img")->AddComponent<Image>();
    lua->SetGlobal("list", list);
    lua->SetGlobal("text", text);
    lua->SetGlobal("img", img);
    // The rebuild comes last in the script because the height it gives the row depends on the text
    // and font size set above it. It works immediately, so the test runs no frame before reading
    // the row.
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
    // The script's 1.5 is clamped to the full amount.
    EXPECT_EQ(img->fillAmount(), 1);
    EXPECT_TRUE(text->verticesDirty());
    EXPECT_NEAR(lua->Eval<double>("return text.preferredWidth", "test"), text->preferredWidth(), 1e-3);
    // The comparison above would also hold if both sides were zero; this bound shows that the text
    // was really measured.
    EXPECT_GT(text->preferredWidth(), 50);
    // The row took the text's preferred height.
    EXPECT_NEAR(row->rect().height, text->preferredHeight(), 1e-3);
}

TEST_F(UILuaTest, ScriptsSetCanvasesScalersGroupsMasksAndImageFills) {
    auto* go = GameObject::Create("canvas");
    go->AddComponent<RectTransform>();
    auto* canvas = go->AddComponent<Canvas>();
    auto* scaler = go->AddComponent<CanvasScaler>();
    auto* group = go->AddComponent<CanvasGroup>();
    auto* child = GameObject::Create("child");
    // Parenting the child under the canvas object is what makes its canvas nested, with the outer
    // one as its root.
    child->AddComponent<RectTransform>()->SetParent(go->transform(), false);
    auto* nested = child->AddComponent<Canvas>();
    auto* img = child->AddComponent<Image>();
    auto* mask = child->AddComponent<Mask>();
    auto* text = GameObject::Create("text")->AddComponent<Text>();
    lua->SetGlobal("canvas", canvas);
    lua->SetGlobal("nested", nested);
    lua->SetGlobal("scaler", scaler);
    lua->SetGlobal("group", group);
    lua->SetGlobal("img", img);
    lua->SetGlobal("mask", mask);
    lua->SetGlobal("text", text);
    // The chunk's two return values become the tuple in order. The second is a Lua comparison, so
    // two handles to one canvas must be equal inside the script as well.
    const auto [root, nestedRoot] = lua->Eval<std::tuple<bool, bool>>(R"(
        local E = Host.Engine
        canvas.renderMode = E.RenderMode.WorldSpace
        canvas.planeDistance = 42
        canvas.sortingOrder = 40000
        nested.overrideSorting = true
        scaler.uiScaleMode = E.UI.CanvasScaler.ScaleMode.ScaleWithScreenSize
        scaler.referenceResolution = E.Vector2(1920, 1080)
        scaler.screenMatchMode = E.UI.CanvasScaler.ScreenMatchMode.Expand
        scaler.matchWidthOrHeight = 0.5
        group.alpha = 2
        group.interactable = false
        group.blocksRaycasts = false
        group.ignoreParentGroups = true
        img.type = E.UI.Image.Type.Filled
        img.fillMethod = E.UI.Image.FillMethod.Radial180
        img.fillOrigin = 2
        img.fillClockwise = false
        mask.showMaskGraphic = false
        text.alignment = E.TextAnchor.LowerRight
        return canvas.isRootCanvas, nested.rootCanvas == canvas
    )", "canvas");
    EXPECT_TRUE(root);
    EXPECT_TRUE(nestedRoot);
    EXPECT_EQ(canvas->renderMode(), RenderMode::WorldSpace);
    EXPECT_EQ(canvas->planeDistance(), 42);
    // The 40000 set by the script saturates at the largest signed 16-bit value; wrapping would
    // have given 40000 - 65536 = -25536.
    EXPECT_EQ(canvas->sortingOrder(), 32767);  // 16 bits
    EXPECT_TRUE(nested->overrideSorting());
    // The script never sets this; it follows from overrideSorting on the nested canvas.
    EXPECT_TRUE(nested->drawsOwnUnit());
    EXPECT_EQ(scaler->uiScaleMode(), CanvasScaler::ScaleMode::ScaleWithScreenSize);
    EXPECT_EQ(scaler->referenceResolution(), Vector2(1920, 1080));
    EXPECT_EQ(scaler->screenMatchMode(), CanvasScaler::ScreenMatchMode::Expand);
    // The match value is stored even though the Expand mode was chosen just before it.
    EXPECT_EQ(scaler->matchWidthOrHeight(), 0.5f);
    EXPECT_EQ(group->alpha(), 1);  // clamped
    EXPECT_FALSE(group->interactable());
    EXPECT_FALSE(group->blocksRaycasts());
    EXPECT_TRUE(group->ignoreParentGroups());
    EXPECT_EQ(img->type(), Image::Type::Filled);
    EXPECT_EQ(img->fillMethod(), Image::FillMethod::Radial180);
    EXPECT_EQ(img->fillOrigin(), 2);
    EXPECT_FALSE(img->fillClockwise());
    EXPECT_TRUE(img->verticesDirty());
    EXPECT_FALSE(mask->showMaskGraphic());
    EXPECT_EQ(text->alignment(), TextAnchor::LowerRight);
    // Globals survive from one chunk to the next, and a vector returned by a property can be read
    // field by field.
    EXPECT_EQ(lua->Eval<double>("return scaler.referenceResolution.x", "canvas"), 1920);
}

}  // namespace
