/*
 * Builds a script component from a JSON template and checks that its parameters reach the Lua
 * instance. The template is read once and instantiated twice, so the test can also tell whether
 * the copies share state.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "ScriptHostFixture.h"
#include "platform/assets/FolderAssetResolver.h"
#include "platform/assets/Instantiate.h"
#include "platform/assets/TemplateReader.h"

namespace {

class TemplateBinding : public ScriptHostFixture {};

TEST_F(TemplateBinding, AuthoredScriptComponentBindsAndPushesItsValues) {
    std::filesystem::create_directories(dir->path() / "pkg/Lua");
    // The file gives the asset reference Lua/Shop.lua something to resolve to; the class with the
    // Awake that is checked comes from Load.
    std::ofstream(dir->path() / "pkg/Lua/Shop.lua.txt") << "---@class Shop\nShop = {}\n";
    Load("---@class Shop\nShop = {}\nfunction Shop:Awake() seen = self.closeBtn.name .. ':' .. self.count .. ':' .. "
         "tostring(self.flag) .. ':' .. self.this.gameObject.name end");
    // The three parameters give their type in three ways: by name, by number and not at all. A
    // boolVal of -1 is expected to arrive as false.
    const char* tpl = R"({"format":1,"root":{"id":1,"name":"UIShop","children":[{"id":3,"name":"CloseBtn"}],
      "components":[{"id":2,"type":"Tarvik.LuaBehaviour","fields":{
        "mLuaCode":{"asset":"Lua/Shop.lua"},
        "mLuaParams":[{"name":"closeBtn","mType":"EngineObject","engineObj":{"ref":3}},
                      {"name":"count","mType":1,"intVal":5},
                      {"name":"flag","boolVal":-1}]}}]}})";
    Engine::FolderAssetResolver assetsFolder(dir->path() / "pkg");
    std::string error;
    auto t = Engine::TemplateReader::Read(tpl, {"UIShop", &assetsFolder, false}, &error);
    ASSERT_TRUE(t) << error;
    Engine::GameObject* a = Engine::Instantiate(*t);
    Engine::GameObject* b = Engine::Instantiate(*t);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->name(), "UIShop(Clone)");
    // Awake has already run without a frame passing. Both copies write the same global, so this is
    // the text from the last one.
    EXPECT_EQ(Eval<std::string>("return seen"), "CloseBtn:5:false:UIShop(Clone)");
    // Each copy is bound to its own instance, and its reference points into its own tree.
    auto ta = *a->GetComponent<Tarvik::LuaBehaviour>()->GetLuaInstance();
    auto tb = *b->GetComponent<Tarvik::LuaBehaviour>()->GetLuaInstance();
    EXPECT_FALSE(ta == tb);
    auto* btnA = ta.Get<Engine::GameObject*>("closeBtn");
    EXPECT_EQ(btnA, a->transform()->GetChild(0)->gameObject());
}

}  // namespace
