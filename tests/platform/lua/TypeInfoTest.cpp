// Fields declared in TypeInfo with the Script flag, exposed through Class<T>::ScriptFields().
#include "LuaFixture.h"

#include "platform/core/GameObject.h"
#include "platform/core/TypeInfo.h"

using namespace Engine;
using namespace Engine::Lua;

namespace LuaTests {
namespace {

// Checks that fields declared in TypeInfo can be read, assigned and converted from script without
// being listed again for Lua. RegisterTypes describes Stats and Mover to TypeInfo once for the
// whole process. Each test then builds a Class<Mover> on its own Lua state, where ScriptFields()
// takes over the flagged fields, and works with a real component on a GameObject from both sides.
struct Stats {
    int hp = 10;
    std::string label = "x";
};

// The fields cover different conversions: float, integer, vector, object reference, list and a
// nested struct. hidden and Level() are there for the cases without script access and without a
// setter.
class Mover : public MonoBehaviour {
public:
    float speed = 1.5f;
    long long lives = 3;
    Vector3 dir{1, 0, 0};
    Ref<GameObject> target;
    std::vector<int> steps{1, 2};
    Stats stats;
    int hidden = 0;
    int Level() const { return 9; }
};

void RegisterTypes() {
    // Both tests call this function while TypeInfo keeps its entries between them, so the flag
    // prevents a second registration.
    static bool done = false;
    if (done) return;
    done = true;
    RegisterCoreTypes();
    // Two flags combined. hidden is registered below without them, which is why scripts read it as
    // nil.
    const FieldFlag both = FieldFlag::Authored | FieldFlag::Script;
    TypeInfo::Register<Stats>("Tests.Stats").Field("hp", &Stats::hp, both).Field("label", &Stats::label, both);
    TypeInfo::Register<Mover, MonoBehaviour>("Tests.Mover")
        .Field("speed", &Mover::speed, both)
        .Field("lives", &Mover::lives, both)
        .Field("dir", &Mover::dir, both)
        .Field("target", &Mover::target, both)
        .Field("steps", &Mover::steps, both)
        .Field("stats", &Mover::stats, both)
        .Field("hidden", &Mover::hidden)
        .Property("level", &Mover::Level, nullptr);
}

TEST_F(LuaFixture, ScriptFieldsFromTypeInfo) {
    RegisterTypes();
    Class<Mover>(*lua, "Tests.Mover").Base<MonoBehaviour>().ScriptFields();
    GameObject* go = GameObject::Create("M");
    GameObject* other = GameObject::Create("Target");
    Mover* m = go->AddComponent<Mover>();
    lua->SetGlobal("m", m);
    lua->SetGlobal("other", other);
    // Lua prints floats with a decimal point, hence 1.0 for dir.x but 3 for the integer lives. The
    // first nil is the empty target, the last one is hidden.
    EXPECT_EQ(Eval<std::string>("return m.speed .. ',' .. m.lives .. ',' .. m.dir.x .. ',' .. tostring(m.target) .. ',' "
                                ".. #m.steps .. ',' .. m.stats.hp .. ',' .. m.level .. ',' .. tostring(m.hidden)"),
              "1.5,3,1.0,nil,2,10,9,nil");
    // Tables are converted to the field's type on assignment: dir leaves out z and ends up as {0,
    // 2, 0}, and stats is filled by field name. The integer 4 is accepted for the float speed.
    Run("m.speed = 4 m.lives = 7 m.dir = {x = 0, y = 2} m.target = other m.steps = {5, 6, 7} "
        "m.stats = {hp = 1, label = 'boss'}");
    EXPECT_EQ(m->speed, 4.f);
    EXPECT_EQ(m->lives, 7);
    EXPECT_EQ(m->dir, (Vector3{0, 2, 0}));
    EXPECT_EQ(m->target.get(), other);
    EXPECT_EQ(m->steps, (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(m->stats.label, "boss");
    EXPECT_TRUE(Eval<bool>("return m.target == other and m.gameObject.name == 'M'"));
    EXPECT_NE(ErrorOf("m.level = 1").find("Tests.Mover.level is read-only"), std::string::npos);
    // m is a component and not a GameObject, so the reference type is checked at the assignment
    // and not at a later use.
    EXPECT_NE(ErrorOf("m.target = m").find("Engine.GameObject expected"), std::string::npos);
    EXPECT_NE(ErrorOf("m.lives = 'many'").find("number expected, got string"), std::string::npos);
    EXPECT_EQ(Top(), 0);
}

TEST_F(LuaFixture, ComponentsByTypeNameOrClass) {
    RegisterTypes();
    Class<Mover>(*lua, "Tests.Mover").Base<MonoBehaviour>().ScriptFields();
    GameObject* go = GameObject::Create("M");
    lua->SetGlobal("go", go);
    // No Mover has been added yet, so the registered name gives nil and no error; a name that is
    // not registered raises one, as the last check shows.
    EXPECT_TRUE(Eval<bool>("return go:GetComponent('Tests.Mover') == nil and go:GetComponent('Transform') == go.transform"));
    Run("m = go:AddComponent(Host.Tests.Mover)");
    // Comparing pointers shows that the script received the very component that is attached to go.
    EXPECT_EQ(lua->GetGlobal<Mover*>("m"), go->GetComponent<Mover>());
    EXPECT_TRUE(Eval<bool>("return go:GetComponent('Tests.Mover') == m and m:GetComponent(Host.Tests.Mover) == m and m.speed == 1.5"));
    EXPECT_NE(ErrorOf("go:GetComponent('Nope')").find("unknown type Nope"), std::string::npos);
}

}  // namespace
}  // namespace LuaTests
