// Host classes: overloads, inheritance (multiple too), extension methods, identity, lifetimes.
#include "LuaFixture.h"

#include "platform/core/GameObject.h"

using namespace Engine;
using namespace Engine::Lua;

namespace LuaTests {
namespace {

// Constructor overloads chosen by Lua type, as a data cell would need.
struct Cell {
    // Records which constructor ran, so a script can read the choice back.
    std::string kind;
    explicit Cell(long long) : kind("long") {}
    explicit Cell(double) : kind("double") {}
    explicit Cell(const std::string&) : kind("string") {}
    Cell(const std::string&, int) : kind("string+int") {}
    static std::string Pick(bool) { return "bool"; }
    static std::string Pick(long long) { return "long"; }
    static std::string Pick(double) { return "double"; }
    static std::string Pick(const std::string&) { return "string"; }
    static std::string Pick(const Cell&) { return "cell"; }
};

class CellTest : public LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        // The casts are needed because the address of an overloaded function is ambiguous in C++.
        // Publishing several functions under one name builds the set that is searched at call
        // time.
        Class<Cell>(*lua, "Tarvik.Cell")
            .Ctor<long long>().Ctor<double>().Ctor<std::string>().Ctor<std::string, int>()
            .Property("kind", [](const Cell& c) { return c.kind; })
            .Static("Pick", static_cast<std::string (*)(bool)>(&Cell::Pick))
            .Static("Pick", static_cast<std::string (*)(long long)>(&Cell::Pick))
            .Static("Pick", static_cast<std::string (*)(double)>(&Cell::Pick))
            .Static("Pick", static_cast<std::string (*)(const std::string&)>(&Cell::Pick))
            .Static("Pick", static_cast<std::string (*)(const Cell&)>(&Cell::Pick))
            .Static("Opt", [](int a, std::optional<int> b) { return a + b.value_or(100); });
    }
};

TEST_F(CellTest, OverloadSelectionByCountAndLuaType) {
    struct Row {
        const char* expr;
        const char* expected;
    };
    // Lua keeps integers and floats apart, so 5 selects the integer overload and 5.0 the floating
    // one. The power operator yields a float, which sends 2^53 to the double overload, and the
    // string '5' is not turned into a number. An omitted optional argument arrives empty: 1 + 100
    // = 101.
    const Row rows[] = {
        {"Host.Tarvik.Cell(5).kind", "long"},
        {"Host.Tarvik.Cell(5.0).kind", "double"},
        {"Host.Tarvik.Cell(5.5).kind", "double"},
        {"Host.Tarvik.Cell('5').kind", "string"},
        {"Host.Tarvik.Cell.New('x', 1).kind", "string+int"},
        {"Host.Tarvik.Cell.Pick(1)", "long"},
        {"Host.Tarvik.Cell.Pick(2^53)", "double"},
        {"Host.Tarvik.Cell.Pick(true)", "bool"},
        {"Host.Tarvik.Cell.Pick('t')", "string"},
        {"Host.Tarvik.Cell.Pick(Host.Tarvik.Cell(1))", "cell"},
        {"tostring(Host.Tarvik.Cell.Opt(1))", "101"},
        {"tostring(Host.Tarvik.Cell.Opt(1, 2))", "3"},
    };
    for (const auto& r : rows) EXPECT_EQ(Eval<std::string>(std::string("return ") + r.expr), r.expected) << r.expr;
    // When nothing fits, the message names the class and the Lua types that were passed.
    EXPECT_NE(ErrorOf("Host.Tarvik.Cell({})").find("Tarvik.Cell: no overload takes (table)"), std::string::npos);
    // The Lua stack must be level again after successful calls and after a failed one.
    EXPECT_EQ(Top(), 0);
}

// A base class, an interface and a class deriving both (the second base at a non-zero offset).
class Window {
public:
    // A virtual destructor makes the class polymorphic, so the real type of an object can be found
    // through a base pointer.
    virtual ~Window() = default;
    std::string Name() const { return mName; }
    std::string mName = "win";
};
class IScripted {
public:
    virtual ~IScripted() = default;
    virtual std::string Script() const = 0;
    // Data in the second base shows whether a pointer was adjusted: read through a wrong address,
    // this would not give the value that was written.
    int mCalls = 0;
};
class ScriptedWindow : public Window, public IScripted {
public:
    std::string Script() const override { return "lua:" + mName; }
    int Own() const { return 7; }
};
// Deliberately not registered with Lua, so objects of this type have to appear as one of their
// bases.
class Unpublished : public ScriptedWindow {};

