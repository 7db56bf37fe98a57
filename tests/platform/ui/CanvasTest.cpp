// Canvas drawing, masks and pointer events, checked on the pixels of a small screen.
#include <gtest/gtest.h>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Graphics.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasDrawer.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/Mask.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/UITypes.h"
#include "support/UIObjects.h"
#include "tests/platform/render/RenderFixture.h"

namespace {
using namespace Engine;
using TestSupport::MaskArea;

// A graphic drawing one texture over its rect.
class TexturedGraphic : public Graphic {
public:
    Texture2D* tex = nullptr;
    Texture2D* mainTexture() const override { return tex; }
};

// Moves every vertex right by `dx` (a mesh effect).
class Shift : public BaseMeshEffect {
public:
    float dx = 0;
    void ModifyMesh(VertexHelper& vh) override {
        for (int i = 0; i < vh.currentVertCount(); ++i) {
            UIVertex v;
            vh.PopulateUIVertex(v, i);
            v.position.x += dx;
            vh.SetUIVertex(v, i);
        }
    }
};

// Records the clip rect it is told.
class ClipProbe : public MonoBehaviour, public IClippable {
public:
    Rect rect;
    bool valid = false;
    int calls = 0;
    void SetClipRect(Rect r, bool v) override {
        rect = r;
        valid = v;
        ++calls;
    }
};

// Counts pointer events.
class Probe : public MonoBehaviour,
              public IPointerEnterHandler,
              public IPointerExitHandler,
              public IPointerDownHandler,
              public IPointerUpHandler,
              public IPointerClickHandler,
              public IBeginDragHandler,
              public IDragHandler,
              public IEndDragHandler {
public:
    std::string log;
    void OnPointerEnter(PointerEventData&) override { log += "enter "; }
    void OnPointerExit(PointerEventData&) override { log += "exit "; }
    void OnPointerDown(PointerEventData&) override { log += "down "; }
    void OnPointerUp(PointerEventData&) override { log += "up "; }
    void OnPointerClick(PointerEventData&) override { log += "click "; }
    void OnBeginDrag(PointerEventData&) override { log += "begin "; }
    void OnDrag(PointerEventData&) override { log += "drag "; }
    void OnEndDrag(PointerEventData&) override { log += "end "; }
};

class CanvasTest : public TestSupport::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        Screen::SetResolution(64, 32);
        RegisterUITypes();
    }

    Canvas* MakeCanvas(int order = 0) {
        Canvas* c = TestSupport::NewCanvas();
        c->SetSortingOrder(order);
        c->gameObject()->AddComponent<GraphicRaycaster>();
        return c;
    }

    // A child whose rect covers pixels [x0, x1) x [y0, y1) of its parent (origin bottom-left).
    template <class G = Graphic>
    G* Box(Transform* parent, float x0, float y0, float x1, float y1, Color c) {
        return TestSupport::PixelBox<G>("Box", parent, x0, y0, x1, y1, c);
    }
};

TEST_F(CanvasTest, OverlayCanvasDrawsGraphicsInHierarchyOrderAndBatchesNeighbours) {
    Canvas* canvas = MakeCanvas();
    Box(canvas->transform(), 0, 0, 16, 16, Color(1, 0, 0, 1));
    Box(canvas->transform(), 8, 0, 24, 8, Color(0, 1, 0, 1));
    auto* third = Box(canvas->transform(), 30, 10, 34, 14, Color(0, 0, 1, 1));
    RunFrames(1);
    ExpectPx(2, 12, {255, 0, 0, 255});
    ExpectPx(10, 2, {0, 255, 0, 255});  // the later sibling draws on top
    ExpectPx(31, 11, {0, 0, 255, 255});
    ExpectPx(60, 30, {0, 0, 0, 255});
    EXPECT_EQ(CanvasDrawer::lastDrawCalls(), 1);  // one material, one texture
    Texture2D tex("t", 1, 1, std::vector<std::uint8_t>{255, 255, 0, 255});
    auto* textured = Box<TexturedGraphic>(canvas->transform(), 40, 0, 44, 4, Color::white());
    textured->tex = &tex;
    third->transform()->SetAsLastSibling();  // white, textured, white: three runs
    RunFrames(1);
    ExpectPx(41, 1, {255, 255, 0, 255});
    EXPECT_EQ(CanvasDrawer::lastDrawCalls(), 3);
}

