// Banner sliders: a composed 310 x 180 banner in pixels, live texts, detaching, the screen-ratio fix, release.
#include <gtest/gtest.h>

#include "HUD/Common/Render/CustomizeSliderRenderer.h"
#include "HUD/Common/Render/DragonTigerSliderRenderer.h"
#include "HUD/Window/WindowManager.h"
#include "WidgetsFixture.h"
#include "platform/render/CommandBufferPool.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RichTextLabel.h"

using namespace Engine;
using Tarvik::CustomizeSliderRenderer;
using Tarvik::DragonTigerSliderRenderer;

namespace {

// Builds the loose parts that a banner renderer composes: two labels, an avatar picture and two
// quads with their materials. The parts sit outside the canvas hierarchy and reach the renderer
// only through its fields, so one set can serve several banners within a test.
class BannerTest : public WidgetsFixture {
protected:
    void SetUp() override {
        WidgetsFixture::SetUp();
        // The camera's screen has the banner's size, so a part's world position is also its pixel
        // position in the banner. The nickname box placed at (10, 110) with 150 x 60 units is
        // later counted in x 10..160, y 110..170.
        cam = Screen(310, 180, Color::black());
        auto* rootGo = GameObject::Create("BannerParts");
        root = rootGo->AddComponent<RectTransform>();
        root->SetSizeDelta({310, 180});
        // Half of 310 x 180: the middle of the root lies in the middle of the banner, which lets
        // child offsets count from the lower-left corner.
        root->SetPosition({155, 90, 0});
        nick = Text("Nick", 10, 110, "WWW", Color::white());
        win = Text("Win", 10, 10, "888", Color(0, 1, 0, 1));
        auto* headGo = GameObject::Create("HeadImage");
        headGo->AddComponent<RectTransform>();
        head = headGo->AddComponent<RawImage>();
        head->SetTexture(Solid(Color(1, 0, 0, 1)));
        headMesh = Quad("Head", 200, 60);
        maskMesh = Quad("HeadMask", 200, 60);
        headMaterial = MakeMaterial("Tarvik/BannerHead");
        maskMaterial = MakeMaterial("Tarvik/BannerHeadMask");
        // The mask keeps the left half of the avatar.
        maskMaterial->SetTexture("_MainTex", Texture(2, 1, {255, 255, 255, 255, 255, 255, 255, 0}));
        canvas = CameraCanvas(cam);
    }
    RichTextLabel* Text(const char* name, float x, float y, const char* text, Color c) {
        auto* t = Rect(root, name, x, y, 150, 60)->gameObject()->AddComponent<RichTextLabel>();
        t->SetFontSize(44);
        t->SetText(text);
        t->SetColor(c);
        return t;
    }
    // The position acts as the quad's lower-left corner, not its centre: from (200, 60) with a
    // scale of 60 the avatar spans x 200..260, y 60..120. The pixel checks depend on this: 215
    // lies in the left half, 245 in the right half and 190 outside.
    MeshFilter* Quad(const char* name, float x, float y) {
        auto* go = GameObject::Create(name);
        go->transform()->SetLocalPosition({x, y, 0});
        go->transform()->SetLocalScale({60, 60, 1});
        auto* f = go->AddComponent<MeshFilter>();
        f->SetSharedMesh(Mesh::Quad());
        return f;
    }
    // Assigns every reference before the frame runs, because the component starts in that frame
    // and takes the canvas camera into account there. The background comes last and is optional:
    // without it DrawPic composes nothing, which one test relies on.
    DragonTigerSliderRenderer* Banner(bool withBackground = true) {
        auto* s = GameObject::Create("Banner")->AddComponent<DragonTigerSliderRenderer>();
        s->canvas = Ref<Canvas>(canvas);
        s->nickNameText = Ref<RichTextLabel>(nick);
        s->winJQText = Ref<RichTextLabel>(win);
        s->head = Ref<RawImage>(head);
        s->headMeshFilter = Ref<MeshFilter>(headMesh);
        s->headMaskMeshFilter = Ref<MeshFilter>(maskMesh);
        s->headMaterial = Ref<Material>(headMaterial);
        s->headMaskMaterial = Ref<Material>(maskMaterial);
        RunFrames(1);  // started
        if (withBackground) s->SetBGTexture(Solid(Color(0, 0, 1, 1)));
        return s;
    }
    // Pixels of the banner in [x0, x1) x [y0, y1) that `pred` accepts.
    static int CountIn(RenderTexture* rt, int x0, int y0, int x1, int y1, bool (*pred)(const std::vector<int>&)) {
        // ReadPixels copies from the active render target, so the banner is made active for the
        // read and the earlier target is put back; otherwise later drawing or reading in the test
        // would go to the banner.
        RenderTexture* previous = RenderTexture::active();
        RenderTexture::SetActive(rt);
        Texture2D t("px", x1 - x0, y1 - y0, TextureFormat::RGBA32);
        // Engine::Rect is spelled out because the plain name Rect is the helper that creates UI
        // rectangles here.
        t.ReadPixels(Engine::Rect(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
                                  static_cast<float>(y1 - y0)),
                     0, 0);
        RenderTexture::SetActive(previous);
        int n = 0;
        const auto& p = t.pixels();
        // Four entries make one RGBA pixel, and the predicate's bool adds 0 or 1 to the count.
        for (size_t i = 0; i < p.size(); i += 4) n += pred({p[i], p[i + 1], p[i + 2], p[i + 3]});
        return n;
    }
    // The three predicates exclude each other and all reject the blue background (0, 0, 255).
    // Thresholds are used instead of exact colours because the edges of glyphs are blended with
    // what lies behind them.
    static bool Reddish(const std::vector<int>& p) { return p[0] > 128 && p[1] < 100; }
    static bool Whitish(const std::vector<int>& p) { return p[0] > 128 && p[1] > 128; }
    static bool Greenish(const std::vector<int>& p) { return p[1] > 128 && p[0] < 100; }

