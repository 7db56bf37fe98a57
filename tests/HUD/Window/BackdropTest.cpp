// The blurred lobby backdrop: a one-shot capture on the window camera, pushed one frame later.
#include <cmath>

#include "WindowFixture.h"
#include "platform/render/CommandBuffer.h"
#include "platform/render/RenderTexture.h"
#include "platform/ui/RawImage.h"

using namespace WinTest;
using Tarvik::BaseWindow;

namespace {

class BackdropTest : public WindowFixture {
protected:
    // The lobby under the windows: a black screen with one lit pixel, or one flat colour.
    Engine::Canvas* Lobby() {
        auto* go = Engine::GameObject::Create("Lobby");
        go->AddComponent<Engine::RectTransform>();
        auto* c = go->AddComponent<Engine::Canvas>();
        c->SetRenderMode(Engine::RenderMode::ScreenSpaceCamera);
        c->SetWorldCamera(cam);
        c->SetPlaneDistance(8);
        return c;
    }
    Engine::Graphic* Rect(Engine::Canvas* c, int x, int y, int w, int h, Engine::Color col) {
        auto* go = Engine::GameObject::Create("Rect", c->transform());
        auto* rt = go->AddComponent<Engine::RectTransform>();
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0, 0});
        rt->SetAnchoredPosition({static_cast<float>(x), static_cast<float>(y)});
        rt->SetSizeDelta({static_cast<float>(w), static_cast<float>(h)});
        auto* g = go->AddComponent<Engine::Graphic>();
        g->SetColor(col);
        g->SetRaycastTarget(false);
        return g;
    }
    void Prepare(bool withShaders = true) {
        AddWindow("UIWindow/L1", Window("L1", R"("needEnterAnim":false,"hideLobby":true,"transprentBG":true)"));
        AddWindow("UIWindow/L2", Window("L2", R"("needEnterAnim":false,"hideLobby":true,"transprentBG":true)"));
        Boot(withShaders);
    }
    // Texels of the capture, rows from the bottom.
    std::vector<uint8_t> ReadCapture() {
        Engine::RenderTexture* rt = wm->texture.get();
        Engine::RenderTexture* before = Engine::RenderTexture::active();
        Engine::RenderTexture::SetActive(rt);
        Engine::Texture2D t("cap", rt->width(), rt->height(), Engine::TextureFormat::RGBA32);
        t.ReadPixels(Engine::Rect(0, 0, static_cast<float>(rt->width()), static_cast<float>(rt->height())), 0, 0);
        Engine::RenderTexture::SetActive(before);
        return t.pixels();
    }
};

TEST_F(BackdropTest, CaptureThenPushOneFrameLaterWithABlurredHalfSizeTexture) {
    Prepare();
    Engine::Canvas* lobby = Lobby();
    Rect(lobby, 0, 0, 64, 32, Engine::Color::black());
    Rect(lobby, 29, 13, 6, 6, Engine::Color::white());  // a lit spot in the middle
    RunFrames(1);
    BaseWindow* w = Get("L1");
    w->transform()->SetLocalScale({2, 4, 1});
    auto foreign = std::make_shared<Engine::CommandBuffer>("someone else's");
    cam->AddCommandBuffer(Engine::CameraEvent::AfterForwardAlpha, foreign);
    w->Show();
    EXPECT_TRUE(wm->isBlur && w->mIsBlur);
    EXPECT_TRUE(wm->GetActiveWindows().empty());  // not pushed before the capture exists
    ASSERT_EQ(cam->GetCommandBuffers(Engine::CameraEvent::AfterEverything).size(), 1u);
    EXPECT_EQ(cam->GetCommandBuffers(Engine::CameraEvent::AfterEverything)[0]->name, "Grab screen and blur");
    std::weak_ptr<Engine::CommandBuffer> capture = cam->GetCommandBuffers(Engine::CameraEvent::AfterEverything)[0];
    RunFrames(1);
    ASSERT_TRUE(wm->texture);
    EXPECT_EQ(wm->texture->width(), W / 2);
    EXPECT_EQ(wm->texture->height(), H / 2);
    EXPECT_EQ(wm->texture->format(), Engine::RenderTextureFormat::ARGB32);
    EXPECT_TRUE(wm->GetActiveWindows().empty());
    const auto px = ReadCapture();
    auto red = [&](int x, int y) { return px[static_cast<size_t>((y * (W / 2) + x) * 4)]; };
    // The spot spread over its neighbours, its peak lowered, and the far corner stays dark.
    EXPECT_LT(red(16, 8), 230);
    EXPECT_GT(red(16, 8), 60);
    EXPECT_GT(red(12, 8), 2);
    EXPECT_GT(red(16, 4), 2);
    EXPECT_EQ(red(1, 1), 0);
    RunFrames(1);
    EXPECT_EQ(wm->GetActiveWindows(), std::vector<BaseWindow*>{w});
    EXPECT_EQ(cam->commandBufferCount(), 0);  // the foreign buffer went too
    EXPECT_TRUE(capture.expired());           // nothing else holds the capture buffer
    ASSERT_TRUE(w->goLobbyBG);
    Engine::RawImage* bg = w->goLobbyBG.get();
    EXPECT_EQ(bg->texture(), wm->texture.get());
    EXPECT_EQ(bg->transform()->GetSiblingIndex(), 0);
    EXPECT_NEAR(bg->color().r, 0.66f, 1e-3);  // authored red at half alpha: value 0.66, alpha 1
    EXPECT_NEAR(bg->color().g, 0, 1e-3);
    EXPECT_NEAR(bg->color().a, 1, 1e-6);
    EXPECT_NEAR(bg->transform()->localScale().x, 0.5f, 1e-6);
    EXPECT_NEAR(bg->transform()->localScale().y, 0.25f, 1e-6);
    EXPECT_NEAR(bg->transform()->localScale().z, 1, 1e-6);
    // The hide releases the blur; the next show shows the backdrop it has and captures again.
    w->Hide();
    EXPECT_FALSE(wm->isBlur || w->mIsBlur);
    w->Show();
    EXPECT_EQ(cam->commandBufferCount(), 1);
    RunFrames(2);
    EXPECT_TRUE(w->goLobbyBG->gameObject()->activeSelf());
}

