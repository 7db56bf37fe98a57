// The slot-game pools and click components from real Lua.
#include <gtest/gtest.h>

#include "HUD/Common/Utils/Kolvo/KolvoSceneObjectPoolContain.h"
#include "HUD/Common/Utils/Kolvo/KolvoToolsLua.h"
#include "HUD/Common/Utils/Kolvo/SlotBaseClick.h"
#include "HUD/EasyLua/ScriptHostFixture.h"
#include "platform/core/Application.h"
#include "platform/core/Debug.h"
#include "platform/ui/PointerEventData.h"

using Engine::GameObject;
using Tarvik::KolvoSceneObjectPoolContain;

namespace {

// Sets up one pool component and keeps it in the Lua global "pool", which the scripts of the tests
// share. Assets come from a fake loader that knows a single template and records each request.
class KolvoPoolTest : public ScriptHostFixture {
protected:
    void SetUp() override {
        ScriptHostFixture::SetUp();
        Tarvik::RegisterKolvoTypes();
        // The publisher goes in before the first script runs, since that script already reaches
        // for Host.Tarvik.
        EasyLua::EasyLuaGlobal::AddPublisher(Tarvik::PublishKolvoTools);
        // Package "KolvoSlot" holds the template "Coin"; anything else is missing.
        coin = GameObject::Create("Coin");
        // The loader is static and captures this fixture, so it must be taken out again before the
        // fixture dies.
        KolvoSceneObjectPoolContain::SetAssetLoader([this](const std::string& package, const std::string& key) -> Engine::Object* {
            // Requests are recorded before the lookup, so misses are listed too.
            loads.push_back(package + "/" + key);
            return key == "Coin" ? coin : nullptr;
        });
        GameObject::Create("Pool")->AddComponent<KolvoSceneObjectPoolContain>();
        Run("pool = Host.Tarvik.KolvoSceneObjectPoolContain.GetInstance()");
    }
    void TearDown() override {
        // Cleared first, while the fixture the loader points to still exists.
        KolvoSceneObjectPoolContain::SetAssetLoader(nullptr);
        ScriptHostFixture::TearDown();
    }
    // Both the asset behind the key "Coin" and, in the template test, the object that is cloned
    // directly.
    GameObject* coin = nullptr;
    std::vector<std::string> loads;
};

TEST_F(KolvoPoolTest, KeyedPoolsHandOutReturnedObjectsFirstInFirstOut) {
    EXPECT_EQ(Eval<std::string>("return pool.DefaultDLC"), "KolvoSlot");
    EXPECT_TRUE(Eval<bool>("return Host.Tarvik.Singleton_KolvoSceneObjectPoolContain.Get() == pool"));
    // A new key with bFind: the list is made, the asset loaded.
    Run("a = pool:GetSceneObject(0, 'Coin', true) b = pool:GetSceneObject(0, 'Coin', true)");
    // With nothing pooled, each call asks the loader again under the DefaultDLC package: the asset
    // is not remembered between calls.
    EXPECT_EQ(loads, (std::vector<std::string>{"KolvoSlot/Coin", "KolvoSlot/Coin"}));
    // Objects that are handed out are not in the list. They enter it only when they are returned.
    EXPECT_TRUE(Eval<bool>("return pool.m_dicGOPool.Coin ~= nil and pool.m_dicGOPool.Coin.Count == 0"));
    EXPECT_EQ(Eval<std::string>("return a.name"), "Coin(Clone)");
    // The last argument decides whether the returned object is hidden: a is switched off, b stays
    // active.
    Run("pool:ReturnSceneObject('Coin', a, true) pool:ReturnSceneObject('Coin', b, false) pool:ReturnSceneObject('Coin', a, true)");
    // Returned twice, pooled once; under the pool, a hidden.
    EXPECT_EQ(Eval<int>("return pool.m_dicGOPool.Coin.Count"), 2);
    EXPECT_TRUE(Eval<bool>("return a.transform.parent == pool.transform and not a.activeSelf and b.activeSelf"));
    // bFind false: always a new instance.
    Run("c = pool:GetSceneObject(0, 'Coin', false)");
    // The pooled a and b are left alone, so the count stays at 2.
    EXPECT_TRUE(Eval<bool>("return c ~= a and c ~= b and pool.m_dicGOPool.Coin.Count == 2"));
    // Taken in return order, unchanged (a stays hidden).
    EXPECT_TRUE(Eval<bool>("local x = pool:GetSceneObject(0, 'Coin', true) return x == a and not x.activeSelf"));
    // One destroyed elsewhere is skipped.
    Run("pool:ReturnSceneObject('Coin', c, true) Host.Engine.Object.DestroyImmediate(b)");
    // With a taken out, the list holds b and then c. The destroyed b is dropped on the way and c
    // comes back.
    EXPECT_TRUE(Eval<bool>("return pool:GetSceneObject(0, 'Coin', true) == c"));
    // The template overload, a nil return, a missing asset.
    Run("d = pool:GetSceneObject('Other', Host.Engine.GameObject.Find('Pool'), true) pool:ReturnSceneObject('Nil', nil, true)");
    // This overload clones the object passed in, so the name comes from "Pool" and not from the
    // key "Other".
    EXPECT_EQ(Eval<std::string>("return d.name"), "Pool(Clone)");
    // Returning nil still creates the key's list but adds nothing to it.
    EXPECT_TRUE(Eval<bool>("return pool.m_dicGOPool.Nil.Count == 0"));
    Engine::LogCapture log;
    // The loader returns null for "Gem". The script gets nil and an error naming the key, not a
    // raised Lua error.
    EXPECT_TRUE(Eval<bool>("return pool:GetSceneObject(0, 'Gem', true) == nil"));
    EXPECT_TRUE(log.Contains("obj[Gem] == null", Engine::LogType::Error));
    // Destroying a key's objects.
    Run("pool:ReturnSceneObject('Coin', d, true) pool:DestroySceneObject('Coin')");
    // d was made under "Other" but returned under "Coin", and the key given on return decides its
    // list. The frame lets a destruction that waits for the frame's end take effect before IsNull
    // is asked.
    RunFrames(1);
    EXPECT_TRUE(Eval<bool>("return pool.m_dicGOPool.Coin.Count == 0 and Host.IsNull(d)"));
}

// These pools are keyed by the template object instead of a string. Instances stay in the list
// while in use, and an inactive one counts as free.
TEST_F(KolvoPoolTest, TemplatePoolsReuseTheFirstInactiveInstanceInListOrder) {
    auto* parent = GameObject::Create("Board");
    coin->transform()->SetParent(parent->transform());
    coin->transform()->SetLocalScale({2, 2, 2});
    // A rotation unlike the default shows which parts of the template's transform an instance
    // takes over.
    coin->transform()->SetLocalEulerAngles({0, 0, 30});
    Run("coin = Host.Engine.GameObject.Find('Board').transform:GetChild(0).gameObject");
    Run("x = pool:CreatePoolObject(coin, {x = 1, y = 2, z = 0}) y = pool:CreatePoolObject(coin, {x = 3, y = 4, z = 0})");
    // The suffix is the instance's number within its template's list, starting at 0.
    EXPECT_EQ(Eval<std::string>("return x.name .. ',' .. y.name"), "Coin(Clone)0,Coin(Clone)1");
    EXPECT_TRUE(Eval<bool>("return x.transform.parent.gameObject.name == 'Board' and x.activeSelf"));
    EXPECT_EQ(Eval<std::string>("local p = y.transform.position return p.x .. ',' .. p.y"), "3.0,4.0");
    // The scale of 2 is taken from the template, but its 30 degree rotation is not: instances
    // start at 0.
    EXPECT_EQ(Eval<std::string>("local s = x.transform.localScale local r = x.transform.localEulerAngles return s.x .. ',' .. r.z"), "2.0,0.0");
    // The template is child 0, x is 1 and y is 2.
    EXPECT_EQ(Eval<int>("return y.transform:GetSiblingIndex()"), 2);
    // ClearList switches the instances off and keeps them listed for reuse. It destroys nothing.
    Run("pool:ClearList(coin)");
    EXPECT_TRUE(Eval<bool>("return not x.activeSelf and not y.activeSelf and pool:GetList(coin).Count == 2"));
    // Deactivated in the order x, y: x comes back first, scaled like the template, last sibling.
    Run("y.transform.localScale = {x = 5, y = 5, z = 5} x.transform.localScale = {x = 5, y = 5, z = 5}");
    EXPECT_TRUE(Eval<bool>("local z = pool:CreatePoolObject(coin, {x = 9, y = 9, z = 0}) return z == x and z.activeSelf"));
    // The scale of 5 set above is overwritten by the template's 2, and x moves from index 1 behind
    // y to index 2.
    EXPECT_EQ(Eval<std::string>("return x.transform.localScale.x .. ',' .. x.transform.position.x .. ',' .. x.transform:GetSiblingIndex()"),
              "2.0,9.0,2");
    // A template that never made an instance has no list, and asking for it gives nil.
    EXPECT_TRUE(Eval<bool>("return pool:GetList(Host.Engine.GameObject.Find('Board')) == nil"));
}

TEST_F(KolvoPoolTest, PressesScaleTheObjectAndEveryReleaseSchedulesAClose) {
    auto* button = GameObject::Create("Button");
    button->AddComponent<Tarvik::Slot_Base_ClickScale>();
    Engine::PointerEventData e;
    // The handlers are called directly, so the button needs no canvas, raycast or event system.
    Engine::ExecuteEvents::Execute<Engine::IPointerDownHandler>(button, [&](Engine::IPointerDownHandler& h) { h.OnPointerDown(e); });
    EXPECT_NEAR(button->transform()->localScale().x, 0.9f, 1e-6f);
    Engine::ExecuteEvents::Execute<Engine::IPointerUpHandler>(button, [&](Engine::IPointerUpHandler& h) { h.OnPointerUp(e); });
    EXPECT_NEAR(button->transform()->localScale().x, 1.0f, 1e-6f);

    auto* panel = GameObject::Create("Panel");
    panel->AddComponent<Slot_Base::Slot_Base_ClickClose>();
    // Gives the component a frame to start before the first input arrives.
    RunFrames(1);
    // Two releases anywhere on the screen, 0.1 s apart: two calls.
    for (int i = 0; i < 2; ++i) {
        Engine::Input::InjectMouseButton(0, true);
        RunFrames(1, 0.05);
        Engine::Input::InjectMouseButton(0, false);
        RunFrames(1, 0.05);
    }
    EXPECT_TRUE(panel->activeSelf());
    // Counted from the loop's start, the releases are seen at 0.10 s and 0.20 s, so the closes
    // fall due at 0.30 s and 0.40 s. These frames end at 0.35 s.
    RunFrames(3, 0.05);  // past 0.2 s after the first release, before the second is due
    EXPECT_FALSE(panel->activeSelf());
    panel->SetActive(true);
    // The second close is still pending although the panel was inactive in between. It fires by
    // 0.45 s and hides the panel again.
    RunFrames(2, 0.05);
    EXPECT_FALSE(panel->activeSelf());
    panel->SetActive(true);
    // Both closes are used up, so half a second without a release leaves the panel open.
    RunFrames(10, 0.05);
    EXPECT_TRUE(panel->activeSelf());
}

}  // namespace