TEST_F(CanvasTest, UnchangedCanvasRebuildsNoMeshAndAColourChangeRebuildsOne) {
    Canvas* canvas = MakeCanvas();
    Graphic* a = Box(canvas->transform(), 0, 0, 4, 4, Color(1, 0, 0, 1));
    Box(canvas->transform(), 8, 0, 12, 4, Color(1, 0, 0, 1));
    RunFrames(1);
    const long long built = Canvas::meshRebuilds();
    RunFrames(3);
    EXPECT_EQ(Canvas::meshRebuilds(), built);
    a->SetColor(Color(0, 0, 1, 1));
    RunFrames(1);
    EXPECT_EQ(Canvas::meshRebuilds(), built + 1);
    ExpectPx(1, 1, {0, 0, 255, 255});
    ExpectPx(9, 1, {255, 0, 0, 255});
}

TEST_F(CanvasTest, MeshEffectsAndR8TexturesDraw) {
    Canvas* canvas = MakeCanvas();
    Texture2D glyphs("atlas", 1, 1, TextureFormat::R8);
    glyphs.mutablePixels()[0] = 255;
    glyphs.Apply();
    auto* g = Box<TexturedGraphic>(canvas->transform(), 0, 0, 4, 4, Color(0, 1, 0, 1));
    g->tex = &glyphs;
    g->gameObject()->AddComponent<Shift>()->dx = 10;
    RunFrames(1);
    ExpectPx(1, 1, {0, 0, 0, 255});
    ExpectPx(11, 1, {0, 255, 0, 255});  // alpha from the red channel, colour from the vertex
    glyphs.mutablePixels()[0] = 0;  // a transparent glyph pixel
    glyphs.Apply();
    RunFrames(1);
    ExpectPx(11, 1, {0, 0, 0, 255});
}

TEST_F(CanvasTest, ScalerAtHalfTheReferenceSizeAndGroupAlpha) {
    Canvas* canvas = MakeCanvas();
    auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
    scaler->SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({128, 64});  // the screen is 64x32: half
    Box(canvas->transform(), 0, 0, 20, 20, Color(1, 1, 1, 1));
    RunFrames(1);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
    ExpectPx(9, 9, {255, 255, 255, 255});
    ExpectPx(11, 11, {0, 0, 0, 255});
    auto* group = canvas->gameObject()->AddComponent<CanvasGroup>();
    group->SetAlpha(0.5f);
    RunFrames(1);
    ExpectPx(5, 5, {128, 128, 128, -1}, 3);
}

TEST_F(CanvasTest, NestedMasksClipToEveryMaskAbove) {
    Canvas* canvas = MakeCanvas();
    Graphic* outer = Box(canvas->transform(), 0, 0, 20, 20, Color(0, 0, 1, 1));
    outer->gameObject()->AddComponent<Mask>();
    Graphic* inner = Box(outer->transform(), 10, 0, 40, 10, Color(0, 1, 0, 1));
    inner->gameObject()->AddComponent<Mask>()->SetShowMaskGraphic(false);
    Box(inner->transform(), -30, 0, 60, 30, Color(1, 0, 0, 1));  // far larger than both masks
    Box(canvas->transform(), 50, 0, 54, 4, Color(1, 1, 1, 1));   // after the masks: unmasked
    RunFrames(1);
    ExpectPx(15, 5, {255, 0, 0, 255});   // inside both
    ExpectPx(5, 5, {0, 0, 255, 255});    // outer only: the outer mask's graphic
    ExpectPx(25, 5, {0, 0, 0, 255});     // inner only: clipped by the outer
    ExpectPx(15, 15, {0, 0, 255, 255});  // outer only
    ExpectPx(51, 1, {255, 255, 255, 255});
}

