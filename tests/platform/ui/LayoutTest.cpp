/*
 * Checks how layout groups, fitters and elements size and place rects. Some tests rebuild one root
 * at once with ForceRebuildLayoutImmediate; others change objects and let UIUpdate::BeforeDraw or
 * a whole frame carry out the pending work, which also shows that the change was noticed. Results
 * are read in the parent's space, where y points up and the root's centre is the origin, so a
 * first row lies at the highest y. The last test builds the same kinds of components from a JSON
 * template and reads their fields back.
 */
#include <gtest/gtest.h>

#include "platform/assets/Instantiate.h"
#include "platform/assets/TemplateReader.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/LayoutUtility.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITypes.h"
#include "platform/ui/UIUpdate.h"
#include "platform/ui/text/FontEngine.h"
#include "support/EngineFixture.h"
#include "support/UIObjects.h"

using namespace Engine;

namespace {

using TestSupport::NewRect;

// A child's rect in its parent's space.
Rect InParent(RectTransform* c) {
    // The local position is that of the pivot and the rect is measured from the pivot, so their
    // sum gives the edges in the parent. Rotation and scale are not taken into account.
    const Vector3 p = c->localPosition();
    const Rect r = c->rect();
    return {p.x + r.x, p.y + r.y, r.width, r.height};
}

class LayoutTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        RegisterUITypes();
    }
    // A size of -1 counts as not given, so that size comes from elsewhere, such as an image on the
    // same object.
    LayoutElement* Element(RectTransform* rt, float prefW, float prefH, float flexW = -1, float flexH = -1) {
        auto* e = rt->gameObject()->AddComponent<LayoutElement>();
        e->SetPreferredWidth(prefW);
        e->SetPreferredHeight(prefH);
        e->SetFlexibleWidth(flexW);
        e->SetFlexibleHeight(flexH);
        return e;
    }
};

TEST_F(LayoutTest, VerticalGroupStacksChildrenWithPaddingAndSpacing) {
    RectTransform* root = NewRect("root", {200, 300});
    auto* group = root->gameObject()->AddComponent<VerticalLayoutGroup>();
    group->SetPadding({5, 15, 10, 0});  // left, right, top, bottom
    group->SetSpacing(5);
    group->SetChildControlWidth(true);
    group->SetChildControlHeight(true);
    // With expansion off, the spare height of the root stays empty below the last child and does
    // not get shared out among the rows.
    group->SetChildForceExpandHeight(false);
    RectTransform* a = NewRect("a", {1, 1}, root);
    RectTransform* b = NewRect("b", {1, 1}, root);
    RectTransform* c = NewRect("c", {1, 1}, root);
    Element(a, 50, 20);
    Element(b, 80, 30);
    Element(c, 60, 40);
    LayoutRebuilder::ForceRebuildLayoutImmediate(root);
    const float top = root->rect().yMax();
    // The width is 200 - 5 - 15 = 180, whatever the child prefers, and the left edge is -100 + 5.
    // The top edge is 10 below the root's, for the padding.
    EXPECT_EQ(InParent(a), Rect(-95, top - 10 - 20, 180, 20));
    // b starts 10 + 20 + 5 = 35 below the top, and c another 30 + 5 lower, at 70.
    EXPECT_EQ(InParent(b), Rect(-95, top - 35 - 30, 180, 30));
    EXPECT_EQ(InParent(c), Rect(-95, top - 70 - 40, 180, 40));
    // The group's own sizes: children, spacing and padding.
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredHeight(root), 10 + 20 + 5 + 30 + 5 + 40);
    // Across the stacking direction the widest child counts, not the sum: 80 plus the side
    // padding.
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredWidth(root), 5 + 80 + 15);

    group->SetReverseArrangement(true);
    LayoutRebuilder::ForceRebuildLayoutImmediate(root);
    // Reversed, the last child takes the place under the top padding.
    EXPECT_FLOAT_EQ(InParent(c).yMax(), top - 10);
}

