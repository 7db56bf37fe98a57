#pragma once
// Fields declared in a type's TypeInfo (flag Script) exposed as properties: Class<T>::ScriptFields().
#include <memory>
#include <stdexcept>

#include "platform/core/TypeInfo.h"
#include "platform/lua/LuaBind.h"

namespace Engine::Lua {

namespace detail {
// toObject turns a T* (as void*) into its Object*; null for plain structs (records).
std::unique_ptr<Accessor> MakeFieldAccessor(const FieldInfo* field, Object* (*toObject)(void*));
}  // namespace detail

template <class T>
Class<T>& Class<T>::ScriptFields() {
    const TypeInfo* ti = TypeInfo::Get<T>();
    if (!ti) throw std::logic_error("ScriptFields: " + mInfo->path + " has no TypeInfo");
    Object* (*toObject)(void*) = nullptr;
    if constexpr (std::is_base_of_v<Object, T>)
        toObject = [](void* p) -> Object* { return static_cast<Object*>(static_cast<T*>(p)); };
    for (const FieldInfo* f : ti->AllFields())
        if (f->IsScript()) AddAccessor(f->name(), detail::MakeFieldAccessor(f, toObject));
    return *this;
}

}  // namespace Engine::Lua
