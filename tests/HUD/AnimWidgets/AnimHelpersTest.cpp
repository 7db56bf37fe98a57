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

// Sets the public fields of small helper components, runs frames and checks what arrives in
// labels, materials and animator parameters. A new field value shows after the next frame, with no
// call to apply it. Results are read back as text, as material properties or as rendered pixels,
// and some fields are written by scripts through the fixture's host. The last test works
// differently: its helper is a behaviour attached to an animator state and acts when that state is
// entered.
class AnimHelpersTest : public WidgetsFixture {};

// Builds the expected markup, one tag per name: "-" and "5" give <sprite name="-"/><sprite
// name="5"/>. The tests compare whole strings, so quotes and spacing must match the component's
// output exactly.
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
    // The rich text gets group separators and, on request, sprites, while the legacy text gets the
    // bare digits. In sprite mode the sign and the separator are sprites as well, so 1234 becomes
    // five tags.
    const Case cases[] = {
        {1234567, false, "1,234,567", "1234567"},
        {-5, true, Tags({"-", "5"}), "-5"},
        {1234, true, Tags({"1", ",", "2", "3", "4"}), "1234"},
        {0, false, "0", "0"},
    };
    auto* go = GameObject::Create("Coins");
    go->AddComponent<RectTransform>();
    // Both kinds of label sit on one object, and the one component fills both in the same frame.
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
    // The culture is global, so it is put back here. The "Gems" label below already expects a
    // comma again.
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

TEST_F(AnimHelpersTest, SpriteDigitsFromAScriptShowInThePixels) {
    Canvas* canvas = MakeCanvas();
    auto* go = GameObject::Create("Counter");
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetParent(canvas->transform(), false);
    rt->SetSizeDelta({60, 20});
    go->AddComponent<RichTextLabel>()->SetFontSize(12);
    auto* anim = go->AddComponent<Tarvik::UITextAnimation>();
    anim->useSprite = true;
    // Red "1", green ",", blue "2": one texture each.
    std::vector<std::unique_ptr<Texture2D>> textures;
    // Each sprite holds a plain pointer to its texture. Declared after the textures, the sprites
    // are destroyed before them.
    std::vector<std::unique_ptr<Sprite>> sprites;
    // The names are the characters that the component puts into its tags; 1222 is shown as "1,222"
    // and needs just these three.
    const std::pair<const char*, Color> digits[] = {{"1", {1, 0, 0, 1}}, {",", {0, 1, 0, 1}}, {"2", {0, 0, 1, 1}}};
    for (const auto& [name, c] : digits) {
        textures.push_back(std::make_unique<Texture2D>(name, 4, 4, TextureFormat::RGBA32));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) textures.back()->SetPixel(x, y, c);
        textures.back()->Apply();
        sprites.push_back(std::make_unique<Sprite>(name, textures.back().get(), Rect(0, 0, 4, 4), Vector2(0.5f, 0.5f)));
    }
    Host();
    Lua().SetGlobal("counter", go);
    Lua().SetGlobal("one", sprites[0].get());
    Lua().SetGlobal("comma", sprites[1].get());
    Lua().SetGlobal("two", sprites[2].get());
    Run(R"(
        local label = counter:GetComponent("Engine.UI.RichTextLabel")
        label.spriteAsset = { one, comma, two }
        counter:GetComponent("Tarvik.UITextAnimation").num = 1222
    )");
    EXPECT_EQ(Eval<int>(R"(return counter:GetComponent("Engine.UI.RichTextLabel").spriteAsset.Count)"), 3);
    RunFrames(2);
    int red = 0, green = 0, blue = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const auto p = Px(x, y);
            // Each comparison adds 0 or 1. The wide gap between 200 and 50 leaves out pixels
            // blended at an edge.
            red += p[0] > 200 && p[1] < 50 && p[2] < 50;
            green += p[1] > 200 && p[0] < 50 && p[2] < 50;
            blue += p[2] > 200 && p[0] < 50 && p[1] < 50;
        }
    // Needed beside the ratio below, which 0 and 0 would also satisfy.
    EXPECT_GT(red, 0);
    EXPECT_GT(green, 0);
    EXPECT_EQ(blue, 3 * red);  // three "2" sprites to one "1"
}

