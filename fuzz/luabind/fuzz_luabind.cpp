// libFuzzer target: the input picks a straight-line Lua program of calls against every published host class
// (constructors, statics, methods, properties, metamethods, unknown members), with arguments of every kind
// and count from a pool that also holds foreign selves (tables, numbers, other classes' objects, threads,
// destroyed engine objects, objects whose finaliser was called). Each call runs under pcall.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/lua/Lua.h"
#include "platform/lua/LuaClass.h"

using namespace Engine;
using namespace Engine::Lua;

namespace {

// Host shapes the binding must survive: bases at an offset, chaining, borrowed statics, lists, callbacks.
struct Base {
    virtual ~Base() = default;
    std::string name = "base";
    int Id() const { return 1; }
};
// Base and Mixin both have virtual functions, so inside Derived the Mixin part starts at a
// different address from the object itself. Weigh called on a Derived reads the right weight only
// if the binding adjusts the pointer.
struct Mixin {
    virtual ~Mixin() = default;
    double weight = 0.5;
    double Weigh(double k) const { return weight * k; }
};
struct Derived : Base, Mixin {
    std::vector<int> ints{1, 2, 3};
    Derived& Rename(const std::string& n) {
        name = n;
        return *this;
    }
    std::vector<std::string> Words() const { return {"a", "b"}; }
    // The object has static storage: no script handle may free it, and changes made to it by one
    // program are still there for the next input.
    static Derived* Shared() {
        static Derived d;
        return &d;
    }
    // Covers three ways to pass an object: a pointer that may be null, a reference that may not,
    // and shared ownership that may be empty. Null, a default Mixin and an empty d give
    // "nil0.500000".
    static std::string Take(Base* b, const Mixin& m, std::shared_ptr<Derived> d) {
        return (b ? b->name : "nil") + std::to_string(m.weight) + (d ? d->name : "");
    }
    static int Apply(LuaFunction f, VarArgs rest) { return f ? f.Call<int>(rest) : -1; }
    // An int comes back as itself and a string gives no value, so both the variant and the empty
    // optional cross the binding.
    static std::optional<int> Maybe(std::variant<int, std::string> v) {
        if (auto* i = std::get_if<int>(&v)) return *i;
        return std::nullopt;
    }
};

// One thing a program step can pick. Program reads owner only for Ctor and Static; the other kinds
// work on a value from the pool and leave it unused.
struct Member {
    std::string owner;  // class path
    std::string name;
    enum Kind { Ctor, Static, Method, Prop, Meta } kind;
};

struct Env {
    std::unique_ptr<World> world;
    // Declared after world, so it is destroyed first and the script state closes while the world
    // still exists.
    std::unique_ptr<LuaState> lua;
    std::vector<Member> members;

