/*
 * Looks resources up by name, first in the registered table and then through the resolvers in the
 * order they were added. The table holds only Refs, so registering a resource does not keep it
 * alive.
 */
#include "platform/assets/BuiltinResources.h"

#include <unordered_map>
#include <vector>

namespace Engine {
namespace {
std::unordered_map<std::string, Ref<Object>>& Table() {
    static std::unordered_map<std::string, Ref<Object>> t;
    return t;
}
std::vector<std::function<Object*(std::string_view)>>& Resolvers() {
    static std::vector<std::function<Object*(std::string_view)>> r;
    return r;
}
}  // namespace

void BuiltinResources::Register(const std::string& name, Object* resource) { Table()[name] = Ref<Object>(resource); }
void BuiltinResources::Unregister(const std::string& name) { Table().erase(name); }

Object* BuiltinResources::Find(std::string_view name) {
    auto it = Table().find(std::string(name));
    // A registered name ends the search even when its object is destroyed; the resolvers are not
    // asked.
    if (it != Table().end()) return it->second.get();
    for (const auto& r : Resolvers())
        if (Object* o = r(name)) return o;
    return nullptr;
}

void BuiltinResources::AddResolver(std::function<Object*(std::string_view)> resolver) {
    Resolvers().push_back(std::move(resolver));
}

}  // namespace Engine
