/*
 * Checks how template JSON becomes live objects. Read parses text into a template, Instantiate
 * builds a copy of a template or of a live object, and the tests look at the fields, references,
 * event bindings, wake order and logs that result. Two tables separate the kinds of bad input: a
 * wrong value is logged and the field keeps its default, while a malformed file gives an error and
 * no template. The remaining tests cover asset lookup in a folder and the type descriptors behind
 * the field names.
 */
#include <gtest/gtest.h>

#include "AssetsFixture.h"

namespace AssetsTest {
using namespace Engine;

namespace {

// Holds the values expected from all_kinds.json. The same checks serve for an instance of the
// template and for a copy of that instance, so both routes must agree. A failing ASSERT here
// leaves only this helper; the calling test goes on.
void ExpectAllKinds(GameObject* root, const TextAsset* hello) {
    ASSERT_TRUE(root);
    auto* k = root->GetComponent<Kinds>();
    ASSERT_TRUE(k);
    Transform* panel = root->transform()->Find("Panel");
    ASSERT_TRUE(panel);
    Transform* button = root->transform()->Find("Panel/Button");
    ASSERT_TRUE(button);
    EXPECT_EQ(root->layer(), 5);
    EXPECT_EQ(root->tag(), "UI");
    // The cast gives null for a plain Transform, so this also proves that the root was built with
    // a RectTransform.
    auto* rt = dynamic_cast<RectTransform*>(root->transform());
    ASSERT_TRUE(rt);
    EXPECT_EQ(rt->anchorMax(), (Vector2{1, 1}));
    EXPECT_EQ(rt->sizeDelta(), (Vector2{-20, -10}));
    EXPECT_EQ(rt->anchoredPosition(), (Vector2{4, 5}));
    // The anchored position carries only x and y, so depth is checked on the local position.
    EXPECT_FLOAT_EQ(rt->localPosition().z, 6);
    EXPECT_EQ(rt->localScale(), (Vector3{2, 2, 1}));
    // This is the sine of 45 degrees, the z part of a quaternion that turns 90 degrees about z.
    EXPECT_NEAR(rt->localRotation().z, 0.70710677f, 1e-6);
    EXPECT_EQ(panel->localPosition(), (Vector3{1, 0, 0}));

    EXPECT_TRUE(k->b);
    // The lowest int32 must be accepted; the content table below checks that one above the highest
    // is refused.
    EXPECT_EQ(k->i32, INT32_MIN);
    // This is 2^53 + 1, which a double cannot hold. A reader that passed integers through double
    // would give 9007199254740992.
    EXPECT_EQ(k->i64, 9007199254740993LL);
    EXPECT_FLOAT_EQ(k->f, 1.5f);
    EXPECT_DOUBLE_EQ(k->d, 2.25);
    EXPECT_EQ(k->s, "héllo 你好");
    EXPECT_EQ(k->mode, EMode::High);
    EXPECT_EQ(k->v2, (Vector2{1, 2}));
    EXPECT_EQ(k->v3, (Vector3{1, 2, 3}));
    EXPECT_EQ(k->v4.w, 4);
    EXPECT_EQ(k->q.w, 1);
    EXPECT_EQ(k->c, (Color{0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(k->go.get(), panel->gameObject());
    EXPECT_EQ(k->tr.get(), panel);
    // The two Kinds components point at each other, so references must be filled in for both
    // directions, whichever component is built first.
    EXPECT_EQ(k->other.get(), panel->gameObject()->GetComponent<Kinds>());
    EXPECT_EQ(k->other->other.get(), k);
    EXPECT_EQ(k->other->mode, EMode::Low);
    EXPECT_EQ(k->text.get(), hello);
    // The same asset is reached through a Ref<Object>, so the untyped reference must lead to the
    // identical object.
    EXPECT_EQ(k->any.get(), hello);
    EXPECT_EQ(k->wait.waitArea.get(), button->gameObject());
    EXPECT_TRUE(k->wait.waitNeedBg);
    EXPECT_EQ(k->ints, (std::vector<int32_t>{1, 2, 3}));
    // std::vector<bool> packs its bits and has no addressable elements, so code that works through
    // element pointers cannot handle this field.
    EXPECT_EQ(k->flags, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(k->strs, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(k->params.size(), 2u);
    EXPECT_EQ(k->params[0].engineObj.get(), button->gameObject());
    // Param holds a list of Param, so this checks records nested in records of their own type.
    ASSERT_EQ(k->params[1].arrObj.size(), 2u);
    EXPECT_EQ(k->params[1].arrObj[0].intVal, 4);
    EXPECT_FLOAT_EQ(k->params[1].arrObj[1].floatVal, 0.5f);
    ASSERT_EQ(k->objs.size(), 3u);
    EXPECT_EQ(k->objs[0].get(), root);
    // An empty reference keeps its place in the list, so the button stays at index 2.
    EXPECT_FALSE(k->objs[1]);
    EXPECT_EQ(k->objs[2].get(), button->gameObject());
    EXPECT_EQ(k->onClick.GetPersistentEventCount(), 3);
    // The field is not authored and not copied, so it shows the initial value of 5 on each new
    // object.
    EXPECT_EQ(k->runtime, 5);

    Transform* hidden = root->transform()->Find("Hidden");
    ASSERT_TRUE(hidden);
    // Find has to reach inactive children too, or the line above would already have failed.
    EXPECT_FALSE(hidden->gameObject()->activeSelf());
    auto* probe = hidden->gameObject()->GetComponent<Probe>();
    ASSERT_TRUE(probe);
    EXPECT_FALSE(probe->enabled());
    EXPECT_EQ(probe->tag, "hidden");
}

}  // namespace

TEST_F(AssetsFixture, EveryFieldKindReadsAndSurvivesALiveCopy) {
    auto tpl = Read(ReadFixture("all_kinds.json"));
    ASSERT_TRUE(tpl);
    // Loaded by key through the fixture's resolver, to compare by pointer with what the template's
    // own references resolved to.
    auto* hello = assets->Load<TextAsset>("texts/hello");
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->name(), "hello");
    EXPECT_EQ(hello->text(), "hello world");
    // The text has 11 characters but the data has 14 bytes: bytes() keeps what text() leaves out.
    EXPECT_EQ(hello->bytes().size(), 14u);

    GameObject* a = Instantiate(*tpl);
    EXPECT_EQ(a->name(), "Window(Clone)");
    ExpectAllKinds(a, hello);

    // Changed on the original so that finding 5 again in the copy proves the value was not carried
    // over.
    a->GetComponent<Kinds>()->runtime = 99;
    GameObject* b = Instantiate(a);
    EXPECT_EQ(b->name(), "Window(Clone)(Clone)");
    ExpectAllKinds(b, hello);
    // In-tree references point into the copy, never back at the original.
    EXPECT_NE(b->GetComponent<Kinds>()->go.get(), a->GetComponent<Kinds>()->go.get());
}

TEST_F(AssetsFixture, InstancesGetTheirOwnTreeAndShareAssets) {
    auto tpl = Read(ReadFixture("all_kinds.json"));
    ASSERT_TRUE(tpl);
    GameObject* a = Instantiate(*tpl);
    GameObject* b = Instantiate(*tpl);
    auto* ka = a->GetComponent<Kinds>();
    auto* kb = b->GetComponent<Kinds>();
    EXPECT_NE(ka->go.get(), kb->go.get());
    // Comparing parents shows that each reference leads into its own instance, not just that the
    // two pointers differ.
    EXPECT_EQ(ka->go->transform()->parent(), a->transform());
    EXPECT_EQ(kb->go->transform()->parent(), b->transform());
    EXPECT_EQ(kb->other->other.get(), kb);
    EXPECT_TRUE(ka->text);
    EXPECT_EQ(ka->text.get(), kb->text.get());
    // An unloaded asset reads as none in every instance.
    assets->UnloadAll();
    // The Ref itself is untouched; it tests as empty because the asset it names is gone.
    EXPECT_FALSE(ka->text);
    EXPECT_FALSE(kb->any);
}

TEST_F(AssetsFixture, EventBindingsCallTheNamedMethodWithTheirArgument) {
    auto tpl = Read(ReadFixture("all_kinds.json"));
    ASSERT_TRUE(tpl);
    GameObject* root = Instantiate(*tpl);
    auto* k = root->GetComponent<Kinds>();
    // Fetched before Invoke because Panel is destroyed later, and the reference in k can no longer
    // give it then.
    auto* panelKinds = k->other.get();
    GameObject* button = root->transform()->Find("Panel/Button")->gameObject();
    int runtimeCalls = 0;
    k->onClick.AddListener([&] { ++runtimeCalls; });
    // The event has three saved calls. Two land on the panel's Kinds in the order checked below,
    // one turns the button off, and the listener added at run time is called as well.
    k->onClick.Invoke();
    EXPECT_EQ(panelKinds->calls, (std::vector<std::string>{"click", "label:ok"}));
    EXPECT_FALSE(button->activeSelf());
    EXPECT_EQ(runtimeCalls, 1);
    // A call without an argument gets the event's own.
    k->onToggle.Invoke(true);
    k->onToggle.Invoke(false);
    EXPECT_EQ(k->calls, (std::vector<std::string>{"toggle:true", "toggle:false"}));
    // A destroyed target is skipped.
    Object::DestroyImmediate(panelKinds->gameObject());
    // Destroying Panel took the Button child with it, so panelKinds and button must not be read
    // any more. The listener's count reaching 2 shows that a lost target does not stop the rest of
    // the event.
    k->onClick.Invoke();
    EXPECT_EQ(runtimeCalls, 2);
}

TEST_F(AssetsFixture, CopyWakesAfterItIsBuiltNamedAndParented) {
    const char* text = R"({"root":{"name":"W","components":[{"type":"Test.Probe","fields":{"tag":"root","state":3}}],
        "children":[{"name":"C","components":[{"type":"Test.Probe","fields":{"tag":"child"}}]},
                    {"name":"Off","active":false,"components":[{"type":"Test.Probe","fields":{"tag":"off"}}]}]}})";
    auto tpl = Read(text);
    ASSERT_TRUE(tpl);
    GameObject* parent = GameObject::Create("Layer");
    GameObject* w = Instantiate(*tpl, parent->transform());
    auto* probe = w->GetComponent<Probe>();
    // Probe stores these values inside Awake, so they show what was already in place at that
    // moment. stateAtAwake starts at -1, so 3 can only come from a field set before waking.
    EXPECT_EQ(probe->parentAtAwake.get(), parent->transform());
    EXPECT_EQ(probe->nameAtAwake, "W(Clone)");
    EXPECT_EQ(probe->stateAtAwake, 3);
    // The inactive child is absent, and no Start is listed because no frame has run yet.
    EXPECT_EQ(Probe::Events(), (std::vector<std::string>{"Awake root", "OnEnable root", "Awake child", "OnEnable child"}));
    w->transform()->Find("Off")->gameObject()->SetActive(true);
    EXPECT_EQ(Probe::Events().back(), "OnEnable off");

    // Under an inactive parent nothing wakes until the parent activates.
    Probe::Events().clear();
    GameObject* off = GameObject::Create("OffLayer");
    off->SetActive(false);
    // The copy's own active flag is not what holds it back here: the inactive parent alone keeps
    // Awake from running.
    GameObject* w2 = Instantiate(*tpl, off->transform());
    EXPECT_TRUE(Probe::Events().empty());
    EXPECT_FALSE(w2->activeInHierarchy());
    off->SetActive(true);
    EXPECT_EQ(Probe::Events().front(), "Awake root");
}

TEST_F(AssetsFixture, LiveCopyKeepsOutsideReferencesAndPosesLikeTheEngine) {
    RegisterTestTypes();
    GameObject* outside = GameObject::Create("Outside");
    GameObject* parent = GameObject::Create("Parent");
    // The offset makes world and local pose differ: the original sits at (1,2,3) locally and at
    // (11,2,3) in the world, so the checks below can tell which one was used.
    parent->transform()->SetLocalPosition({10, 0, 0});
    GameObject* orig = GameObject::Create("Orig", parent->transform());
    orig->transform()->SetLocalPosition({1, 2, 3});
    auto* k = orig->AddComponent<Kinds>();
    // One reference leaves the copied tree and the next stays inside it. The first must be kept as
    // it is, the second must be moved over to the copy.
    k->go = outside;
    k->other = k;
    k->runtime = 42;
    // Without a registered type there is nothing to copy this component by; it is logged and left
    // out while the rest of the object is still copied.
    orig->AddComponent<Unregistered>();
    LogCapture log;
    GameObject* copy = Instantiate(orig);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(log.Contains("Unregistered", LogType::Error)) << log.Dump();
    EXPECT_FALSE(copy->GetComponent<Unregistered>());
    auto* kc = copy->GetComponent<Kinds>();
    EXPECT_EQ(kc->go.get(), outside);
    EXPECT_EQ(kc->other.get(), kc);
    EXPECT_EQ(kc->runtime, 5);
    // No parent: the original's world pose; a parent without keeping: its local pose.
    EXPECT_EQ(copy->transform()->parent(), nullptr);
    EXPECT_EQ(copy->transform()->position(), (Vector3{11, 2, 3}));
    GameObject* local = Instantiate(orig, parent->transform(), false);
    EXPECT_EQ(local->transform()->localPosition(), (Vector3{1, 2, 3}));
    GameObject* other = GameObject::Create("Other");
    other->transform()->SetLocalPosition({-5, 0, 0});
    // Keeping the world pose under a parent at x = -5 means that the local x has to become 16.
    GameObject* kept = Instantiate(orig, other->transform(), true);
    EXPECT_EQ(kept->transform()->position(), (Vector3{11, 2, 3}));
    // A component copies its object and gives the copy's component.
    Kinds* kk = Instantiate(k, nullptr);
    ASSERT_TRUE(kk);
    EXPECT_NE(kk, k);
    EXPECT_EQ(kk->gameObject()->name(), "Orig(Clone)");
    // If the component asked for cannot be copied there is nothing to return, so the copy of its
    // object must not stay behind either.
    const size_t before = ObjectCount();
    EXPECT_FALSE(Instantiate(orig->GetComponent<Unregistered>()));
    EXPECT_EQ(ObjectCount(), before);
    // Copying under the original's own child works (the copy is built first).
    GameObject* nested = Instantiate(orig, orig->transform());
    EXPECT_EQ(nested->transform()->parent(), orig->transform());
    // Had the copy been attached before its children were gathered, it could have ended up
    // containing itself.
    EXPECT_EQ(nested->transform()->childCount(), 0);
}

// ---- content problems: logged, the rest kept --------------------------------------------------------

struct ContentCase {
    const char* fields;  // the "fields" of a Test.Kinds component
    // Searched for as a part of the logged line, so a row may leave out the path in front.
    const char* message;
    LogType type;
    int32_t i32;         // i32 after reading (default 7)
    const char* s;       // s after reading (default "default")
};

class ContentProblems : public AssetsFixture, public ::testing::WithParamInterface<ContentCase> {};

TEST_P(ContentProblems, AreLoggedAndTheDefaultKept) {
    const ContentCase& c = GetParam();
    // The root always has id 1, so a row can write {"ref":1} to point at a GameObject.
    std::string text = std::string(R"({"root":{"id":1,"name":"R","components":[{"type":"Test.Kinds","fields":)") + c.fields + "}]}}";
    LogCapture log;
    auto tpl = Read(text);
    // A bad value does not fail the read; the template exists and can be instantiated.
    ASSERT_TRUE(tpl) << log.Dump();
    EXPECT_TRUE(log.Contains(c.message, c.type)) << log.Dump();
    GameObject* go = Instantiate(*tpl);
    auto* k = go->GetComponent<Kinds>();
    ASSERT_TRUE(k);
    EXPECT_EQ(k->i32, c.i32);
    EXPECT_EQ(k->s, c.s);
}

// The numeric rows sit at edges: 2147483648 is one above the int32 maximum, 1.5 must not be
// rounded, and 1e39 fits a double but is above the largest float, about 3.4e38. Types are not
// converted, so 1 is no bool. Rows that also set a good field, such as "s":"ok" or "i32":1, show
// that the neighbours of a bad field are still read. An unknown or non-authored field is only a
// warning.
INSTANTIATE_TEST_SUITE_P(
    Table, ContentProblems,
    ::testing::Values(
        ContentCase{R"({"nope":1,"i32":3})", "R [Test.Kinds].nope: unknown field of Test.Kinds", LogType::Warning, 3, "default"},
        ContentCase{R"({"i32":"x","s":"ok"})", "R [Test.Kinds].i32: expected int32 in range, got string \"x\"", LogType::Error, 7, "ok"},
        ContentCase{R"({"i32":2147483648})", "expected int32 in range", LogType::Error, 7, "default"},
        ContentCase{R"({"i32":1.5})", "expected int32 in range", LogType::Error, 7, "default"},
        ContentCase{R"({"s":5,"i32":1})", "expected string, got number 5", LogType::Error, 1, "default"},
        ContentCase{R"({"f":1e39})", "expected a finite float", LogType::Error, 7, "default"},
        ContentCase{R"({"mode":"Huge"})", "expected enum EMode member name or number", LogType::Error, 7, "default"},
        ContentCase{R"({"v3":[1,2]})", "expected Vector3 as 3 numbers", LogType::Error, 7, "default"},
        ContentCase{R"({"b":1})", "expected bool, got number 1", LogType::Error, 7, "default"},
        ContentCase{R"({"text":{"asset":"texts/missing"}})", "asset \"texts/missing\" (TextAsset) not found", LogType::Error, 7, "default"},
        ContentCase{R"({"text":{"asset":"../secret"}})", "not a valid asset key", LogType::Error, 7, "default"},
        ContentCase{R"({"go":{"asset":"texts/hello"}})", "expected Ref<GameObject> (an object of the file)", LogType::Error, 7, "default"},
        ContentCase{R"({"other":{"ref":1}})", "expected Ref<Kinds>, id 1 is a GameObject", LogType::Error, 7, "default"},
        ContentCase{R"({"text":{"builtin":"nothing"}})", "builtin resource string \"nothing\" (TextAsset) not found", LogType::Error, 7, "default"},
        ContentCase{R"({"ints":[1,"two",3]})", "ints[1]: expected int32 in range, got string \"two\"", LogType::Error, 7, "default"},
        ContentCase{R"({"onClick":[{"target":{"ref":1},"method":"Fly"}]})", "Engine.GameObject has no bindable method \"Fly\"", LogType::Error, 7, "default"},
        ContentCase{R"({"runtime":3})", "not an authored field", LogType::Warning, 7, "default"}));

TEST_F(AssetsFixture, UnknownComponentTypeIsSkippedByName) {
    LogCapture log;
    // The "any" field refers to id 2, which belongs to the skipped component. The file does have
    // that id, so the reference reads as none and does not fail the file, unlike an id that is
    // found nowhere.
    auto tpl = Read(R"({"root":{"id":1,"name":"R","components":[{"id":2,"type":"Tarvik.Nowhere"},
        {"type":"Test.Kinds","fields":{"any":{"ref":2},"i32":9}},{"type":"Engine.Transform"}]}})");
    ASSERT_TRUE(tpl);
    EXPECT_TRUE(log.Contains("unknown component type \"Tarvik.Nowhere\"; component skipped", LogType::Error)) << log.Dump();
    EXPECT_TRUE(log.Contains("the transform is given by \"transform\"", LogType::Error));
    GameObject* go = Instantiate(*tpl);
    // The two are the transform that the object has anyway and the Kinds component; the listed
    // Engine.Transform adds no second one.
    ASSERT_EQ(go->Components().size(), 2u);
    EXPECT_EQ(go->GetComponent<Kinds>()->i32, 9);
    EXPECT_FALSE(go->GetComponent<Kinds>()->any);
}

