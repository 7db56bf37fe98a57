/*
 * Shows a long list through a small set of recycled holders. Changes of offset, count or viewport
 * lead to ComputeVisibility, which finds the visible range from mSizes, supplies holders for it,
 * places them and then binds them. Holders queued for measuring go through TwinPass, whose new
 * sizes can call for another round. mOffset is the scroll position, moved by drags, by inertia and
 * spring-back in Tick, or by a smooth scroll. Init has to succeed first, and a stored hook error
 * surfaces when the outermost Scope closes.
 */
#include "platform/scrollview/ListAdapterBase.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/lua/Lua.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/ScrollRect.h"

namespace Engine {

namespace {

// Measured sizes can bring in new items that need measuring themselves; the bound ends a layout
// that does not settle.
constexpr int kMaxTwinRounds = 8;
// Inertia slower than this, in content units per second, is cut to 0.
constexpr double kStopSpeed = 1;

double Along(Vector2 v, int axis) { return axis == 0 ? v.x : v.y; }

// Critically damped approach of `target` (smoothTime: roughly the time to get there).
double SmoothDamp(double current, double target, double& velocity, double smoothTime, double dt) {
    smoothTime = std::max(0.0001, smoothTime);
    const double omega = 2 / smoothTime;
    const double x = omega * dt;
    const double e = 1 / (1 + x + 0.48 * x * x + 0.235 * x * x * x);
    const double change = current - target;
    const double temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    double out = target + (change + temp) * e;
    // The step has reached or passed the target, from either side, so it lands there and drops its
    // speed instead of swinging back.
    if ((target - current > 0) == (out > target)) {
        out = target;
        velocity = 0;
    }
    return out;
}

// How far an overscroll of `overStretching` shows in a viewport of `viewSize`.
double RubberDelta(double overStretching, double viewSize) {
    if (viewSize <= 0) return 0;
    const double s = std::abs(overStretching);
    // The result keeps the sign and approaches viewSize without reaching it: a pull of 1000 in a
    // viewport of 1000 shows as about 355.
    return (1 - 1 / (s * 0.55 / viewSize + 1)) * viewSize * (overStretching < 0 ? -1 : 1);
}

}  // namespace

ListAdapterBase::~ListAdapterBase() = default;

// Scopes nest, and only the outermost one reports the stored error, after the work inside has
// completed. Finish may throw from here, which a destructor with the default noexcept would turn
// into termination.
ListAdapterBase::Scope::~Scope() noexcept(false) {
    if (--mA.mDepth == 0 && mA.mError) mA.Finish(mFrame);
}

void ListAdapterBase::Finish(bool frame) {
    if (!mError) return;
    // Cleared before it is reported, so a later Scope does not report it again.
    std::exception_ptr e = std::exchange(mError, nullptr);
    // Direct calls pass the error on to their caller. Frame and drag scopes log it instead, and so
    // does a scope closed by stack unwinding, where a second exception would terminate the
    // program.
    if (!frame && std::uncaught_exceptions() == 0) std::rethrow_exception(e);
    try {
        std::rethrow_exception(e);
    } catch (const Lua::LuaError& le) {
        Debug::LogError(std::string(le.what()) + "\n" + le.traceback());
    } catch (const std::exception& ex) {
        Debug::LogError(ex.what());
    }
}

ScrollRect* ListAdapterBase::Scroll() const {
    // mScroll is filled in by Init, so until then the component is looked up on each call.
    if (!mInitialized) return gameObject() ? gameObject()->GetComponent<ScrollRect>() : nullptr;
    return mScroll.get();
}

bool ListAdapterBase::Init() {
    if (mInitialized) return true;
    BaseParams& p = Parameters();
    RectTransform* content = p.content.get();
    if (!content) {
        if (ScrollRect* sr = Scroll()) p.content = Ref<RectTransform>(sr->content());
        content = p.content.get();
    }
    if (!content) {
        Debug::LogError(gameObject()->name() + ": the list needs a content panel");
        return false;
    }
    if (!p.viewport) p.viewport = Ref<RectTransform>(dynamic_cast<RectTransform*>(content->parent()));
    if (RectTransform* tpl = p.itemTemplate.get()) {
        // The template is hidden so that it does not show as an extra item; each copy is activated
        // in BaseItemViewsHolder::Init.
        if (tpl->gameObject()->activeSelf()) tpl->gameObject()->SetActive(false);
    }
    const int axis = Axis();
    Vector2 aMin = content->anchorMin(), aMax = content->anchorMax(), size = content->sizeDelta();
    // The content stretches across the axis that does not scroll and sits at the start edge of the
    // other. A sizeDelta of 0 across makes it exactly as wide (or high) as its parent.
    if (axis == 1) {
        aMin = {0, 1};
        aMax = {1, 1};
        size.x = 0;
    } else {
        aMin = {0, 0};
        aMax = {0, 1};
        size.y = 0;
    }
    content->SetAnchorMin(aMin);
    content->SetAnchorMax(aMax);
    content->SetSizeDelta(size);
    // DefaultItemSize reads Parameters() directly, so it does not depend on mP, which is set
    // below.
    mSizes.Reset(0, DefaultItemSize());
    mOffset = 0;
    mP = &p;
    mScroll = Ref<ScrollRect>(gameObject()->GetComponent<ScrollRect>());
    mInitialized = true;
    // Recorded here so that the first Tick does not take the initial viewport size for a resize.
    mLastViewport = GetViewportSize();
    Scope scope(*this, false);
    ComputeVisibility();
    return true;
}

// The size given to items that have not been measured. A configured value wins, then the
// template's own extent, then 100, so the result is above 0 even when the template has no layout
// yet.
double ListAdapterBase::DefaultItemSize() const {
    const BaseParams& p = Parameters();
    if (p.defaultItemSize > 0) return p.defaultItemSize;
    if (RectTransform* tpl = p.itemTemplate.get()) {
        const double s = Along(tpl->rect().size(), Axis());
        if (s > 0) return s;
    }
    return 100;
}

BaseItemViewsHolder* ListAdapterBase::GetItemViewsHolder(int visibleIndex) const {
    if (visibleIndex < 0 || visibleIndex >= VisibleItemsCount()) return nullptr;
    return mVisible[static_cast<size_t>(visibleIndex)];
}

BaseItemViewsHolder* ListAdapterBase::GetItemViewsHolderIfVisible(int itemIndex) const {
    // Binary search works because mVisible is kept in ascending item order; holders are missing
    // from it where creation failed, hence the equality test afterwards.
    auto it = std::lower_bound(mVisible.begin(), mVisible.end(), itemIndex,
                               [](BaseItemViewsHolder* h, int i) { return h->ItemIndex < i; });
    return it != mVisible.end() && (*it)->ItemIndex == itemIndex ? *it : nullptr;
}

double ListAdapterBase::GetContentSize() const {
    const BaseParams& p = P();
    const int n = mSizes.Count();
    // Spacing lies between items only: three items of 100 with spacing 10 and paddings of 5 give
    // 330.
    return p.paddingStart + p.paddingEnd + mSizes.Total() + (n > 0 ? p.spacing * (n - 1) : 0.0);
}

double ListAdapterBase::GetViewportSize() const {
    const BaseParams& p = P();
    RectTransform* v = p.viewport.get();
    if (!v) v = dynamic_cast<RectTransform*>(transform());
    return v ? std::max(0.0, Along(v->rect().size(), Axis())) : 0;  // a rect not laid out yet may be negative
}

double ListAdapterBase::GetItemOffset(int i) const {
    const BaseParams& p = P();
    const double forward = p.paddingStart + mSizes.Prefix(i) + static_cast<double>(i) * p.spacing;
    // Reverse mirrors the item within the content. In a content of 330 with paddings of 5, item 0
    // of size 100 goes from 5 to 330 - 5 - 100 = 225.
    return p.reverse ? GetContentSize() - forward - mSizes.Get(i) : forward;
}

// The start of item i counted from item 0's end of the list, whether or not the list is reversed.
// Visibility works in these coordinates and mirrors late, in Position.
double ListAdapterBase::ForwardStart(int i) const {
    const BaseParams& p = P();
    return p.paddingStart + mSizes.Prefix(i) + static_cast<double>(i) * p.spacing;
}

// Steady scrolling moves the first visible item by a few items a frame: walk the sizes from the last one
// (cache-friendly, O(moved)) instead of searching the tree (O(log n) scattered reads).
constexpr int kMaxAnchorWalk = 64;

double ListAdapterBase::CachedForwardStart(int i) {
    if (i == mAnchorItem && mAnchorLayout == mSizes.Layout()) return mAnchorStart;  // the first visible item, mostly
    const BaseParams& p = P();
    // The cached start holds only for the same Layout(). Sizes set by TwinPass do not change
    // Layout(), so that method corrects mAnchorStart itself.
    if (mAnchorLayout == mSizes.Layout() && mAnchorItem >= 0 && std::abs(i - mAnchorItem) <= kMaxAnchorWalk) {
        double f = mAnchorStart;
        for (int k = mAnchorItem; k < i; ++k) f += mSizes.Get(k) + p.spacing;
        for (int k = mAnchorItem; k > i; --k) f -= mSizes.Get(k - 1) + p.spacing;
        return f;
    }
    return ForwardStart(i);
}

// Finds the first item whose end lies past `target`, in forward coordinates, and returns its start
// through `start`. An item ending exactly at `target` does not count. Returns Count() when every
// item ends before it.
int ListAdapterBase::FirstEndingAfter(double target, double& start) {
    const BaseParams& p = P();
    const int n = mSizes.Count();
    int i = -1;
    double f = 0;
    if (mAnchorLayout == mSizes.Layout() && mAnchorItem >= 0 && mAnchorItem < n) {
        i = mAnchorItem;
        f = mAnchorStart;
        int steps = 0;
        // f - spacing is the end of the previous item; while that still lies past the target, the
        // previous item belongs to the range.
        while (i > 0 && f - p.spacing > target && steps++ < kMaxAnchorWalk) {
            --i;
            f -= mSizes.Get(i) + p.spacing;
        }
        while (i < n && f + mSizes.Get(i) <= target && steps++ < kMaxAnchorWalk) {
            f += mSizes.Get(i) + p.spacing;
            ++i;
        }
        // steps++ is evaluated last in both conditions, so the count exceeds the limit only when a
        // walk was cut short. The position is then unfinished and the tree search takes over.
        if (steps > kMaxAnchorWalk) i = -1;
    }
    if (i < 0) {
        // The tree knows nothing of the leading padding, so it is taken off the target here;
        // ForwardStart adds it back.
        i = mSizes.FindByOffset(target - p.paddingStart, p.spacing);
        f = i < n ? ForwardStart(i) : 0;
    }
    // Past the last item there is no start to remember, so the old anchor is kept.
    if (i < n) {
        mAnchorItem = i;
        mAnchorStart = f;
        mAnchorLayout = mSizes.Layout();
    }
    start = f;
    return i;
}

// Finds the last item starting before `target`. The result is first - 1 when even `first` starts
// at or after it, as when the viewport lies wholly inside a gap; the caller treats that as nothing
// visible.
int ListAdapterBase::LastStartingBefore(double target, int first, double firstStart) {
    const double spacing = P().spacing;
    const double* sizes = mSizes.From(0);
    const int n = mSizes.Count();
    // i: the first item from `first` on starting at or after target (n when none); f: its start.
    int i = -1;
    double f = 0;
    // The remembered end is usable only under the same layout and not before `first`, because the
    // backward walk stops there.
    if (mEndLayout == mSizes.Layout() && mEndItem >= first && mEndItem <= n) {
        i = mEndItem;
        f = mEndStart;
        int steps = 0;
        while (i > first && f - sizes[i - 1] - spacing >= target && steps++ < kMaxAnchorWalk) f -= sizes[--i] + spacing;
        while (i < n && f < target && steps++ < kMaxAnchorWalk) f += sizes[i++] + spacing;
        if (steps > kMaxAnchorWalk) i = -1;
    }
    // Without a usable end the walk starts at `first`, so it costs as many steps as there are
    // visible items.
    if (i < 0) {
        i = first;
        f = firstStart;
        while (i < n && f < target) f += sizes[i++] + spacing;
    }
    // mEndItem is one past the last visible item and may equal Count(); mEndStart is then where a
    // further item would start.
    mEndItem = i;
    mEndStart = f;
    mEndLayout = mSizes.Layout();
    return i - 1;
}

// Takes one snapshot of the viewport, content size and gravity shift for a whole pass. It has to
// be taken again after sizes or the viewport change, since placement and the position report read
// it without checking.
void ListAdapterBase::UpdatePass() {
    mPass.horizontal = P().IsHorizontal();
    mPass.view = GetViewportSize();
    mPass.content = GetContentSize();
    mPass.shift = GravityShift(mPass.view, mPass.content);
}

double ListAdapterBase::MaxOffset() const { return std::max(0.0, GetContentSize() - GetViewportSize()); }

double ListAdapterBase::ClampOffset(double o) const { return std::clamp(o, 0.0, MaxOffset()); }

// How far the items move from the start edge when they do not fill the viewport. Content of 300 in
// a view of 500 leaves 200 free: Center shifts by 100, End by 200. Content that fills the view is
// not shifted.
double ListAdapterBase::GravityShift(double view, double content) const {
    const double free = view - content;
    if (free <= 0) return 0;
    const BaseParams& p = P();
    switch (p.gravity) {
        case ContentGravity::Start: return 0;
        case ContentGravity::Center: return free / 2;
        case ContentGravity::End: return free;
        case ContentGravity::None: break;
    }
    RectTransform* c = p.content.get();
    if (!c) return 0;
    // Without a gravity the content's pivot decides. Pivot y counts from the bottom, so it is
    // flipped: y = 1 keeps the items at the top.
    return (p.IsHorizontal() ? c->pivot().x : 1 - c->pivot().y) * free;
}

double ListAdapterBase::GetNormalizedPosition() const {
    return NormalizedPosition(GetContentSize(), GetViewportSize());
}

double ListAdapterBase::NormalizedPosition(double content, double view) const {
    const double range = content - view;
    const bool h = P().IsHorizontal();
    // With nothing to scroll the start position is reported, which is 0 for a horizontal list and
    // 1 for a vertical one. It also avoids a division by zero. An overscroll gives values outside
    // 0..1.
    if (range <= 0) return h ? 0 : 1;
    return h ? mOffset / range : 1 - mOffset / range;
}

void ListAdapterBase::SetScrollOffset(double offset) {
    if (!mInitialized) return;
    Scope scope(*this, false);
    UpdatePass();
    // A drag may hold the list past its ends, so the offset is clamped only when none is going on.
    mOffset = mDragging ? offset : std::clamp(offset, 0.0, std::max(0.0, mPass.content - mPass.view));
    // OnDrag adds to mDragOffset, so without this the next pointer move would jump back to the old
    // position.
    mDragOffset = mOffset;
    ComputeVisibility(true);
}

void ListAdapterBase::RefreshVisibility() {
    if (!mInitialized) return;
    Scope scope(*this, false);
    ComputeVisibility();
}

// The content panel spans the viewport and stays still; items are placed relative to the scroll position, so
// positions stay small (exact in float) however long the list is.
void ListAdapterBase::PlaceContent() const {
    const BaseParams& p = P();
    RectTransform* c = p.content.get();
    if (!c) return;
    const double size = mPass.view;
    Vector2 sd = c->sizeDelta(), pos = c->anchoredPosition();
    if (p.IsHorizontal()) {
        sd.x = static_cast<float>(size);
        // Puts the pivot where the content's start edge meets the viewport's: pivot 0.5 in a view
        // of 400 gives 200 here, or -200 in the vertical case.
        pos.x = static_cast<float>(c->pivot().x * size);
    } else {
        sd.y = static_cast<float>(size);
        pos.y = static_cast<float>(-(1 - c->pivot().y) * size);
    }
    c->SetSizeDelta(sd);
    c->SetAnchoredPosition(pos);
}

// The origin is the content coordinate shown at the viewport's start edge. It combines mOffset
// with the pass's shift, so UpdatePass must have run for the current sizes.
ListAdapterBase::Placement ListAdapterBase::CurrentPlacement() const {
    return {mPass.horizontal, P().reverse, mPass.content, mOffset - mPass.shift};
}

template <bool Horizontal, bool Reverse>
void ListAdapterBase::Position(const Placement& pl, RectTransform* r, double forward, double itemSize) {
    const float size = static_cast<float>(itemSize);
    const double inContent = Reverse ? pl.content - forward - size : forward;
    // The subtraction is done in double and narrowed afterwards: a start of 5000 at origin 4900
    // becomes 100.
    const double at = inContent - pl.origin;  // from the viewport's start edge
    Vector2 aMin = r->anchorMin(), aMax = r->anchorMax(), pivot = r->pivot(), sd = r->sizeDelta(),
            pos = r->anchoredPosition();
    if constexpr (Horizontal) {
        // With both anchors and the pivot on the start edge, sizeDelta is the item's size and
        // anchoredPosition its distance from that edge, whatever the template had set.
        aMin.x = aMax.x = 0;
        pivot.x = 0;
        sd.x = size;
        pos.x = static_cast<float>(at);
    } else {
        aMin.y = aMax.y = 1;
        pivot.y = 1;
        sd.y = size;
        // The y axis points up, so items further down get negative positions.
        pos.y = static_cast<float>(-at);
    }
    r->SetAnchorMin(aMin);
    r->SetAnchorMax(aMax);
    r->SetPivot(pivot);
    r->SetSizeDelta(sd);
    r->SetAnchoredPosition(pos);
}

void ListAdapterBase::PositionHolder(const Placement& pl, RectTransform* r, double forward, double itemSize) {
    if (pl.horizontal)
        pl.reverse ? Position<true, true>(pl, r, forward, itemSize) : Position<true, false>(pl, r, forward, itemSize);
    else
        pl.reverse ? Position<false, true>(pl, r, forward, itemSize) : Position<false, false>(pl, r, forward, itemSize);
}

void ListAdapterBase::ComputeVisibility(bool passCurrent) {
    for (int round = 0; round < kMaxTwinRounds; ++round) {
        // While this is set, count changes are refused and a request for measuring only queues
        // holders, so hooks do not replace the range being built.
        mInVisibility = true;
        const BaseParams& p = P();
        const int n = mSizes.Count();
        if (round > 0 || !passCurrent) UpdatePass();
        const double content = mPass.content;
        const double view = mPass.view;
        // The visible span in content coordinates, then in forward (unreversed) item coordinates.
        double a = mOffset - mPass.shift, b = a + view;
        if (p.reverse) {
            // Mirrors the span: 200..500 in a content of 1000 becomes 500..800 counted from item
            // 0's end.
            const double fa = content - b, fb = content - a;
            a = fa;
            b = fb;
        }
        int first = n, last = -1;
        // When the span misses the content, as in a far overscroll, or the viewport has no size,
        // the range stays empty and the visible holders leave.
        if (n > 0 && view > 0 && b > 0 && a < content) {
            double start = 0;
            first = FirstEndingAfter(a, start);
            // With sizes of 100, spacing 10 and no padding, a span of 150..450 gives items 1 to 4:
            // item 0 ends at 100, item 4 starts at 440 and item 5 at 550.
            last = LastStartingBefore(b, first, start);
            if (last < first) first = n, last = -1;
        }
        const int span = last >= first ? last - first + 1 : 0;
        if (StepEnds(first, span)) {
            mInVisibility = false;
            if (mTwinPending.empty() || !TwinPass()) break;
            // New sizes may have changed which items fit, so the range is worked out again.
            continue;
        }
        mSlots.assign(static_cast<size_t>(span), nullptr);
        mSlotBind.assign(static_cast<size_t>(span), 0);
        mLeaving.clear();
        mEntering.clear();
        for (BaseItemViewsHolder* h : mVisible) {
            // Holders that still fit keep their item. A removed item's index of -1 falls outside
            // the range, and a second holder for a filled slot leaves too.
            if (h->ItemIndex >= first && h->ItemIndex <= last && !mSlots[static_cast<size_t>(h->ItemIndex - first)]) {
                mSlots[static_cast<size_t>(h->ItemIndex - first)] = h;
                mSlotBind[static_cast<size_t>(h->ItemIndex - first)] = mRebindAll ? 1 : 0;
            } else {
                mLeaving.push_back(h);
            }
        }
        mRebindAll = false;
        for (int s = 0; s < span; ++s) {
            if (!mSlots[static_cast<size_t>(s)]) mEntering.push_back(first + s);
        }
        SupplyHolders();
        for (size_t e = 0; e < mEntering.size(); ++e) {
            if (!mSupplied[e]) continue;  // the hook failed: the slot stays empty this pass
            mSlots[static_cast<size_t>(mEntering[e] - first)] = mSupplied[e];
            mSlotBind[static_cast<size_t>(mEntering[e] - first)] = 1;
        }
        // Rebuilt in slot order, which keeps the ascending order that lookups by item index need.
        mVisible.clear();
        double forward = span > 0 ? CachedForwardStart(first) : 0;
        const Placement pl = CurrentPlacement();
        for (int s = 0; s < span; ++s) {
            BaseItemViewsHolder* h = mSlots[static_cast<size_t>(s)];
            const double at = forward, size = mSizes.Get(first + s);
            // Advances past an empty slot as well, so a failed holder leaves a hole and does not
            // pull the later items forward.
            forward += size + p.spacing;
            if (!h) continue;
            h->ItemIndex = first + s;
            mVisible.push_back(h);
            if (RectTransform* r = h->root.get()) PositionHolder(pl, r, at, size);
        }
        PlaceContent();
        // Binding waits until the holders are placed and listed in mVisible, so UpdateViewsHolder
        // sees the final range and positions.
        for (int s = 0; s < span; ++s) {
            BaseItemViewsHolder* h = mSlots[static_cast<size_t>(s)];
            if (h && mSlotBind[static_cast<size_t>(s)]) Bind(h);
        }
        // Tells StepEnds that the holders match this layout; an insert, remove or reset makes the
        // two differ and forces a full pass.
        mHoldersLayout = mSizes.Layout();
        mInVisibility = false;
        if (mTwinPending.empty() || !TwinPass()) break;
    }
    mTwinPending.clear();
    ReportPosition();
}

// Measures the queued holders and stores their sizes, keeping the first visible item where it is
// on screen. Returns true when a size changed, in which case the visible range has to be checked
// again.
bool ListAdapterBase::TwinPass() {
    const int axis = Axis();
    const int anchor = mVisible.empty() ? -1 : mVisible.front()->ItemIndex;
    auto offsetOf = [this](int i) {
        const double f = CachedForwardStart(i);
        return P().reverse ? GetContentSize() - f - mSizes.Get(i) : f;
    };
    // Taken before any size is stored; afterwards the anchor's old place on screen could not be
    // recovered.
    const double onScreen = anchor >= 0 ? offsetOf(anchor) - mOffset : 0;
    mInVisibility = true;
    bool changed = false;
    for (size_t k = 0; k < mTwinPending.size(); ++k) {
        BaseItemViewsHolder* h = mTwinPending[k];
        h->mTwinQueued = false;
        // The holder may have lost its item since it was queued.
        if (h->ItemIndex < 0 || h->ItemIndex >= mSizes.Count()) continue;
        if (!h->IsMarked()) Hook([&] { h->MarkForRebuild(); });
        double size = mSizes.Get(h->ItemIndex);
        Hook([&] { size = UpdateItemSizeOnTwinPass(h); });
        // A negative, infinite or NaN result is ignored, since it would spoil the sums for the
        // whole list; the stored size then stands.
        if (size >= 0 && std::isfinite(size)) {
            const double delta = mSizes.Set(h->ItemIndex, size);
            // Setting a size leaves Layout() unchanged, so the cached starts behind this item
            // would pass as valid. They are moved by the same amount.
            if (h->ItemIndex < mAnchorItem) mAnchorStart += delta;
            if (h->ItemIndex < mEndItem) mEndStart += delta;
            changed = changed || delta != 0;
        }
        Hook([&] {
            if (axis == 1)
                OnItemHeightChangedPreTwinPass(h);
            else
                OnItemWidthChangedPreTwinPass(h);
        });
        Hook([&] { h->UnmarkForRebuild(); });
    }
    mInVisibility = false;
    mTwinPending.clear();
    if (!changed) return false;  // same sizes: the pass's layout stands
    // An anchor at 1000 with offset 950 shows at 50. If the new sizes move it to 1040, the offset
    // becomes 990 and it still shows at 50.
    if (anchor >= 0 && anchor < mSizes.Count()) mOffset = offsetOf(anchor) - onScreen;
    if (!mDragging) mOffset = ClampOffset(mOffset);
    mDragOffset = mOffset;
    // The placement below reads the content size and shift from mPass, which the new sizes have
    // made stale.
    UpdatePass();
    PlaceVisible();
    PlaceContent();
    return true;
}

// Leaving holders take the entering items they may show (in item order), then the bin serves the rest, then
// new holders; leaving holders left over are disabled. mSupplied[e] gets the holder of mEntering[e] (null when
// the hook making it failed).
void ListAdapterBase::SupplyHolders() {
    mLeavingTarget.assign(mLeaving.size(), -1);
    mSupplied.assign(mEntering.size(), nullptr);
    for (size_t e = 0; e < mEntering.size(); ++e) {
        const int idx = mEntering[e];
        for (size_t j = 0; j < mLeaving.size(); ++j) {
            if (mLeavingTarget[j] != -1) continue;
            bool ok = true;
            // The first leaving holder that accepts the item gets it, and each holder is given
            // away once.
            Hook([&] { ok = IsRecyclable(mLeaving[j], idx); });
            if (ok) {
                mLeavingTarget[j] = idx;
                mSupplied[e] = mLeaving[j];
                break;
            }
        }
    }
    for (size_t j = 0; j < mLeaving.size(); ++j) {
        BaseItemViewsHolder* h = mLeaving[j];
        const int target = mLeavingTarget[j];
        // The hook is told the item the holder will show next, or -1 when it is about to be
        // disabled. It runs while ItemIndex still holds the old item.
        Hook([&] { OnBeforeRecycleOrDisableViewsHolder(h, target); });
        if (target == -1) Disable(h);
    }
    for (size_t e = 0; e < mEntering.size(); ++e) {
        if (mSupplied[e]) continue;
        const int idx = mEntering[e];
        for (size_t j = 0; j < mBin.size(); ++j) {
            bool ok = true;
            Hook([&] { ok = IsRecyclable(mBin[j], idx); });
            if (!ok) continue;
            BaseItemViewsHolder* h = mBin[j];
            mBin.erase(mBin.begin() + static_cast<std::ptrdiff_t>(j));
            // Holders in the bin were deactivated by Disable.
            if (RectTransform* r = h->root.get()) r->gameObject()->SetActive(true);
            mSupplied[e] = h;
            break;
        }
    }
    for (size_t e = 0; e < mEntering.size(); ++e) {
        if (mSupplied[e]) continue;
        std::unique_ptr<BaseItemViewsHolder> made;
        Hook([&] { made = CreateViewsHolder(mEntering[e]); });
        if (!made) continue;
        ++mCreated;
        mSupplied[e] = made.get();
        // mOwned is the only owner; the visible list, the bin and the work lists hold plain
        // pointers, so a holder must leave those before it is erased here.
        mOwned.push_back(std::move(made));
    }
}

void ListAdapterBase::Bind(BaseItemViewsHolder* h) {
    ++mBinds;
    // Lets ScheduleComputeVisibilityTwinPass, when called from UpdateViewsHolder, queue this
    // holder alone instead of all the visible ones.
    mBinding = h;
    Hook([&] { UpdateViewsHolder(h); });
    mBinding = nullptr;
}

// Steady scrolling: since the last full pass (no count change, no rebind asked) the visible items moved by at most
// one at each end. The holders that leave and the items that enter go through SupplyHolders as in the full pass,
// the others only move; the hooks run in the full pass's order. False, having done nothing, for any other frame.
bool ListAdapterBase::StepEnds(int first, int span) {
    if (!mSteadyStep || span <= 0 || mVisible.empty() || mRebindAll || mHoldersLayout != mSizes.Layout()) return false;
    const int last = first + span - 1;
    const int a = mVisible.front()->ItemIndex, b = mVisible.back()->ItemIndex;
    // The visible run must have no holes and must overlap the new range, with each end moved by at
    // most one. A hole left by a failed creation thus gets its retry in the full pass.
    if (static_cast<int>(mVisible.size()) != b - a + 1 || first > b || last < a || std::abs(first - a) > 1 ||
        std::abs(last - b) > 1)
        return false;
    if (first != a || last != b) {
        mLeaving.clear();
        mEntering.clear();
        // Going from items 3..7 to 4..8, the holder of 3 leaves and item 8 enters, usually shown
        // by that same holder.
        if (first > a) mLeaving.push_back(mVisible.front());
        if (last < b) mLeaving.push_back(mVisible.back());
        if (first < a) mEntering.push_back(first);
        if (last > b) mEntering.push_back(last);
        SupplyHolders();
        if (first > a) mVisible.erase(mVisible.begin());
        if (last < b) mVisible.pop_back();
        // The entering list holds `first` before `last`, so front and back pick the right holder
        // even when both ends grow at once.
        BaseItemViewsHolder* atFirst = first < a ? mSupplied.front() : nullptr;
        BaseItemViewsHolder* atLast = last > b ? mSupplied.back() : nullptr;
        if (atFirst) {
            atFirst->ItemIndex = first;
            mVisible.insert(mVisible.begin(), atFirst);
        }
        if (atLast) {
            atLast->ItemIndex = last;
            mVisible.push_back(atLast);
        }
        // An end whose holder could not be made is just absent: the run is shorter but still
        // contiguous, as PlaceVisible requires.
        PlaceVisible();
        PlaceContent();
        if (atFirst) Bind(atFirst);
        if (atLast) Bind(atLast);
    } else {
        PlaceVisible();
        PlaceContent();
    }
    mHoldersLayout = mSizes.Layout();
    return true;
}

template <bool Horizontal, bool Reverse>
void ListAdapterBase::PlaceRun(const Placement& pl, double forward, const double* sizes, double spacing) const {
    BaseItemViewsHolder* const* h = mVisible.data();
    for (size_t k = 0, n = mVisible.size(); k < n; ++k) {
        if (RectTransform* r = h[k]->root.get()) Position<Horizontal, Reverse>(pl, r, forward, sizes[k]);
        // sizes[k] belongs to the k-th visible holder only while mVisible has no holes; a holder
        // without a root still takes up its space.
        forward += sizes[k] + spacing;
    }
}

void ListAdapterBase::PlaceVisible() {
    if (mVisible.empty()) return;
    const Placement pl = CurrentPlacement();
    const double spacing = P().spacing;
    const int first = mVisible.front()->ItemIndex;
    const double* sizes = mSizes.From(first);  // the visible items are contiguous, ascending
    const double forward = CachedForwardStart(first);
    if (pl.horizontal)
        pl.reverse ? PlaceRun<true, true>(pl, forward, sizes, spacing) : PlaceRun<true, false>(pl, forward, sizes, spacing);
    else
        pl.reverse ? PlaceRun<false, true>(pl, forward, sizes, spacing)
                   : PlaceRun<false, false>(pl, forward, sizes, spacing);
}

double ListAdapterBase::UpdateItemSizeOnTwinPass(BaseItemViewsHolder* h) {
    RectTransform* r = h->root.get();
    // With nothing to measure, the stored size is returned, so TwinPass sees no change.
    if (!r) return mSizes.Get(h->ItemIndex);
    // Only a fitter on the root changes its size; without one the rect is the size.
    if (h->RootHasFitter()) LayoutRebuilder::ForceRebuildLayoutImmediate(r);
    return Along(r->rect().size(), Axis());
}

void ListAdapterBase::ScheduleComputeVisibilityTwinPass() {
    auto queue = [this](BaseItemViewsHolder* h) {
        // The flag keeps a holder from being queued twice; TwinPass clears it when it takes the
        // holder up.
        if (h->mTwinQueued) return;
        h->mTwinQueued = true;
        mTwinPending.push_back(h);
    };
    if (mBinding) {
        queue(mBinding);
        return;
    }
    for (BaseItemViewsHolder* h : mVisible) queue(h);
    // A pass is started here only when no pass or scoped operation is running. Otherwise the queue
    // waits for the pass in progress or the next one.
    if (!mInVisibility && mDepth == 0 && mInitialized) {
        Scope scope(*this, false);
        ComputeVisibility();
    }
}

void ListAdapterBase::Disable(BaseItemViewsHolder* h) {
    // A full bin means the holder is destroyed. A negative capacity counts as 0, so nothing is
    // kept.
    if ((int)mBin.size() >= std::max(0, P().recycleBinCapacity)) {
        DestroyHolder(h, true);
        return;
    }
    if (RectTransform* r = h->root.get()) r->gameObject()->SetActive(false);
    mBin.push_back(h);
}

void ListAdapterBase::DestroyHolder(BaseItemViewsHolder* h, bool isActive) {
    // Both hooks run while the root and the holder still exist. Erasing from mOwned at the end
    // frees the holder, so callers must not touch it afterwards.
    Hook([&] { OnBeforeDestroyViewsHolder(h, isActive); });
    Hook([&] { h->OnBeforeDestroy(); });
    if (RectTransform* r = h->root.get()) Object::Destroy(r->gameObject());
    auto it = std::find_if(mOwned.begin(), mOwned.end(), [h](const auto& o) { return o.get() == h; });
    if (it != mOwned.end()) mOwned.erase(it);
}

// Checks a change before anything is touched. An uninitialised list logs and returns false, while
// bad arguments throw straight to the caller, as no Scope is open yet.
bool ListAdapterBase::PrepareCountChange(ItemCountChangeMode mode, int count, int index) const {
    // Before Init the list has nothing to change (models kept by a list are shown by its first reset).
    if (!mInitialized) {
        Debug::LogError("ChangeItemsCount: the list is not initialised");
        return false;
    }
    const int n = mSizes.Count();
    // The mode may be an arbitrary integer cast to the enum, so it is checked by value.
    if (mode != ItemCountChangeMode::Reset && mode != ItemCountChangeMode::Insert && mode != ItemCountChangeMode::Remove)
        throw std::out_of_range("ChangeItemsCount: mode out of range: " + std::to_string(static_cast<int>(mode)));
    if (count < 0) throw std::out_of_range("ChangeItemsCount: itemsCount " + std::to_string(count) + " out of range (< 0)");
    if (mode == ItemCountChangeMode::Insert && (index < 0 || index > n))
        throw std::out_of_range("ChangeItemsCount: insert index " + std::to_string(index) + " out of range 0.." +
                                std::to_string(n));
    // The sum is taken in 64 bits, so a large index plus count cannot wrap round and pass the
    // test.
    if (mode == ItemCountChangeMode::Remove && (index < 0 || static_cast<int64_t>(index) + count > n))
        throw std::out_of_range("ChangeItemsCount: removing " + std::to_string(count) + " at " +
                                std::to_string(index) + " out of range of " + std::to_string(n) + " items");
    if (mInVisibility) throw std::logic_error("ChangeItemsCount: the list is binding its items");
    return true;
}

// For Reset `count` is the new total; for Insert and Remove it is how many items change at
// `index`. Holders that survive an insert or remove are renumbered and moved but not bound again,
// so overrides learn the new index from the hook.
void ListAdapterBase::ChangeItemsCount(ItemCountChangeMode mode, int count, int index, bool endEdgeStationary,
                                       bool keepVelocity) {
    if (!PrepareCountChange(mode, count, index)) return;
    const int n = mSizes.Count();
    Scope scope(*this, false);
    const double before = GetContentSize();
    const double def = DefaultItemSize();
    if (mode == ItemCountChangeMode::Reset) {
        mSizes.Reset(count, def);
        // After a reset the same index may stand for different data, so holders that keep their
        // item are bound again too.
        mRebindAll = true;
    } else if (mode == ItemCountChangeMode::Insert) {
        mSizes.Insert(index, count, def);
        for (BaseItemViewsHolder* h : mVisible) {
            if (h->ItemIndex < index || count == 0) continue;
            const int old = h->ItemIndex;
            // Inserting 2 items at 5 turns the holder of item 6 into that of item 8, with its
            // content untouched.
            h->ItemIndex += count;
            Hook([&] { OnItemIndexChangedDueInsertOrRemove(h, old, true, index); });
        }
    } else {
        mSizes.Remove(index, count);
        for (BaseItemViewsHolder* h : mVisible) {
            if (h->ItemIndex < index || count == 0) continue;
            if (h->ItemIndex < index + count) {
                // An index of -1 sends the holder to the leaving ones in the next pass. Removing 2
                // at 5 does this to items 5 and 6, while item 8 becomes 6.
                h->ItemIndex = -1;
                continue;
            }
            const int old = h->ItemIndex;
            h->ItemIndex -= count;
            Hook([&] { OnItemIndexChangedDueInsertOrRemove(h, old, false, index); });
        }
    }
    double o = mOffset;
    // Moves the offset by the growth of the content, so what follows the change stays still: 3
    // more items of 100 with spacing 10 add 330.
    if (endEdgeStationary) o += GetContentSize() - before;
    mOffset = ClampOffset(o);
    mDragOffset = mOffset;
    if (!keepVelocity) mVelocity = 0;
    ComputeVisibility();
    Hook([&] { OnItemsRefreshed(n, mSizes.Count()); });
}

// `pivot` is a fraction of the item and `offset` a fraction of the viewport, and the two points
// are brought together. An item of 100 at 1000 in a view of 400 with both at 0.5 gives 1000 + 50 -
// 200 = 850, which centres it.
double ListAdapterBase::TargetOffset(int i, float offset, float pivot) const {
    return ClampOffset(GetItemOffset(i) + pivot * mSizes.Get(i) - offset * GetViewportSize());
}

bool ListAdapterBase::ScrollTo(int itemIndex, float offset, float pivot) {
    if (!mInitialized || itemIndex < 0 || itemIndex >= mSizes.Count()) return false;
    Scope scope(*this, false);
    mVelocity = 0;
    mOffset = TargetOffset(itemIndex, offset, pivot);
    mDragOffset = mOffset;
    ComputeVisibility();
    return true;
}

bool ListAdapterBase::SmoothScrollTo(int itemIndex, float duration, float offset, float pivot,
                                     std::function<bool(float)> onProgress, std::function<void()> onDone,
                                     bool overrideCurrent) {
    if (!mInitialized || itemIndex < 0 || itemIndex >= mSizes.Count()) return false;
    // A running scroll wins unless the caller overrides it; the replaced one's callbacks are
    // dropped without being called.
    if (mSmooth.active && !overrideCurrent) return false;
    mVelocity = 0;
    mSmooth = Smooth{true, itemIndex, offset, pivot, duration, 0, mOffset, std::move(onProgress), std::move(onDone)};
    // With no duration the scroll finishes within this call, callbacks included.
    if (duration <= 0) {
        Scope scope(*this, false);
        StepSmooth(0);
    }
    return true;
}

// Ends a smooth scroll where it stands, without calling onDone, and stops inertia.
void ListAdapterBase::CancelUserAnimations() {
    mSmooth.active = false;
    mSmooth.onProgress = nullptr;
    mSmooth.onDone = nullptr;
    mVelocity = 0;
}

void ListAdapterBase::StepSmooth(float dt) {
    Smooth& s = mSmooth;
    // The list may have shrunk below the target since the scroll began.
    if (s.item >= mSizes.Count()) {
        CancelUserAnimations();
        return;
    }
    s.elapsed += dt;
    const double t = s.duration <= 0 ? 1 : std::min(1.0, static_cast<double>(s.elapsed) / s.duration);
    // Smoothstep, slow at both ends: a quarter of the time covers 0.0625 * 2.5 = 0.156 of the way.
    const double eased = t * t * (3 - 2 * t);
    // Worked out at each step, because items measured along the way shift the target.
    const double target = TargetOffset(s.item, s.offset, s.pivot);
    mOffset = t >= 1 ? target : s.start + (target - s.start) * eased;
    mDragOffset = mOffset;
    ComputeVisibility();
    if (t < 1) {
        bool go = true;
        if (s.onProgress) Hook([&] { go = s.onProgress(static_cast<float>(t)); });
        // The progress callback stops the scroll by returning false.
        if (!go) CancelUserAnimations();
        return;
    }
    // The target may move while items are measured: settle on it.
    const double settled = TargetOffset(s.item, s.offset, s.pivot);
    if (settled != mOffset) {
        mOffset = settled;
        mDragOffset = mOffset;
        ComputeVisibility();
    }
    auto progress = std::move(s.onProgress);
    auto done = std::move(s.onDone);
    // Cleared before the last callbacks run, so onDone can start another smooth scroll without it
    // being refused or wiped.
    s = Smooth{};
    if (progress) Hook([&] { progress(1.f); });
    if (done) Hook([&] { done(); });
}

void ListAdapterBase::StepMovement(float dt) {
    // The drag branch divides by dt.
    if (dt <= 0) return;
    ScrollRect* sr = Scroll();
    const auto movement = sr ? sr->movementType() : ScrollRect::MovementType::Elastic;
    const double elasticity = sr ? sr->elasticity() : 0.1;
    const bool inertia = sr ? sr->inertia() : true;
    const double deceleration = sr ? sr->decelerationRate() : 0.135;
    if (mDragging) {
        const double v = (mOffset - mPrevOffset) / dt;
        // Follows the drag's speed smoothly: a frame of 0.02 s takes over 20% of the difference,
        // one of 0.1 s or more all of it. The list coasts on this value after release.
        mVelocity += (v - mVelocity) * std::min(1.0, dt * 10.0);
        mPrevOffset = mOffset;
        return;
    }
    const double max = MaxOffset();
    const double before = mOffset;
    const double bound = std::clamp(mOffset, 0.0, max);
    // Past an end the spring replaces inertia, starting from the current velocity, so a fling runs
    // on a little before it turns back.
    if (mOffset != bound && movement == ScrollRect::MovementType::Elastic) {
        mOffset = SmoothDamp(mOffset, bound, mVelocity, elasticity, dt);
        // The approach slows down without quite arriving, so the last hundredth is skipped.
        if (std::abs(mOffset - bound) < 0.01) {
            mOffset = bound;
            mVelocity = 0;
        }
    } else if (mVelocity != 0) {
        if (inertia) {
            // Raising the rate to dt makes the slowdown independent of the frame rate: at 0.135 a
            // second leaves 13.5% of the speed.
            mVelocity *= std::pow(deceleration, dt);
            if (std::abs(mVelocity) < kStopSpeed) mVelocity = 0;
            mOffset += mVelocity * dt;
        } else {
            mVelocity = 0;
        }
        if (movement == ScrollRect::MovementType::Clamped && (mOffset < 0 || mOffset > max)) {
            mOffset = std::clamp(mOffset, 0.0, max);
            mVelocity = 0;
        }
    }
    mPrevOffset = mOffset;
    // A list at rest skips the visibility pass.
    if (mOffset != before) {
        mDragOffset = mOffset;
        ComputeVisibility();
    }
}

void ListAdapterBase::Tick(float dt) {
    if (!mInitialized) return;
    Scope scope(*this, true);
    const double view = GetViewportSize();
    // Resizes are noticed by comparing each tick, before any movement, so the step below works
    // with the new limits.
    if (view != mLastViewport) {
        mLastViewport = view;
        Hook([&] { RebuildLayoutDueToScrollViewSizeChange(); });
    }
    if (mSmooth.active)
        StepSmooth(dt);
    else
        StepMovement(dt);
}

void ListAdapterBase::RebuildLayoutDueToScrollViewSizeChange() {
    mRebindAll = true;
    // A larger viewport lowers the maximum offset, so the old one may now lie past the end.
    mOffset = mDragging ? mOffset : ClampOffset(mOffset);
    ComputeVisibility();
}

void ListAdapterBase::ReportPosition() {
    if (mOffset == mReportedOffset) return;
    // Stored before the hooks run, so a listener that causes another pass at the same offset does
    // not get a second report.
    mReportedOffset = mOffset;
    const double norm = NormalizedPosition(mPass.content, mPass.view);  // the pass's sizes are current
    Hook([&] { OnScrollPositionChanged(norm); });
    if (ScrollRect* sr = Scroll()) {
        const float f = static_cast<float>(norm);
        Vector2 v = P().IsHorizontal() ? Vector2{f, 0} : Vector2{0, f};
        Hook([&] { sr->onValueChanged.Invoke(v); });
    }
}

void ListAdapterBase::OnBeginDrag(PointerEventData&) {
    if (!mInitialized) return;
    // The pointer takes over from a running smooth scroll or fling.
    CancelUserAnimations();
    mDragging = true;
    mDragOffset = mOffset;
    mPrevOffset = mOffset;
}

void ListAdapterBase::OnDrag(PointerEventData& e) {
    if (!mInitialized || !mDragging) return;
    Scope scope(*this, true);
    // Adds up the raw pointer travel; the rubber effect below works on a copy, so it does not
    // compound from one event to the next. Dragging right or down lowers the offset.
    mDragOffset += P().IsHorizontal() ? -e.delta.x : e.delta.y;
    ScrollRect* sr = Scroll();
    const auto movement = sr ? sr->movementType() : ScrollRect::MovementType::Elastic;
    const double max = MaxOffset();
    double o = mDragOffset;
    if (movement == ScrollRect::MovementType::Clamped) {
        o = std::clamp(o, 0.0, max);
    } else if (movement == ScrollRect::MovementType::Elastic) {
        if (o < 0) o = RubberDelta(o, GetViewportSize());
        // With a maximum of 1000 and a view of 400, a raw offset of 1200 shows as about 1086.
        if (o > max) o = max + RubberDelta(o - max, GetViewportSize());
    }
    mOffset = o;
    ComputeVisibility();
}

// mVelocity is left as it is, for StepMovement to carry on as inertia.
void ListAdapterBase::OnEndDrag(PointerEventData&) { mDragging = false; }

void ListAdapterBase::OnPointerExit(PointerEventData&) {}

void ListAdapterBase::Update() { Tick(Time::deltaTime()); }

void ListAdapterBase::OnDestroy() {
    // The plain pointers go first, then mOwned frees the holders they point to.
    mVisible.clear();
    mBin.clear();
    mTwinPending.clear();
    mOwned.clear();
}

}  // namespace Engine
