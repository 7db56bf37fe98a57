// Screen grab and blur: the refraction panes' shared blur, the grab feature and the script handle.
#include "EffectsFixture.h"
#include "HUD/Common/Render/CmdBufferBlurRefraction.h"
#include "HUD/Common/Render/CustomGrabPassFeature.h"
#include "HUD/Common/Render/GetBlurFeature.h"
#include "platform/render/ScriptableRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/Image.h"

using namespace Engine;

namespace {

// The camera looks along +z from (16, 16, -10) with half height 16, so on the 32 by 32 screen one
// world unit is one pixel and world x and y are pixel coordinates.
class BlurTest : public EffectsFixture {
protected:
    void SetUp() override {
        EffectsFixture::SetUp();
        auto* go = GameObject::Create("Camera");
        go->SetTag("MainCamera");
        go->transform()->SetPosition({16, 16, -10});
        cam = go->AddComponent<Camera>();
        cam->SetOrthographic(true);
        cam->SetOrthographicSize(16);
        cam->SetBackgroundColor(Color::black());
        white = MakeMaterial("Unlit/Texture", Color::white());
        refraction = MakeMaterial("Tarvik/Refraction", Color::white());
    }
    // A quad covering pixels [x0, x1) x [y0, y1) at depth z.
    GameObject* Quad(float x0, float y0, float x1, float y1, Material* m, float z = 0) {
        auto* go = GameObject::Create("Quad");
        // The mesh's corner lies at its own origin, so the position is the lower left corner and
        // the scale is the size; 16 to 17 gives a line one pixel wide.
        go->transform()->SetPosition({x0, y0, z});
        go->transform()->SetLocalScale({x1 - x0, y1 - y0, 1});
        go->AddComponent<MeshFilter>()->SetSharedMesh(Mesh::Quad());
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(m);
        return go;
    }
    // An inactive refraction pane over pixels [x0, x1) x [y0, y1).
    CmdBufferBlurRefraction* Pane(float x0, float y0, float x1, float y1) {
        // Depth -1 puts the pane nearer to the camera than quads at the default 0.
        GameObject* go = Quad(x0, y0, x1, y1, refraction, -1);
        go->GetComponent<MeshRenderer>()->SetEnabled(false);  // drawn by its buffer only
        // Kept inactive so that camera, shader and material are set before it is first enabled.
        go->SetActive(false);
        auto* p = go->AddComponent<CmdBufferBlurRefraction>();
        p->m_MainCam = Ref<Camera>(cam);
        p->m_BlurShader = Ref<Shader>(Shader::Find("Tarvik/Blur"));
        p->m_MeshMaterial = Ref<Material>(refraction);
        return p;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& [name, cb] : CmdBufferBlurRefraction::s_dicCmdBuffers) out.push_back(name);
        return out;
    }
    Camera* cam = nullptr;
    Material* white = nullptr;
    Material* refraction = nullptr;
};

TEST_F(BlurTest, AWhiteLineSpreadsSymmetricallyAtHalfSizeWithItsEnergyKept) {
    // The line is one pixel wide, so at half size it fills half of texel 8, about 128 of 255. A
    // blur that keeps the energy leaves the row's sum near 128.
    Quad(16, 0, 17, 32, white);
    CmdBufferBlurRefraction* pane = Pane(0, 0, 32, 8);
    pane->gameObject()->SetActive(true);
    RunFrames(1);
    auto* blurred = dynamic_cast<RenderTexture*>(Shader::GetGlobalTexture("_ScreenBlurTexture"));
    ASSERT_NE(blurred, nullptr);
    EXPECT_EQ(blurred->width(), 16);
    EXPECT_EQ(blurred->height(), 16);
    int sum = 0;
    for (int x = 0; x < 16; ++x) sum += Px(x, 12, blurred)[0];
    EXPECT_NEAR(sum, 128, 4);  // half the line's texel, spread
    // Below the unblurred 128 at the centre and above zero beside it, so the light did spread.
    EXPECT_LT(Px(8, 12, blurred)[0], 100);
    EXPECT_GT(Px(7, 12, blurred)[0], 10);
    // The pane shows it where it lies, symmetric about the line's right edge (the half-size texel centre).
    for (int k = 1; k <= 3; ++k) {
        EXPECT_NEAR(Px(8 - k, 12, blurred)[0], Px(8 + k, 12, blurred)[0], 2) << k;
        // Texel 8 covers pixels 16 and 17, so on screen the mirror line is x = 17: k = 1 compares
        // pixels 16 and 17, k = 3 compares 14 and 19.
        EXPECT_NEAR(Px(17 - k, 4)[0], Px(16 + k, 4)[0], 2) << k;
    }
    EXPECT_GT(Px(16, 4)[0], 0);
    ExpectPx(2, 4, {0, 0, 0, -1});
    ExpectPx(16, 20, {255, 255, 255, -1});  // the line itself above the pane
}