TEST_F(LayoutTest, HorizontalGroupSharesTheSurplusByFlexibleSize) {
    RectTransform* root = NewRect("root", {300, 50});
    auto* group = root->gameObject()->AddComponent<HorizontalLayoutGroup>();
    group->SetChildControlWidth(true);
    group->SetChildForceExpandWidth(false);
    // Leaves the height to the children, so they keep the 20 of their own rects and are merely
    // positioned.
    group->SetChildControlHeight(false);
    group->SetChildAlignment(TextAnchor::MiddleLeft);
    RectTransform* a = NewRect("a", {10, 20}, root);
    RectTransform* b = NewRect("b", {10, 20}, root);
    // Both prefer a width of 0, so the whole 300 is surplus. It is shared 1 to 2, giving 100 and
    // 200.
    Element(a, 0, -1, 1);
    Element(b, 0, -1, 2);
    LayoutRebuilder::ForceRebuildLayoutImmediate(root);
    EXPECT_FLOAT_EQ(InParent(a).width, 100);
    EXPECT_FLOAT_EQ(InParent(b).width, 200);
    // b begins where a ends: -150 + 100.
    EXPECT_FLOAT_EQ(InParent(b).xMin(), -50);
    // Heights left alone, centred vertically.
    EXPECT_FLOAT_EQ(InParent(a).height, 20);
    EXPECT_FLOAT_EQ(InParent(a).center().y, 0);

    // Without flexible children the preferred sizes are placed by the alignment.
    RectTransform* row = NewRect("row", {300, 50});
    auto* g2 = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
    g2->SetChildForceExpandWidth(false);
    g2->SetChildAlignment(TextAnchor::UpperRight);
    g2->SetSpacing(10);
    RectTransform* x = NewRect("x", {40, 20}, row);
    RectTransform* y = NewRect("y", {60, 20}, row);
    // Child widths are not controlled here, so the rects' own 40 and 60 count, with 10 between
    // them. The row is pushed against the right edge at 150, and 190 of the 300 stay free on the
    // left.
    LayoutRebuilder::ForceRebuildLayoutImmediate(row);
    EXPECT_FLOAT_EQ(InParent(y).xMax(), 150);
    EXPECT_FLOAT_EQ(InParent(x).xMax(), 150 - 60 - 10);
    EXPECT_FLOAT_EQ(InParent(x).yMax(), 25);

    // A child with ignoreLayout keeps its place out of the row.
    auto* e = y->gameObject()->AddComponent<LayoutElement>();
    e->SetIgnoreLayout(true);
    LayoutRebuilder::ForceRebuildLayoutImmediate(row);
    // The ignored child takes its spacing with it: x moves right by 60 + 10, up to the edge.
    EXPECT_FLOAT_EQ(InParent(x).xMax(), 150);
}

TEST_F(LayoutTest, GridPlacesCellsByCornerAxisAndConstraint) {
    RectTransform* root = NewRect("root", {100, 100});
    auto* grid = root->gameObject()->AddComponent<GridLayoutGroup>();
    grid->SetCellSize({20, 10});
    grid->SetSpacing({5, 5});
    grid->SetConstraint(GridLayoutGroup::Constraint::FixedColumnCount);
    grid->SetConstraintCount(2);
    std::vector<RectTransform*> cells;
    // The 1 × 1 size of the children has no influence; the grid gives them the cell size.
    for (int i = 0; i < 5; ++i) cells.push_back(NewRect("cell", {1, 1}, root));
    LayoutRebuilder::ForceRebuildLayoutImmediate(root);
    // The first cell hangs from the upper left corner, so its lower edge is 50 - 10 = 40. A step
    // is 20 + 5 across and 10 + 5 down.
    EXPECT_EQ(InParent(cells[0]), Rect(-50, 40, 20, 10));
    EXPECT_EQ(InParent(cells[1]), Rect(-25, 40, 20, 10));
    EXPECT_EQ(InParent(cells[2]), Rect(-50, 25, 20, 10));
    // Index 4 with two columns is the third row, first column: 50 - 2 * 15 - 10 = 10.
    EXPECT_EQ(InParent(cells[4]), Rect(-50, 10, 20, 10));
    // Two columns and one gap, 20 + 5 + 20. The height below is three rows and two gaps, 30 + 10.
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredWidth(root), 45);
    EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredHeight(root), 40);

    grid->SetStartCorner(GridLayoutGroup::Corner::LowerRight);
    grid->SetStartAxis(GridLayoutGroup::Axis::Vertical);
    grid->SetConstraint(GridLayoutGroup::Constraint::Flexible);
    LayoutRebuilder::ForceRebuildLayoutImmediate(root);
    // Flexible: 4 columns and 6 rows fit; vertical first from the lower right, the block at the upper left.
    EXPECT_EQ(InParent(cells[0]), Rect(-50, 50 - 10 - 4 * 15, 20, 10));
    EXPECT_EQ(InParent(cells[4]), Rect(-50, 40, 20, 10));
}

