// Clip-driven helpers: UITextAnimation's texts, UI_Anim's material writes and the animator's int reset.
#include <gtest/gtest.h>

#include "HUD/Components/AnimatorResetIntegerEvent.h"
#include "HUD/Components/UITextAnimation.h"
#include "HUD/Components/UI_Anim.h"
#include "WidgetsFixture.h"
#include "platform/anim/AnimTypes.h"
#include "platform/anim/Animator.h"
#include "platform/core/Culture.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Text.h"

using namespace Engine;

namespace {

class AnimHelpersTest : public WidgetsFixture {};

std::string Tags(std::initializer_list<const char*> names) {
    std::string s;
    for (const char* n : names) s += std::string("<sprite name=\"") + n + "\"/>";
    return s;
}

TEST_F(AnimHelpersTest, UITextAnimationShowsPlainAndGroupedNumbersOrSpriteTags) {
    struct Case {
        int32_t num;
        bool sprite;
        std::string rich, legacy;
    };
    const Case cases[] = {
        {1234567, false, "1,234,567", "1234567"},
        {-5, true, Tags({"-", "5"}), "-5"},
        {1234, true, Tags({"1", ",", "2", "3", "4"}), "1234"},
        {0, false, "0", "0"},
    };
    auto* go = GameObject::Create("Coins");
    go->AddComponent<RectTransform>();
    auto* legacy = go->AddComponent<Text>();
    auto* rich = go->AddComponent<RichTextLabel>();
    auto* anim = go->AddComponent<Tarvik::UITextAnimation>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.num);
        anim->num = c.num;
        anim->useSprite = c.sprite;
        RunFrames(1);
        EXPECT_EQ(rich->text(), c.rich);
        EXPECT_EQ(legacy->text(), c.legacy);
    }
    // The culture is injected: another group separator, also as a sprite name.
    const CultureInfo saved = CultureInfo::CurrentCulture();
    CultureInfo dots;
    dots.numberGroupSeparator = ".";
    CultureInfo::SetCurrentCulture(dots);
    anim->num = 1000;
    anim->useSprite = true;
    RunFrames(1);
    EXPECT_EQ(rich->text(), Tags({"1", ".", "0", "0", "0"}));
    CultureInfo::SetCurrentCulture(saved);
    // Only a rich text: the number still shows; set from a script.
    auto* other = GameObject::Create("Gems");
    other->AddComponent<RectTransform>();
    auto* onlyRich = other->AddComponent<RichTextLabel>();
    other->AddComponent<Tarvik::UITextAnimation>();
    Host();
    Run(R"(Host.Engine.GameObject.Find("Gems"):GetComponent("Tarvik.UITextAnimation").num = 98765)");
    RunFrames(1);
    EXPECT_EQ(onlyRich->text(), "98,765");
}

TEST_F(AnimHelpersTest, UIAnimWritesTheImageMaterialsPropertiesItHasAndSkipsTheRest) {
    Canvas* canvas = MakeCanvas();
    Material* shared = MakeMaterial("UI/Default");
    Image* a = Box(canvas->transform(), 0, 0, 8, 8);
    Image* b = Box(canvas->transform(), 10, 0, 18, 8);
    a->SetMaterial(shared);
    b->SetMaterial(shared);
    auto* anim = a->gameObject()->AddComponent<Script::Common::UI_Anim>();
    anim->m_strFPropertieName = "_NoSuchFloat";
    anim->m_fPropertieSize = 9;
    anim->PropertieName1 = "_StencilReadMask";
    anim->PropertieSet1 = 7;
    anim->m_strVPropertieName = "_ClipRect";
    anim->m_vPropertieSize = {1, 2, 3, 4};
    anim->m_strCPropertieName = "_Color";
    anim->m_colorPropertieSize = Color(1, 0, 0, 1);
    anim->m_strTPropertieName = "_MainTex";
    anim->m_vOffsetSize = {0.5f, 0};
    anim->m_vTilingSize = {2, 1};
    RunFrames(1);
    EXPECT_EQ(anim->m_material.get(), shared);
    EXPECT_FALSE(shared->HasProperty("_NoSuchFloat"));
    EXPECT_EQ(shared->GetFloat("_StencilReadMask"), 7);
    EXPECT_EQ(shared->GetVector("_ClipRect"), Vector4(1, 2, 3, 4));
    EXPECT_EQ(shared->GetTextureOffset("_MainTex"), Vector2(0.5f, 0));
    EXPECT_EQ(shared->GetTextureScale("_MainTex"), Vector2(2, 1));
    // Every frame, and the shared material changes the other image too.
    anim->m_colorPropertieSize = Color(0, 1, 0, 1);
    RunFrames(1);
    ExpectPx(4, 4, {0, 255, 0, 255});
    ExpectPx(14, 4, {0, 255, 0, 255});
    // No image: idle.
    auto* idle = GameObject::Create("Idle")->AddComponent<Script::Common::UI_Anim>();
    idle->m_strCPropertieName = "_Color";
    RunFrames(1);
    EXPECT_FALSE(idle->m_material);
}

TEST_F(AnimHelpersTest, AnimatorResetIntegerEventZeroesItsParameterOnEnteringTheState) {
    RegisterAnimTypes();
    const char* json = R"({
      "parameters":[{"name":"level","type":"Int","default":0},{"name":"go","type":"Trigger"}],
      "states":[{"name":"Idle"},
                {"name":"Reset","behaviours":[{"type":"AnimatorResetIntegerEvent","stateName":"level"}]}],
      "defaultState":"Idle",
      "transitions":[{"from":"Idle","to":"Reset","conditions":[{"parameter":"go","mode":"If"}]},
                     {"from":"Reset","to":"Idle","exitTime":0}]})";
    std::string error;
    auto controller = AnimatorController::FromJson(json, "reset.controller.json", nullptr, &error);
    ASSERT_TRUE(controller) << error;
    auto* animator = GameObject::Create("Hero")->AddComponent<Animator>();
    animator->SetRuntimeAnimatorController(controller.get());
    RunFrames(1);
    animator->SetInteger("level", 5);
    RunFrames(2);
    EXPECT_EQ(animator->GetInteger("level"), 5);  // not in the state yet
    animator->SetTrigger("go");
    RunFrames(2);
    EXPECT_EQ(animator->GetInteger("level"), 0);
    // A behaviour entry that is neither a name nor a typed object is refused.
    EXPECT_FALSE(AnimatorController::FromJson(R"({"states":[{"name":"A","behaviours":[{"stateName":"x"}]}]})", "bad",
                                              nullptr, &error));
    EXPECT_NE(error.find("a behaviour is not a type name"), std::string::npos);
}

}  // namespace
