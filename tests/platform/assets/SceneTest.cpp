/*
 * Drives scene loading one frame at a time. The fixture writes small scene files and a build list
 * into a temporary folder, points Resources at it and refreshes the list; the tests then ask
 * SceneManager for a load and advance frames by hand. A request takes effect in a later frame, so
 * state is checked both before and after RunFrames. Wake and destroy order is read from the one
 * event list that Probe components append to. The closing tests cover the real build list and text
 * assets loaded by name.
 */
#include <gtest/gtest.h>

#include "AssetsFixture.h"
#include "platform/assets/SceneManager.h"
#include "platform/core/World.h"

namespace AssetsTest {
using namespace Engine;

class SceneFixture : public AssetsFixture {
protected:
    // The Scenes folder must exist before the first Write, because an ofstream does not create
    // missing folders. The root path is set before the refresh so that the list is looked up in
    // this folder.
    void SetUp() override {
        AssetsFixture::SetUp();
        std::filesystem::create_directories(res.path() / "Scenes");
        // A scene's place in this list is its build index: A is 0 and B is 1. With four entries,
        // the index 17 used further down lies past the end.
        Write("Scenes/build.json", R"({"scenes":["A","B","Bad","Broken"]})");
        // A2 refers to id 1, which belongs to another root, so references have to resolve over the
        // whole file and not root by root.
        Write("Scenes/A.json", R"({"format":1,"roots":[
            {"id":1,"name":"A1","components":[{"type":"Test.Probe","fields":{"tag":"A1"}}]},
            {"id":2,"name":"A2","components":[{"id":3,"type":"Test.Kinds","fields":{"go":{"ref":1}}}]}]})");
        // No ids are given here: an object needs one only if something refers to it.
        Write("Scenes/B.json", R"({"format":1,"roots":[
            {"name":"B1","components":[{"type":"Test.Probe","fields":{"tag":"B1","state":1}}],
             "children":[{"name":"B1c","components":[{"type":"Test.Probe","fields":{"tag":"B1c"}}]}]}]})");
        Write("Scenes/Bad.json", R"({"format":1,"roots":[{"id":1,"name":"X"},{"id":1,"name":"Y"}]})");
        Resources::SetRootPath(res.path());
        SceneManager::RefreshBuildScenes();
    }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the next line can read it.
    void Write(const std::string& name, const std::string& text) { std::ofstream(res.path() / name) << text; }
    std::vector<std::string> RootNames(const Scene& s) {
        std::vector<std::string> out;
        for (GameObject* g : s.GetRootGameObjects()) out.push_back(g->name());
        return out;
    }
    TestSupport::TempDir res;
};