TEST_F(LayoutTest, ContentSizeFitterTakesThePreferredSizeOfText) {
    RectTransform* rt = NewRect("label", {10, 10});
    auto* text = rt->gameObject()->AddComponent<Text>();
    text->SetFontSize(20);
    text->SetText("Hello");
    auto* fitter = rt->gameObject()->AddComponent<ContentSizeFitter>();
    fitter->SetHorizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    fitter->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    UIUpdate::BeforeDraw();
    const float w = text->preferredWidth();
    // A loose bound, since the exact width depends on the font. The checks that follow compare
    // against the measured value.
    EXPECT_GT(w, 40);
    EXPECT_FLOAT_EQ(rt->rect().width, w);
    // One line of text: the font size times the font's line height ratio.
    EXPECT_FLOAT_EQ(rt->rect().height, 20 * FontEngine::Instance().LineHeightRatio(false));
    // The text changes: the next draw fits again.
    text->SetText("Hello, world");
    UIUpdate::BeforeDraw();
    EXPECT_GT(rt->rect().width, w + 40);
    // The update has to use up its own work; a rebuild that queued itself again would show here.
    EXPECT_FALSE(LayoutRebuilder::HasPending());
}

TEST_F(LayoutTest, GroupsArrangeChildrenAddedLaterBeforeTheNextDraw) {
    RectTransform* root = NewRect("list", {100, 400});
    auto* group = root->gameObject()->AddComponent<VerticalLayoutGroup>();
    group->SetChildForceExpandHeight(false);
    // Makes the rows take the preferred heights of their elements instead of the 1 their rects
    // start with.
    group->SetChildControlHeight(true);
    auto* fitter = root->gameObject()->AddComponent<ContentSizeFitter>();
    fitter->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    RectTransform* a = NewRect("a", {100, 1}, root);
    Element(a, -1, 30);
    UIUpdate::BeforeDraw();
    // The fitter pulls the root from 400 down to the one row's 30.
    EXPECT_FLOAT_EQ(root->rect().height, 30);
    // A script instantiates another row.
    RectTransform* b = NewRect("b", {100, 1}, root);
    Element(b, -1, 50);
    UIUpdate::BeforeDraw();
    EXPECT_FLOAT_EQ(root->rect().height, 80);
    // The root is now 80 high and centred, so its top is at 40. The first row takes 30 of that,
    // and b starts at 10.
    EXPECT_FLOAT_EQ(InParent(b).yMax(), 40 - 30);
    // Deactivated rows leave the layout.
    a->gameObject()->SetActive(false);
    UIUpdate::BeforeDraw();
    EXPECT_FLOAT_EQ(root->rect().height, 50);
    // Nothing changed: nothing pending, rects stay.
    UIUpdate::BeforeDraw();
    EXPECT_FALSE(LayoutRebuilder::HasPending());
    // With a gone the root is 50 high and b fills it, so its top is at 25. The repeated update
    // must not move it.
    EXPECT_FLOAT_EQ(InParent(b).yMax(), 25);
}

TEST_F(LayoutTest, TheFrameRunsPendingLayoutWithNothingDrawn) {
    RectTransform* root = NewRect("list", {100, 10});
    root->gameObject()->AddComponent<ContentSizeFitter>()->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    // Child heights are not controlled in this group, so the rects' own 30 and 20 add up to the
    // fitted height.
    root->gameObject()->AddComponent<VerticalLayoutGroup>()->SetChildForceExpandHeight(false);
    NewRect("a", {100, 30}, root);
    // There is no canvas or camera in this test, so the layout has to be run by the frame itself
    // and not by a draw.
    RunFrames(1);
    EXPECT_FLOAT_EQ(root->rect().height, 30);
    NewRect("b", {100, 20}, root);
    RunFrames(1);
    EXPECT_FLOAT_EQ(root->rect().height, 50);
}

