/*
 * Carries values between Lua and fields described by FieldInfo, with FieldValue as the form in
 * between. Reading a property snapshots the field into a FieldValue and pushes that; writing
 * builds a FieldValue from the stack and applies it to the field. Both converters switch on the
 * field's declared kind and recurse for arrays and records. MakeFieldAccessor wraps the pair in an
 * Accessor for one field, which first turns the bound pointer into one of the type that declares
 * the field.
 */
#include "platform/lua/LuaTypeInfo.h"

#include "platform/lua/Lua.h"

namespace Engine::Lua::detail {

namespace {

// Answers false for every object, so a snapshot taken for a script resolves no reference to a
// template local.
struct NoSnapshotLocals final : SnapshotContext {
    bool Local(const Object*, LocalTarget&) const override { return false; }
};

// Leaves exactly one value on the stack whatever the kind, which the array and record cases rely
// on when they store the top into their table at -2. Arrays and records become fresh tables, so a
// script that edits one must assign it back to change the field.
void PushFieldValue(lua_State* L, const ValueType& t, const FieldValue& v) {
    if (v.tag == FieldValue::Tag::None) {
        lua_pushnil(L);
        return;
    }
    switch (t.kind) {
        // A value not tagged Bool is judged by its integer: 0 is false, anything else true.
        case FieldKind::Bool: lua_pushboolean(L, v.tag == FieldValue::Tag::Bool ? v.b : v.i != 0); return;
        case FieldKind::Int32: case FieldKind::Int64: case FieldKind::Enum: lua_pushinteger(L, v.i); return;
        case FieldKind::Float: case FieldKind::Double: lua_pushnumber(L, v.d); return;
        case FieldKind::String: lua_pushlstring(L, v.s.data(), v.s.size()); return;
        case FieldKind::Vector2: PushValues(L, Vector2{v.v.x, v.v.y}); return;
        case FieldKind::Vector3: PushValues(L, Vector3{v.v.x, v.v.y, v.v.z}); return;
        case FieldKind::Vector4: PushValues(L, v.v); return;
        case FieldKind::Quaternion: PushValues(L, Quaternion{v.v.x, v.v.y, v.v.z, v.v.w}); return;
        case FieldKind::Color: PushValues(L, Color{v.v.x, v.v.y, v.v.z, v.v.w}); return;
        case FieldKind::ObjectRef: case FieldKind::AssetRef: PushValues(L, v.obj.get()); return;
        case FieldKind::Array:
            lua_createtable(L, static_cast<int>(v.items.size()), 0);
            for (size_t i = 0; i < v.items.size(); ++i) {
                PushFieldValue(L, *t.element, v.items[i]);
                // Lua arrays start at 1, so items[0] lands in slot 1. The call also pops the
                // element, leaving the table on top again.
                lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
            }
            return;
        case FieldKind::Record:
            lua_newtable(L);
            for (const FieldAssign& fa : v.fields) {
                PushFieldValue(L, fa.field->type(), fa.value);
                lua_setfield(L, -2, fa.field->name().c_str());
            }
            return;
        case FieldKind::Event: lua_pushnil(L); return;
    }
    lua_pushnil(L);
}

// Widens a value to the one vector slot of FieldValue; PushFieldValue picks the same components
// back out. A Color travels as r, g, b, a in x, y, z, w, and a Vector2 of (3, 4) as (3, 4, 0, 0).
template <class V>
Vector4 AsVector4(const V& x) {
    if constexpr (std::is_same_v<V, Vector2>) return {x.x, x.y, 0, 0};
    else if constexpr (std::is_same_v<V, Vector3>) return {x.x, x.y, x.z, 0};
    else if constexpr (std::is_same_v<V, Color>) return {x.r, x.g, x.b, x.a};
    else return {x.x, x.y, x.z, x.w};
}

// Throws when the Lua value does not fit the declared kind. Nil or a missing argument gives an
// untagged value, the same form PushFieldValue turns into nil.
FieldValue ReadFieldValue(lua_State* L, int idx, const ValueType& t) {
    // The loops below push onto the stack and recursive calls pass -1, so a relative index would
    // soon point at another value.
    idx = lua_absindex(L, idx);
    FieldValue v;
    if (lua_isnoneornil(L, idx)) return v;
    switch (t.kind) {
        case FieldKind::Bool: v.tag = FieldValue::Tag::Bool; v.b = lua_toboolean(L, idx); break;
        case FieldKind::Int32: v.tag = FieldValue::Tag::Int; v.i = Stack<int32_t>::Get(L, idx); break;
        case FieldKind::Int64: case FieldKind::Enum: v.tag = FieldValue::Tag::Int; v.i = Stack<int64_t>::Get(L, idx); break;
        case FieldKind::Float: case FieldKind::Double: v.tag = FieldValue::Tag::Float; v.d = Stack<double>::Get(L, idx); break;
        case FieldKind::String: v.tag = FieldValue::Tag::String; v.s = Stack<std::string>::Get(L, idx); break;
        case FieldKind::Vector2: v.tag = FieldValue::Tag::Vector; v.v = AsVector4(Stack<Vector2>::Get(L, idx)); break;
        case FieldKind::Vector3: v.tag = FieldValue::Tag::Vector; v.v = AsVector4(Stack<Vector3>::Get(L, idx)); break;
        case FieldKind::Vector4: v.tag = FieldValue::Tag::Vector; v.v = Stack<Vector4>::Get(L, idx); break;
        case FieldKind::Quaternion: v.tag = FieldValue::Tag::Vector; v.v = AsVector4(Stack<Quaternion>::Get(L, idx)); break;
        case FieldKind::Color: v.tag = FieldValue::Tag::Vector; v.v = AsVector4(Stack<Color>::Get(L, idx)); break;
        case FieldKind::ObjectRef: case FieldKind::AssetRef: {
            Object* o = Stack<Object*>::Get(L, idx);
            const TypeInfo* want = t.referent();
            // A null object skips the type check and leaves the tag at None, just as nil does.
            if (o && want && !want->IsInstance(o)) throw ArgError(idx, want->fullName() + " expected");
            if (o) {
                v.tag = FieldValue::Tag::Object;
                v.obj = Ref<Object>(o);
            }
            break;
        }
        case FieldKind::Array: {
            if (!lua_istable(L, idx)) TypeError(L, idx, "table");
            v.tag = FieldValue::Tag::Array;
            // Only slots 1 to n are read; other keys are ignored. A nil inside that range still
            // adds an untagged item, so later elements keep their positions.
            const lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, idx));
            for (lua_Integer i = 1; i <= n; ++i) {
                lua_rawgeti(L, idx, i);
                v.items.push_back(ReadFieldValue(L, -1, *t.element));
                lua_pop(L, 1);
            }
            break;
        }
        case FieldKind::Record: {
            if (!lua_istable(L, idx)) TypeError(L, idx, "table");
            const TypeInfo* rec = t.referent();
            if (!rec) throw ArgError(idx, "record type is not registered");
            v.tag = FieldValue::Tag::Record;
            lua_pushnil(L);
            while (lua_next(L, idx)) {
                // Checked before lua_tostring, which would turn a number key into a string in
                // place and confuse the next lua_next.
                if (lua_type(L, -2) != LUA_TSTRING) throw ArgError(idx, "record keys are field names");
                const FieldInfo* f = rec->FindField(lua_tostring(L, -2));
                if (!f) throw ArgError(idx, rec->fullName() + " has no field '" + lua_tostring(L, -2) + "'");
                // Only the fields present in the table are listed, in the traversal order of
                // lua_next, which is not the declaration order.
                v.fields.push_back({f, ReadFieldValue(L, -1, f->type())});
                // Pops the value but keeps the key, which lua_next needs to find the following
                // pair.
                lua_pop(L, 1);
            }
            break;
        }
        case FieldKind::Event: throw ArgError(idx, "events are bound in templates, not assigned");
    }
    return v;
}