TEST_F(SceneFixture, SingleLoadDestroysTheOldSceneBeforeTheNewOneWakes) {
    std::vector<std::string> loaded, changed;
    SceneManager::sceneLoaded().Add([&](Scene s, LoadSceneMode m) {
        loaded.push_back(s.name() + (m == LoadSceneMode::Single ? ":single" : ":additive"));
    });
    SceneManager::activeSceneChanged().Add([&](Scene a, Scene b) { changed.push_back(a.name() + "->" + b.name()); });

    SceneManager::LoadScene("A");
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Untitled");  // switched in the frame's scene step
    RunFrames(1);
    // This handle is kept across the next load to show that it turns invalid once its scene is
    // gone.
    Scene a = SceneManager::GetActiveScene();
    EXPECT_EQ(a.name(), "A");
    EXPECT_EQ(a.buildIndex(), 0);
    EXPECT_EQ(RootNames(a), (std::vector<std::string>{"A1", "A2"}));
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    // Scene objects keep their names and references across roots.
    auto* k = a.GetRootGameObjects()[1]->GetComponent<Kinds>();
    EXPECT_EQ(k->go.get(), a.GetRootGameObjects()[0]);

    // The keeper moves to the world's DontDestroy scene, so the single load below must pass it by:
    // no "OnDestroy keep" may appear and its state must still be 77.
    GameObject* keeper = GameObject::Create("Keeper");
    auto* kept = keeper->AddComponent<Probe>();
    kept->tag = "keep";
    kept->state = 77;
    Object::DontDestroyOnLoad(keeper);

    // Lets the keeper's own Start happen before the list is cleared; otherwise it could turn up in
    // the sequence expected below.
    RunFrames(1);
    Probe::Events().clear();
    SceneManager::LoadScene(1);
    RunFrames(2);
    // The old scene's probe goes before anything new wakes. Awake and OnEnable run as a pair for
    // each object, parent before child, and the Start calls follow once the whole scene is awake.
    EXPECT_EQ(Probe::Events(), (std::vector<std::string>{"OnDestroy A1", "Awake B1", "OnEnable B1", "Awake B1c",
                                                         "OnEnable B1c", "Start B1", "Start B1c"}));
    EXPECT_FALSE(a.IsValid());
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "B");
    EXPECT_EQ(RootNames(SceneManager::GetActiveScene()), (std::vector<std::string>{"B1"}));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->state, 77);
    EXPECT_EQ(keeper->scene(), world->DontDestroyScene());
    EXPECT_EQ(loaded, (std::vector<std::string>{"A:single", "B:single"}));
    EXPECT_EQ(changed, (std::vector<std::string>{"Untitled->A", "A->B"}));
}

TEST_F(SceneFixture, AdditiveLoadKeepsBothAndTheActiveScene) {
    SceneManager::LoadScene("A");
    RunFrames(1);
    SceneManager::LoadScene("B", LoadSceneMode::Additive);
    RunFrames(1);
    // The count is 2 and not 3 because the first, single load replaced the "Untitled" scene.
    EXPECT_EQ(SceneManager::sceneCount(), 2);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "A");
    Scene b = SceneManager::GetSceneByName("B");
    ASSERT_TRUE(b.IsValid());
    EXPECT_EQ(RootNames(b), (std::vector<std::string>{"B1"}));
    EXPECT_EQ(SceneManager::GetSceneByBuildIndex(1), b);
    EXPECT_TRUE(SceneManager::SetActiveScene(b));
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "B");
}

TEST_F(SceneFixture, AsyncLoadFinishesOnALaterFrameWithProgress) {
    auto op = SceneManager::LoadSceneAsync("B");
    ASSERT_TRUE(op);
    EXPECT_FALSE(op->isDone());
    EXPECT_TRUE(op->keepWaiting());
    EXPECT_LT(op->progress(), 1.f);
    int completed = 0;
    // Adding isDone() checks two things at once: a callback fired too early adds 0, and one fired
    // twice gives 2, so only a single call after completion gives 1.
    op->completed().Add([&](AsyncOperation* o) { completed += o->isDone(); });
    const long long start = world->time().frameCount;
    ASSERT_TRUE(RunUntil([&] { return op->isDone(); }, 600));
    EXPECT_GT(world->time().frameCount, start);
    EXPECT_FALSE(op->failed());
    EXPECT_FLOAT_EQ(op->progress(), 1.f);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "B");

    // Held at 0.9 until activation is allowed.
    auto held = SceneManager::LoadSceneAsync("A");
    // Set before any frame runs, so the load has no chance to activate first.
    held->SetAllowSceneActivation(false);
    RunUntil([&] { return held->progress() >= 0.9f; }, 600);
    // The extra frames show that the load is really being held, and was not merely a frame short
    // of finishing.
    RunFrames(3);
    EXPECT_FALSE(held->isDone());
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "B");
    held->SetAllowSceneActivation(true);
    RunFrames(1);
    EXPECT_TRUE(held->isDone());
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "A");
}

