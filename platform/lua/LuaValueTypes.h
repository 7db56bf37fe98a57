#pragma once
// Engine value types in Lua: Host.Engine.Vector2/Vector3/Vector4/Quaternion/Color/Rect/Bounds are userdata
// holding a copy, with fields, operators and the engine's helpers. Host functions taking them also
// accept tables ({x=1, y=2} or {1, 2}).
#include "platform/core/Math.h"
#include "platform/lua/LuaBind.h"

namespace Engine::Lua {

template <> struct IsValueType<Vector2> : std::true_type {};
template <> struct IsValueType<Vector3> : std::true_type {};
template <> struct IsValueType<Vector4> : std::true_type {};
template <> struct IsValueType<Quaternion> : std::true_type {};
template <> struct IsValueType<Color> : std::true_type {};
template <> struct IsValueType<Rect> : std::true_type {};
template <> struct IsValueType<Bounds> : std::true_type {};

namespace detail {

// Reads field `name` (or array slot `pos`) of the table at idx as a float; `def` when absent.
float TableFloat(lua_State* L, int idx, const char* name, int pos, float def);

template <> struct ValueTable<Vector2> {
    static constexpr bool enabled = true;
    static Vector2 Read(lua_State* L, int i) { return {TableFloat(L, i, "x", 1, 0), TableFloat(L, i, "y", 2, 0)}; }
};
template <> struct ValueTable<Vector3> {
    static constexpr bool enabled = true;
    static Vector3 Read(lua_State* L, int i) {
        return {TableFloat(L, i, "x", 1, 0), TableFloat(L, i, "y", 2, 0), TableFloat(L, i, "z", 3, 0)};
    }
};
template <> struct ValueTable<Vector4> {
    static constexpr bool enabled = true;
    static Vector4 Read(lua_State* L, int i) {
        return {TableFloat(L, i, "x", 1, 0), TableFloat(L, i, "y", 2, 0), TableFloat(L, i, "z", 3, 0),
                TableFloat(L, i, "w", 4, 0)};
    }
};
template <> struct ValueTable<Quaternion> {
    static constexpr bool enabled = true;
    static Quaternion Read(lua_State* L, int i) {
        return {TableFloat(L, i, "x", 1, 0), TableFloat(L, i, "y", 2, 0), TableFloat(L, i, "z", 3, 0),
                TableFloat(L, i, "w", 4, 1)};
    }
};
template <> struct ValueTable<Color> {
    static constexpr bool enabled = true;
    static Color Read(lua_State* L, int i) {
        return {TableFloat(L, i, "r", 1, 0), TableFloat(L, i, "g", 2, 0), TableFloat(L, i, "b", 3, 0),
                TableFloat(L, i, "a", 4, 1)};
    }
};
template <> struct ValueTable<Rect> {
    static constexpr bool enabled = true;
    static Rect Read(lua_State* L, int i) {
        return {TableFloat(L, i, "x", 1, 0), TableFloat(L, i, "y", 2, 0), TableFloat(L, i, "width", 3, 0),
                TableFloat(L, i, "height", 4, 0)};
    }
};

void RegisterValueTypes(LuaState& state);

}  // namespace detail
}  // namespace Engine::Lua
