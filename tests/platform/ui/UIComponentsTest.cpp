/*
 * Builds UI components from C++ or from a JSON template and reads back the state they derive from
 * one another. Each test starts with the engine fixture up and the UI types registered, so a
 * template can name types and objects can carry them. One test follows fields and references out
 * of a template; the others move a slider's fill, size images from their source and follow a
 * renderer's own material until its object is destroyed. Within a test the order counts, because
 * later checks build on state left by earlier calls.
 */
#include <gtest/gtest.h>

#include "platform/assets/Instantiate.h"
#include "platform/assets/TemplateReader.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RawImage.h"
#include "platform/render/Renderer.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/SpriteFactory.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITypes.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {

class UIComponentsTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        // The base set-up runs first, so registration happens with the engine standing and before
        // any test body names a type by string.
        EngineFixture::SetUp();
        RegisterUITypes();
    }
    // Adding the RectTransform makes it the object's transform, which is what lets the tests cast
    // transform() to RectTransform without a check.
    GameObject* NewUI(const char* name) {
        auto* go = GameObject::Create(name);
        go->AddComponent<RectTransform>();
        return go;
    }
};

TEST_F(UIComponentsTest, TemplatesAuthorTheComponents) {
    // Ids tie the pieces together: fillRect and content both refer to 6, the transform of the
    // child Fill, which appears further down than the references to it. Enums may be given by
    // name, as in UpperCenter, or by number, as in childAlignment.
    const char* doc = R"({"format":1,"root":{"id":1,"name":"Panel","transform":{"id":2,"rect":true},
      "components":[
        {"id":3,"type":"Engine.UI.Text","fields":{"text":"hi","alignment":"UpperCenter","fontSize":20,
          "color":[1,0,0,1],"isRightToLeftText":true,"supportRichText":false}},
        {"id":4,"type":"Engine.UI.Slider","fields":{"direction":"RightToLeft","value":0.25,"fillRect":{"ref":6}}},
        {"id":8,"type":"Engine.UI.HorizontalLayoutGroup","fields":{"reverseArrangement":true,"childAlignment":5}},
        {"id":9,"type":"Engine.UI.ScrollRect","fields":{"content":{"ref":6},"horizontal":false}}],
      "children":[{"id":5,"name":"Fill","transform":{"id":6,"rect":true},"components":[
        {"id":7,"type":"Engine.UI.Image","fields":{"type":"Filled","fillMethod":"Horizontal","fillOrigin":1}},
        {"id":10,"type":"Engine.UI.GridLayoutGroup","fields":{"startCorner":"UpperRight","cellSize":[10,20]}},
        {"id":11,"type":"Engine.UI.RtlRichTextLabel","fields":{"text":"x","horizontalAlignment":"Right","forceRtl":true}}]}]}})";
    // Capture starts before the template is read, so the check for zero warnings covers both
    // reading and instantiation.
    Engine::LogCapture log;
    std::string error;
    auto tpl = TemplateReader::Read(std::string_view(doc), TemplateReadOptions{"panel"}, &error);
    ASSERT_TRUE(tpl) << error;
    GameObject* go = Instantiate(*tpl);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(log.Count(LogType::Warning), 0u) << log.Dump();

    auto* text = go->GetComponent<Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "hi");
    EXPECT_EQ(text->alignment(), TextAnchor::UpperCenter);
    EXPECT_EQ(text->fontSize(), 20);
    EXPECT_EQ(text->color(), (Color{1, 0, 0, 1}));
    EXPECT_TRUE(text->isRightToLeftText());
    EXPECT_FALSE(text->supportRichText());

    GameObject* fillGo = go->transform()->GetChild(0)->gameObject();
    auto* image = fillGo->GetComponent<Image>();
    auto* slider = go->GetComponent<Slider>();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->direction(), Slider::Direction::RightToLeft);
    // The template gives the slider only a rectangle; the image has to be found on that
    // rectangle's object.
    EXPECT_EQ(slider->fillImage(), image);
    EXPECT_FLOAT_EQ(slider->value(), 0.25f);
    EXPECT_EQ(image->type(), Image::Type::Filled);
    EXPECT_EQ(image->fillMethod(), Image::FillMethod::Horizontal);
    EXPECT_EQ(image->fillOrigin(), 1);

    auto* group = go->GetComponent<HorizontalLayoutGroup>();
    EXPECT_TRUE(group->reverseArrangement());
    // The template's 5 arrives as MiddleRight, so the numeric values of TextAnchor are part of the
    // template format and can't be reordered freely.
    EXPECT_EQ(group->childAlignment(), TextAnchor::MiddleRight);
    EXPECT_EQ(go->GetComponent<ScrollRect>()->content(), fillGo->transform());
    EXPECT_FALSE(go->GetComponent<ScrollRect>()->horizontal());
    // The template sets no viewport, so the scroll rect falls back to its own transform.
    EXPECT_EQ(go->GetComponent<ScrollRect>()->viewport(), go->transform());
    auto* grid = fillGo->GetComponent<GridLayoutGroup>();
    EXPECT_EQ(grid->startCorner(), GridLayoutGroup::Corner::UpperRight);
    EXPECT_EQ(grid->cellSize(), (Vector2{10, 20}));
    auto* label = fillGo->GetComponent<RtlRichTextLabel>();
    // A lookup by base type also finds a derived component.
    EXPECT_EQ(fillGo->GetComponent<RichTextLabel>(), label);
    EXPECT_EQ(label->horizontalAlignment(), HorizontalAlignment::Right);
    EXPECT_TRUE(label->forceRtl());
}

