#pragma once
// Host object address -> slot of its userdata in the registry's weak-valued array (open addressing,
// linear probing, deletion by backward shift: no allocation per entry, no tombstones).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine::Lua::detail {

class IdentityMap {
public:
    // The slot recorded for key, or 0.
    uint32_t Find(const void* key) const {
        if (mCount == 0) return 0;
        for (size_t i = Home(key);; i = (i + 1) & mMask) {
            const Entry& e = mEntries[i];
            if (e.key == key) return e.slot;
            if (!e.key) return 0;
        }
    }
    // Records (or replaces) key's slot. key is never null.
    void Set(const void* key, uint32_t slot) {
        if ((mCount + 1) * 4 > mEntries.size() * 3) Grow();
        for (size_t i = Home(key);; i = (i + 1) & mMask) {
            Entry& e = mEntries[i];
            if (e.key == key) {
                e.slot = slot;
                return;
            }
            if (!e.key) {
                e = {key, slot};
                ++mCount;
                return;
            }
        }
    }
    // Drops key's entry when it still names `slot` (a newer userdata for the same address keeps its own).
    void Erase(const void* key, uint32_t slot) {
        if (mCount == 0) return;
        size_t i = Home(key);
        for (;; i = (i + 1) & mMask) {
            if (mEntries[i].key == key) break;
            if (!mEntries[i].key) return;
        }
        if (mEntries[i].slot != slot) return;
        // Move later entries of the same run back into the hole so lookups never stop early.
        for (size_t j = (i + 1) & mMask; mEntries[j].key; j = (j + 1) & mMask) {
            const size_t home = Home(mEntries[j].key);
            // j's entry may fill the hole at i unless its home lies cyclically in (i, j].
            const bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (!between) {
                mEntries[i] = mEntries[j];
                i = j;
            }
        }
        mEntries[i] = {};
        --mCount;
    }
    size_t size() const { return mCount; }

private:
    struct Entry {
        const void* key = nullptr;
        uint32_t slot = 0;
    };
    size_t Home(const void* key) const {
        return static_cast<size_t>(reinterpret_cast<uintptr_t>(key) * 0x9E3779B97F4A7C15ull >> mShift);
    }
    void Grow() {
        std::vector<Entry> old(mEntries.empty() ? 16 : mEntries.size() * 2);
        old.swap(mEntries);
        mMask = mEntries.size() - 1;
        mShift = 64 - std::countr_zero(mEntries.size());
        mCount = 0;
        for (const Entry& e : old)
            if (e.key) Set(e.key, e.slot);
    }

    std::vector<Entry> mEntries;
    size_t mMask = 0;
    int mShift = 63;
    size_t mCount = 0;
};

}  // namespace Engine::Lua::detail