    Camera* cam = nullptr;
    Canvas* canvas = nullptr;
    RectTransform* root = nullptr;
    RichTextLabel *nick = nullptr, *win = nullptr;
    RawImage* head = nullptr;
    MeshFilter *headMesh = nullptr, *maskMesh = nullptr;
    Material *headMaterial = nullptr, *maskMaterial = nullptr;
};

TEST_F(BannerTest, TheBannerShowsBackgroundTextsAndTheAvatarInsideItsMaskOnly) {
    DragonTigerSliderRenderer* s = Banner();
    RenderTexture* rt = s->GetRenderRT();
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->width(), 310);
    EXPECT_EQ(rt->height(), 180);
    EXPECT_EQ(rt->depth(), 0);
    s->DrawPic();
    // DrawPic only records and attaches the buffer; the pixels exist once the camera has rendered
    // a frame.
    RunFrames(1);
    EXPECT_EQ(s->mCommandbuffer->name, "DragonTigerSliderRenderer");
    EXPECT_EQ(Px(5, 90, rt), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(Px(215, 90, rt), (std::vector<int>{255, 0, 0, 255}));  // the avatar, left half
    EXPECT_EQ(Px(245, 90, rt), (std::vector<int>{0, 0, 255, 255}));  // masked out
    EXPECT_EQ(Px(190, 90, rt), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_GT(CountIn(rt, 10, 110, 160, 170, Whitish), 60);  // nickname glyphs
    EXPECT_GT(CountIn(rt, 10, 10, 160, 70, Greenish), 60);   // win amount glyphs
    // The strip between the end of the text boxes at x = 160 and the avatar at x = 200 must stay
    // free of glyphs, which shows that the text is not shifted or stretched.
    EXPECT_EQ(CountIn(rt, 165, 0, 195, 180, Whitish), 0);
    EXPECT_EQ(headMaterial->GetTexture("_MainTex"), head->texture());
    EXPECT_EQ(s->mNickNameSubMeshUI.get(), nullptr);  // no sprite glyphs

    // The buffer re-draws the texts every frame: a new colour reaches the banner.
    EXPECT_EQ(CountIn(rt, 10, 110, 160, 170, Reddish), 0);
    nick->SetColor(Color(1, 0, 0, 1));
    RunFrames(1);
    const int red = CountIn(rt, 10, 110, 160, 170, Reddish);
    // Keeps the red count as the reference for the detached case below: the nickname turns white
    // again, but the texture holds its last image, so the same number of red pixels must remain.
    EXPECT_GT(red, 60);
    // Detached: later changes stop reaching it.
    s->RemoveCommandBuffer();
    EXPECT_EQ(cam->commandBufferCount(), 0);
    EXPECT_EQ(s->mCommandbuffer->sizeInCommands(), 0);
    nick->SetColor(Color::white());
    RunFrames(1);
    EXPECT_EQ(CountIn(rt, 10, 110, 160, 170, Reddish), red);
}

TEST_F(BannerTest, TextAndColourChangesReachTheBannerAndSteadyTextsKeepDrawing) {
    DragonTigerSliderRenderer* s = Banner();
    RenderTexture* rt = s->GetRenderRT();
    s->DrawPic();
    RunFrames(1);
    const int glyphs = CountIn(rt, 10, 110, 160, 170, Whitish);
    ASSERT_GT(glyphs, 60);
    // Frames with nothing changed draw the same texts.
    RunFrames(3);
    EXPECT_EQ(CountIn(rt, 10, 110, 160, 170, Whitish), glyphs);
    EXPECT_GT(CountIn(rt, 10, 10, 160, 70, Greenish), 60);
    // Each step changes either the text or the colour against the one before, starting from a
    // white "WWW": shorter text, red, longer text, white. A renderer that noticed only one kind of
    // change would fail at one of them. The last step restores the starting state, so the final
    // count must equal the first.
    struct Step {
        const char* text;
        Color color;
        bool right;  // glyphs right of the first one
    } steps[] = {{"W", Color::white(), false}, {"W", Color(1, 0, 0, 1), false}, {"WWW", Color(1, 0, 0, 1), true},
                 {"WWW", Color::white(), true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        nick->SetText(step.text);
        nick->SetColor(step.color);
        RunFrames(1);
        const bool red = step.color.g == 0;
        // The first glyph lies within x 10..50 and is there in all four steps. The next check
        // finds no pixel of the other colour, so nothing of an earlier frame shows through.
        EXPECT_GT(CountIn(rt, 10, 110, 50, 170, red ? Reddish : Whitish), 10);
        EXPECT_EQ(CountIn(rt, 10, 110, 160, 170, red ? Whitish : Reddish), 0);
        // Compares two bools, so one line covers both cases: "W" must leave x 60..160 nearly
        // empty, while "WWW" must fill it.
        EXPECT_EQ(CountIn(rt, 60, 110, 160, 170, red ? Reddish : Whitish) > 10, step.right);
    }
    EXPECT_EQ(CountIn(rt, 10, 110, 160, 170, Whitish), glyphs);
}

TEST_F(BannerTest, CompositionNeedsABackgroundAndDrawPicTwiceAttachesTwice) {
    DragonTigerSliderRenderer* bare = Banner(false);
    // Without a background no buffer is even created, so the camera has nothing attached.
    bare->DrawPic();
    EXPECT_EQ(bare->mCommandbuffer, nullptr);
    EXPECT_EQ(cam->commandBufferCount(), 0);

    DragonTigerSliderRenderer* s = Banner();
    s->DrawPic();
    const int once = s->mCommandbuffer->sizeInCommands();
    s->DrawPic();
    const auto attached = cam->GetCommandBuffers(CameraEvent::AfterEverything);
    // Both entries are the same buffer: the second DrawPic appends its commands to the first
    // recording and attaches it again. The picture stays the same since the second pass repaints
    // the first, and a single RemoveCommandBuffer takes away both attachments.
    ASSERT_EQ(attached.size(), 2u);
    EXPECT_EQ(attached[0], attached[1]);
    EXPECT_EQ(s->mCommandbuffer->sizeInCommands(), 2 * once);
    RunFrames(1);
    EXPECT_EQ(Px(215, 90, s->GetRenderRT()), (std::vector<int>{255, 0, 0, 255}));
    s->RemoveCommandBuffer();
    EXPECT_EQ(cam->commandBufferCount(), 0);
}

TEST_F(BannerTest, AScriptComposesACustomBannerStepByStep) {
    auto* s = GameObject::Create("Custom")->AddComponent<CustomizeSliderRenderer>();
    s->canvas = Ref<Canvas>(canvas);
    RunFrames(1);
    s->SetBGTexture(Solid(Color(0, 0, 1, 1)));
    Lua().SetGlobal("banner", s);
    Lua().SetGlobal("nick", nick);
    Lua().SetGlobal("headMesh", headMesh);
    Lua().SetGlobal("headMat", headMaterial);
    Lua().SetGlobal("red", head->texture());
    // The order matters: SetDrawRt comes first because it gives the buffer its name and target,
    // the head texture is set before the mesh that uses it is drawn, and DrawPic comes last to
    // attach what was recorded.
    Run("banner:SetDrawRt('MyBanner') banner:DrawText(nick) banner:DrawSubMeshUI(nick)"
        " banner:SetHeadTexture(headMat, red) banner:DrawImage(headMesh, headMat) banner:DrawPic()");
    EXPECT_EQ(s->mCommandbuffer->name, "MyBanner");
    RunFrames(1);
    RenderTexture* rt = s->GetRenderRT();
    EXPECT_GT(CountIn(rt, 10, 110, 160, 170, Whitish), 60);
    // No mask drawn before it: the avatar's first pass blends by the background's alpha (opaque).
    EXPECT_EQ(Px(245, 90, rt), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_TRUE(Eval<bool>("return banner:GetRenderRT() == banner.mRenderTarget"));
}

TEST_F(BannerTest, TheScreenRatioFixOnA2400By1080Screen) {
    DragonTigerSliderRenderer* s = Banner();
    // The starting z values 4 and 3 differ on purpose from the 0 and 1 expected afterwards: the
    // fix changes y, keeps x and resets z. With z already at 0 and 1 the test could not tell a
    // reset from an untouched value.
    maskMesh->transform()->SetLocalPosition({30, 100, 4});
    maskMesh->transform()->SetLocalScale({2, 1, 3});
    nick->rectTransform()->SetAnchoredPosition({10, 100});
    Screen::SetResolution(2400, 1080);
    s->DoResolutionAdaptation();
    const Vector3 p = maskMesh->transform()->localPosition();
    EXPECT_NEAR(p.y, 97.453f, 0.0005f);
    EXPECT_FLOAT_EQ(p.x, 30);
    EXPECT_FLOAT_EQ(p.z, 0);
    EXPECT_NEAR(maskMesh->transform()->localScale().y, 0.775f, 1e-5f);
    EXPECT_FLOAT_EQ(maskMesh->transform()->localScale().x, 2);
    EXPECT_FLOAT_EQ(maskMesh->transform()->localScale().z, 1);
    EXPECT_NEAR(nick->rectTransform()->anchoredPosition().y, 97.453f, 0.0005f);
    EXPECT_NEAR(nick->transform()->localScale().y, 0.775f, 1e-5f);
    // The avatar mesh itself is left alone.
    EXPECT_FLOAT_EQ(headMesh->transform()->localPosition().y, 60);
    EXPECT_FLOAT_EQ(headMesh->transform()->localScale().y, 60);
}

TEST_F(BannerTest, WithoutCameraNothingAttachesAndDestroyReleasesEverything) {
    // Cleared before the banner is created, so that its start runs without a camera as well. The
    // same banner attaches normally once the canvas has a camera again, so the failed attempt
    // leaves no lasting state.
    canvas->SetWorldCamera(nullptr);
    DragonTigerSliderRenderer* s = Banner();
    EXPECT_EQ(canvas->worldCamera(), nullptr);  // no window manager: left unset
    s->DrawPic();
    s->RemoveCommandBuffer();  // quiet
    EXPECT_EQ(cam->commandBufferCount(), 0);

    canvas->SetWorldCamera(cam);
    s->DrawPic();
    EXPECT_EQ(cam->commandBufferCount(), 1);
    // A Ref turns false when its object is destroyed, so it can show after the destruction that
    // the render texture went with the banner. The pool count must grow by exactly one: the
    // command buffer is handed back rather than dropped.
    Ref<RenderTexture> rt(s->GetRenderRT());
    const int pooled = CommandBufferPool::pooledCount();
    Object::DestroyImmediate(s->gameObject());
    EXPECT_EQ(cam->commandBufferCount(), 0);
    EXPECT_EQ(CommandBufferPool::pooledCount(), pooled + 1);
    EXPECT_FALSE(rt);
    RunFrames(1);
}

TEST_F(BannerTest, StartTakesTheWindowCameraAndComposesAgainAfterItsBuffersWereCleared) {
    auto* wmGo = GameObject::Create("WindowManager");
    wmGo->SetActive(false);
    auto* wm = wmGo->AddComponent<WindowManager>();
    wmGo->SetActive(true);
    canvas->SetWorldCamera(nullptr);
    // Covers the first of two moments at which the manager's camera can be taken. This banner
    // starts too early to find one and picks it up in DrawPic; the second banner below finds it on
    // starting and never composes.
    DragonTigerSliderRenderer* early = Banner();  // the manager has no camera yet
    EXPECT_EQ(canvas->worldCamera(), nullptr);
    wm->windowCamera = Ref<Camera>(cam);
    early->DrawPic();  // the composition takes it
    EXPECT_EQ(canvas->worldCamera(), cam);
    EXPECT_EQ(cam->commandBufferCount(), 1);

    auto* other = GameObject::Create("OtherCanvas")->AddComponent<Canvas>();
    auto* later = GameObject::Create("Banner2")->AddComponent<DragonTigerSliderRenderer>();
    later->canvas = Ref<Canvas>(other);
    RunFrames(1);  // started with the manager's camera there
    EXPECT_EQ(other->worldCamera(), cam);
    // The lobby capture clears the window camera's buffers; removing afterwards is quiet, composing attaches again.
    cam->RemoveAllCommandBuffers();
    // The banner still holds its buffer although the camera has already dropped it, so this
    // removal finds nothing to detach. The following DrawPic must give one attachment, not zero or
    // two.
    early->RemoveCommandBuffer();
    early->DrawPic();
    EXPECT_EQ(cam->commandBufferCount(), 1);
    RunFrames(1);
    EXPECT_EQ(Px(215, 90, early->GetRenderRT()), (std::vector<int>{255, 0, 0, 255}));
}

}  // namespace