TEST_F(UIComponentsTest, SliderClampsNotifiesAndDrivesItsFill) {
    auto* go = NewUI("slider");
    auto* fillGo = NewUI("fill");
    auto* fillRt = static_cast<RectTransform*>(fillGo->transform());
    auto* slider = go->AddComponent<Slider>();
    slider->SetFillRect(fillRt);
    std::vector<float> seen;
    slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    // Each row gives the fill's expected anchors. For RightToLeft at 0.25 the fill hangs on the
    // right edge, so its left anchor is 1 - 0.25 = 0.75 and the axis across stays at 0 to 1.
    struct Case {
        Slider::Direction dir;
        float value;
        Vector2 min, max;
    } cases[] = {
        {Slider::Direction::LeftToRight, 0.25f, {0, 0}, {0.25f, 1}},
        {Slider::Direction::RightToLeft, 0.25f, {0.75f, 0}, {1, 1}},
        {Slider::Direction::BottomToTop, 0.5f, {0, 0}, {1, 0.5f}},
        {Slider::Direction::TopToBottom, 2.f, {0, 0}, {1, 1}},  // clamped to 1
    };
    for (const Case& c : cases) {
        // The second row repeats the value 0.25 and changes only the direction, so the anchors
        // must follow even when no value change is raised.
        slider->SetDirection(c.dir);
        slider->SetValue(c.value);
        EXPECT_EQ(fillRt->anchorMin(), c.min) << static_cast<int>(c.dir);
        EXPECT_EQ(fillRt->anchorMax(), c.max) << static_cast<int>(c.dir);
    }
    // Listeners get the clamped value: the 2 passed in the last row is seen as 1.
    EXPECT_EQ(seen, (std::vector<float>{0.25f, 0.5f, 1.f}));  // an unchanged value raises nothing
    slider->SetValueWithoutNotify(0.f);
    EXPECT_EQ(seen.size(), 3u);

    // The image arrives after SetFillRect, yet the slider must still pick it up. With a Filled
    // image the progress shows in fillAmount: 3 out of 4 gives 0.75.
    auto* fill = fillGo->AddComponent<Image>();
    fill->SetType(Image::Type::Filled);
    slider->SetMaxValue(4);
    slider->SetValue(3);
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0.75f);
    slider->SetWholeNumbers(true);
    slider->SetValue(1.4f);
    EXPECT_FLOAT_EQ(slider->value(), 1.f);
}