// ---- malformed files: an error, nothing built ----------------------------------------------------

struct MalformedCase {
    // An owning string, because the last two rows of the table are built at run time.
    std::string text;
    const char* error;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MalformedCase. It prints the short error in place of the input, which in one row is longer than
// kMaxBytes.
void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.error; }

class Malformed : public AssetsFixture, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(Malformed, GivesAClearErrorAndNoObjects) {
    const size_t before = ObjectCount();
    std::string error;
    LogCapture log;
    // The same message must reach both the caller's string and the log.
    auto tpl = Read(GetParam().text, &error);
    EXPECT_FALSE(tpl);
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
    EXPECT_TRUE(log.Contains(GetParam().error, LogType::Error));
    EXPECT_EQ(ObjectCount(), before);
}

// An id that the file does not have fails the whole file, whereas a reference to the wrong type in
// the table above is only logged. The 300 nested brackets are valid JSON, so depth alone is the
// reason there. The last row is one byte over the limit and holds only spaces; getting "file too
// large" and not "invalid JSON" shows that size is checked before parsing.
INSTANTIATE_TEST_SUITE_P(
    Table, Malformed,
    ::testing::Values(
        MalformedCase{"", "test: invalid JSON"},
        MalformedCase{R"({"root":{"name":"x",}})", "invalid JSON"},
        MalformedCase{"[1,2]", "the document is not a JSON object"},
        MalformedCase{R"({"format":2,"root":{}})", "unsupported format number 2"},
        MalformedCase{R"({"roots":[]})", "a scene, not a template"},
        MalformedCase{R"({"root":[]})", "an object entry must be a JSON object"},
        MalformedCase{R"({"root":{"children":{}}})", "\"children\" must be an array"},
        MalformedCase{R"({"root":{"components":[{"fields":{}}]}})", "a component without a \"type\" name"},
        MalformedCase{R"({"root":{"id":1,"children":[{"id":1}]}})", "duplicate id 1"},
        MalformedCase{R"({"root":{"id":"a"}})", "id must be an integer"},
        MalformedCase{R"({"root":{"name":"R","components":[{"type":"Test.Kinds","fields":{"go":{"ref":42}}}]}})",
                      "R [Test.Kinds].go: reference to id 42 which the file does not have"},
        MalformedCase{R"({"root":{"components":[{"type":"Test.Kinds","fields":{"onClick":[{"target":{"ref":9},"method":"M"}]}}]}})",
                      "reference to id 9"},
        MalformedCase{std::string(300, '[') + std::string(300, ']'), "nested deeper than 256 levels"},
        MalformedCase{std::string(TemplateReader::kMaxBytes + 1, ' '), "file too large"}));