TEST_F(CanvasTest, RectMask2DClipsInTheShaderAndCullsOnTheCpu) {
    Canvas* canvas = MakeCanvas();
    GameObject* area = MaskArea(canvas, 10, 10);
    Graphic* big = Box(area->transform(), 5, 5, 30, 30, Color(1, 0, 0, 1));
    auto* probe = big->gameObject()->AddComponent<ClipProbe>();
    Box(area->transform(), 20, 20, 24, 24, Color(0, 1, 0, 1));  // wholly outside
    RunFrames(1);
    ExpectPx(7, 7, {255, 0, 0, 255});
    ExpectPx(12, 7, {0, 0, 0, 255});
    ExpectPx(21, 21, {0, 0, 0, 255});
    EXPECT_EQ(CanvasDrawer::lastDrawCalls(), 1);  // the outside one was culled
    EXPECT_TRUE(probe->valid);
    EXPECT_EQ(probe->rect, Rect(-32, -16, 10, 10));  // canvas space: origin at the canvas centre
    RunFrames(1);
    EXPECT_EQ(probe->calls, 1);  // told again only on a change
}

TEST_F(CanvasTest, RegisteredClippablesHearTheirMaskOnlyWhenItsRectChanges) {
    Canvas* canvas = MakeCanvas();
    GameObject* area = MaskArea(canvas, 10, 10);
    auto* rt = area->GetComponent<RectTransform>();
    auto* mask = area->GetComponent<RectMask2D>();
    // No graphic on the clippable's object: only the mask tells it.
    auto* holder = GameObject::Create("Holder", area->transform());
    auto* probe = holder->AddComponent<ClipProbe>();
    EXPECT_EQ(MaskUtilities::GetRectMaskForClippable(holder->transform()), mask);
    EXPECT_EQ(MaskUtilities::GetRectMaskForClippable(area->transform()), nullptr);  // its own mask does not count
    mask->AddClippable(probe);
    mask->AddClippable(probe);  // once
    RunFrames(2);
    EXPECT_EQ(probe->calls, 1);
    EXPECT_TRUE(probe->valid);
    EXPECT_EQ(probe->rect, Rect(-32, -16, 10, 10));
    rt->SetAnchoredPosition({4, 0});
    RunFrames(1);
    EXPECT_EQ(probe->calls, 2);
    EXPECT_EQ(probe->rect, Rect(-28, -16, 10, 10));
    rt->SetSizeDelta({0, 10});  // an empty rect is no valid clip
    RunFrames(1);
    EXPECT_FALSE(probe->valid);
    mask->RemoveClippable(probe);
    rt->SetSizeDelta({10, 10});
    RunFrames(1);
    EXPECT_EQ(probe->calls, 3);
    mask->SetEnabled(false);
    EXPECT_EQ(MaskUtilities::GetRectMaskForClippable(holder->transform()), nullptr);
}

TEST_F(CanvasTest, MaterialForRenderingIsTheMaskVariantThenWhatModifiersMake) {
    Canvas* canvas = MakeCanvas();
    Graphic* outer = Box(canvas->transform(), 0, 0, 20, 20, Color::white());
    Graphic* plain = Box(canvas->transform(), 30, 0, 40, 10, Color::white());
    Material own(Shader::Find("UI/Default"));
    plain->SetMaterial(&own);
    EXPECT_EQ(plain->materialForRendering(), &own);
    outer->gameObject()->AddComponent<Mask>();
    Graphic* inner = Box(outer->transform(), 2, 2, 8, 8, Color::white());
    inner->SetMaterial(&own);
    Material* variant = inner->materialForRendering();
    ASSERT_NE(variant, &own);
    EXPECT_EQ(variant->GetFloat("_StencilComp"), 3);  // drawn only inside one mask
    EXPECT_EQ(variant->GetFloat("_Stencil"), 1);
    EXPECT_EQ(inner->materialForRendering(), variant);  // the same variant each time
    // The variant is what the canvas draws with: a colour set on it shows.
    variant->SetColor("_Color", Color(1, 0, 0, 1));
    RunFrames(1);
    ExpectPx(4, 4, {255, 0, 0, 255});
    ExpectPx(31, 1, {255, 255, 255, 255});
}