TEST_F(BlurTest, PanesShareOneScreenBufferTakeTheSmallestFreeIndexAndLeaveNothingBehind) {
    auto* a = Pane(0, 0, 4, 4);
    auto* b = Pane(8, 0, 12, 4);
    auto* c = Pane(16, 0, 20, 4);
    a->gameObject()->SetActive(true);
    b->gameObject()->SetActive(true);
    RunFrames(1);
    EXPECT_NE(Shader::GetGlobalTexture("_ScreenBlurTexture"), nullptr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Blur Mesh0", "Blur Mesh1", "Blur Screen"}));
    // One screen buffer serves both panes, and each pane adds a mesh buffer at the other event.
    EXPECT_EQ(cam->GetCommandBuffers(CameraEvent::AfterForwardAlpha).size(), 1u);
    EXPECT_EQ(cam->GetCommandBuffers(CameraEvent::BeforeImageEffects).size(), 2u);
    // This frees index 0, and the pane enabled next takes it rather than 2, so the names are the
    // same as before.
    a->gameObject()->SetActive(false);
    c->gameObject()->SetActive(true);
    EXPECT_EQ(c->m_iIndex, 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Blur Mesh0", "Blur Mesh1", "Blur Screen"}));
    EXPECT_EQ(cam->GetCommandBuffers(CameraEvent::BeforeImageEffects).size(), 2u);
    // Once no pane is left, the shared screen buffer, the global texture and the camera's buffers
    // all have to be gone.
    b->gameObject()->SetActive(false);
    c->gameObject()->SetActive(false);
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(Shader::GetGlobalTexture("_ScreenBlurTexture"), nullptr);
    EXPECT_EQ(cam->commandBufferCount(), 0);
    EXPECT_EQ(CmdBufferBlurRefraction::s_CurEnableCount, 0);
    // Without a camera a pane is not counted.
    auto* lost = Pane(0, 0, 4, 4);
    lost->m_MainCam.reset();
    lost->gameObject()->SetActive(true);
    EXPECT_EQ(CmdBufferBlurRefraction::s_CurEnableCount, 0);
    EXPECT_TRUE(Names().empty());
}

TEST_F(BlurTest, APaneStaysWhereItWasEnabledAndAPanelOverTheCornerTurnsItOff) {
    Quad(0, 0, 32, 32, white, 1);  // a white backdrop, so the pane shows white
    auto* p = Pane(0, 0, 8, 8);
    refraction->SetColor("_Color", Color(1, 0, 0, 1));
    p->gameObject()->SetActive(true);
    // Moved after being enabled. The pane is still drawn at (0, 0) to (8, 8), red over the white
    // backdrop, and pixel (24, 24), inside its new place, stays white.
    p->transform()->SetPosition({20, 20, -1});
    RunFrames(1);
    ExpectPx(4, 4, {255, 0, 0, -1});
    ExpectPx(24, 24, {255, 255, 255, -1});
    auto* canvasGo = GameObject::Create("Canvas");
    canvasGo->AddComponent<RectTransform>();
    canvasGo->AddComponent<Canvas>();
    canvasGo->AddComponent<GraphicRaycaster>();
    auto* panel = GameObject::Create("Panel", canvasGo->transform());
    auto* rt = panel->AddComponent<RectTransform>();
    // Anchors and pivot at zero put the 4 by 4 panel in the screen's lower left corner, over the
    // place where the pane was enabled and not where its transform now is.
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0, 0});
    rt->SetSizeDelta({4, 4});
    panel->AddComponent<Image>()->SetColor(Color(0, 0, 1, 1));
    RunFrames(2);
    EXPECT_FALSE(p->gameObject()->activeSelf());
    EXPECT_TRUE(Names().empty());
}