TEST_F(AssetsFixture, AFailingSetterLeavesNothingBehind) {
    // The setter that throws sits on the child, so the root and its Probe belong to the same
    // failed build and must be removed with it.
    auto tpl = Read(R"({"root":{"name":"R","components":[{"type":"Test.Probe"}],
        "children":[{"name":"C","components":[{"type":"Test.Throwing","fields":{"value":-1}}]}]}})");
    ASSERT_TRUE(tpl);
    const size_t before = ObjectCount();
    LogCapture log;
    // The exception must not escape: it becomes a null result and a log line that carries its
    // text.
    EXPECT_FALSE(Instantiate(*tpl));
    EXPECT_TRUE(log.Contains("Instantiate test: negative value", LogType::Error)) << log.Dump();
    EXPECT_EQ(ObjectCount(), before);
    // Nothing was awake yet, so neither an Awake nor an OnDestroy may be recorded.
    EXPECT_TRUE(Probe::Events().empty());
    auto ok = Read(R"({"root":{"name":"R","components":[{"type":"Test.Throwing","fields":{"value":4}}]}})");
    GameObject* go = Instantiate(*ok);
    ASSERT_TRUE(go);
    EXPECT_EQ(go->GetComponent<Throwing>()->value(), 4);
}

TEST_F(AssetsFixture, ABadArrayItemKeepsTheItemDefault) {
    auto tpl = Read(R"({"root":{"name":"R","components":[{"type":"Test.Kinds","fields":{"ints":[1,"two",3],"v3":[1,2,3]}}]}})");
    ASSERT_TRUE(tpl);
    auto* k = Instantiate(*tpl)->GetComponent<Kinds>();
    // The bad item becomes 0, the default of an int32 item, and not the 7 that the i32 field
    // starts with. Its place is kept, so 3 stays at index 2.
    EXPECT_EQ(k->ints, (std::vector<int32_t>{1, 0, 3}));
    EXPECT_EQ(k->v3, (Vector3{1, 2, 3}));
}