TEST_F(UIComponentsTest, NativeSizeFromSpriteOrTexture) {
    Texture2D tex("atlas", 64, 32, std::vector<std::uint8_t>(64 * 32 * 4, 0));
    // The rectangle ends at 8 + 16 = 24 across and 24 up, inside the 64 by 32 texture. Further
    // down, 60 + 16 = 76 passes the right edge, so no sprite is made.
    auto part = SpriteFactory::Create(&tex, Rect{8, 0, 16, 24});
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->texture(), &tex);
    EXPECT_EQ(SpriteFactory::Create(&tex, Rect{60, 0, 16, 8}), nullptr);  // outside the texture
    EXPECT_EQ(SpriteFactory::Create(nullptr), nullptr);

    auto* go = NewUI("img");
    auto* rt = static_cast<RectTransform*>(go->transform());
    auto* image = go->AddComponent<Image>();
    image->SetNativeSize();  // no sprite: unchanged
    EXPECT_EQ(rt->sizeDelta(), (Vector2{100, 100}));
    // The image receives a bare pointer while part keeps ownership, which is why resetting part
    // later ends the sprite.
    image->SetSprite(part.get());
    image->SetNativeSize();
    EXPECT_EQ(rt->sizeDelta(), (Vector2{16, 24}));
    part.reset();
    EXPECT_EQ(image->sprite(), nullptr);  // weak reference

    auto* rawGo = NewUI("raw");
    auto* raw = rawGo->AddComponent<RawImage>();
    raw->SetTexture(&tex);
    raw->SetUvRect(Rect{0, 0, 0.5f, 1});
    // The native size is the part of the texture that the UV rectangle shows: 64 * 0.5 = 32 wide
    // and 32 * 1 = 32 high.
    raw->SetNativeSize();
    EXPECT_EQ(static_cast<RectTransform*>(rawGo->transform())->sizeDelta(), (Vector2{32, 32}));
}

TEST_F(UIComponentsTest, RendererOwnMaterialIsACopyThatLeavesSharedUntouched) {
    Texture2D tex("t", 2, 2, std::vector<std::uint8_t>(16, 0));
    // The list declares the properties the material accepts; setting a name outside it leaves
    // nothing behind.
    Material shared("flag", "UI/Flag", {"_MainTex", "_Color"});
    EXPECT_TRUE(shared.HasProperty("_MainTex"));
    EXPECT_FALSE(shared.HasProperty("_Other"));
    shared.SetTexture("_Other", &tex);  // not declared: ignored
    EXPECT_EQ(shared.GetTexture("_Other"), nullptr);

    auto* go = GameObject::Create("r");
    auto* r = go->AddComponent<MeshRenderer>();
    EXPECT_EQ(r->material(), nullptr);  // nothing to copy
    r->SetSharedMaterial(&shared);
    // The first call with a shared material set makes the copy and later calls return that same
    // one, so changes made through it persist.
    Material* own = r->material();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, &shared);
    EXPECT_EQ(r->material(), own);
    EXPECT_EQ(own->name(), "flag (Instance)");
    own->SetTexture("_MainTex", &tex);
    EXPECT_EQ(own->GetTexture("_MainTex"), &tex);
    EXPECT_EQ(shared.GetTexture("_MainTex"), nullptr);
    // This reference observes without keeping the material alive. After the destruction the raw
    // pointer own dangles, so only ownRef may be asked.
    Ref<Material> ownRef(own);
    Object::DestroyImmediate(go);
    EXPECT_EQ(ownRef.get(), nullptr);  // freed with the renderer
    EXPECT_FALSE(shared.IsDestroyed());
}

}  // namespace
