// Property blocks per material index, seen on a two-part panel (submesh 0 on the left, 1 on the right).
#include "EffectsFixture.h"
#include "HUD/Common/Render/RenderMatProperty.h"
#include "HUD/Common/Render/RenderSetMatProperty.h"
#include "platform/assets/SceneManager.h"
#include "platform/assets/TemplateReader.h"

using namespace Engine;

namespace {

// Checks which values reach a renderer's property block for each material index, by adding
// RenderSetMatProperty and its modules from script and reading pixels or the block after a frame.
// Panel's two halves are separate submeshes whose slots hold the same material, so a difference
// between them comes from the blocks. The script globals go and p carry the panel's object and its
// property component from one script call to the next. The last test instead builds its mesh,
// material and renderer wholly in script.
class PropertyBlocksTest : public EffectsFixture {
protected:
    void SetUp() override {
        EffectsFixture::SetUp();
        TopCamera(Color::black());
        lit = MakeMaterial("Tarvik/Lit", Color::white());
    }
    // A flat panel at height y covering x in [x0, x0 + 4), z in [-1, 1): left half submesh 0, right half 1.
    MeshRenderer* Panel(float x0, float y = 0) {
        auto m = std::make_unique<Mesh>();
        // The middle edge at x = 2 is stored twice, as vertices 2, 3 and 4, 5, so that each half
        // can run its own u from 0 to 1; a shared vertex could hold only one u.
        m->SetVertices({{0, 0, -1}, {0, 0, 1}, {2, 0, 1}, {2, 0, -1}, {2, 0, -1}, {2, 0, 1}, {4, 0, 1}, {4, 0, -1}});
        m->SetUVs({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 0}});
        m->SetSubMeshCount(2);
        m->SetTriangles({0, 1, 2, 0, 2, 3}, 0);
        m->SetTriangles({4, 5, 6, 4, 6, 7}, 1);
        // The fixture's list owns the mesh from here, while the filter gets a plain pointer. m is
        // empty after the move, hence meshes.back() below.
        meshes.push_back(std::move(m));
        auto* go = GameObject::Create("Panel");
        go->transform()->SetPosition({x0, y, 0});
        go->AddComponent<MeshFilter>()->SetSharedMesh(meshes.back().get());
        auto* r = go->AddComponent<MeshRenderer>();
        r->SetSharedMaterials({lit, lit});
        return r;
    }
    Material* lit = nullptr;
};