// Adds a grab feature to the blur scene's camera. On a red background stand a quad that inverts
// what was grabbed and, apart from it, a white line at x = 20.
class GrabTest : public BlurTest {
protected:
    void SetUp() override {
        BlurTest::SetUp();
        cam->SetBackgroundColor(Color(1, 0, 0, 1));
        feature = std::make_shared<CustomGrabPassFeature>();
        feature->settings.blurShader = Ref<Shader>(Shader::Find("Tarvik/Blur"));
        cam->gameObject()->AddComponent<CameraRenderer>()->renderer->rendererFeatures.push_back(feature);
        grab = MakeMaterial("Tarvik/GrabTransparent", Color::white());
        Quad(8, 8, 16, 16, grab);
        Quad(20, 0, 21, 32, white);
        Shader::SetGlobalTexture("_ScreenGrabTexture", nullptr);
    }
    std::shared_ptr<CustomGrabPassFeature> feature;
    Material* grab = nullptr;
};

TEST_F(GrabTest, TheTaggedObjectShowsTheGrabAndNothingHappensWithoutTagsOrForOtherCameras) {
    // Each case gives the tag list, the camera type and the colour expected at (12, 12), inside
    // the grab quad. A negative channel is not compared.
    struct Case {
        const char* name;
        std::vector<std::string> tags;
        CameraType type;
        std::vector<int> tagged;
    } cases[] = {
        {"game camera, tag listed", {"TarvikGrab"}, CameraType::Game, {0, 255, 255, -1}},  // the inverted red
        {"no tags: a plain transparent inverting no grab", {}, CameraType::Game, {0, 0, 0, -1}},
        {"scene view: no grab", {"TarvikGrab"}, CameraType::SceneView, {255, 0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        feature->settings.shaderTagIdList = c.tags;
        // Create follows the change of tags so that the feature is set up with the new list.
        feature->Create();
        cam->SetCameraType(c.type);
        feature->settings.useBlur = true;  // ignored without tags or for other cameras
        // Blur is asked for just in the two cases where the feature must ignore it, so blurRT has
        // to stay null in all three.
        if (!c.tags.empty() && c.type == CameraType::Game) feature->settings.useBlur = false;
        RunFrames(1);
        ExpectPx(12, 12, c.tagged);
        EXPECT_EQ(feature->settings.blurRT, nullptr);
    }
}

TEST_F(GrabTest, GetFeatureBlursOnceIntoACameraSizedTextureUntilDestroyRT) {
    feature->settings.shaderTagIdList = {"TarvikGrab"};
    feature->Create();
    Lua().SetGlobal("go", cam->gameObject());
    // The coroutine waits on GetFeature, so done turns true only after that routine has ended.
    Run("b = go:AddComponent('GetBlurFeature') done = false "
        "Host.StartCoroutine(function() coroutine.yield(b:GetFeature()) done = true end)");
    EXPECT_TRUE(RunUntil([&] { return Eval<bool>("return done"); }, 5));
    EXPECT_EQ(Eval<int>("return b:GetRT().width"), 32);
    EXPECT_EQ(Eval<int>("return b:GetRT().height"), 32);
    RenderTexture* rt = feature->settings.blurRT->rt();
    // The background is pure red, so any green in the blurred picture comes from the white line at
    // x = 20. Row 5 is below the inverting quad.
    const int line = Px(20, 5, rt)[1];
    EXPECT_GT(line, 0);
    EXPECT_LT(line, 255);  // the white line's green spread into its red neighbours
    EXPECT_GT(Px(21, 5, rt)[1], 0);
    EXPECT_NEAR(Px(19, 5, rt)[1], Px(21, 5, rt)[1], 2);
    EXPECT_FALSE(feature->settings.useBlur);
    ExpectPx(12, 12, {0, 255, 255, -1});  // grabbing again after the blur frame
    Run("b:DestroyRT()");
    EXPECT_TRUE(Eval<bool>("return b:GetRT() == nil"));
    // Without the feature: the routine ends at once and nothing is asked.
    cam->gameObject()->GetComponent<CameraRenderer>()->renderer->rendererFeatures.clear();
    Run("c = Host.Engine.GameObject('x'):AddComponent('GetBlurFeature') d2 = false "
        "Host.StartCoroutine(function() coroutine.yield(c:GetFeature()) d2 = true end)");
    RunFrames(1);
    EXPECT_TRUE(Eval<bool>("return d2 and c:GetRT() == nil"));
}

}  // namespace
