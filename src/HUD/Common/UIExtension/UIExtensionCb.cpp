/*
 * Keeps script tables in registration order, each with its own functions, and calls them when the
 * control's event fires.
 */
#include "HUD/Common/UIExtension/UIExtensionCb.h"

#include <algorithm>

#include "platform/core/Debug.h"

using namespace Engine;
using namespace Engine::Lua;

// The pointer leads into mCbs and is good only until that vector next grows, so callers use it at
// once.
UIExtensionCb::Entry* UIExtensionCb::Find(const LuaTable& table) {
    auto it = std::find_if(mCbs.begin(), mCbs.end(), [&](const Entry& e) { return e.first == table; });
    return it == mCbs.end() ? nullptr : &*it;
}

void UIExtensionCb::Add(const LuaTable& table, const LuaFunction& fun) {
    Entry* e = Find(table);
    if (!e) e = &mCbs.emplace_back(table, std::vector<LuaFunction>{});
    if (std::find(e->second.begin(), e->second.end(), fun) == e->second.end()) e->second.push_back(fun);
}

void UIExtensionCb::Remove(const LuaTable& table, const LuaFunction& fun) {
    // A table that registers again later therefore keeps its old place in the call order.
    if (Entry* e = Find(table)) std::erase(e->second, fun);  // the table's entry stays
}

bool UIExtensionCb::Contains(const LuaTable& table, const LuaFunction& fun) const {
    for (const Entry& e : mCbs)
        if (e.first == table) return std::find(e.second.begin(), e.second.end(), fun) != e.second.end();
    return false;
}

void UIExtensionCb::Invoke(const std::vector<LuaRef>& args) {
    // Callbacks may call Add or Remove while the loop runs, which could reallocate the live
    // vectors and invalidate its iterators.
    const std::vector<Entry> entries = mCbs;
    for (const auto& [table, funs] : entries)
        for (const LuaFunction& f : funs) {
            try {
                f.Call(table, VarArgs{args});
            } catch (const LuaError& e) {
                Debug::LogError(e.message());
            }
        }
}