class HierarchyTest : public LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        Class<Window>(*lua, "Tarvik.BaseWindow").Method("Name", &Window::Name).Field("name", &Window::mName);
        Class<IScripted>(*lua, "Tarvik.ILuaBaseWindow")
            .Method("Script", &IScripted::Script)
            .Field("calls", &IScripted::mCalls);
        // Both bases are declared here, which is what lets a script reach their members through an
        // object of the derived class.
        Class<ScriptedWindow>(*lua, "Tarvik.LuaBaseWindow")
            .Base<Window>().Base<IScripted>()
            .Ctor<>()
            .Method("Own", &ScriptedWindow::Own);
        // This function and the next return the same object through different base pointers, whose
        // addresses differ.
        Publish(*lua, "AsWindow", [this] { return static_cast<Window*>(&mWin); });
        Publish(*lua, "AsScripted", [this] { return static_cast<IScripted*>(&mWin); });
        Publish(*lua, "Sub", [this] { return static_cast<Window*>(&mSub); });
        // Returns -1 for null, so a missing object cannot be mistaken for a count of zero.
        Publish(*lua, "CallsOf", [](IScripted* s) { return s ? s->mCalls : -1; });
    }
    // The fixture owns both objects; Lua is handed plain pointers and must not delete them.
    ScriptedWindow mWin;
    Unpublished mSub;
};

TEST_F(HierarchyTest, MostDerivedClassAndBothBasesMembers) {
    mWin.mName = "Lobby";
    // One call goes to each base and one to the derived class, starting from a plain Window
    // pointer. The parts are "Lobby", "lua:Lobby" and "7".
    EXPECT_EQ(Eval<std::string>("local w = Host.AsWindow() return w:Name() .. w:Script() .. w:Own()"), "Lobbylua:Lobby7");
    // The two pointers must be recognised as one object even though they hold different addresses.
    EXPECT_TRUE(Eval<bool>("return Host.AsWindow() == Host.AsScripted()"));
    // Starts from the second base and writes a field of each base, so both directions of
    // adjustment are covered.
    Run("local w = Host.AsScripted() w.calls = 3 w.name = 'X'");
    EXPECT_EQ(mWin.mCalls, 3);
    EXPECT_EQ(mWin.mName, "X");
    // A pointer to the second base reaches host functions as that base, properly adjusted.
    EXPECT_EQ(Eval<int>("return Host.CallsOf(Host.AsWindow())"), 3);
    // An unpublished subclass shows as its deepest published class.
    EXPECT_EQ(Eval<std::string>("return tostring(Host.Sub():Own()) .. Host.Sub():Script()"), "7lua:win");
    EXPECT_NE(ErrorOf("Host.CallsOf(print)").find("bad argument #1 (Tarvik.ILuaBaseWindow expected, got function)"), std::string::npos);
}

// The second base's method called on classes that hold that base at different offsets, in turn.
class PlainScripted : public IScripted {
public:
    std::string Script() const override { return "plain"; }
};