TEST_F(AssetsFixture, ScenesAndTemplatesAreNotMixedUp) {
    std::string error;
    auto scene = Read(R"({"roots":[{"name":"A"},{"name":"B"}]})", &error, true);
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->roots().size(), 2u);
    LogCapture log;
    // Two roots leave no single object to return, so the call is refused and logged.
    EXPECT_FALSE(Instantiate(*scene));
    EXPECT_TRUE(log.Contains("a template has exactly one root", LogType::Error));
    EXPECT_FALSE(Read(R"({"root":{}})", &error, true));
    EXPECT_NE(error.find("a template, not a scene"), std::string::npos);
}

TEST_F(AssetsFixture, TemplateAssetsResolveThroughTheFolderAndCyclesAreRefused) {
    TestSupport::TempDir tmp;
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(tmp.path() / name) << text;
    };
    write("item.json", R"({"root":{"name":"Item"}})");
    // The template names itself as an asset, the shortest possible cycle.
    write("self.json", R"({"root":{"name":"Self","components":[{"type":"Test.Kinds","fields":{"any":{"asset":"self"}}}]}})");
    FolderAssetResolver folder(tmp.path());
    auto* item = folder.Load<TemplateAsset>("item");
    ASSERT_TRUE(item);
    // One file must give one asset, whichever way its key is written; two objects would break
    // comparison by pointer.
    EXPECT_EQ(folder.Load<TemplateAsset>("item.json"), item);
    GameObject* go = Instantiate(*item);
    EXPECT_EQ(go->name(), "Item(Clone)");
    LogCapture log;
    auto* self = folder.Load<TemplateAsset>("self");
    // Only the reference that closes the cycle is refused; the template itself still loads.
    ASSERT_TRUE(self);
    EXPECT_TRUE(log.Contains("a cycle of assets", LogType::Error)) << log.Dump();
    // Keys must be plain relative paths with forward slashes: parent steps, absolute paths,
    // backslashes, "." steps and doubled slashes are refused.
    for (const char* bad : {"../item", "/etc/passwd", "a\\b", "", "./item", "x//y"})
        EXPECT_FALSE(folder.Load<TemplateAsset>(bad)) << bad;
}

