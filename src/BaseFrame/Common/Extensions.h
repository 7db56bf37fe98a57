#pragma once
// Numeric platform and agent ids from channel and nation, and small general helpers (random text, URL join,
// null tests, set from a sequence).
#include <string>
#include <iterator>
#include <type_traits>
#include <unordered_set>

#include "BaseFrame/Common/AppEnums.h"
#include "platform/core/Object.h"

namespace Tarvik {

class Extensions {
public:
    static int GetPlatformIdId(EAppChannel channel, EAppNation nation);
    // From the build nation (a member name or integer text; anything else throws std::invalid_argument).
    static int GetAgentId(EAppChannel channel);

    // A number from 0 to 999999998 as decimal text, from one shared clock-seeded generator (main thread).
    static std::string GetRandomIntString();
    static std::string CombineUrl(const std::string& url, const std::string& url1) { return url + "/" + url1; }
    static bool IsDestroyed(const void*) { return false; }
    // Only a null reference is null: a destroyed engine object still referenced is not.
    static bool IsNull(const void* obj) { return obj == nullptr; }
    template <class T>
    static bool IsNull(const Engine::Ref<T>& obj) { return obj.Raw() == nullptr; }
    template <class Range>
    static auto ToHashSet(const Range& list) {
        using V = std::decay_t<decltype(*std::begin(list))>;
        return std::unordered_set<V>(std::begin(list), std::end(list));
    }
};

}  // namespace Tarvik