    Env() {
        Debug::SetStderrEnabled(false);
        WorldOptions o;
        o.clock = std::make_unique<ManualClock>();
        o.root = std::filesystem::temp_directory_path() / "hub-fuzz-luabind";
        world = std::make_unique<World>(std::move(o));
        lua = std::make_unique<LuaState>();
        lua->SetTimeLimit(std::chrono::milliseconds(0));
        // These registrations must come before the loop over All() below, since a class added
        // later would get no entries in members.
        Class<Base>(*lua, "Fuzz.Base").Ctor<>().Field("name", &Base::name).Method("Id", &Base::Id);
        Class<Mixin>(*lua, "Fuzz.Mixin").Field("weight", &Mixin::weight).Method("Weigh", &Mixin::Weigh);
        Class<Derived>(*lua, "Fuzz.Derived")
            .Base<Base>().Base<Mixin>().Ctor<>()
            .Field("ints", &Derived::ints)
            .Method("Rename", &Derived::Rename)
            .Method("Words", &Derived::Words)
            .Static("Shared", &Derived::Shared)
            .Static("Take", &Derived::Take)
            .Static("Apply", &Derived::Apply)
            .Static("Maybe", &Derived::Maybe)
            .MetaMethod("__eq", [](const Derived& a, const Derived& b) { return a.name == b.name; });
        // Programs pick members by index, so adding or reordering registrations changes what a
        // saved input does.
        for (const auto& c : lua->Classes().All()) {
            if (c->path.find('<') != std::string::npos) continue;  // host lists: reached through values
            if (c->ctor) members.push_back({c->path, "", Member::Ctor});
            for (const auto& m : c->statics) members.push_back({c->path, m->name, Member::Static});
            for (const auto& m : c->methods) members.push_back({c->path, m->name, Member::Method});
            for (const auto& p : c->props) members.push_back({c->path, p.first, Member::Prop});
            // Static properties share the Static kind: Program calls what it finds if it is a
            // function and otherwise just keeps the value read.
            for (const auto& p : c->staticProps) members.push_back({c->path, p.first, Member::Static});
        }
        // No owner is needed, because Method steps look the name up on whatever pool value they
        // draw. This reaches the list classes skipped above and tries names a value may not have.
        for (const char* m : {"Count", "Get", "Set", "Add", "Clear", "ToTable", "nope", "__gc", "__index"})
            members.push_back({"", m, Member::Method});
        // One entry is enough, as Program draws the operation with a further byte. It also means
        // members is never empty, which the modulo in Program relies on.
        members.push_back({"", "", Member::Meta});
        // A bounded instruction count per program (the straight-line code plus anything it calls back).
        lua_sethook(lua->L(), [](lua_State* L, lua_Debug*) { luaL_error(L, "instruction budget"); }, LUA_MASKCOUNT,
                    2000000);
    }
};

// The pool every program starts from: values of each kind, and selves that are not what a member expects.
const char* kPrelude = R"(
local P = { n = 0 }
local function put(v) P.n = P.n + 1 P[P.n] = v end
put(nil) put(true) put(0) put(-1) put(math.maxinteger) put(0.5) put(0/0) put(1/0) put('') put('text')
put(string.rep('x', 300)) put({}) put({1, 2}) put({x = 1, y = 2, z = 3}) put(function(...) return ... end)
put(function() error('cb') end) put(function() coroutine.yield() end) put(coroutine.create(print))
put(Host.Fuzz.Derived()) put(Host.Fuzz.Base()) put(Host.Fuzz.Derived.Shared()) put(Host.Engine.Vector3(1, 2, 3))
put(Host.Engine.GameObject('fuzz'))
local doomed = Host.Engine.GameObject('doomed') put(doomed) Host.Engine.Object.DestroyImmediate(doomed)
put(Host.Fuzz.Derived().ints) put(Host.Fuzz.Derived():Words())
local function keep(...) for i = 1, select('#', ...) do if P.n < 200 then put((select(i, ...))) end end end
local function args(...) local out = {} for i, k in ipairs({...}) do out[i] = P[(k % P.n) + 1] end return out end
local function call(f, a, n) return f(table.unpack(a, 1, n)) end
)";

// Reading past the end gives 0 and leaves at unchanged, so an input that stops in the middle of a
// step still makes a complete one.
struct Reader {
    const uint8_t* data;
    size_t size, at = 0;
    bool more() const { return at < size; }
    uint8_t next() { return at < size ? data[at++] : 0; }
};

// Only quotes and backslashes are escaped, so a\b becomes 'a\\b'. A line break would end the Lua
// literal early, so names must not hold one.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += (c == '\'' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    return out + "'";
}