TEST_F(AnimHelpersTest, UIAnimWritesTheImageMaterialsPropertiesItHasAndSkipsTheRest) {
    Canvas* canvas = MakeCanvas();
    Material* shared = MakeMaterial("UI/Default");
    Image* a = Box(canvas->transform(), 0, 0, 8, 8);
    Image* b = Box(canvas->transform(), 10, 0, 18, 8);
    a->SetMaterial(shared);
    b->SetMaterial(shared);
    auto* anim = a->gameObject()->AddComponent<Script::Common::UI_Anim>();
    // A name the material lacks. The check after the frame makes sure that the write was skipped
    // and did not create the property.
    anim->m_strFPropertieName = "_NoSuchFloat";
    anim->m_fPropertieSize = 9;
    // Each name field is paired with a value field, and the name chooses the property that
    // receives the value. This pair is read back as a float.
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
    // The component works on the assigned material itself and not on a copy, which is why its
    // writes also reach the second image.
    EXPECT_EQ(anim->m_material.get(), shared);
    EXPECT_FALSE(shared->HasProperty("_NoSuchFloat"));
    EXPECT_EQ(shared->GetFloat("_StencilReadMask"), 7);
    EXPECT_EQ(shared->GetVector("_ClipRect"), Vector4(1, 2, 3, 4));
    EXPECT_EQ(shared->GetTextureOffset("_MainTex"), Vector2(0.5f, 0));
    EXPECT_EQ(shared->GetTextureScale("_MainTex"), Vector2(2, 1));
    // Every frame, and the shared material changes the other image too.
    anim->m_colorPropertieSize = Color(0, 1, 0, 1);
    RunFrames(1);
    // The first point lies inside image A (x from 0 to 8), the second inside image B (10 to 18),
    // which has no UI_Anim of its own.
    ExpectPx(4, 4, {0, 255, 0, 255});
    ExpectPx(14, 4, {0, 255, 0, 255});
    // No image: idle.
    auto* idle = GameObject::Create("Idle")->AddComponent<Script::Common::UI_Anim>();
    // A property name is set, so the component has something to write and only the image is
    // lacking.
    idle->m_strCPropertieName = "_Color";
    RunFrames(1);
    EXPECT_FALSE(idle->m_material);
}

TEST_F(AnimHelpersTest, AnimatorResetIntegerEventZeroesItsParameterOnEnteringTheState) {
    RegisterAnimTypes();
    // The trigger leads from Idle to Reset, and the exit time of 0 leads straight back. The
    // behaviour's "stateName" holds the name of the parameter to clear, "level", and not that of a
    // state.
    const char* json = R"({
      "parameters":[{"name":"level","type":"Int","default":0},{"name":"go","type":"Trigger"}],
      "states":[{"name":"Idle"},
                {"name":"Reset","behaviours":[{"type":"AnimatorResetIntegerEvent","stateName":"level"}]}],
      "defaultState":"Idle",
      "transitions":[{"from":"Idle","to":"Reset","conditions":[{"parameter":"go","mode":"If"}]},
                     {"from":"Reset","to":"Idle","exitTime":0}]})";
    std::string error;
    auto controller = AnimatorController::FromJson(json, "reset.controller.json", nullptr, &error);
    // Stops the test with the parser's message, since the controller is used below.
    ASSERT_TRUE(controller) << error;
    auto* animator = GameObject::Create("Hero")->AddComponent<Animator>();
    animator->SetRuntimeAnimatorController(controller.get());
    RunFrames(1);
    animator->SetInteger("level", 5);
    // Two frames in Idle show that the value survives as long as Reset is not entered.
    RunFrames(2);
    EXPECT_EQ(animator->GetInteger("level"), 5);  // not in the state yet
    animator->SetTrigger("go");
    // The animator may already be back in Idle after these frames. The check still holds, because
    // nothing sets the parameter again after the reset.
    RunFrames(2);
    EXPECT_EQ(animator->GetInteger("level"), 0);
    // A behaviour entry that is neither a name nor a typed object is refused.
    EXPECT_FALSE(AnimatorController::FromJson(R"({"states":[{"name":"A","behaviours":[{"stateName":"x"}]}]})", "bad",
                                              nullptr, &error));
    // The refusal also has to say why: the entry has a "stateName" but no "type".
    EXPECT_NE(error.find("a behaviour is not a type name"), std::string::npos);
}

}  // namespace