TEST_F(HierarchyTest, InheritedMethodOnClassesInTurn) {
    // Static, so the pointer given to Lua stays valid after the test body, until the fixture has
    // been torn down.
    static PlainScripted plain;
    Class<PlainScripted>(*lua, "Tarvik.PlainScripted").Base<IScripted>();
    Publish(*lua, "Plain", [] { return &plain; });
    // Alternating the classes at one call site catches a pointer offset remembered from the
    // previous object. PlainScripted has the interface as its sole base, while ScriptedWindow
    // holds it after Window.
    EXPECT_EQ(Eval<std::string>(R"(
        local out, objs = {}, {Host.AsWindow(), Host.Plain(), Host.AsWindow(), Host.Plain(), Host.AsScripted()}
        for _, o in ipairs(objs) do out[#out + 1] = o:Script() end
        return table.concat(out, ','))"),
              "lua:win,plain,lua:win,plain,lua:win");
}

TEST_F(HierarchyTest, ExtensionMethodsReachDerivedClasses) {
    // The function is added after the derived class was published in SetUp and still has to be
    // found there. Its first parameter takes the object before the colon.
    Extend<Window>(*lua).Method("Shout", [](Window& w, const std::string& suffix) { return w.mName + suffix; });
    EXPECT_EQ(Eval<std::string>("return Host.AsWindow():Shout('!')"), "win!");
    // Objects created by a script get the extension as well; this one still has the default name
    // "win".
    EXPECT_EQ(Eval<std::string>("return Host.Tarvik.LuaBaseWindow():Shout('?')"), "win?");
}

TEST_F(HierarchyTest, BaseOperatorsApplyToDerivedClasses) {
    // Without a name the call reopens the class published in SetUp. Lua looks for metamethods in
    // the object's own metatable and does not follow inheritance for them, so the derived class
    // has to be given this one as well.
    Class<Window>(*lua).MetaMethod("__tostring", [](const Window& w) { return "window " + w.mName; });
    EXPECT_EQ(Eval<std::string>("return tostring(Host.AsWindow()) .. '/' .. tostring(Host.Tarvik.LuaBaseWindow())"),
              "window win/window win");
}

TEST_F(HierarchyTest, MethodCalledWithDotOrOnAnotherClassSaysSo) {
    // The other class has to be published in this state first, since the fixture registers only
    // the window classes.
    Class<Cell>(*lua, "Tarvik.Cell").Ctor<long long>();
    // Calling with a dot passes no object at all. The message names the class that declares the
    // method, not the class of the object.
    EXPECT_NE(ErrorOf("local w = Host.AsWindow() w.Name()").find("Tarvik.BaseWindow.Name: bad self (Tarvik.BaseWindow expected, got no value; call methods with ':')"),
              std::string::npos);
    EXPECT_NE(ErrorOf("local w = Host.AsWindow() w.Own(Host.Tarvik.Cell(1))").find("bad self (Tarvik.LuaBaseWindow expected, got Tarvik.Cell)"),
              std::string::npos);
}

TEST_F(LuaFixture, IdentityOfHostObjects) {
    // Static, because Lua may hold these addresses until the fixture is torn down, after the
    // body's locals are gone.
    static Window a, b;
    Publish(*lua, "A", [] { return &a; });
    Publish(*lua, "B", [] { return &b; });
    // The class is published after the functions that return it, which works because they have not
    // been called yet.
    Class<Window>(*lua, "Tarvik.BaseWindow");
    // The raw comparison bypasses metamethods, so it passes only if both calls return the very
    // same userdata.
    EXPECT_TRUE(Eval<bool>("return Host.A() == Host.A() and rawequal(Host.A(), Host.A())"));
    EXPECT_TRUE(Eval<bool>("return Host.A() ~= Host.B()"));
    // Table keys are matched by raw identity too, so an equality metamethod alone would not make
    // this lookup work.
    EXPECT_TRUE(Eval<bool>("local t = {[Host.A()] = 1} return t[Host.A()] == 1 and t[Host.B()] == nil"));
}

struct Tracked {
    // Counts living instances, copies included. Declaring the copy constructor suppresses the
    // implicit move, so a moved object is counted as well and the total stays balanced.
    static inline int live = 0;
    Tracked() { ++live; }
    Tracked(const Tracked&) { ++live; }
    ~Tracked() { --live; }
};

// Objects scripts make (constructors, by-value results) handed back to scripts by the host.
struct Node : Tracked {
    int id = 0;
    // Returns the object itself, so the binding has to recognise an address for which it already
    // has a userdata.
    Node& Self() { return *this; }
};

// The parameter is a piece of Lua code: an expression that creates the object, followed by a
// return statement with the check.
class FreshIdentityTest : public LuaFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        Class<Node>(*lua, "Tests.Node")
            .Ctor<>()
            .Field("id", &Node::id)
            .Method("Self", &Node::Self)
            .Property("me", [](Node& n) { return &n; });
        // Returns by value, so Lua receives an object that no host variable owns.
        Publish(*lua, "MakeNode", [] { return Node{}; });
        // Keeps a bare pointer that does not prolong the object's life; the script has to hold on
        // to it. KeepShared below takes a share in the ownership instead.
        Publish(*lua, "Keep", [this](Node* n) { mKept = n; });
        Publish(*lua, "Kept", [this] { return mKept; });
        Publish(*lua, "KeepShared", [this](std::shared_ptr<Node> n) { mShared = std::move(n); });
        Publish(*lua, "KeptShared", [this] { return mShared; });
    }
    void TearDown() override {
        // Gives up the host's share before the base fixture is torn down.
        mShared.reset();
        LuaFixture::TearDown();
    }
    Node* mKept = nullptr;
    std::shared_ptr<Node> mShared;
};