TEST_F(AssetsFixture, DescriptorsListFieldsAndMethods) {
    const TypeInfo* t = TypeInfo::Find("Kinds");
    ASSERT_TRUE(t);
    // The short name and the full registered name must lead to the same descriptor, so pointers
    // can be compared to compare types.
    EXPECT_EQ(t, TypeInfo::Find("Test.Kinds"));
    EXPECT_EQ(t->base(), TypeInfo::Get<MonoBehaviour>());
    EXPECT_TRUE(t->IsSubclassOf(*TypeInfo::Get<Behaviour>()));
    const FieldInfo* f = t->FindField("mode");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->kind(), FieldKind::Enum);
    EXPECT_EQ(f->type().Describe(), "enum EMode");
    EXPECT_EQ(t->FindField("params")->type().Describe(), "array of record Param");
    // The search goes on into base types, and owner() names the type that declares the field.
    EXPECT_EQ(t->FindField("enabled")->owner(), TypeInfo::Get<Behaviour>());
    // The field is registered for scripts alone, which is why the content table expects a warning
    // when a file sets it.
    EXPECT_FALSE(t->FindField("runtime")->IsAuthored());
    EXPECT_TRUE(t->FindField("runtime")->IsScript());
    // SetActive belongs to GameObject, and a component's type must not offer the methods of the
    // object it sits on.
    EXPECT_TRUE(t->FindMethod("SetActive") == nullptr);
    EXPECT_TRUE(TypeInfo::Get<GameObject>()->FindMethod("SetActive"));
    GameObject* go = GameObject::Create("X");
    auto* k = go->AddComponent<Kinds>();
    EXPECT_EQ(TypeInfo::Of(*k), t);
    *t->FindField("s")->Ptr<std::string>(t->Cast(k)) = "direct";
    EXPECT_EQ(k->s, "direct");
    // Asking for the wrong type gives null; the stored string is not reinterpreted as an int.
    EXPECT_EQ(t->FindField("s")->Ptr<int>(t->Cast(k)), nullptr);
    // A type can be registered only once, even under a new name, so RegisterTestTypes has to guard
    // against repeated calls.
    EXPECT_THROW(TypeInfo::Register<Kinds>("Test.Again"), std::logic_error);
}

}  // namespace AssetsTest
