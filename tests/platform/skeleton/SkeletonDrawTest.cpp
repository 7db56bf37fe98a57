// Skeletons drawn: region pixels where the bones put them, slot colours, draw order; in a canvas and in the world.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/assets/TextAsset.h"
#include "platform/core/Time.h"
#include "platform/render/MeshFilter.h"
#include "platform/skeleton/SkeletonGraphic.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UITypes.h"
#include "tests/platform/render/RenderFixture.h"

using namespace Engine;

namespace {

// A 4 x 4 body square at the root (red region), an arm turned 90 degrees whose hand (green region, half alpha)
// sits 4 along it, and a blue patch drawn after the body over its right half.
const char* kSkel = R"({"format":"tarvik-skel 1",
  "bones":[{"name":"root"},{"name":"arm","parent":"root","x":8,"rotation":90},{"name":"hand","parent":"arm","x":4}],
  "slots":[{"name":"body","bone":"root","attachment":"body"},
           {"name":"patch","bone":"root","attachment":"patch"},
           {"name":"hand","bone":"hand","attachment":"hand","color":[1,1,1,0.5]}],
  "skins":{"default":{"body":{"body":{"region":"red","width":4,"height":4}},
                      "patch":{"patch":{"region":"blue","x":1.5,"width":1,"height":4}},
                      "hand":{"hand":{"region":"green","width":4,"height":4}}}},
  "animations":{"turn":{"bones":{"root":{"rotate":[[0,0],[1,90]]}}},
                "hide":{"slots":{"hand":{"attachment":[[0,null]]},"body":{"color":[[0,0,1,1,1]]}}}}})";
// The page: three texels in a row, red, green, blue.
const char* kAtlas = "page parts.png 3 1\nregion red 0 0 1 1\nregion green 1 0 1 1\nregion blue 2 0 1 1\n";

class SkeletonDrawTest : public TestSupport::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        RegisterUITypes();
        Time::SetMaximumDeltaTime(10);
        page = std::make_unique<Texture2D>(
            "parts", 3, 1, std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255});
        page->SetFilterMode(FilterMode::Point);
        material = MakeMaterial("Sprites/Default", Color::white());
        material->SetTexture("_MainTex", page.get());
        atlas.atlasFile = &atlasText;
        atlas.materials.emplace_back(material);
        data.skeletonJSON = &skelText;
        data.atlasAssets.emplace_back(&atlas);
    }

    // Pixels of the pose above with the root at (10, 6) of the screen.
    static void ExpectSetupPose() {
        ExpectPx(9, 5, {255, 0, 0, 255});
        ExpectPx(8, 7, {255, 0, 0, 255});
        ExpectPx(11, 5, {0, 0, 255, 255});  // the patch, later in draw order, on top
        ExpectPx(17, 9, {0, 128, 0, -1}, 4);  // the hand at (18, 10), half alpha
        ExpectPx(19, 11, {0, 128, 0, -1}, 4);
        ExpectPx(13, 5, {0, 0, 0, 255});
        ExpectPx(21, 10, {0, 0, 0, 255});
    }

    TextAsset skelText{"parts.skel", kSkel}, atlasText{"parts.atlas", kAtlas};
    AtlasAsset atlas;
    SkeletonDataAsset data;
    std::unique_ptr<Texture2D> page;
    Material* material = nullptr;
};

TEST_F(SkeletonDrawTest, GraphicDrawsRegionsWhereTheBonesPutThemInACanvas) {
    data.scale = 1 / SkeletonGraphic::kMeshScale;  // one skeleton unit a canvas pixel
    auto* canvasGo = GameObject::Create("Canvas");
    canvasGo->AddComponent<RectTransform>();
    canvasGo->AddComponent<Canvas>();
    auto* go = GameObject::Create("Hero", canvasGo->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetAnchoredPosition({10, 6});
    auto* g = go->AddComponent<SkeletonGraphic>();
    g->skeletonDataAsset = &data;
    ASSERT_TRUE(g->Initialize(true));
    RunFrames(1);
    ExpectSetupPose();

    // The root turned 90 degrees: the hand goes to (6, 14); the graphic colour tints every slot.
    g->state()->SetAnimation(0, "turn", false);
    RunFrames(1, 1.0);
    ExpectPx(17, 9, {0, 0, 0, 255});
    ExpectPx(6, 14, {0, 128, 0, -1}, 4);
    ExpectPx(9, 5, {255, 0, 0, 255});
    g->SetColor(Color(1, 1, 1, 0.5f));
    RunFrames(1);
    ExpectPx(9, 5, {128, 0, 0, -1}, 4);

    // Slot timelines: the hand hidden, the body recoloured (the red region times cyan: black).
    g->SetColor(Color::white());
    g->state()->SetAnimation(0, "hide", false);
    RunFrames(1, 0.5);
    ExpectPx(6, 14, {0, 0, 0, 255});
    ExpectPx(17, 9, {0, 0, 0, 255});
    ExpectPx(9, 5, {0, 0, 0, 255});
    ExpectPx(11, 5, {0, 0, 255, 255});
}

TEST_F(SkeletonDrawTest, WorldSkeletonDrawsThroughItsMeshRendererWithTheAtlasMaterial) {
    data.scale = 1;  // world units are pixels under the pixel camera
    PixelCamera();
    auto* go = GameObject::Create("Hero");
    go->transform()->SetPosition({10, 6, 0});
    go->SetActive(false);
    auto* s = go->AddComponent<SkeletonAnimation>();
    s->skeletonDataAsset = &data;
    go->SetActive(true);
    ASSERT_TRUE(s->IsValid());
    auto* renderer = go->GetComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->sharedMaterial(), material);
    EXPECT_EQ(go->GetComponent<MeshFilter>()->sharedMesh(), s->mesh());
    RunFrames(1);
    ExpectSetupPose();

    s->state()->SetAnimation(0, "turn", false);
    RunFrames(1, 1.0);
    ExpectPx(6, 14, {0, 128, 0, -1}, 4);
    ExpectPx(17, 9, {0, 0, 0, 255});
    s->skeleton()->A() = 0.5f;  // the skeleton's alpha fades every slot
    RunFrames(1, 0);
    ExpectPx(9, 5, {128, 0, 0, -1}, 4);

    // Its renderer sorts it: a later sprite-material quad over the body, then the skeleton above it.
    s->skeleton()->A() = 1;
    auto* cover = Quad(8, 4, 10, 6, MakeMaterial("Sprites/Default", Color(1, 1, 0, 1)));
    RunFrames(1, 0);
    ExpectPx(9, 5, {255, 255, 0, 255});
    renderer->SetSortingOrder(1);
    RunFrames(1, 0);
    ExpectPx(9, 5, {255, 0, 0, 255});
    (void)cover;
}

}  // namespace
