// Round trips Lua -> host type -> Lua, checked on the Lua side (subtype and exact value).
#include "LuaFixture.h"

#include <cstdint>

using namespace Engine;
using namespace Engine::Lua;

namespace LuaTests {
namespace {

// Passes values between C++ and Lua and judges the outcome mostly in Lua, where subtype and exact
// value are visible. SetUp publishes one identity function per type under Host.Echo; each Case is
// pasted into a small chunk that calls it and returns the check as a bool. The bad-argument test
// reuses those echoes through ErrorOf and looks for a fragment of the raised message. The
// remaining tests need only a plain LuaFixture: they set globals from C++, use value-type
// operators in script, and index host lists.
enum class Mode : int { Off = 0, On = 2 };
using Any = std::variant<std::monostate, bool, long long, double, std::string>;

// The lambda takes and returns T by value, so a single call runs both the argument conversion and
// the result conversion for T.
template <class T>
void Echo(LuaState& lua, const char* name) {
    Publish(lua, std::string("Echo.") + name, [](T v) { return v; });
}

// The echo name must be one that SetUp registers. The other two strings become Lua source, so
// their backslashes are doubled to leave the escapes for Lua to interpret.
struct Case {
    const char* echo;
    const char* input;
    const char* check;  // Lua expression over r (the echoed value); must be true
};

class ConversionTest : public LuaFixture, public ::testing::WithParamInterface<Case> {
protected:
    // The base call comes first because it creates the Lua state that the echoes are published
    // into.
    void SetUp() override {
        LuaFixture::SetUp();
        Echo<int8_t>(*lua, "int8");
        Echo<int16_t>(*lua, "int16");
        Echo<int32_t>(*lua, "int32");
        Echo<int64_t>(*lua, "int64");
        Echo<uint16_t>(*lua, "uint16");
        Echo<uint32_t>(*lua, "uint32");
        Echo<float>(*lua, "float");
        Echo<double>(*lua, "double");
        Echo<bool>(*lua, "bool");
        Echo<std::string>(*lua, "string");
        Echo<std::vector<uint8_t>>(*lua, "bytes");
        Echo<std::optional<int>>(*lua, "optional");
        Echo<Mode>(*lua, "enum");
        Echo<Any>(*lua, "any");
        Echo<LuaRef>(*lua, "ref");
        Echo<Vector3>(*lua, "vector3");
        Echo<Color>(*lua, "color");
        Echo<std::vector<int>>(*lua, "list");
    }
};

TEST_P(ConversionTest, RoundTrip) {
    const Case& c = GetParam();
    // The row int32, 2.7, r == 2 becomes: local r = Host.Echo.int32(2.7) return r == 2.
    std::string code = std::string("local r = Host.Echo.") + c.echo + "(" + c.input + ") return " + c.check;
    bool ok = false;
    ASSERT_NO_THROW(ok = Eval<bool>(code)) << code;
    EXPECT_TRUE(ok) << code;
    // An Eval that leaves values on the Lua stack fails here even when its result was right.
    EXPECT_EQ(Top(), 0);
}

// 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour through double would fail
// the first row. The 2.7 and -2.7 rows pin truncation toward zero, since flooring would give -3.
// Negative zero equals zero, so only the sign of 1 / r tells them apart. The bool rows follow Lua
// truth, where 0 counts as true.
INSTANTIATE_TEST_SUITE_P(Cases, ConversionTest, ::testing::Values(
    Case{"int64", "9007199254740993", "math.type(r) == 'integer' and r == 9007199254740993"},
    Case{"int64", "math.mininteger", "r == math.mininteger"},
    Case{"int32", "3.0", "math.type(r) == 'integer' and r == 3"},
    Case{"int32", "2.7", "r == 2"},
    Case{"int32", "-2.7", "r == -2"},
    Case{"int8", "-128", "r == -128"},
    Case{"uint16", "65535", "r == 65535"},
    Case{"uint32", "4294967295", "r == 4294967295"},
    Case{"double", "5", "math.type(r) == 'float' and r == 5"},
    Case{"double", "-0.0", "r == 0 and 1 / r == -math.huge"},
    Case{"double", "0.1", "r == 0.1"},
    Case{"float", "0.5", "r == 0.5"},
    Case{"ref", "5", "math.type(r) == 'integer'"},
    Case{"ref", "5.0", "math.type(r) == 'float'"},
    Case{"bool", "0", "r == true"},
    Case{"bool", "nil", "r == false"},
    Case{"string", "'a\\0b'", "#r == 3 and r == 'a\\0b'"},
    Case{"string", "'\\xff\\xfe\\x80'", "r == '\\xff\\xfe\\x80'"},
    Case{"string", "'中文'", "r == '中文'"},
    Case{"string", "12", "r == '12'"},
    Case{"bytes", "'\\0\\1\\255'", "#r == 3 and r:byte(3) == 255"},
    Case{"optional", "nil", "r == nil"},
    Case{"optional", "7", "r == 7"},
    Case{"enum", "2", "r == 2"},
    Case{"any", "5", "math.type(r) == 'integer' and r == 5"},
    Case{"any", "5.5", "r == 5.5"},
    Case{"any", "'x'", "r == 'x'"},
    Case{"any", "true", "r == true"},
    Case{"any", "nil", "r == nil"},
    Case{"vector3", "Host.Engine.Vector3(1, 2, 3)", "r == Host.Engine.Vector3(1, 2, 3) and r.z == 3"},
    Case{"vector3", "{x = 1, y = 2}", "r.x == 1 and r.y == 2 and r.z == 0"},
    Case{"vector3", "{4, 5, 6}", "r.z == 6"},
    Case{"color", "{r = 1}", "r.r == 1 and r.a == 1"},
    Case{"list", "{3, 4, 5}", "r.Count == 3 and r[0] == 3 and r[2] == 5 and #r == 3"}));

struct BadCase {
    const char* echo;
    const char* input;
    const char* message;  // part of the error message
};

// Numeric strings are refused for int32, although the string echo accepts the number 12 and
// returns '12'. The list row shows that the message names the failing element, counted from 1.
TEST_F(ConversionTest, BadArgumentsRaiseClearErrors) {
    const BadCase cases[] = {
        {"int8", "200", "bad argument #1 (number out of range for int8)"},
        {"uint32", "-1", "number out of range for uint32"},
        {"int32", "'5'", "number expected, got string"},
        {"int64", "math.huge", "number out of range for int64"},
        {"string", "{}", "string expected, got table"},
        {"bytes", "5", "string (bytes) expected, got number"},
        {"vector3", "5", "Vector3 expected, got number"},
        {"list", "{1, 'x'}", "element 2: number expected, got string"},
    };
    for (const auto& c : cases) {
        // ErrorOf returns an empty string when nothing is raised, so a bad argument that gets
        // accepted also fails the search below.
        std::string msg = ErrorOf(std::string("Host.Echo.") + c.echo + "(" + c.input + ")");
        EXPECT_NE(msg.find(c.message), std::string::npos) << c.echo << "(" << c.input << "): " << msg;
        EXPECT_EQ(Top(), 0);
    }
}

TEST_F(LuaFixture, HostValuesToLuaKeepSubtypesAndBytes) {
    lua->SetGlobal("i", 9007199254740993LL);
    lua->SetGlobal("f", 2.0);
    lua->SetGlobal("nz", -0.0);
    // The explicit length keeps all four bytes; built from the bare literal, the string would end
    // at the embedded zero after 'a'.
    lua->SetGlobal("s", std::string("a\0b\xff", 4));
    // 2^63 is one more than the largest Lua integer, so it must arrive as a positive number and
    // not wrap to math.mininteger.
    lua->SetGlobal("big", static_cast<uint64_t>(1) << 63);
    EXPECT_TRUE(Eval<bool>("return math.type(i) == 'integer' and i == 9007199254740993"));
    EXPECT_TRUE(Eval<bool>("return math.type(f) == 'float' and 1 / nz == -math.huge"));
    EXPECT_TRUE(Eval<bool>("return s == 'a\\0b\\xff'"));
    EXPECT_TRUE(Eval<bool>("return big == 2^63"));
    EXPECT_EQ(Eval<std::string>("return s"), std::string("a\0b\xff", 4));
    EXPECT_EQ(Eval<long long>("return i"), 9007199254740993LL);
    // Several Lua return values fill the tuple in order.
    auto [a, b] = Eval<std::tuple<int, std::string>>("return 1, 'x'");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, "x");
    EXPECT_EQ(Top(), 0);
}

// Here c is (1,2,3) + (2,2,2) - (1,1,1) = (2,3,4), the dot product is 1 + 2 + 3 = 6, and the
// magnitude is the square root of 14, about 3.74. Comparing a Vector3 with a Color must give
// unequal, not raise an error.
TEST_F(LuaFixture, ValueTypesHaveFieldsAndOperators) {
    EXPECT_TRUE(Eval<bool>(R"(
        local V3 = Host.Engine.Vector3
        local a, b = V3(1, 2, 3), V3.New(1, 1, 1)
        local c = a + b * 2 - V3.one
        local q = Host.Engine.Quaternion.identity
        return c == V3(2, 3, 4) and (2 * a).y == 4 and (-a).x == -1 and a ~= b and a ~= Host.Engine.Color.white
           and q * a == a and tostring(V3.zero) == '(0.00, 0.00, 0.00)' and V3.Dot(a, b) == 6
           and Host.Engine.Rect(0, 0, 2, 2):Contains(Host.Engine.Vector2(1, 1)) and a.magnitude > 3.7)"));
    // Values are copies: changing one leaves the other alone.
    EXPECT_TRUE(Eval<bool>("local a = Host.Engine.Vector2(1, 1) local b = a + Host.Engine.Vector2.zero b.x = 5 return a.x == 1"));
}

// The expected text reads as pairs yielding 0a,1b,2c, then after the edits the length 4, the
// replaced B, the added d at index 3, and 4 entries in the converted table.
TEST_F(LuaFixture, HostListsIndexFromZeroAndIterate) {
    Publish(*lua, "Make", [] { return std::vector<std::string>{"a", "b", "c"}; });
    EXPECT_EQ(Eval<std::string>(R"(
        local l = Host.Make()
        local out = {}
        for i, v in pairs(l) do out[#out + 1] = i .. v end
        l[1] = 'B'
        l:Add('d')
        return table.concat(out, ',') .. ';' .. l.Length .. l[1] .. l:Get(3) .. #l:ToTable())"),
              "0a,1b,2c;4Bd4");
    // Make builds a new vector on each call, so this list has three elements again and index 3 is
    // the first one past the end.
    EXPECT_NE(ErrorOf("local l = Host.Make() return l[3]").find("index 3 out of range (Count 3)"), std::string::npos);
}

}  // namespace
}  // namespace LuaTests
