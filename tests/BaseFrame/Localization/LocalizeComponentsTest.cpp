/*
 * Checks that the components which localize text, layout, position, sliders, sprites and materials
 * follow the current language and its reading direction. The fixture tests start with Arabic
 * current, build an object with its target component before the localizing one, and compare the
 * result, often again after a switch to English. A localizing component refreshes when it becomes
 * enabled and when the language changes. Tests that need fields set before the first refresh
 * therefore add the component to an inactive object, set the fields and only then activate it.
 */
#include <gtest/gtest.h>

#include "BaseFrame/Localization/LocalizeLayout.h"
#include "BaseFrame/Localization/LocalizeMat.h"
#include "BaseFrame/Localization/LocalizeMirror.h"
#include "BaseFrame/Localization/LocalizeRectTransform.h"
#include "BaseFrame/Localization/LocalizeScrollRect.h"
#include "BaseFrame/Localization/LocalizeSlider.h"
#include "BaseFrame/Localization/LocalizeSprite.h"
#include "BaseFrame/Localization/LocalizeText.h"
#include "LocalizationTestSupport.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/SpriteFactory.h"

using namespace Tarvik;
using Engine::TextAnchor;

namespace LocTest {
namespace {

class LocalizeComponentsTest : public LocalizationFixture {
protected:
    // Arabic (right to left) is current.
    void SetUp() override {
        // The base must run first: InitWith needs the fresh service and its content source. Stored
        // id 1 is what makes Arabic current.
        LocalizationFixture::SetUp();
        InitWith(1);
    }
    Engine::GameObject* NewUI(const char* name) {
        auto* go = Engine::GameObject::Create(name);
        // The explicit RectTransform is what makes the static_casts of go->transform() in the
        // tests below valid.
        go->AddComponent<Engine::RectTransform>();
        return go;
    }
};

// The row is kept and the column is replaced, whatever it was: right when rtl and revert differ,
// left when they are equal. UpperCenter with both true gives UpperLeft, and MiddleRight under rtl
// stays as it is, so this is a choice of side and not a flip. The function is static, so no world
// or service is set up.
TEST(LocalizeTextAlignment, MirroredAlignmentKeepsRowAndTakesReadingSide) {
    struct Case {
        TextAnchor in;
        bool rtl, revert;
        TextAnchor out;
    } cases[] = {
        {TextAnchor::UpperCenter, true, false, TextAnchor::UpperRight},
        {TextAnchor::UpperCenter, false, false, TextAnchor::UpperLeft},
        {TextAnchor::UpperCenter, true, true, TextAnchor::UpperLeft},
        {TextAnchor::UpperCenter, false, true, TextAnchor::UpperRight},
        {TextAnchor::MiddleLeft, true, false, TextAnchor::MiddleRight},
        {TextAnchor::LowerRight, false, false, TextAnchor::LowerLeft},
        {TextAnchor::LowerCenter, true, false, TextAnchor::LowerRight},
        {TextAnchor::MiddleRight, true, false, TextAnchor::MiddleRight},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalizeText::MirrorAlignment(c.in, c.rtl, c.revert), c.out)
            << static_cast<int>(c.in) << c.rtl << c.revert;
}

TEST_F(LocalizeComponentsTest, TextFollowsKeyArgsAndLanguage) {
    auto* go = NewUI("label");
    auto* text = go->AddComponent<Engine::Text>();
    text->SetAlignment(TextAnchor::UpperCenter);
    auto* lt = go->AddComponent<LocalizeText>();
    // Set before SetKey, because SetKey refreshes at once and that refresh reads the flag.
    lt->Alignment = true;
    lt->SetKey("hello");
    EXPECT_EQ(text->text(), "مرحبا");
    EXPECT_EQ(text->alignment(), TextAnchor::UpperRight);
    Change(2);
    EXPECT_EQ(text->text(), "Hello");
    EXPECT_EQ(text->alignment(), TextAnchor::UpperLeft);

    // The row is "{1} {s1}": {1} becomes 25 and {s1} becomes one sprite tag per digit, first 2,
    // then 5.
    lt->SetKeyAndData("coins", {"25"});
    EXPECT_EQ(text->text(), "25 <sprite name=\"2\"><sprite name=\"5\">");
    lt->Upper = true;
    lt->SetKey("hello");
    EXPECT_EQ(text->text(), "HELLO");
}

TEST_F(LocalizeComponentsTest, EmptyKeyKeepsAuthoredTextButStillMirrors) {
    auto* go = NewUI("label");
    auto* text = go->AddComponent<Engine::Text>();
    text->SetText("authored");
    text->SetAlignment(TextAnchor::LowerCenter);
    // While the object is inactive no refresh runs, so both alignment flags are in place for the
    // first one. Reverted Arabic gives the left side, and LowerCenter becomes LowerLeft.
    go->SetActive(false);
    auto* lt = go->AddComponent<LocalizeText>();
    lt->Alignment = true;
    lt->RevertAlignment = true;
    go->SetActive(true);
    EXPECT_EQ(text->text(), "authored");
    EXPECT_EQ(text->alignment(), TextAnchor::LowerLeft);
}

TEST_F(LocalizeComponentsTest, SetKeyWithDataTurnsFirstBracedPartIntoArgument) {
    fake->texts["Lan1"]["Configs/LanConfigString"] =
        FakeLanContent::Table({{"win {1} of {1}", "ok {1}"}, {"plain", "P"}, {"a{1}b{2}", "two {1}"}});
    // A table is read when its language is switched to, so leaving Arabic and coming back makes
    // the service pick up the replaced rows.
    Change(2);
    Change(1);
    auto* go = NewUI("label");
    auto* text = go->AddComponent<Engine::Text>();
    auto* lt = go->AddComponent<LocalizeText>();
    // The first braced text, 12, becomes the argument, and every brace pair holding that same text
    // turns into {1}. The key is then "win {1} of {1}", its row is "ok {1}", and the label shows
    // "ok 12".
    lt->SetKeyWithData("win {12} of {12}");
    EXPECT_EQ(lt->Key, "win {1} of {1}");
    EXPECT_EQ(lt->Args, std::vector<std::string>{"12"});
    EXPECT_EQ(text->text(), "ok 12");
    // Only {x} matches the first braced text, so {y} stays literally in the key. The table has no
    // row for that key, which is why the label's text is not compared here.
    lt->SetKeyWithData("a{x}b{y}");
    EXPECT_EQ(lt->Key, "a{1}b{y}");
    EXPECT_EQ(lt->Args, std::vector<std::string>{"x"});
    lt->SetKeyWithData("plain");  // no braces: the previous arguments stay
    EXPECT_EQ(lt->Key, "plain");
    EXPECT_EQ(lt->Args, std::vector<std::string>{"x"});
    EXPECT_EQ(text->text(), "P");
}

TEST_F(LocalizeComponentsTest, PrefixedKeySetters) {
    auto* go = NewUI("label");
    go->AddComponent<Engine::Text>();
    auto* lt = go->AddComponent<LocalizeText>();
    struct Case {
        // Member pointers let one loop drive all the setters. Each joins its own prefix and the
        // number; the keys have no rows in the fixture's tables, so only Key is compared.
        void (LocalizeText::*set)(int);
        const char* key;
    } cases[] = {{&LocalizeText::SetPropName, "道具名称7"},   {&LocalizeText::SetPropDesc, "道具描述7"},
                 {&LocalizeText::SetGameIdName, "GameID7"},  {&LocalizeText::SetGameModeName, "GameMode7"},
                 {&LocalizeText::SetMailTitle, "邮件标题7"}, {&LocalizeText::SetRarity, "稀有度7"}};
    for (const Case& c : cases) {
        (lt->*c.set)(7);
        EXPECT_EQ(lt->Key, c.key);
    }
}

// Right-to-left shaping is forced only when both conditions hold: the language reads right to left
// and the row has a sprite placeholder. "coins" has {s1}, "hello" has none. The horizontal
// alignment follows the language in both cases.
TEST_F(LocalizeComponentsTest, RichLabelSetsForcedShapingOnlyForSpritePlaceholders) {
    struct Case {
        const char* key;
        bool expectForced;  // Arabic current
    } cases[] = {{"coins", true}, {"hello", false}};
    for (const Case& c : cases) {
        auto* go = NewUI("label");
        auto* label = go->AddComponent<Engine::RtlRichTextLabel>();
        auto* lt = go->AddComponent<LocalizeText>();
        lt->Alignment = true;
        // Assigned directly, so it must precede SetKey, whose refresh fills the placeholders.
        lt->Args = {"3"};
        lt->SetKey(c.key);
        EXPECT_EQ(label->forceRtl(), c.expectForced) << c.key;
        EXPECT_EQ(label->horizontalAlignment(), Engine::HorizontalAlignment::Right);
        Change(2);
        EXPECT_FALSE(label->forceRtl());
        EXPECT_EQ(label->horizontalAlignment(), Engine::HorizontalAlignment::Left);
        // Restores Arabic, which the next case and the check after the loop expect.
        Change(1);
    }
    auto* go = NewUI("both");  // a plain text wins over a label
    auto* text = go->AddComponent<Engine::Text>();
    auto* label = go->AddComponent<Engine::RichTextLabel>();
    go->AddComponent<LocalizeText>()->SetKey("hello");
    EXPECT_EQ(text->text(), "مرحبا");
    EXPECT_EQ(label->text(), "");
}

// Counts refreshes.
class CountingLocalize : public LocalizeObject {
public:
    using LocalizeObject::Refresh;
    // Declaring this override would hide the base's other Refresh overloads; the using declaration
    // keeps them callable.
    void Refresh(const Language& lan) override {
        ++count;
        lastId = lan.Id;
    }
    int count = 0;
    int lastId = 0;
};

TEST_F(LocalizeComponentsTest, DisabledComponentCatchesUpOnceWhenEnabled) {
    auto* go = NewUI("c");
    auto* c = go->AddComponent<CountingLocalize>();
    // The object is active, so adding the component already refreshes it once.
    EXPECT_EQ(c->count, 1);
    c->SetEnabled(false);
    // Not delivered to a disabled component. Enabling it later brings one refresh with the
    // language current by then, so the count goes from 1 to 2 and the id is 2.
    Change(2);
    EXPECT_EQ(c->count, 1);
    c->SetEnabled(true);
    EXPECT_EQ(c->count, 2);
    EXPECT_EQ(c->lastId, 2);
    Change(1);
    EXPECT_EQ(c->count, 3);
    // Deactivating the object stops the refreshes just as disabling the component does.
    go->SetActive(false);
    Change(2);
    EXPECT_EQ(c->count, 3);
    Engine::Object::DestroyImmediate(go);
    Change(1);  // a destroyed component is no longer called
    // The pointer c is dangling by now, so the service's subscriber count is checked in place of
    // c->count. This component was the only subscriber, and zero shows that its handler was
    // removed.
    EXPECT_EQ(loc().onLanguageChange.Count(), 0u);
}

// The size of x is kept while its sign is set by the language: positive in Arabic, negative in
// English. The authored sign does not matter, so -2 becomes 2 in Arabic and 3 becomes -3 in
// English; y is untouched.
TEST_F(LocalizeComponentsTest, MirrorScaleTable) {
    struct Case {
        float authored;
        int lan;
        float expected;
    } cases[] = {{-2, 1, 2}, {-2, 2, -2}, {3, 1, 3}, {3, 2, -3}};
    for (const Case& c : cases) {
        // The language has to be current before the component is added, since adding it applies
        // the scale at once.
        Change(c.lan);
        auto* go = NewUI("m");
        go->transform()->SetLocalScale({c.authored, 5, 1});
        go->AddComponent<LocalizeMirror>();
        EXPECT_FLOAT_EQ(go->transform()->localScale().x, c.expected);
        EXPECT_FLOAT_EQ(go->transform()->localScale().y, 5);
    }
}

// The arrangement is reversed when exactly one of these holds: the language is English, or
// ReverseReverse is set. The alignment changes only with ControlAlignment; it then goes right when
// exactly one of Arabic and ReverseAlignment holds, and left otherwise. Arabic with both alignment
// flags therefore gives MiddleLeft.
TEST_F(LocalizeComponentsTest, LayoutReverseAndAlignmentTable) {
    struct Case {
        int lan;
        bool reverseReverse, control, reverseAlignment;
        bool expectReverse;
        TextAnchor expectAlignment;  // authored MiddleCenter
    } cases[] = {
        {1, false, false, false, false, TextAnchor::MiddleCenter}, {2, false, false, false, true, TextAnchor::MiddleCenter},
        {1, true, false, false, true, TextAnchor::MiddleCenter},   {2, true, false, false, false, TextAnchor::MiddleCenter},
        {1, false, true, false, false, TextAnchor::MiddleRight},   {2, false, true, false, true, TextAnchor::MiddleLeft},
        {1, false, true, true, false, TextAnchor::MiddleLeft},
    };
    for (const Case& c : cases) {
        Change(c.lan);
        auto* go = NewUI("row");
        // Kept inactive until the three flags are set, so the first refresh already works with the
        // case's values.
        go->SetActive(false);
        auto* group = go->AddComponent<Engine::HorizontalLayoutGroup>();
        group->SetChildAlignment(TextAnchor::MiddleCenter);
        auto* l = go->AddComponent<LocalizeLayout>();
        l->ReverseReverse = c.reverseReverse;
        l->ControlAlignment = c.control;
        l->ReverseAlignment = c.reverseAlignment;
        go->SetActive(true);
        EXPECT_EQ(group->reverseArrangement(), c.expectReverse) << c.lan << c.reverseReverse;
        EXPECT_EQ(group->childAlignment(), c.expectAlignment) << c.lan << c.control << c.reverseAlignment;
    }
    // The grid checks rely on the last case above having left Arabic current; a reordered table
    // could break them. In a grid both the start corner and the child alignment move to the upper
    // corner on the reading side.
    auto* go = NewUI("grid");
    auto* grid = go->AddComponent<Engine::GridLayoutGroup>();
    go->AddComponent<LocalizeLayout>();
    EXPECT_EQ(grid->startCorner(), Engine::GridLayoutGroup::Corner::UpperRight);  // Arabic current
    EXPECT_EQ(grid->childAlignment(), TextAnchor::UpperRight);
    Change(2);
    EXPECT_EQ(grid->startCorner(), Engine::GridLayoutGroup::Corner::UpperLeft);
    EXPECT_EQ(grid->childAlignment(), TextAnchor::UpperLeft);
}

// Only the horizontal values are replaced: both anchors and the pivot take x = 1 in Arabic and x =
// 0 in English. The anchors 0.3 and 0.6 thus collapse onto one edge and the offset of 40 becomes
// 0. The y values 0.2, 0.8, 0.4 and 7 come through unchanged.
TEST_F(LocalizeComponentsTest, RectTransformMovesToReadingEdge) {
    auto* go = NewUI("r");
    auto* rt = static_cast<Engine::RectTransform*>(go->transform());
    rt->SetAnchorMin({0.3f, 0.2f});
    rt->SetAnchorMax({0.6f, 0.8f});
    rt->SetPivot({0.5f, 0.4f});
    rt->SetAnchoredPosition({40, 7});
    go->AddComponent<LocalizeRectTransform>();
    EXPECT_EQ(rt->anchorMin(), (Engine::Vector2{1, 0.2f}));
    EXPECT_EQ(rt->anchorMax(), (Engine::Vector2{1, 0.8f}));
    EXPECT_EQ(rt->pivot(), (Engine::Vector2{1, 0.4f}));
    EXPECT_EQ(rt->anchoredPosition(), (Engine::Vector2{0, 7}));
    Change(2);
    EXPECT_EQ(rt->anchorMin(), (Engine::Vector2{0, 0.2f}));
    EXPECT_EQ(rt->pivot(), (Engine::Vector2{0, 0.4f}));
}

TEST_F(LocalizeComponentsTest, ScrollToFirstShowsReadingStart) {
    auto* viewport = NewUI("viewport");
    auto* vrt = static_cast<Engine::RectTransform*>(viewport->transform());
    vrt->SetSizeDelta({300, 100});
    auto* contentGo = NewUI("content");
    // False keeps the local values instead of recomputing them to hold the world position.
    contentGo->transform()->SetParent(vrt, false);
    auto* crt = static_cast<Engine::RectTransform*>(contentGo->transform());
    // The content is wider than the viewport (900 against 300), so there is something to scroll
    // and the two languages can be told apart: x is -900 in Arabic and -300 in English.
    crt->SetSizeDelta({900, 100});
    auto* scroll = viewport->AddComponent<Engine::ScrollRect>();
    scroll->SetContent(crt);
    auto* l = viewport->AddComponent<LocalizeScrollRect>();
    l->ScrollToFirst();
    EXPECT_EQ(crt->pivot(), (Engine::Vector2{0, 0}));
    EXPECT_EQ(crt->anchoredPosition(), (Engine::Vector2{-900, 0}));
    Change(2);
    l->ScrollToFirst();
    EXPECT_EQ(crt->anchoredPosition(), (Engine::Vector2{-300, 0}));
}

TEST_F(LocalizeComponentsTest, SliderTurnsHorizontalAndFillsFromReadingStart) {
    auto* go = NewUI("slider");
    auto* ownImage = go->AddComponent<Engine::Image>();
    ownImage->SetType(Engine::Image::Type::Filled);
    auto* fillGo = NewUI("fill");
    fillGo->transform()->SetParent(go->transform(), false);
    auto* fill = fillGo->AddComponent<Engine::Image>();
    fill->SetType(Engine::Image::Type::Filled);
    auto* slider = go->AddComponent<Engine::Slider>();
    slider->SetFillRect(static_cast<Engine::RectTransform*>(fillGo->transform()));
    // A vertical start shows that the component imposes a horizontal direction and does not merely
    // swap left and right.
    slider->SetDirection(Engine::Slider::Direction::BottomToTop);
    // The slider, its fill and both images are wired up before activation, so the first refresh
    // finds them all.
    go->SetActive(false);
    go->AddComponent<LocalizeSlider>();
    go->SetActive(true);
    EXPECT_EQ(slider->direction(), Engine::Slider::Direction::RightToLeft);
    // Origin 1 goes with RightToLeft and 0 with LeftToRight, for the fill image and for the image
    // on the slider's own object alike.
    EXPECT_EQ(fill->fillOrigin(), 1);
    EXPECT_EQ(ownImage->fillOrigin(), 1);
    Change(2);
    EXPECT_EQ(slider->direction(), Engine::Slider::Direction::LeftToRight);
    EXPECT_EQ(fill->fillOrigin(), 0);
    EXPECT_EQ(ownImage->fillOrigin(), 0);

    fill->SetType(Engine::Image::Type::Simple);  // only filled images take an origin
    // The component writes 0 or 1, so a surviving 3 proves that the image was skipped.
    fill->SetFillOrigin(3);
    Change(1);
    EXPECT_EQ(fill->fillOrigin(), 3);
}

TEST_F(LocalizeComponentsTest, SpriteAndMaterialTakeLocalizedSprite) {
    // Eight by four pixels at four bytes each. The unequal sides also let the size check below
    // catch swapped dimensions.
    Engine::Texture2D tex("flag", 8, 4, std::vector<std::uint8_t>(8 * 4 * 4, 255));
    auto sprite = Engine::SpriteFactory::Create(&tex);
    // The component's key is "flag"; the "Sprite/" prefix is added on the way to the source. The
    // fake keeps a raw pointer, so this test must hold the sprite while it is in use.
    fake->sprites["Lan1"]["Sprite/flag"] = sprite.get();

    auto* go = NewUI("img");
    auto* image = go->AddComponent<Engine::Image>();
    auto* ls = go->AddComponent<LocalizeSprite>();
    ls->SetKey("flag");
    EXPECT_EQ(image->sprite(), sprite.get());
    // The rect takes the sprite's size along with the picture.
    EXPECT_EQ(static_cast<Engine::RectTransform*>(go->transform())->sizeDelta(), (Engine::Vector2{8, 4}));
    Change(2);  // no such sprite in English: cleared
    EXPECT_EQ(image->sprite(), nullptr);

    // Back to Arabic, since English has no such sprite and the material cases need one.
    Change(1);
    Engine::Material shared("m", "UI/Flag", {"_MainTex"});
    struct Case {
        const char* shaderKey;
        bool expectOwn;
    } cases[] = {{"", false}, {"_Missing", false}, {"_MainTex", true}};
    for (const Case& c : cases) {
        auto* mgo = Engine::GameObject::Create("mat");
        auto* r = mgo->AddComponent<Engine::SpriteRenderer>();
        r->SetSharedMaterial(&shared);
        // Key and ShaderKey must both be set before the first refresh, which activation triggers.
        mgo->SetActive(false);
        auto* lm = mgo->AddComponent<LocalizeMat>();
        lm->Key = "flag";
        lm->ShaderKey = c.shaderKey;
        mgo->SetActive(true);
        // The renderer gets its own material only when ShaderKey names a property the shared one
        // has. An empty or unknown name leaves the shared material in use.
        EXPECT_EQ(r->HasOwnMaterial(), c.expectOwn) << c.shaderKey;
        if (c.expectOwn) {
            EXPECT_EQ(r->material()->GetTexture("_MainTex"), &tex);
            // Leaves English current. That is harmless only because this is the last case; one
            // added after it would start without a sprite.
            Change(2);
            EXPECT_EQ(r->material()->GetTexture("_MainTex"), nullptr);
        }
    }
    EXPECT_EQ(shared.GetTexture("_MainTex"), nullptr);  // the shared material is never written
}

}  // namespace
}  // namespace LocTest
