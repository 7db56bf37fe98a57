#pragma once
// The recycling list: only items overlapping the viewport have holders; holders that scroll out are
// rebound to the items that scroll in, spare ones wait in a bin. Every change runs synchronously in
// the call that made it; Tick (the frame step) drives drag, inertia, elastic ends, smooth scrolls and
// the viewport check. Lists derive from it and fill the hooks.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/scrollview/BaseParams.h"
#include "platform/scrollview/ItemSizeTree.h"
#include "platform/scrollview/ItemViewsHolder.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/ScrollRect.h"

namespace Engine {

enum class ItemCountChangeMode : int32_t { Reset = 0, Insert = 1, Remove = 2 };

class ListAdapterBase : public MonoBehaviour,
                        public IBeginDragHandler,
                        public IDragHandler,
                        public IEndDragHandler,
                        public IPointerExitHandler {
public:
    ~ListAdapterBase() override;

    virtual BaseParams& Parameters() = 0;
    const BaseParams& Parameters() const { return const_cast<ListAdapterBase*>(this)->Parameters(); }

    // Idempotent; false (logged) without a content panel.
    bool Init();
    bool IsInitialized() const { return mInitialized; }

    int GetItemsCount() const { return mSizes.Count(); }
    int VisibleItemsCount() const { return static_cast<int>(mVisible.size()); }
    // By visible position, in item order; null outside 0 .. VisibleItemsCount() - 1.
    BaseItemViewsHolder* GetItemViewsHolder(int visibleIndex) const;
    BaseItemViewsHolder* GetItemViewsHolderIfVisible(int itemIndex) const;
    int RecycleBinCount() const { return static_cast<int>(mBin.size()); }
    // Holders made, and binds done, over the list's life.
    int64_t CreatedHoldersCount() const { return mCreated; }
    int64_t BindsCount() const { return mBinds; }

    double GetContentSize() const;
    double GetViewportSize() const;
    double GetItemSize(int itemIndex) const { return mSizes.Get(itemIndex); }
    // Distance of an item's start edge from the content's start edge, in display order.
    double GetItemOffset(int itemIndex) const;
    // How far the content is scrolled from its start (0 .. content - viewport while not overscrolled).
    double GetScrollOffset() const { return mOffset; }
    void SetScrollOffset(double offset);
    // 1 at the top of a vertical list, 0 at the left of a horizontal one.
    double GetNormalizedPosition() const;
    double Velocity() const { return mVelocity; }
    bool IsDragging() const { return mDragging; }

    // Mode 0 reset to `count`, 1 insert `count` at `index`, 2 remove `count` at `index`. Bad arguments
    // throw std::out_of_range before anything changes; before Init it logs and does nothing.
    virtual void ChangeItemsCount(ItemCountChangeMode mode, int count, int index = -1,
                                  bool contentPanelEndEdgeStationary = false, bool keepVelocity = false);
    void ResetItems(int count, bool endEdgeStationary = false, bool keepVelocity = false) {
        ChangeItemsCount(ItemCountChangeMode::Reset, count, -1, endEdgeStationary, keepVelocity);
    }
    void InsertItems(int index, int count, bool endEdgeStationary = false, bool keepVelocity = false) {
        ChangeItemsCount(ItemCountChangeMode::Insert, count, index, endEdgeStationary, keepVelocity);
    }
    void RemoveItems(int index, int count, bool endEdgeStationary = false, bool keepVelocity = false) {
        ChangeItemsCount(ItemCountChangeMode::Remove, count, index, endEdgeStationary, keepVelocity);
    }

    // Puts the item's point at `pivot` (0 start .. 1 end of the item) at `offset` (0 start .. 1 end of the
    // viewport), clamped. An index outside 0 .. count - 1 is a no-op returning false.
    virtual bool ScrollTo(int itemIndex, float normalizedOffsetFromViewportStart = 0,
                          float normalizedPositionOfItemPivotToUse = 0);
    // An eased glide to the same target, recomputed each frame. False when one is running and not overridden,
    // or the index is out of range. `onProgress` returning false cancels without `onDone`.
    bool SmoothScrollTo(int itemIndex, float duration, float normalizedOffsetFromViewportStart = 0,
                        float normalizedPositionOfItemPivotToUse = 0, std::function<bool(float)> onProgress = {},
                        std::function<void()> onDone = {}, bool overrideCurrentScrollingAnimation = false);
    bool IsSmoothScrolling() const { return mSmooth.active; }
    float SmoothScrollDuration() const { return mSmooth.active ? mSmooth.duration : 0.f; }
    virtual void CancelUserAnimations();

    // Asks for the measuring pass: of the holder being bound when called during a bind, else of every visible
    // holder. It runs before the outer call returns.
    void ScheduleComputeVisibilityTwinPass();

    // The frame step (Update calls it with the frame's delta).
    void Tick(float dt);

    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;

    void Start() override { Init(); }
    void Update() override;
    void OnDestroy() override;

protected:
    // Hooks, in the order the list calls them for one item.
    virtual std::unique_ptr<BaseItemViewsHolder> CreateViewsHolder(int itemIndex) = 0;
    virtual void UpdateViewsHolder(BaseItemViewsHolder* holder) = 0;
    virtual bool IsRecyclable(BaseItemViewsHolder*, int /*indexOfItemThatWillBecomeVisible*/) { return true; }
    virtual double UpdateItemSizeOnTwinPass(BaseItemViewsHolder* holder);
    virtual void OnItemHeightChangedPreTwinPass(BaseItemViewsHolder*) {}
    virtual void OnItemWidthChangedPreTwinPass(BaseItemViewsHolder*) {}
    virtual void OnBeforeRecycleOrDisableViewsHolder(BaseItemViewsHolder*, int /*newItemIndex*/) {}
    virtual void OnBeforeDestroyViewsHolder(BaseItemViewsHolder*, bool /*isActive*/) {}
    virtual void OnItemIndexChangedDueInsertOrRemove(BaseItemViewsHolder*, int /*oldIndex*/, bool /*wasInsert*/,
                                                     int /*removeOrInsertIndex*/) {}
    virtual void RebuildLayoutDueToScrollViewSizeChange();
    virtual void OnScrollPositionChanged(double /*normPos*/) {}
    virtual void OnItemsRefreshed(int /*prevCount*/, int /*newCount*/) {}

    // Runs `f` (a hook): an exception is kept, the first one, and reported when the outer call ends.
    template <class F>
    void Hook(F&& f) {
        try {
            f();
        } catch (const std::exception&) {
            if (!mError) mError = std::current_exception();
        }
    }
    // Outer calls: one Scope per script or frame entry; when the outermost ends, a kept hook error
    // is rethrown (a script's call) or logged with its traceback (the frame).
    class Scope {
    public:
        Scope(ListAdapterBase& a, bool frame) : mA(a), mFrame(frame) { ++mA.mDepth; }
        ~Scope() noexcept(false);
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ListAdapterBase& mA;
        bool mFrame;
    };
    // False (logged) before Init; else checks a count change (throws std::out_of_range). Lists that keep
    // models call it before editing them.
    bool PrepareCountChange(ItemCountChangeMode mode, int count, int index) const;
    // The size items have before they are measured: the parameters' default, else the template's.
    virtual double DefaultItemSize() const;
    // Re-binds every visible holder at the next visibility pass (after a reset or a viewport change).
    void RebindAllVisible() { mRebindAll = true; }
    void RefreshVisibility();
    const std::vector<BaseItemViewsHolder*>& VisibleHolders() const { return mVisible; }
    // Off: every visibility pass is a full one (the steady-scroll step is a shortcut of it, with the same effects).
    void SetSteadyStepEnabled(bool on) { mSteadyStep = on; }

private:
    struct Smooth {
        bool active = false;
        int item = 0;
        float offset = 0, pivot = 0, duration = 0, elapsed = 0;
        double start = 0;
        std::function<bool(float)> onProgress;
        std::function<void()> onDone;
    };
    // The parameters, without the virtual call once initialised.
    const BaseParams& P() const { return mP ? *mP : Parameters(); }
    int Axis() const { return P().IsHorizontal() ? 0 : 1; }
    double ForwardStart(int itemIndex) const;
    double CachedForwardStart(int itemIndex);
    // The first item ending after `target` (forward coordinates, paddings included) and its start.
    int FirstEndingAfter(double target, double& start);
    // The last item from `first` (starting at firstStart) that starts before `target`; first - 1 when none.
    int LastStartingBefore(double target, int first, double firstStart);
    // Sizes read once per pass.
    void UpdatePass();
    struct Pass {
        double view = 0, content = 0, shift = 0;
        bool horizontal = false;
    };
    double MaxOffset() const;
    double ClampOffset(double o) const;
    double GravityShift(double view, double content) const;
    double NormalizedPosition(double content, double view) const;
    double TargetOffset(int itemIndex, float offset, float pivot) const;
    // passCurrent: the caller has just read the pass's sizes.
    void ComputeVisibility(bool passCurrent = false);
    // What places holders in this pass, read once.
    struct Placement {
        bool horizontal, reverse;
        double content, origin;  // origin: the viewport's start edge in content coordinates
    };
    Placement CurrentPlacement() const;
    template <bool Horizontal, bool Reverse>
    static void Position(const Placement& pl, RectTransform* r, double forwardOffset, double itemSize);
    static void PositionHolder(const Placement& pl, RectTransform* r, double forwardOffset, double itemSize);
    template <bool Horizontal, bool Reverse>
    void PlaceRun(const Placement& pl, double forward, const double* sizes, double spacing) const;
    void PlaceContent() const;
    // The visibility pass of a steady scroll step; false when the frame needs the full pass.
    bool StepEnds(int first, int span);
    // Holders for mEntering from mLeaving, the bin or CreateViewsHolder (into mSupplied).
    void SupplyHolders();
    void Bind(BaseItemViewsHolder* h);
    // Places the visible holders (contiguous, ascending) from the first one's start.
    void PlaceVisible();
    // True when a size changed (the items are placed again, visibility runs once more).
    bool TwinPass();
    void Disable(BaseItemViewsHolder* h);
    void DestroyHolder(BaseItemViewsHolder* h, bool isActive);
    void ReportPosition();
    void StepSmooth(float dt);
    void StepMovement(float dt);
    void Finish(bool frame);
    ScrollRect* Scroll() const;

    bool mInitialized = false;
    BaseParams* mP = nullptr;
    Ref<ScrollRect> mScroll;
    Pass mPass;
    // The last first visible item and its forward start, valid while the item layout is unchanged.
    int mAnchorItem = -1;
    double mAnchorStart = 0;
    uint64_t mAnchorLayout = ~uint64_t{0};
    // The same for the first item past the visible ones.
    int mEndItem = -1;
    double mEndStart = 0;
    uint64_t mEndLayout = ~uint64_t{0};
    uint64_t mHoldersLayout = ~uint64_t{0};  // the item layout of the last full pass
    ItemSizeTree mSizes;
    double mOffset = 0;
    double mVelocity = 0;
    double mReportedOffset = -1;
    double mLastViewport = -1;
    bool mDragging = false;
    double mDragOffset = 0;  // the offset the pointer asks for, before the elastic ends
    double mPrevOffset = 0;
    bool mRebindAll = false;
    bool mSteadyStep = true;
    bool mInVisibility = false;
    BaseItemViewsHolder* mBinding = nullptr;
    Smooth mSmooth;
    int mDepth = 0;
    std::exception_ptr mError;
    int64_t mCreated = 0, mBinds = 0;

    std::vector<std::unique_ptr<BaseItemViewsHolder>> mOwned;
    std::vector<BaseItemViewsHolder*> mVisible;  // ascending item index
    std::vector<BaseItemViewsHolder*> mBin;
    // Scratch of the visibility pass, kept to avoid allocating per frame.
    std::vector<BaseItemViewsHolder*> mSlots, mLeaving, mTwinPending;
    std::vector<BaseItemViewsHolder*> mSupplied;
    std::vector<int> mLeavingTarget, mEntering;
    std::vector<uint8_t> mSlotBind;
};

}  // namespace Engine