// Each case makes `n` and checks the host gives back the very same userdata.
TEST_P(FreshIdentityTest, HostGivesBackTheSameUserdata) {
    // The parameter completes the statement "local n = ". The second run repeats it after 300
    // objects were made and collected, when the allocator may well hand out one of their addresses
    // again.
    EXPECT_TRUE(Eval<bool>(std::string("local n = ") + GetParam()));
    // Objects made and handed out before, now collected, leave nothing behind that answers for a new one.
    EXPECT_TRUE(Eval<bool>(std::string(R"(
        for i = 1, 300 do local o = Host.Tests.Node() o.id = i Host.Keep(o) o:Self() end
        Host.Keep(nil) collectgarbage() collectgarbage()
        local n = )") + GetParam()));
    mShared.reset();
    // Two collections, because Lua runs an object's finaliser in one cycle and frees its memory in
    // a later one.
    lua->DoString("collectgarbage() collectgarbage()");
    // Both runs are over and the host's share is gone, so a remaining count would be a leaked or
    // doubly owned node.
    EXPECT_EQ(Tracked::live, 0);
}

// A constructor that records `this`: made through a shared_ptr factory, the host's pointer finds its userdata.
struct SelfRegistered {
    static inline SelfRegistered* last = nullptr;
    // Stores the pointer while the object is still being built, before the factory has returned
    // the shared_ptr that owns it.
    SelfRegistered() { last = this; }
};

TEST_F(LuaFixture, ObjectsMadeByASharedFactoryAreKnownAtOnce) {
    Class<SelfRegistered>(*lua, "Tests.SelfRegistered").Ctor([] { return std::make_shared<SelfRegistered>(); });
    Publish(*lua, "Last", [] { return SelfRegistered::last; });
    // The object is not passed to the host before the comparison, so its address must have been
    // registered when the constructor call returned.
    EXPECT_TRUE(Eval<bool>("local o = Host.Tests.SelfRegistered() return rawequal(Host.Last(), o)"));
}

// The text of a case follows "local n = ", so it begins with an expression. The cases combine
// constructed and by-value objects with return by reference, property, kept pointer and shared
// pointer.
INSTANTIATE_TEST_SUITE_P(Cases, FreshIdentityTest, ::testing::Values(
    "Host.Tests.Node() return rawequal(n:Self(), n) and n:Self() == n",
    "Host.MakeNode() return rawequal(n:Self(), n)",
    "Host.Tests.Node() return rawequal(n.me, n)",
    "Host.Tests.Node() n.id = 5 Host.Keep(n) return rawequal(Host.Kept(), n) and Host.Kept().id == 5",
    "Host.MakeNode() Host.Keep(n) return rawequal(Host.Kept(), n)",
    "Host.Tests.Node() Host.KeepShared(n) return rawequal(Host.KeptShared(), n)",
    // A kept pointer still reaches its object after other objects came and went.
    "Host.Tests.Node() n.id = 9 Host.Keep(n) for i = 1, 300 do Host.Tests.Node():Self() end collectgarbage() "
    "return rawequal(Host.Kept(), n) and Host.Kept().id == 9"));

TEST_F(LuaFixture, ScriptOwnedObjectsAreReleasedByTheCollector) {
    Class<Tracked>(*lua, "Tracked").Ctor<>();
    std::shared_ptr<Tracked> kept;
    // Taking a shared_ptr parameter gives the host joint ownership with the script's userdata.
    Publish(*lua, "Keep", [&kept](std::shared_ptr<Tracked> t) { kept = t; });
    // Both locals are cleared before collecting, so the script no longer holds either object; only
    // b was handed to the host.
    Run("local a = Host.Tracked() local b = Host.Tracked() Host.Keep(b) a = nil b = nil collectgarbage() collectgarbage()");
    EXPECT_EQ(Tracked::live, 1);  // only the host's copy is left
    kept.reset();
    EXPECT_EQ(Tracked::live, 0);
}

TEST_F(LuaFixture, EngineObjectsAreWeak) {
    GameObject* go = GameObject::Create("Player");
    // The global does not keep the engine object alive; destroying it leaves Lua with a value that
    // counts as null.
    lua->SetGlobal("go", go);
    lua->SetGlobal("tr", go->transform());
    EXPECT_EQ(Eval<std::string>("return go.name .. ':' .. tostring(Host.IsNull(go)) .. ':' .. tostring(go.transform == tr)"),
              "Player:false:true");
    Object::DestroyImmediate(go);
    // Destroying the object took its transform along, so both globals are null. A plain nil passes
    // the same test.
    EXPECT_TRUE(Eval<bool>("return Host.IsNull(go) and Host.IsNull(tr) and Host.IsNull(nil)"));
    // Reading a property, calling a method and assigning a property each have to check the target,
    // and the message names the member and the class.
    EXPECT_NE(ErrorOf("local n = go.name").find("attempt to access 'name' of a destroyed Engine.GameObject"), std::string::npos);
    EXPECT_NE(ErrorOf("go:SetActive(true)").find("attempt to access 'SetActive' of a destroyed Engine.GameObject"),
              std::string::npos);
    EXPECT_NE(ErrorOf("tr.position = Host.Engine.Vector3(1, 2, 3)").find("'position' of a destroyed Engine.Transform"),
              std::string::npos);
    // A method fetched before the destruction checks its target too.
    GameObject* other = GameObject::Create("Other");
    lua->SetGlobal("other", other);
    // Stores the bare function in a global, so the later call skips the member lookup, where a
    // check would otherwise take place.
    Run("setActive = other.SetActive");
    Object::DestroyImmediate(other);
    EXPECT_NE(ErrorOf("setActive(other, false)").find("'SetActive' of a destroyed Engine.GameObject"), std::string::npos);
    // Host functions taking a pointer receive null.
    Publish(*lua, "IsGone", [](GameObject* g) { return g == nullptr; });
    // A destroyed object passed as an argument is no error; it turns into a null pointer that the
    // function can test.
    EXPECT_TRUE(Eval<bool>("return Host.IsGone(go)"));
    EXPECT_EQ(Top(), 0);
}

class PlainComponent : public MonoBehaviour {};

TEST_F(LuaFixture, UnpublishedEngineTypesShowAsTheirDeepestPublishedBase) {
    GameObject* go = GameObject::Create("P");
    PlainComponent* c = go->AddComponent<PlainComponent>();
    lua->SetGlobal("c", c);
    // The members come from the published base, and the metatable's name shows which class was
    // chosen.
    EXPECT_TRUE(Eval<bool>("return c.enabled == true and c.gameObject.name == 'P' and getmetatable(c).__name == 'Engine.MonoBehaviour'"));
    // The unpublished type is lost only for display: the value can still be read back as the exact
    // C++ class.
    EXPECT_EQ(lua->GetGlobal<PlainComponent*>("c"), c);
}

TEST_F(LuaFixture, EngineObjectFieldsThroughProperties) {
    // A plain table stands in for the vector, with z left out. The root is at the origin, so the
    // child's world y is 2, printed as 2.0 because it is a float. The child is inactive through
    // its parent, hence "false". The result is a global so that the host can read it afterwards.
    Run(R"(
        local go = Host.Engine.GameObject('Root')
        local child = Host.Engine.GameObject('Child')
        child.transform:SetParent(go.transform)
        child.transform.localPosition = {x = 1, y = 2}
        go:SetActive(false)
        result = tostring(child.transform.parent.gameObject == go) .. tostring(child.activeInHierarchy) .. child.transform.position.y
    )");
    EXPECT_EQ(lua->GetGlobal<std::string>("result"), "truefalse2.0");
    EXPECT_NE(ErrorOf("local go = Host.Engine.GameObject('R') go.activeSelf = true").find("Engine.GameObject.activeSelf is read-only"),
              std::string::npos);
    EXPECT_NE(ErrorOf("local go = Host.Engine.GameObject('R') go.nope = 1").find("Engine.GameObject has no member 'nope'"),
              std::string::npos);
}

// Statics, enums, constants, closed generics, ref/out parameters and varargs.
template <class T>
struct Singleton {
    // Every instantiation has its own counter, so the first call for WindowManager returns 1.
    static inline int sCount = 0;
    static std::string Get() { return DemangleShort(typeid(T)) + std::to_string(++sCount); }
};
struct WindowManager {};
// Main is left out when the enum is published below; values are registered one by one.
enum class EWindowTag { None = 0, Main = 1, Pop = 2 };

TEST_F(LuaFixture, StaticsEnumsGenericsAndExtraResults) {
    // Static, so the address given to the binding stays valid and the lambda can use the variable
    // without capturing it.
    static int volume = 3;
    struct Util {};
    Class<Util>(*lua, "Tarvik.Util")
        .StaticField("volume", &volume)
        .StaticProperty("twice", [] { return volume * 2; })
        .Constant("Version", "1.2")
        .Static("Split", [](int v, Out<int>& tens, int& ones) {
            tens = v / 10;
            // The reference parameter is input and output at once: with 47 and 2 it becomes 2 *
            // 100 + 7 = 207, while tens becomes 4.
            ones = ones * 100 + v % 10;
            return true;
        })
        .Static("Grow", [](Rect& r) { r.width += 1; })
        .Static("Count", [](const std::string& head, const VarArgs& rest) { return head + std::to_string(rest.size()); });
    // A Lua name cannot hold angle brackets, so the type argument is joined with an underscore,
    // giving Singleton_WindowManager.
    Class<Singleton<WindowManager>>(*lua, GenericName("Tarvik.Singleton", {"WindowManager"}))
        .Static("Get", &Singleton<WindowManager>::Get);
    Enum<EWindowTag>(*lua, "Tarvik.EWindowTag").Value("None", EWindowTag::None).Value("Pop", EWindowTag::Pop);
    // A name nested under a class may be published before the class.
    struct Later {};
    // Creates the enclosing name first; publishing the class afterwards must add to that entry and
    // not replace it, or the enum would be lost.
    Enum<EWindowTag>(*lua, "Tarvik.Later.ETag").Value("Pop", EWindowTag::Pop);
    Class<Later>(*lua, "Tarvik.Later").Constant("Kind", "later");

    Run("Host.Tarvik.Util.volume = 5");
    EXPECT_EQ(volume, 5);
    // The property is computed on each read, so it reflects the 5 just written by the script.
    EXPECT_EQ(Eval<int>("return Host.Tarvik.Util.twice"), 10);
    EXPECT_EQ(Eval<std::string>("return Host.Tarvik.Util.Version"), "1.2");
    // The return value comes first, then the output parameters in order. The script passes two
    // arguments, because the pure output parameter is not part of the call.
    EXPECT_EQ(Eval<std::string>("local ok, t, o = Host.Tarvik.Util.Split(47, 2) return tostring(ok) .. t .. ',' .. o"),
              "true4,207");
    // The function returns nothing itself, so the changed rectangle is the first result: width 2 +
    // 1 = 3.
    EXPECT_EQ(Eval<float>("local r = Host.Tarvik.Util.Grow(Host.Engine.Rect(0, 0, 2, 3)) return r.width"), 3.f);
    // A nil in the middle still counts as an argument, which gives three.
    EXPECT_EQ(Eval<std::string>("return Host.Tarvik.Util.Count('n', 1, nil, 'x')"), "n3");
    EXPECT_EQ(Eval<std::string>("return Host.Tarvik.Singleton_WindowManager.Get()"), "WindowManager1");
    EXPECT_EQ(Eval<int>("return Host.Tarvik.EWindowTag.Pop"), 2);
    EXPECT_EQ(Eval<std::string>("return Host.Tarvik.Later.Kind .. Host.Tarvik.Later.ETag.Pop"), "later2");
    EXPECT_TRUE(Eval<bool>("return Tarvik == nil and Util == nil"));  // nothing leaks into _G
}

}  // namespace
}  // namespace LuaTests

