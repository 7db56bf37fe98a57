/*
 * Exercises small helpers for null checks, random digits, request building, layer masks, component
 * creation and PNG output. Random results are matched against patterns, since their exact values
 * change from run to run. The PNG check decodes the encoder's output with stb_image, an
 * independent decoder, and compares the pixels. The decoder is compiled into this unit with static
 * linkage, so its symbols do not clash with another copy in the same program.
 */
#include <gtest/gtest.h>

#include <regex>

#include "BaseFrame/Common/ComponentExtension.h"
#include "BaseFrame/Common/Extensions.h"
#include "platform/package/PackageAssets.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wshadow=local"
#include <stb_image.h>
#pragma GCC diagnostic pop
#include "support/EngineFixture.h"

using namespace Tarvik;

namespace {

TEST(ExtensionsTest, RandomTextAndHelpers) {
    // Repeated draws make a rare bad value likelier to show. The pattern allows a lone 0 or up to
    // nine digits without a leading zero, and the bound excludes 999999999 itself.
    for (int i = 0; i < 200; ++i) {
        std::string s = Extensions::GetRandomIntString();
        ASSERT_TRUE(std::regex_match(s, std::regex("0|[1-9][0-9]{0,8}"))) << s;
        ASSERT_LT(std::stoll(s), 999999999LL);
    }
    EXPECT_EQ(Extensions::CombineUrl("http://a", "b.txt"), "http://a/b.txt");
    int x = 0;
    EXPECT_FALSE(Extensions::IsNull(&x));
    EXPECT_TRUE(Extensions::IsNull(nullptr));
    EXPECT_FALSE(Extensions::IsDestroyed(&x));
    auto set = Extensions::ToHashSet(std::vector<int>{3, 1, 3});
    EXPECT_EQ(set.size(), 2u);
}

class ComponentExtensionTest : public TestSupport::EngineFixture {};

// A reference that once pointed at an object is not null after that object is destroyed; only a
// reference that was never set is. Callers therefore cannot use IsNull to find out whether an
// object is still alive.
TEST_F(ComponentExtensionTest, DestroyedObjectIsNotNull) {
    auto* go = Engine::GameObject::Create("g");
    Engine::Ref<Engine::GameObject> ref(go);
    Engine::Object::DestroyImmediate(go);
    EXPECT_FALSE(Extensions::IsNull(ref));
    EXPECT_TRUE(Extensions::IsNull(Engine::Ref<Engine::GameObject>()));
}

// A random number is appended to make each address differ: after "?" when there is no query yet,
// after "&" when there is one. Blank or absent addresses give a request with an empty url instead
// of throwing.
TEST_F(ComponentExtensionTest, AntiCacheRequest) {
    auto blank = ComponentExtension::GetAntiCacheRequest(std::string("  "), 5);
    EXPECT_TRUE(blank.url.empty());
    EXPECT_TRUE(ComponentExtension::GetAntiCacheRequest(std::nullopt, 5).url.empty());

    auto r = ComponentExtension::GetAntiCacheRequest(std::string("http://127.0.0.1/Android_settings.txt"), 7);
    EXPECT_EQ(r.method, "GET");
    EXPECT_DOUBLE_EQ(r.timeoutSeconds, 7);
    EXPECT_TRUE(std::regex_match(r.url, std::regex(R"(http://127\.0\.0\.1/Android_settings\.txt\?[0-9]{1,9})"))) << r.url;

    auto q = ComponentExtension::GetAntiCacheRequest(std::string("http://h/f?v=1"), 3);
    EXPECT_TRUE(std::regex_match(q.url, std::regex(R"(http://h/f\?v=1&[0-9]{1,9})"))) << q.url;
}

// The mask is 1 shifted by the layer's index, so UI at index 5 gives 32. An unknown name does not
// give 0 but bit 31, compared as unsigned because it is the sign bit.
TEST_F(ComponentExtensionTest, LayerMasks) {
    EXPECT_EQ(ComponentExtension::NameToLayerMask("Default"), 1);
    EXPECT_EQ(ComponentExtension::NameToLayerMask("UI"), 1 << 5);
    EXPECT_EQ(static_cast<unsigned>(ComponentExtension::NameToLayerMask("NoSuchLayer")), 1u << 31);
}

// A null object is tolerated and gives null back instead of a new component.
TEST_F(ComponentExtensionTest, AddTypeComponent) {
    auto* go = Engine::GameObject::Create("g");
    auto* b = ComponentExtension::AddTypeComponent<Engine::MonoBehaviour>(go);
    EXPECT_EQ(go->GetComponent<Engine::MonoBehaviour>(), b);
    EXPECT_EQ(ComponentExtension::AddTypeComponent<Engine::MonoBehaviour>(nullptr), nullptr);
}

TEST_F(ComponentExtensionTest, PngDecodesBack) {
    // Six RGBA pixels, 3 by 2, in 24 bytes. The alpha values vary and no two rows match, so lost
    // alpha, swapped channels or flipped rows would show up.
    std::vector<uint8_t> px = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40, 1, 2, 3, 4, 5, 6, 7, 8};
    Engine::Texture2D tex("t", 3, 2, px);
    auto png = ComponentExtension::EncodeTexToPNG(&tex);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    int w = 0, h = 0, n = 0;
    // Asking for 4 channels makes the decoder return RGBA whatever the file stores, so the buffer
    // lines up with px. It belongs to stb and must be released with stbi_image_free.
    unsigned char* back = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 4);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_TRUE(std::equal(px.begin(), px.end(), back));
    stbi_image_free(back);
    EXPECT_THROW(ComponentExtension::EncodeTexToPNG(nullptr), std::invalid_argument);
    // A texture with no pixels is refused in the same way as a null one.
    Engine::Texture2D empty("e", 0, 0, {});
    EXPECT_THROW(ComponentExtension::EncodeTexToPNG(&empty), std::invalid_argument);
}

}  // namespace
