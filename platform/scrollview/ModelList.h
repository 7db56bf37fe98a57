/*
 * Keeps shared model pointers in item order and mirrors each edit to an adapter as a count change.
 * The inserting and removing helpers all funnel into InsertItems and RemoveItems, which check the
 * range, edit the vector and then call Notify. That order matters because the adapter applies a
 * change synchronously, so hooks that read this list during the call must already find the new
 * models at their new indexes.
 */
#pragma once
// An ordered list of item models bound to one list: each change edits the models, then tells the list
// (insert, remove or reset) with keep-velocity on; shared, so scripts may hold it. Bad indexes throw std::out_of_range before any edit.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/scrollview/ListAdapterBase.h"

namespace Engine {

template <class T>
class ModelList {
public:
    using Ptr = std::shared_ptr<T>;
    explicit ModelList(ListAdapterBase* adapter) : mAdapter(adapter) {}

    int Count() const { return static_cast<int>(mModels.size()); }
    const Ptr& At(int index) const {
        CheckIndex(index, Count() - 1, "index");
        return mModels[static_cast<size_t>(index)];
    }
    // Without the check (the list's own binds).
    const Ptr& operator[](size_t i) const { return mModels[i]; }
    const std::vector<Ptr>& Models() const { return mModels; }

    // Count() is read after the move, so the adapter gets the new length; the -1 index goes unused
    // by a reset.
    void ResetItems(std::vector<Ptr> models, bool freezeEndEdge) {
        mModels = std::move(models);
        Notify(ItemCountChangeMode::Reset, Count(), -1, freezeEndEdge);
    }
    // An index equal to Count() is allowed and appends. `models` must not be the vector returned
    // by Models(), because vector::insert cannot take a range from itself.
    void InsertItems(int index, const std::vector<Ptr>& models, bool freezeEndEdge) {
        CheckIndex(index, Count(), "insert index");
        mModels.insert(mModels.begin() + index, models.begin(), models.end());
        Notify(ItemCountChangeMode::Insert, static_cast<int>(models.size()), index, freezeEndEdge);
    }
    void InsertItemsAtStart(const std::vector<Ptr>& models, bool freezeEndEdge) { InsertItems(0, models, freezeEndEdge); }
    void InsertItemsAtEnd(const std::vector<Ptr>& models, bool freezeEndEdge) { InsertItems(Count(), models, freezeEndEdge); }
    void InsertOne(int index, Ptr model, bool freezeEndEdge) { InsertItems(index, {std::move(model)}, freezeEndEdge); }
    void InsertOneAtStart(Ptr model, bool freezeEndEdge) { InsertOne(0, std::move(model), freezeEndEdge); }
    void InsertOneAtEnd(Ptr model, bool freezeEndEdge) { InsertOne(Count(), std::move(model), freezeEndEdge); }

    void RemoveItems(int index, int count, bool freezeEndEdge) {
        // The sum is widened to long long so that a large index plus count cannot overflow int and
        // slip past the check.
        if (count < 0 || index < 0 || static_cast<long long>(index) + count > Count())
            throw std::out_of_range("ModelList: removing " + std::to_string(count) + " at " + std::to_string(index) +
                                    " out of range of " + std::to_string(Count()) + " items");
        mModels.erase(mModels.begin() + index, mModels.begin() + index + count);
        Notify(ItemCountChangeMode::Remove, count, index, freezeEndEdge);
    }
    void RemoveOne(int index, bool freezeEndEdge) { RemoveItems(index, 1, freezeEndEdge); }
    void RemoveOneFromStart(bool freezeEndEdge) { RemoveItems(0, 1, freezeEndEdge); }
    // On an empty list the index becomes -1, so RemoveItems throws; a count above Count() does the
    // same in RemoveItemsFromEnd.
    void RemoveOneFromEnd(bool freezeEndEdge) { RemoveItems(Count() - 1, 1, freezeEndEdge); }
    void RemoveItemsFromStart(int count, bool freezeEndEdge) { RemoveItems(0, count, freezeEndEdge); }
    void RemoveItemsFromEnd(int count, bool freezeEndEdge) { RemoveItems(Count() - count, count, freezeEndEdge); }

    // The model at `index` moves to the first or last position (the same object).
    void MoveOneAtStart(int index, bool freezeEndEdge) {
        // This copy keeps the model alive while it is out of the vector. The adapter sees a remove
        // followed by an insert, not one move.
        Ptr m = At(index);
        RemoveItems(index, 1, freezeEndEdge);
        InsertOne(0, std::move(m), freezeEndEdge);
    }
    void MoveOneAtEnd(int index, bool freezeEndEdge) {
        Ptr m = At(index);
        RemoveItems(index, 1, freezeEndEdge);
        // Count() is now one lower: moving index 1 of 5 items inserts at 4, the last position.
        InsertOne(Count(), std::move(m), freezeEndEdge);
    }
    // For models altered in place through their shared pointers: the vector stays as it is and the
    // adapter resets to the same count.
    void NotifyListChangedExternally(bool freezeEndEdge) {
        Notify(ItemCountChangeMode::Reset, Count(), -1, freezeEndEdge);
    }

private:
    // `max` is inclusive. At passes Count() - 1, which is -1 for an empty list and so rejects
    // every index.
    static void CheckIndex(int index, int max, const char* what) {
        if (index < 0 || index > max)
            throw std::out_of_range(std::string("ModelList: ") + what + " " + std::to_string(index) +
                                    " out of range 0.." + std::to_string(max));
    }
    void Notify(ItemCountChangeMode mode, int count, int index, bool freezeEndEdge) {
        if (ListAdapterBase* a = mAdapter.get()) a->ChangeItemsCount(mode, count, index, freezeEndEdge, true);
    }
    Ref<ListAdapterBase> mAdapter;  // scripts may keep the list of a destroyed adapter
    std::vector<Ptr> mModels;
};

}  // namespace Engine
