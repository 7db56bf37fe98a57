/*
 * Lets a tester drive a dragon animation from the keyboard. Update turns key presses into a state
 * number, which SetState writes to both animators, and for two of the keys Activate also switches
 * on an object from gos. RestDragonState returns the first animator to 0. The remaining functions
 * make the class known to the type registry and to Lua.
 */
#include "TestDrAnime/TestDrAnime.h"

#include <mutex>
#include <string>

#include "platform/core/Application.h"
#include "platform/core/Debug.h"
#include "platform/core/TypeInfo.h"
#include "platform/lua/Lua.h"

using namespace Engine;

namespace {
// Highest index used by Update is 2, so three entries are required.
constexpr size_t kGosUsed = 3;
}

void TestDrAnime::SetState(int state) {
    if (Animator* a = animator.get()) a->SetInteger(kParameter, state);
    if (Animator* a = animator1.get()) a->SetInteger(kParameter, state);
}

// Demands the full list even for index 0: with two objects, Q still changes the state but only
// logs an error here.
void TestDrAnime::Activate(size_t index) {
    if (gos.size() < kGosUsed) {
        Debug::LogError("TestDrAnime: gos holds " + std::to_string(gos.size()) + " objects, 3 are needed");
        return;
    }
    if (GameObject* go = gos[index].get()) go->SetActive(true);
}

// The checks are independent. With Q and P in one frame both objects go on and the state ends at
// 3; S or L then overrides it with 1.
void TestDrAnime::Update() {
    if (Input::GetKeyDown(KeyCode::Q)) {
        SetState(2);
        Activate(0);
    }
    if (Input::GetKeyDown(KeyCode::P)) {
        SetState(3);
        Activate(2);
    }
    if (Input::GetKeyDown(KeyCode::S)) SetState(1);
    if (Input::GetKeyDown(KeyCode::L)) SetState(1);
}

// animator1 is left in its current state.
void TestDrAnime::RestDragonState() {
    if (Animator* a = animator.get()) a->SetInteger(kParameter, 0);
    Debug::LogError("DragonState");
}

void RegisterTestDrAnimeTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterCoreTypes();
        TypeInfo::Register<TestDrAnime, MonoBehaviour>("TestDrAnime")
            .Field("animator", &TestDrAnime::animator)
            .Field("animator1", &TestDrAnime::animator1)
            .Field("gos", &TestDrAnime::gos)
            .Method("RestDragonState", &TestDrAnime::RestDragonState);
    });
}

void PublishTestDrAnime(Lua::LuaState& lua) {
    Lua::Class<TestDrAnime>(lua, "TestDrAnime")
        .Base<MonoBehaviour>()
        .Property("animator", [](const TestDrAnime& t) { return t.animator.get(); },
                  [](TestDrAnime& t, Animator* a) { t.animator = Ref<Animator>(a); })
        .Property("animator1", [](const TestDrAnime& t) { return t.animator1.get(); },
                  [](TestDrAnime& t, Animator* a) { t.animator1 = Ref<Animator>(a); })
        .Property("gos",
                  [](const TestDrAnime& t) {
                      std::vector<GameObject*> out;
                      // Empty entries stay in as null, so script indexes match gos.
                      for (const auto& r : t.gos) out.push_back(r.get());
                      return out;
                  },
                  [](TestDrAnime& t, std::vector<GameObject*> gos) {
                      // Replaces the whole list; it does not append.
                      t.gos.clear();
                      for (GameObject* go : gos) t.gos.emplace_back(go);
                  })
        .Method("RestDragonState", &TestDrAnime::RestDragonState);
}