TEST_F(BackdropTest, AFlatScreenStaysFlatAndTheTextureKeepsItsFirstSize) {
    Prepare();
    Engine::Canvas* lobby = Lobby();
    Rect(lobby, 0, 0, 64, 32, Engine::Color(0.2f, 0.6f, 1, 1));
    BaseWindow* w = Get("L1");
    w->Show();
    RunFrames(1);
    auto px = ReadCapture();
    for (size_t i = 0; i < px.size(); i += 4) {
        ASSERT_NEAR(px[i], 51, 3) << i;
        ASSERT_NEAR(px[i + 1], 153, 3) << i;
        ASSERT_NEAR(px[i + 2], 255, 3) << i;
    }
    RunFrames(1);
    w->Hide();
    Engine::Screen::SetResolution(40, 20);
    w->Show();
    RunFrames(2);
    EXPECT_EQ(wm->texture->width(), W / 2);
    EXPECT_EQ(wm->texture->height(), H / 2);
}

TEST_F(BackdropTest, TwoLobbyWindowsInARowShareTheClaimInTurn) {
    Prepare();
    BaseWindow* a = Get("L1");
    BaseWindow* b = Get("L2");
    a->Show();
    b->Show();  // the blur is claimed: pushed at once, no capture of its own
    EXPECT_EQ(wm->GetActiveWindows(), std::vector<BaseWindow*>{b});
    EXPECT_EQ(cam->commandBufferCount(), 1);
    RunFrames(1);
    EXPECT_FALSE(b->goLobbyBG);  // a still holds the claim
    EXPECT_FALSE(b->mIsBlur);
    RunFrames(1);
    EXPECT_TRUE(a->goLobbyBG && a->mIsBlur);
    // When the first releases it before the second's frame has passed, the second claims it.
    a->Hide();
    b->Hide();
    a->Show();
    b->Show();
    a->Hide();
    RunFrames(1);
    EXPECT_TRUE(b->mIsBlur && wm->isBlur);
    ASSERT_TRUE(b->goLobbyBG);
    EXPECT_EQ(b->goLobbyBG->texture(), wm->texture.get());
    // a was hidden during its capture frame: it is not pushed later.
    RunFrames(2);
    EXPECT_EQ(wm->GetActiveWindows(), std::vector<BaseWindow*>{b});
}

TEST_F(BackdropTest, HideOrDestroyDuringTheCaptureFrameAndMissingShadersLeaveNoClaim) {
    Prepare();
    BaseWindow* a = Get("L1");
    a->Show();
    Engine::Object::DestroyImmediate(a->gameObject());
    EXPECT_FALSE(wm->isBlur);
    RunFrames(3);
    EXPECT_TRUE(wm->GetActiveWindows().empty());
    // Without a blur shader a lobby window shows at once, as one without backdrop.
    wm->m_BlurShader.reset();
    BaseWindow* b = Get("L2");
    b->Show();
    EXPECT_FALSE(wm->isBlur);
    EXPECT_EQ(cam->commandBufferCount(), 0);
    EXPECT_EQ(wm->GetActiveWindows(), std::vector<BaseWindow*>{b});
    // A window destroyed by other code can be loaded again.
    EXPECT_EQ(wm->FindWindow("L1"), nullptr);
    BaseWindow* again = Get("L1");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(wm->FindWindow("UIWindow/L1"), again);
}

}  // namespace

namespace {

TEST_F(BackdropTest, AScriptYieldsOnShowingALobbyWindow) {
    Prepare();
    Run(R"(
        done = ""
        Host.StartCoroutine(function()
            local op = wm:LuaShowWindowAsync("L1")
            coroutine.yield(op)
            done = tostring(op.window ~= nil)
        end))");
    ASSERT_TRUE(Pump([&] { return Lua().Eval<std::string>("return done", "test") != ""; }));
    EXPECT_EQ(Lua().Eval<std::string>("return done", "test"), "true");
    RunFrames(5);
    EXPECT_EQ(wm->GetActiveWindows().size(), 1u);
}

}  // namespace
