/*
 * Registers the engine's math types as Lua classes under Engine, each with its constructors,
 * fields, helpers and operators. The three vector types share their common operators through
 * Arithmetic, while the other types list their own because they support a different set. Repeating
 * a metamethod name adds a form for other operand types. Each type ends its equality with Unequal,
 * which accepts any pair of values.
 */
#include "platform/lua/LuaValueTypes.h"

#include "platform/lua/Lua.h"

namespace Engine::Lua::detail {

namespace {
// Comparing with a value of another kind is false, not an error.
bool Unequal(const LuaRef&, const LuaRef&) { return false; }

// Adds the operators that all three vector types have; V needs +, -, * by a float, == and a
// ToString overload. Lua passes operands to __mul in source order, so v * 2 and 2 * v each need a
// form. __eq runs only when both sides are userdata or both are tables, so v == nil is false
// without reaching it.
template <class V>
void Arithmetic(Class<V>& c) {
    c.MetaMethod("__add", [](V a, V b) { return a + b; })
        .MetaMethod("__sub", [](V a, V b) { return a - b; })
        .MetaMethod("__mul", [](V a, float s) { return a * s; })
        .MetaMethod("__mul", [](float s, V a) { return a * s; })
        .MetaMethod("__eq", [](V a, V b) { return a == b; })
        .MetaMethod("__eq", &Unequal)
        .MetaMethod("__tostring", [](V a) { return ToString(a); });
}
}  // namespace

void RegisterValueTypes(LuaState& state) {
    Class<Vector2> v2(state, "Engine.Vector2");
    // Division and negation are bound here and for Vector3 rather than in Arithmetic, because
    // Vector4 is registered without them.
    v2.Ctor<>().Ctor<float, float>()
        .Field("x", &Vector2::x).Field("y", &Vector2::y)
        .Property("magnitude", &Vector2::Magnitude)
        .Property("normalized", &Vector2::Normalized)
        .Method("Scale", &Vector2::Scale)
        .Static("Dot", &Vector2::Dot).Static("Lerp", &Vector2::Lerp).Static("Distance", &Vector2::Distance)
        .StaticProperty("zero", &Vector2::zero).StaticProperty("one", &Vector2::one)
        .MetaMethod("__div", [](Vector2 a, float s) { return a / s; })
        .MetaMethod("__unm", [](Vector2 a) { return -a; });
    Arithmetic(v2);

    Class<Vector3> v3(state, "Engine.Vector3");
    // The constructors differ in argument count: none, two floats or three.
    v3.Ctor<>().Ctor<float, float>().Ctor<float, float, float>()
        .Field("x", &Vector3::x).Field("y", &Vector3::y).Field("z", &Vector3::z)
        .Property("magnitude", &Vector3::Magnitude)
        .Property("normalized", &Vector3::Normalized)
        .Method("Scale", &Vector3::Scale)
        .Static("Dot", &Vector3::Dot).Static("Cross", &Vector3::Cross).Static("Lerp", &Vector3::Lerp)
        .Static("Distance", &Vector3::Distance)
        .StaticProperty("zero", &Vector3::zero).StaticProperty("one", &Vector3::one)
        .MetaMethod("__div", [](Vector3 a, float s) { return a / s; })
        .MetaMethod("__unm", [](Vector3 a) { return -a; });
    Arithmetic(v3);

    Class<Vector4> v4(state, "Engine.Vector4");
    // Scripts can scale a Vector4 by a fraction, as in v * 0.5, where the smaller vectors also
    // offer v / 2.
    v4.Ctor<>().Ctor<float, float, float, float>()
        .Field("x", &Vector4::x).Field("y", &Vector4::y).Field("z", &Vector4::z).Field("w", &Vector4::w);
    Arithmetic(v4);

    Class<Quaternion> q(state, "Engine.Quaternion");
    // Not passed to Arithmetic, since adding and scaling are not offered for rotations. The right
    // operand picks the product: a quaternion combines two rotations, a Vector3 gives a rotated
    // vector. Euler takes three floats or one Vector3; the lambdas choose the C++ overload, which
    // a bare &Quaternion::Euler would leave ambiguous.
    q.Ctor<>().Ctor<float, float, float, float>()
        .Field("x", &Quaternion::x).Field("y", &Quaternion::y).Field("z", &Quaternion::z).Field("w", &Quaternion::w)
        .Property("eulerAngles", &Quaternion::eulerAngles)
        .Property("normalized", &Quaternion::Normalized)
        .Method("Inverse", &Quaternion::Inverse)
        .Static("Euler", [](float x, float y, float z) { return Quaternion::Euler(x, y, z); })
        .Static("Euler", [](Vector3 e) { return Quaternion::Euler(e); })
        .Static("AngleAxis", &Quaternion::AngleAxis).Static("Angle", &Quaternion::Angle)
        .Static("Dot", &Quaternion::Dot)
        .StaticProperty("identity", &Quaternion::identity)
        .MetaMethod("__mul", [](Quaternion a, Quaternion b) { return a * b; })
        .MetaMethod("__mul", [](Quaternion a, Vector3 v) { return a * v; })
        .MetaMethod("__eq", [](Quaternion a, Quaternion b) { return a == b; })
        .MetaMethod("__eq", &Unequal)
        .MetaMethod("__tostring", [](Quaternion a) { return ToString(a); });

    Class<Color> c(state, "Engine.Color");
    // Multiplying takes a number or another color on the right. Unlike the vectors there is no
    // form with the number first, so scripts write c * 0.5.
    c.Ctor<>().Ctor<float, float, float>().Ctor<float, float, float, float>()
        .Field("r", &Color::r).Field("g", &Color::g).Field("b", &Color::b).Field("a", &Color::a)
        .Static("Lerp", &Color::Lerp)
        .StaticProperty("white", &Color::white).StaticProperty("black", &Color::black)
        .StaticProperty("clear", &Color::clear)
        .MetaMethod("__mul", [](Color a, float s) { return a * s; })
        .MetaMethod("__mul", [](Color a, Color b) { return a * b; })
        .MetaMethod("__eq", [](Color a, Color b) { return a == b; })
        .MetaMethod("__eq", &Unequal)
        .MetaMethod("__tostring", [](Color a) { return ToString(a); });

    Class<Rect> r(state, "Engine.Rect");
    // Only x, y, width and height are bound as fields; the edges, position, size and center are
    // bound as properties beside them.
    r.Ctor<>().Ctor<float, float, float, float>()
        .Field("x", &Rect::x).Field("y", &Rect::y).Field("width", &Rect::width).Field("height", &Rect::height)
        .Property("xMin", &Rect::xMin).Property("yMin", &Rect::yMin)
        .Property("xMax", &Rect::xMax).Property("yMax", &Rect::yMax)
        .Property("position", &Rect::position).Property("size", &Rect::size).Property("center", &Rect::center)
        .Method("Contains", &Rect::Contains).Method("Overlaps", &Rect::Overlaps)
        .MetaMethod("__eq", [](Rect a, Rect b) { return a == b; })
        .MetaMethod("__eq", &Unequal)
        .MetaMethod("__tostring", [](Rect a) { return ToString(a); });

    Class<Bounds> b(state, "Engine.Bounds");
    // The stored pair is center and extents, while size, min and max are properties. No arithmetic
    // is bound, only equality and text.
    b.Ctor<>().Ctor<Vector3, Vector3>()
        .Field("center", &Bounds::center).Field("extents", &Bounds::extents)
        .Property("size", &Bounds::size).Property("min", &Bounds::min).Property("max", &Bounds::max)
        .Method("SetMinMax", &Bounds::SetMinMax).Method("Encapsulate", &Bounds::Encapsulate)
        .MetaMethod("__eq", [](const Bounds& x, const Bounds& y) { return x == y; })
        .MetaMethod("__eq", &Unequal)
        .MetaMethod("__tostring", [](const Bounds& a) { return ToString(a); });
}

}  // namespace Engine::Lua::detail
