#pragma once
// Components with a recorded value, in recording order, found by instance id. Entries whose component has
// been destroyed are dropped by the walks that meet them.
#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Object.h"

namespace Tarvik {

template <class T, class V>
class OrderTable {
public:
    struct Entry {
        Engine::Ref<T> target;
        V value;
    };

    // True when the component was recorded already (its value is overwritten).
    bool Set(T* c, V v) {
        auto [it, fresh] = mIndex.try_emplace(c->GetInstanceID(), mEntries.size());
        if (!fresh) {
            mEntries[it->second] = Entry{Engine::Ref<T>(c), std::move(v)};
            return true;
        }
        mEntries.push_back(Entry{Engine::Ref<T>(c), std::move(v)});
        return false;
    }
    bool Contains(const T* c) const { return c && mIndex.count(c->GetInstanceID()) != 0; }
    const V* Find(const T* c) const {
        if (!c) return nullptr;
        auto it = mIndex.find(c->GetInstanceID());
        return it == mIndex.end() ? nullptr : &mEntries[it->second].value;
    }
    void Remove(const T* c) {
        if (!c) return;
        auto it = mIndex.find(c->GetInstanceID());
        if (it == mIndex.end()) return;
        mEntries[it->second].target.reset();
        mIndex.erase(it);
        Compact();
    }
    // fn(T&, const V&) for each live entry; dead ones are removed after the walk. While no object has ended since
    // the last full check, entries are used without asking each of them (fn must end no object).
    template <class Fn>
    void ForEach(Fn&& fn) {
        const uint64_t epoch = Engine::Object::DestroyEpoch();
        if (epoch == mCheckedEpoch) {
            Entry* e = mEntries.data();
            const size_t n = mEntries.size();
            for (size_t k = 0; k < n; ++k) fn(*e[k].target.Raw(), e[k].value);
            return;
        }
        bool dead = false;
        for (size_t i = 0; i < mEntries.size(); ++i) {
            T* c = mEntries[i].target.get();
            if (!c) {
                dead = true;
                continue;
            }
            fn(*c, mEntries[i].value);
        }
        if (dead) Compact();
        // Every entry left was live at `epoch`, unless something ended during the walk.
        mCheckedEpoch = Engine::Object::DestroyEpoch() != epoch ? kNever : epoch;
    }
    std::vector<T*> Targets() const {
        std::vector<T*> out;
        for (const Entry& e : mEntries)
            if (T* c = e.target.get()) out.push_back(c);
        return out;
    }
    size_t size() const { return mEntries.size(); }
    bool empty() const { return mEntries.empty(); }
    void clear() {
        mEntries.clear();
        mIndex.clear();
    }

private:
    void Compact() {
        std::erase_if(mEntries, [](const Entry& e) { return !e.target; });
        mIndex.clear();
        for (size_t i = 0; i < mEntries.size(); ++i) mIndex.emplace(mEntries[i].target.Raw()->GetInstanceID(), i);
    }

    static constexpr uint64_t kNever = ~uint64_t{0};
    std::vector<Entry> mEntries;
    std::unordered_map<int, size_t> mIndex;
    uint64_t mCheckedEpoch = kNever;
};

}  // namespace Tarvik
