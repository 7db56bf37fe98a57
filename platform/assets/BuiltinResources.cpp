#include "platform/assets/BuiltinResources.h"

#include <unordered_map>

namespace Engine {
namespace {
std::unordered_map<std::string, Ref<Object>>& Table() {
    static std::unordered_map<std::string, Ref<Object>> t;
    return t;
}
}  // namespace

void BuiltinResources::Register(const std::string& name, Object* resource) { Table()[name] = Ref<Object>(resource); }
void BuiltinResources::Unregister(const std::string& name) { Table().erase(name); }

Object* BuiltinResources::Find(std::string_view name) {
    auto it = Table().find(std::string(name));
    return it == Table().end() ? nullptr : it->second.get();
}

}  // namespace Engine