// Turns "Fuzz.Derived" into Host['Fuzz']['Derived']: the first dot is at 4, the search restarts at
// 5, finds no more and takes the rest. Brackets also allow names that are not Lua identifiers.
std::string Path(const std::string& cls) {
    std::string out = "Host";
    size_t start = 0;
    while (start <= cls.size()) {
        size_t dot = cls.find('.', start);
        out += "[" + Quote(cls.substr(start, dot == std::string::npos ? std::string::npos : dot - start)) + "]";
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return out;
}

// Each step takes a member byte, a self byte, a count byte, then that many argument bytes, then
// one more byte for Method, Prop and Meta. The same input always gives the same code, and changing
// the order of these reads changes the meaning of saved inputs.
std::string Program(const Env& env, Reader& in) {
    std::string code = kPrelude;
    for (int step = 0; step < 64 && in.more(); ++step) {
        const Member& m = env.members[in.next() % env.members.size()];
        const int self = in.next();
        const int nargs = in.next() % 5;
        // Bytes 5, 0, 9 become args(5, 0, 9), which Lua maps to pool entries 6, 1 and 10. Entry 1
        // is nil and leaves a hole in the table, so the count is passed to table.unpack explicitly
        // instead of relying on the table's length.
        std::string a = "args(";
        for (int i = 0; i < nargs; ++i) a += (i ? ", " : "") + std::to_string(in.next());
        a += ")";
        // The modulo is left to Lua because keep grows the pool while the program runs, so P.n is
        // not known here.
        const std::string selfExpr = "P[" + std::to_string(self) + " % P.n + 1]";
        std::string body;
        switch (m.kind) {
            case Member::Ctor:
                body = "keep(call(" + Path(m.owner) + ", " + a + ", " + std::to_string(nargs) + "))";
                break;
            case Member::Static:
                body = "local f = " + Path(m.owner) + "[" + Quote(m.name) + "] if type(f) == 'function' then keep(call(f, " +
                       a + ", " + std::to_string(nargs) + ")) else keep(f) end";
                break;
            case Member::Method: {
                // Through the self's own lookup, or taken from one object and called on another.
                const std::string donor = "P[" + std::to_string(in.next()) + " % P.n + 1]";
                body = "local f = " + donor + "[" + Quote(m.name) + "] if type(f) == 'function' then keep(f(" + selfExpr +
                       ", table.unpack(" + a + ", 1, " + std::to_string(nargs) + "))) else keep(f) end";
                break;
            }
            case Member::Prop:
                // An odd byte reads the property and an even one writes it. With no arguments,
                // args()[1] is nil, so the write assigns nil.
                if (in.next() % 2) body = "keep(" + selfExpr + "[" + Quote(m.name) + "])";
                else body = selfExpr + "[" + Quote(m.name) + "] = " + a + "[1]";
                break;
            case Member::Meta: {
                static const char* const ops[] = {"keep(tostring(S))", "keep(S == B)", "keep(S + B)", "keep(#S)",
                                                  "for k, v in pairs(S) do keep(k, v) break end", "keep(S[1])",
                                                  "S[0] = B", "keep(-S)", "keep(S / B)", "keep(S * B)",
                                                  "collectgarbage()", "Host.Engine.Object.DestroyImmediate(S)",
                                                  "keep(Host.IsNull(S))", "keep(getmetatable(S))"};
                std::string op = ops[in.next() % std::size(ops)];
                // S and B are placeholders, and these loops end only because the replacement texts
                // contain neither capital. A new operation must not use S or B for anything else.
                for (size_t at; (at = op.find('S')) != std::string::npos;) op.replace(at, 1, selfExpr);
                for (size_t at; (at = op.find('B')) != std::string::npos;) op.replace(at, 1, a + "[1]");
                body = op;
                break;
            }
        }
        // A pcall for each step keeps an error from ending the program, so later steps still run
        // on the values kept so far.
        code += "pcall(function() " + body + " end)\n";
    }
    return code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first input and reused, so the classes are registered once and changes to Lua
    // globals carry over between inputs.
    static Env env;
    Reader in{data, size};
    const std::string code = Program(env, in);
    try {
        // Errors outside the step pcalls, such as one in the prelude, end up here and are ignored.
        // Any other C++ exception escapes and stops the fuzzer.
        env.lua->DoString(code, "fuzz");
    } catch (const LuaError&) {
    }
    env.world->RunFrames(1);
    // Each run starts from the same world: the objects it made go (their script handles read destroyed).
    for (SceneData* scene : {env.world->ActiveScene(), env.world->DontDestroyScene()}) {
        // A copy, because destroying a root can change scene->roots during the loop.
        const std::vector<GameObject*> roots = scene->roots;
        for (GameObject* go : roots) Object::DestroyImmediate(go);
    }
    // The program's pool is unreachable by now, so a full collection runs its finalisers after the
    // scene objects are destroyed, and the garbage does not pile up over later inputs.
    lua_gc(env.lua->L(), LUA_GCCOLLECT, 0);
    return 0;
}