TEST_F(LayoutTest, TextAndImagesReportPreferredSizesToGroups) {
    RectTransform* root = NewRect("row", {500, 100});
    auto* group = root->gameObject()->AddComponent<HorizontalLayoutGroup>();
    group->SetChildControlWidth(true);
    group->SetChildControlHeight(true);
    group->SetChildForceExpandWidth(false);
    group->SetChildForceExpandHeight(false);
    RectTransform* label = NewRect("label", {1, 1}, root);
    auto* text = label->gameObject()->AddComponent<Text>();
    text->SetText("Score");
    RectTransform* icon = NewRect("icon", {1, 1}, root);
    auto* img = icon->gameObject()->AddComponent<Image>();
    Texture2D tex("t", 32, 16, std::vector<uint8_t>(32 * 16 * 4));
    Sprite sprite("s", &tex, {0, 0, 32, 16}, {0.5f, 0.5f});
    img->SetSprite(&sprite);
    UIUpdate::BeforeDraw();
    EXPECT_FLOAT_EQ(InParent(label).width, text->preferredWidth());
    EXPECT_FLOAT_EQ(InParent(icon).width, 32);
    EXPECT_FLOAT_EQ(InParent(icon).height, 16);
    // No spacing is set, so the icon begins exactly where the label ends.
    EXPECT_FLOAT_EQ(InParent(icon).xMin(), InParent(label).xMax());
    // A LayoutElement wins over the image's own size.
    Element(icon, 50, -1);
    UIUpdate::BeforeDraw();
    EXPECT_FLOAT_EQ(InParent(icon).width, 50);
    // The element gave -1 for the height, so the image's 16 still applies: the sizes are resolved
    // one by one, not as a whole.
    EXPECT_FLOAT_EQ(InParent(icon).height, 16);
}

TEST_F(LayoutTest, TemplatesAuthorTheLayoutComponents) {
    // Enum fields are written by name, such as "PreferredSize", and the checks below compare them
    // with the enum values they must become.
    const char* doc = R"({"format":1,"root":{"id":1,"name":"Panel","transform":{"id":2,"rect":true},
      "components":[
        {"id":3,"type":"Engine.UI.VerticalLayoutGroup","fields":{"spacing":4,"childControlHeight":true}},
        {"id":4,"type":"Engine.UI.ContentSizeFitter","fields":{"verticalFit":"PreferredSize"}},
        {"id":5,"type":"Engine.UI.LayoutElement","fields":{"preferredWidth":120,"layoutPriority":2,"ignoreLayout":true}}],
      "children":[{"id":6,"name":"Label","transform":{"id":7,"rect":true},"components":[
        {"id":8,"type":"Engine.UI.Text","fields":{"text":"a","lineSpacing":1.5,"horizontalOverflow":"Overflow"}},
        {"id":9,"type":"Engine.UI.Image","fields":{"fillCenter":false}},
        {"id":10,"type":"Engine.UI.RichTextLabel","fields":{"verticalAlignment":"Middle","enableWordWrapping":false,"lineSpacing":10}}]}]}})";
    // Set up before the reading starts, so a warning from either the reader or Instantiate fails
    // the check on the counts.
    LogCapture log;
    std::string error;
    auto tpl = TemplateReader::Read(std::string_view(doc), TemplateReadOptions{"panel"}, &error);
    // Ends the test before the template is dereferenced, and prints the reader's own message.
    ASSERT_TRUE(tpl) << error;
    GameObject* go = Instantiate(*tpl);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(log.Count(LogType::Warning) + log.Count(LogType::Error), 0u) << log.Dump();
    EXPECT_FLOAT_EQ(go->GetComponent<VerticalLayoutGroup>()->spacing(), 4);
    EXPECT_EQ(go->GetComponent<ContentSizeFitter>()->verticalFit(), ContentSizeFitter::FitMode::PreferredSize);
    auto* e = go->GetComponent<LayoutElement>();
    EXPECT_EQ(e->preferredWidth(), 120);
    EXPECT_EQ(e->layoutPriority(), 2);
    EXPECT_TRUE(e->ignoreLayout());
    // The template lists one child, so index 0 is the label object with the text and image
    // components.
    GameObject* label = go->transform()->GetChild(0)->gameObject();
    EXPECT_EQ(label->GetComponent<Text>()->lineSpacing(), 1.5f);
    EXPECT_EQ(label->GetComponent<Text>()->horizontalOverflow(), HorizontalWrapMode::Overflow);
    EXPECT_FALSE(label->GetComponent<Image>()->fillCenter());
    EXPECT_EQ(label->GetComponent<RichTextLabel>()->verticalAlignment(), VerticalAlignment::Middle);
    EXPECT_FALSE(label->GetComponent<RichTextLabel>()->enableWordWrapping());
}

}  // namespace