TEST_F(SceneFixture, BadScenesLeaveTheCurrentSceneAlone) {
    SceneManager::LoadScene("A");
    RunFrames(1);
    // Counted with A fully loaded, so an equal count at the end proves that the failed loads left
    // no half-built objects behind.
    const size_t objects = world->ObjectCount();
    LogCapture log;
    SceneManager::LoadScene("Bad");
    SceneManager::LoadScene("Missing");
    SceneManager::LoadScene(17);
    SceneManager::LoadScene("Broken");  // listed, no file
    // A bad file is reported through the operation, which still becomes done so that a waiter is
    // released. A negative index gives no operation at all.
    auto op = SceneManager::LoadSceneAsync("Bad");
    EXPECT_FALSE(SceneManager::LoadSceneAsync(-1));
    ASSERT_TRUE(RunUntil([&] { return op->isDone(); }, 600));
    RunFrames(1);
    EXPECT_TRUE(op->failed());
    EXPECT_NE(op->error().find("duplicate id 1"), std::string::npos) << op->error();
    EXPECT_TRUE(log.Contains("Scenes/Bad.json: Y: duplicate id 1", LogType::Error)) << log.Dump();
    EXPECT_TRUE(log.Contains("no scene named 'Missing'", LogType::Error));
    EXPECT_TRUE(log.Contains("no scene with build index 17", LogType::Error));
    EXPECT_TRUE(log.Contains("Scenes/Broken.json", LogType::Error));
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "A");
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(world->ObjectCount(), objects);
}

TEST_F(SceneFixture, PackageScenesLoadFromAParsedTemplate) {
    // The last argument asks for a scene, whose top level is a "roots" array, and not for a
    // template with one "root".
    auto tpl = Read(R"({"roots":[{"name":"P","components":[{"type":"Test.Probe","fields":{"tag":"P"}}]}]})", nullptr, true);
    ASSERT_TRUE(tpl);
    auto op = SceneManager::LoadSceneAsync(tpl, "Main", "P/Scenes/Main");
    // Even with the parsing already done, the switch waits for the next frame like other loads.
    EXPECT_FALSE(op->isDone());
    RunFrames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(SceneManager::GetActiveScene().path(), "P/Scenes/Main");
    EXPECT_EQ(Probe::Events().front(), "Awake P");
}

// The boot scene holds the system's components; the boot tests load it.
TEST(BuiltinResources, ListTheBootSceneAsBuildIndexZero) {
    TestSupport::TempDir dir;
    // There is no fixture here, so the test makes its own world before it uses SceneManager.
    Engine::World w(TestSupport::ManualOptions(dir.path()));
    Resources::SetRootPath(TestSupport::ResourcesDir());
    SceneManager::RefreshBuildScenes();
    ASSERT_GE(SceneManager::sceneCountInBuildSettings(), 1);
    EXPECT_EQ(SceneManager::GetBuildSceneName(0), "Boot");
}

TEST_F(SceneFixture, ResourcesLoadTextAssetsByName) {
    // The file starts with the three-byte UTF-8 byte order mark, which text() must leave out.
    Write("appsettings.txt", "\xEF\xBB\xBF{\"a\":1}");
    Write("language.lua", "return 1");
    auto* t = Resources::Load<TextAsset>("appsettings");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name(), "appsettings");
    EXPECT_EQ(t->text(), "{\"a\":1}");
    // The key with its extension must give the very same object as the key without it, not a
    // second copy.
    EXPECT_EQ(Resources::Load<TextAsset>("appsettings.txt"), t);
    auto* lua = Resources::Load<TextAsset>("language.lua");
    ASSERT_TRUE(lua);
    EXPECT_EQ(lua->text(), "return 1");
    EXPECT_FALSE(Resources::Load<TextAsset>("nothing"));
    // This path climbs out and comes back to a file that exists, so it fails because of the ".."
    // step and not because nothing is there.
    EXPECT_FALSE(Resources::Load<TextAsset>("../" + res.path().filename().string() + "/appsettings"));
    // From here on the earlier pointers must not be used; the next line loads afresh and compares
    // only with null.
    Resources::UnloadAll();
    EXPECT_NE(Resources::Load<TextAsset>("appsettings"), nullptr);
}

}  // namespace AssetsTest