class FieldAccessor final : public Accessor {
public:
    FieldAccessor(const FieldInfo* field, Object* (*toObject)(void*)) : mField(field), mToObject(toObject) {
        // Set does not test for read-only fields itself; this flag is the accessor's only mark of
        // them.
        writable = !field->IsReadOnly();
    }
    void Get(lua_State* L, void* self) const override {
        FieldValue v;
        mField->Snapshot(Owner(self), v, NoSnapshotLocals{});
        PushFieldValue(L, mField->type(), v);
    }
    void Set(lua_State* L, void* self, int idx) const override {
        // The whole value is converted before Apply runs, so a bad element deep in a table throws
        // with the field untouched.
        FieldValue v = ReadFieldValue(L, idx, mField->type());
        mField->Apply(Owner(self), v, Engine::detail::NoLocals{});
    }

private:
    // Gives the address Snapshot and Apply work on. A plain struct has no mToObject and is used as
    // it stands; an object goes through Object* to the field's owner type, since the field may
    // come from a base class of the bound one.
    void* Owner(void* self) const {
        if (!mToObject) return self;
        void* p = mField->owner()->Cast(mToObject(self));
        if (!p) throw std::logic_error("field " + mField->name() + " does not belong to this object");
        return p;
    }
    const FieldInfo* mField;
    Object* (*mToObject)(void*);
};

}  // namespace

std::unique_ptr<Accessor> MakeFieldAccessor(const FieldInfo* field, Object* (*toObject)(void*)) {
    return std::make_unique<FieldAccessor>(field, toObject);
}

}  // namespace Engine::Lua::detail