TEST_F(CanvasTest, CameraCanvasesSortWithRenderersByOrder) {
    Camera* cam = PixelCamera(Color::black(), 0, 64, 32);
    auto make = [&](int order, Color c) {
        Canvas* canvas = MakeCanvas();
        canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
        canvas->SetWorldCamera(cam);
        canvas->SetPlaneDistance(5);
        canvas->SetSortingOrder(order);
        Box(canvas->transform(), 0, 0, 8, 8, c);
        return canvas;
    };
    make(19800, Color(1, 0, 0, 1));
    Canvas* top = make(19820, Color(0, 0, 1, 1));
    Material sprite(Shader::Find("Sprites/Default"));
    sprite.SetColor("_Color", Color(0, 1, 0, 1));
    MeshRenderer* r = Quad(0, 0, 6, 6, &sprite);
    r->SetSortingOrder(19810);
    RunFrames(1);
    ExpectPx(2, 2, {0, 0, 255, 255});
    top->gameObject()->SetActive(false);
    RunFrames(1);
    ExpectPx(2, 2, {0, 255, 0, 255});  // the renderer lies over the 19800 canvas
    ExpectPx(7, 7, {255, 0, 0, 255});
}

TEST_F(CanvasTest, RaycastsFindTheTopmostTargetAndRespectGroupsAndCanvases) {
    Canvas* back = MakeCanvas(0);
    Canvas* front = MakeCanvas(5);
    Graphic* under = Box(back->transform(), 0, 0, 20, 20, Color::white());
    Graphic* low = Box(front->transform(), 0, 0, 10, 10, Color::white());
    Graphic* high = Box(front->transform(), 5, 5, 15, 15, Color::white());
    auto top = [&](float x, float y) {
        std::vector<RaycastResult> hits;
        EventSystem::current().RaycastAll({x, y}, hits);
        return hits.empty() ? nullptr : hits.front().gameObject.get();
    };
    RunFrames(1);
    EXPECT_EQ(top(7, 7), high->gameObject());   // later in draw order
    EXPECT_EQ(top(2, 2), low->gameObject());
    EXPECT_EQ(top(17, 17), under->gameObject());  // only the back canvas there
    high->SetRaycastTarget(false);
    EXPECT_EQ(top(7, 7), low->gameObject());  // passes through
    low->gameObject()->AddComponent<CanvasGroup>()->SetBlocksRaycasts(false);
    EXPECT_EQ(top(7, 7), under->gameObject());
    front->SetSortingOrder(-5);
    low->GetComponent<CanvasGroup>()->SetBlocksRaycasts(true);
    EXPECT_EQ(top(2, 2), under->gameObject());  // the front canvas is now behind
    back->SetEnabled(false);
    EXPECT_EQ(top(2, 2), low->gameObject());
    EXPECT_EQ(top(40, 30), nullptr);
}

TEST_F(CanvasTest, PointerEventsClickAndDragThroughTheEventSystem) {
    Canvas* canvas = MakeCanvas();
    Graphic* a = Box(canvas->transform(), 0, 0, 10, 10, Color::white());
    Graphic* b = Box(canvas->transform(), 20, 0, 30, 10, Color::white());
    auto* pa = a->gameObject()->AddComponent<Probe>();
    auto* pb = b->gameObject()->AddComponent<Probe>();
    RunFrames(1);
    EventSystem& es = EventSystem::current();
    es.PointerMove({5, 5});
    es.Click({5, 5});
    EXPECT_EQ(pa->log, "enter down up click ");
    pa->log.clear();
    // Down on a, up on b: no click; a drag past the threshold.
    es.PointerDown({5, 5});
    es.PointerMove({8, 5});  // under the threshold
    es.PointerMove({25, 5});
    es.PointerUp({25, 5});
    EXPECT_EQ(pa->log, "down exit begin drag up end ");
    EXPECT_EQ(pb->log, "enter ");
    // A button clicks through it; a non-interactable group stops it.
    int clicks = 0;
    auto* button = b->gameObject()->AddComponent<Button>();
    button->onClick.AddListener([&] { ++clicks; });
    es.Click({25, 5});
    EXPECT_EQ(clicks, 1);
    b->gameObject()->AddComponent<CanvasGroup>()->SetInteractable(false);
    es.Click({25, 5});
    EXPECT_EQ(clicks, 1);
}

}  // namespace