namespace LuaTests {
namespace {

struct Row {
    std::string text = "r";
};
struct Table {
    // One row reached in three ways below: by reference, by const reference and as a field.
    Row row;
    Row& GetRow() { return row; }
    const Row& GetConstRow() const { return row; }
};

TEST_F(LuaFixture, ReferenceResultsAreTheObjectAndFieldsAreCopies) {
    // Static, so the address returned to Lua remains valid while the fixture is torn down.
    static Table table;
    Class<Row>(*lua, "Tests.Row").Field("text", &Row::text);
    Class<Table>(*lua, "Tests.Table")
        .Method("GetRow", &Table::GetRow)
        .Method("GetConstRow", &Table::GetConstRow)
        .Field("row", &Table::row);
    Publish(*lua, "TheTable", [] { return &table; });
    // Only the first assignment reaches the C++ object. A const reference and a class-type field
    // are handed over as copies, and changes to those are lost.
    Run("local t = Host.TheTable() t:GetRow().text = 'live' t:GetConstRow().text = 'copy' t.row.text = 'copy too'");
    EXPECT_EQ(table.row.text, "live");
    // Repeated calls that return the same reference give equal values, as with pointers.
    EXPECT_TRUE(Eval<bool>("local t = Host.TheTable() return t:GetRow() == t:GetRow()"));
}

}  // namespace
}  // namespace LuaTests