TEST_F(PropertyBlocksTest, OwnValuesAndModulesReachTheirMaterialIndexOnly) {
    // Darkening scales the white material: 0.25 leaves 255 * 0.75 = 191, and 0.5 leaves 128. In
    // the last row the module moves from index 1 to 0 while the own index goes to -5, which
    // matches neither slot, so the right half must turn white again and only the left is darkened.
    struct Case {
        const char* name;
        const char* lua;  // runs with `go`, the panel's object
        std::vector<int> left, right;
    } cases[] = {
        {"transparent black keeps the material colour", "p:SetColor({0, 0, 0, 0})", {255, 255, 255}, {255, 255, 255}},
        {"opaque black is written", "p:SetColor({0, 0, 0, 1})", {0, 0, 0}, {255, 255, 255}},
        {"alpha above 1 is 1", "p:SetColor({1, 0, 0, 1}) p:SetAlpha(1.5)", {255, 0, 0}, {255, 255, 255}},
        {"half alpha", "p:SetAlpha(0.5)", {128, 128, 128}, {255, 255, 255}},
        {"darken 0.25 on the own index", "go:AddComponent('Tarvik.RenderSetMatDarken'):SetDarken(0.25)", {191, 191, 191},
         {255, 255, 255}},
        {"a module at 1 tints submesh 1 only",
         "p:SetColor({1, 0, 0, 1}) local d = go:AddComponent('Tarvik.RenderSetMatDarken') d:SetMatIndex(1) d:SetDarken(0.5)",
         {255, 0, 0}, {128, 128, 128}},
        {"a module at -1 never reaches the renderer",
         "local d = go:AddComponent('Tarvik.RenderSetMatDarken') d:SetMatIndex(-1) d:SetDarken(0.5)", {255, 255, 255},
         {255, 255, 255}},
        {"the own indices list", "p.mMatIndices = {0, 1} go:AddComponent('Tarvik.RenderSetMatOffset') p:SetColor({0, 1, 0, 1})",
         {0, 255, 0}, {0, 255, 0}},
        {"a moved own index clears the old block", "p:SetColor({0, 0, 1, 1}) p.mMatIndex = 1 p:RefreshProperty()",
         {255, 255, 255}, {0, 0, 255}},
        {"a moved module clears the old block",
         "local d = go:AddComponent('Tarvik.RenderSetMatDarken') d:SetMatIndex(1) d:SetDarken(0.5) p.mMatIndex = -5 "
         "d:SetMatIndex(0) d:Refresh()",
         {128, 128, 128}, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshRenderer* panel = Panel(-2);
        MeshRenderer* twin = Panel(-2, -2);  // shares the material, drawn below: hidden unless the first is gone
        (void)twin;
        Lua().SetGlobal("go", panel->gameObject());
        Run("p = go:AddComponent('Tarvik.RenderSetMatProperty') " + std::string(c.lua));
        RunFrames(1);
        auto l = c.left, r = c.right;
        l.push_back(-1), r.push_back(-1);
        ExpectPx(PxX(-1), PxY(0), l);
        ExpectPx(PxX(1), PxY(0), r);
        // With the panel gone, the twin shows at the same pixels. White there means the values
        // went into the first renderer's blocks and not into the shared material.
        Object::DestroyImmediate(panel->gameObject());
        RunFrames(1);
        ExpectPx(PxX(-1), PxY(0), {255, 255, 255, -1});  // the renderer sharing the material is untouched
        ExpectPx(PxX(1), PxY(0), {255, 255, 255, -1});
        Object::DestroyImmediate(twin->gameObject());
    }
}

TEST_F(PropertyBlocksTest, DiceLightTakesTheSceneDefaultsAndNullArgumentsAreIgnored) {
    struct Case {
        const char* scene;
        float dir, env, sh;
    } cases[] = {{"BackgammonScene", 3, 0, 4}, {"SnakeLadderScene", 5, 0, 1}, {"Lobby", 1, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        auto scene = TemplateReader::Read(std::string_view(R"({"format":1,"roots":[]})"), {c.scene, nullptr, true});
        ASSERT_TRUE(scene);
        SceneManager::LoadSceneAsync(scene, c.scene, std::string("Scenes/") + c.scene + ".scene.json");
        // The scene switch needs a frame to take effect. The module's defaults depend on the
        // active scene, so the test stops unless the switch has happened before the panel is made.
        RunFrames(1);
        ASSERT_EQ(SceneManager::GetActiveScene().name(), c.scene);
        MeshRenderer* panel = Panel(-2);
        Lua().SetGlobal("go", panel->gameObject());
        // The 9 set before the first frame does not last: afterwards the block holds the scene's
        // value, 4 for BackgammonScene and 1 for the other two. The nil texture and sprite leave
        // p's own block empty, and the module's values do not appear in it either.
        Run("p = go:AddComponent('Tarvik.RenderSetMatProperty') d = go:AddComponent('Tarvik.RenderSetMatDiceLight') "
            "d:SetSHExposuer(9) p:SetTexture(nil) p:SetSprite(nil)");
        RunFrames(1);
        EXPECT_FLOAT_EQ(Eval<float>("return go:GetComponent('Engine.MeshRenderer'):GetPropertyBlock(0):GetFloat('_DirLightExposure')"), c.dir);
        EXPECT_FLOAT_EQ(Eval<float>("return go:GetComponent('Engine.MeshRenderer'):GetPropertyBlock(0):GetFloat('_EnvExposure')"), c.env);
        EXPECT_FLOAT_EQ(Eval<float>("return go:GetComponent('Engine.MeshRenderer'):GetPropertyBlock(0):GetFloat('_SHExposure')"), c.sh);
        EXPECT_TRUE(Eval<bool>("return p:GetBlock().isEmpty"));
        Object::DestroyImmediate(panel->gameObject());
    }
}

TEST_F(PropertyBlocksTest, HighLightAndTextureModulesWriteUnderTheirNames) {
    MeshRenderer* panel = Panel(-2);
    Lua().SetGlobal("go", panel->gameObject());
    Texture2D tex("green", 1, 1, std::vector<std::uint8_t>{0, 255, 0, 255});
    Lua().SetGlobal("tex", static_cast<Texture*>(&tex));
    // A name made of blanks counts as no name, so the texture falls back to the main slot.
    Run("p = go:AddComponent('Tarvik.RenderSetMatProperty') h = go:AddComponent('Tarvik.RenderSetMatHighLight') "
        "h:SetHighLightPropties(0.25, false) t = go:AddComponent('Tarvik.RenderSetMatTexture') t:SetTexture(tex, '  ')");
    RunFrames(1);
    EXPECT_FLOAT_EQ(Eval<float>("return h.HightOffsetV"), 0.25f);
    EXPECT_FALSE(Eval<bool>("return h.Forward"));
    // Forward = false is written as direction 1. math.floor turns the float into the integer that
    // Eval<int> asks for.
    EXPECT_EQ(Eval<int>("return math.floor(go:GetComponent('Engine.MeshRenderer'):GetPropertyBlock(0):GetFloat('_HighLightDir'))"), 1);
    ExpectPx(PxX(-1), PxY(0.95f), {0, 255, 0, -1});  // the texture, under "_MainTex"
    EXPECT_FALSE(Eval<bool>("return p:UseIndices()"));
    // The panel goes, and a frame is drawn without it, before its stack texture does (the driver otherwise keeps
    // state of the last draw's texture that is never freed).
    Object::DestroyImmediate(panel->gameObject());
    RunFrames(1);
}

TEST_F(PropertyBlocksTest, ScriptsBuildMeshesMaterialsAndRenderers) {
    // keep and has are globals: keep holds the mesh and material so that garbage collection cannot
    // take them while the renderer draws, and has must outlive this chunk for Eval to read it.
    Run(R"(
        local E = Host.Engine
        local mesh = E.Mesh()
        mesh:SetVertices({{x = -2, y = 0, z = -1}, {x = -2, y = 0, z = 1}, {x = 2, y = 0, z = 1}, {x = 2, y = 0, z = -1}})
        mesh:SetTriangles({0, 1, 2, 0, 2, 3}, 0)
        local m = E.Material(E.Shader.Find("Tarvik/Lit"))
        m:SetColor("_Color", {r = 0, g = 1, b = 0, a = 1})
        keep = {mesh, m}
        local go = E.GameObject("Scripted")
        go.transform.position = {x = 0, y = 0, z = 0}
        go:AddComponent("Engine.MeshFilter").sharedMesh = mesh
        r = go:AddComponent("Engine.MeshRenderer")
        r.sharedMaterial = m
        has = m:HasProperty("_Darken") and not m:HasProperty("_Nope")
    )");
    EXPECT_TRUE(Eval<bool>("return has"));
    RunFrames(1);
    ExpectPx(PxX(0), PxY(0), {0, 255, 0, -1});
}

}  // namespace
