/*
 * Draws a one-column list and a four-column grid on a tiny screen and reads back pixels to see
 * which item landed where. Make builds the viewport, content and template; a test then sets the
 * template in the parameters, calls Init and ResetItems, and runs frames before it looks at
 * pixels. The adapters' update hooks colour each item by index, so a pixel's colour tells the
 * index.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/scrollview/GridAdapterBase.h"
#include "platform/scrollview/ListAdapterBase.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/UITypes.h"
#include "tests/platform/render/RenderFixture.h"

using namespace Engine;

namespace {

// Both tests use eight items, one per colour, so no two items look alike.
const std::vector<Color> kColours = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1},
                                     {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}};

// Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. Alpha is fixed at 255 and c.a is
// ignored.
std::vector<int> Bytes(const Color& c) {
    return {static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f), static_cast<int>(c.b * 255 + 0.5f), 255};
}

// Items are images coloured by their index.
class ColourList : public ListAdapterBase {
public:
    BaseParams params;
    BaseParams& Parameters() override { return params; }

protected:
    std::unique_ptr<BaseItemViewsHolder> CreateViewsHolder(int i) override {
        auto h = std::make_unique<BaseItemViewsHolder>();
        h->Init(params.itemTemplate.get(), params.content.get(), i);
        return h;
    }
    void UpdateViewsHolder(BaseItemViewsHolder* h) override {
        h->root->gameObject()->GetComponent<Image>()->SetColor(kColours[static_cast<size_t>(h->ItemIndex) % kColours.size()]);
    }
};

class ColourGrid : public GridAdapterBase {
public:
    GridParams params;
    GridParams& GridParameters() override { return params; }

protected:
    void UpdateCellViewsHolder(CellViewsHolder* c) override {
        c->root->gameObject()->GetComponent<Image>()->SetColor(kColours[static_cast<size_t>(c->ItemIndex) % kColours.size()]);
    }
};

class ListPixelsTest : public TestSupport::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        // Room for exactly four 10 px columns and five 10 px rows.
        Screen::SetResolution(40, 50);
        RegisterUITypes();
        auto* go = GameObject::Create("Canvas");
        canvas = go->AddComponent<RectTransform>();
        go->AddComponent<Canvas>();
    }
    // A viewport filling the 40 x 50 screen, clipped, with a content panel and a 10 px tall item template.
    template <class List>
    List* Make(Vector2 item) {
        auto* vp = GameObject::Create("viewport", canvas)->AddComponent<RectTransform>();
        vp->Stretch();
        vp->gameObject()->AddComponent<RectMask2D>();
        auto* content = GameObject::Create("content", vp)->AddComponent<RectTransform>();
        // Pivot on the top edge, the edge the rows are counted from.
        content->SetPivot({0.5f, 1});
        auto* tpl = GameObject::Create("item", content)->AddComponent<RectTransform>();
        tpl->SetSizeDelta(item);
        // Anchors and pivot share the top left corner, so a copy's position is the offset of its
        // own top left corner.
        tpl->SetAnchorMin({0, 1});
        tpl->SetAnchorMax({0, 1});
        tpl->SetPivot({0, 1});
        tpl->gameObject()->AddComponent<Image>();
        // Inactive, so the template adds no pixels of its own.
        tpl->gameObject()->SetActive(false);
        auto* list = vp->gameObject()->AddComponent<List>();
        // The template is left to the tests because its field differs: itemTemplate for the list,
        // cellTemplate for the grid. Both fetch it as content's child 0, which holds only until
        // Init adds other children.
        list->Parameters().content = content;
        return list;
    }
    RectTransform* canvas = nullptr;
};

TEST_F(ListPixelsTest, RowsDrawInOrderAndScrollToPutsARowAtTheTop) {
    auto* list = Make<ColourList>({40, 10});
    list->params.itemTemplate = list->params.content->GetChild(0)->gameObject()->GetComponent<RectTransform>();
    list->Init();
    list->ResetItems(8);
    RunFrames(1);
    // Row centres with y upwards: row 0 at 45, row 4 at 5.
    for (int row = 0; row < 5; ++row) ExpectPx(20, 45 - 10 * row, Bytes(kColours[static_cast<size_t>(row)]));
    // Eight rows are 80 px, so the list can scroll 30 px; row 2 needs 20 and can reach the top.
    list->ScrollTo(2, 0, 0);
    RunFrames(1);
    for (int row = 0; row < 5; ++row) ExpectPx(20, 45 - 10 * row, Bytes(kColours[static_cast<size_t>(row + 2)]));
}

TEST_F(ListPixelsTest, AReversedGroupMirrorsItsCells) {
    auto* grid = Make<ColourGrid>({10, 10});
    grid->params.cellTemplate = grid->params.content->GetChild(0)->gameObject()->GetComponent<RectTransform>();
    grid->params.cellsPerGroup = 4;
    grid->Init();
    grid->ResetItems(8);
    RunFrames(2);
    for (int j = 0; j < 4; ++j) ExpectPx(5 + 10 * j, 45, Bytes(kColours[static_cast<size_t>(j)]));
    for (int g = 0; g < 2; ++g) {
        // A grid's items are its groups, so g counts rows of four cells, not cells.
        auto* group = static_cast<CellGroupViewsHolder*>(grid->GetItemViewsHolder(g));
        group->Layout()->SetReverseArrangement(true);
    }
    RunFrames(2);
    for (int j = 0; j < 4; ++j) ExpectPx(5 + 10 * j, 45, Bytes(kColours[static_cast<size_t>(3 - j)]));
    // The second group holds cells 4 to 7, so its leftmost cell is now 7.
    ExpectPx(5, 35, Bytes(kColours[7]));
}

}  // namespace
