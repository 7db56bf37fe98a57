#pragma once
// Engine resources by name ({"builtin":name} in templates): default materials, sprites, fonts... that
// other layers register at start-up. The registrant owns the object.
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/Object.h"

namespace Engine {

class BuiltinResources {
public:
    static void Register(const std::string& name, Object* resource);
    static void Unregister(const std::string& name);
    // Null when unknown or destroyed.
    static Object* Find(std::string_view name);
    // Asked, in order, for names nobody registered (a layer's own resources found by name, such as shaders).
    static void AddResolver(std::function<Object*(std::string_view)> resolver);
};

}  // namespace Engine
