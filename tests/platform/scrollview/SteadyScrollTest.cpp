// Steady scrolling places, recycles and bins holders without allocating (counted by the test program's operator new).
#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "platform/core/GameObject.h"
#include "platform/core/TypeInfo.h"
#include "platform/core/Component.h"
#include "platform/core/Transform.h"
#include "platform/scrollview/ListAdapterBase.h"
#include "platform/ui/UITypes.h"
#include "support/Allocations.h"
#include "support/EngineFixture.h"
#include "support/UIObjects.h"

using namespace Engine;

namespace {

using TestSupport::NewRect;

// A behaviour on the row, so binning and reactivating a holder disables and enables a component.
class RowMarker : public MonoBehaviour {
public:
    void OnEnable() override { ++enables; }
    int enables = 0;
};

// A list whose hooks allocate nothing themselves.
class PlainList : public ListAdapterBase {
public:
    BaseParams params;
    int binds = 0;
    BaseParams& Parameters() override { return params; }

protected:
    std::unique_ptr<BaseItemViewsHolder> CreateViewsHolder(int i) override {
        auto h = std::make_unique<BaseItemViewsHolder>();
        h->Init(params.itemTemplate.get(), params.content.get(), i);
        return h;
    }
    void UpdateViewsHolder(BaseItemViewsHolder*) override { ++binds; }
};

class SteadyScrollTest : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        RegisterUITypes();
        static std::once_flag once;
        std::call_once(once, [] { TypeInfo::Register<RowMarker, MonoBehaviour>("SteadyScrollTest.RowMarker"); });
    }
};

TEST_F(SteadyScrollTest, ScrollingBackAndForthAllocatesNothing) {
    // A 1000 px viewport of 50 px rows (with a child and a behaviour), scrolled 7 px a frame: the visible count
    // goes between 20 and 21, so holders go to the bin and come back.
    RectTransform* viewport = NewRect("viewport", {300, 1000}, nullptr);
    RectTransform* content = NewRect("content", {300, 0}, viewport);
    RectTransform* row = NewRect("row", {300, 50}, content);
    NewRect("label", {100, 20}, row);
    row->gameObject()->AddComponent<RowMarker>();
    auto* list = viewport->gameObject()->AddComponent<PlainList>();
    list->params.content = content;
    list->params.itemTemplate = row;
    ASSERT_TRUE(list->Init());
    list->ResetItems(1000);

    double offset = 0, step = 7;
    auto frame = [&] {
        offset += step;
        if (offset > 3000 || offset < 0) {
            step = -step;
            offset += 2 * step;
        }
        list->SetScrollOffset(offset);
    };
    for (int i = 0; i < 1000; ++i) frame();  // holders made, scratch and bin sized

    const int bindsBefore = list->binds;
    bool seen20 = false, seen21 = false;
    const long long before = TestSupport::Allocations();
    for (int i = 0; i < 1000; ++i) {
        frame();
        seen20 = seen20 || list->VisibleItemsCount() == 20;
        seen21 = seen21 || list->VisibleItemsCount() == 21;
    }
    const long long allocations = TestSupport::Allocations() - before;
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(list->binds - bindsBefore, 100);
    EXPECT_TRUE(seen20 && seen21);
}

}  // namespace
