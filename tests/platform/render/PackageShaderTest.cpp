// Shaders shipped in content packages: found by name once the package is loaded, drawn, broken ones reported.
#include <fstream>

#include "platform/core/Debug.h"
#include "platform/package/PackageManager.h"
#include "platform/render/RenderTypes.h"
#include "tests/platform/render/RenderFixture.h"

namespace {
using namespace Engine;
using namespace Engine::Package;

// The output is green multiplied by _Color, whose default is white, so a white material gives pure
// green on screen.
const char* kGreen = R"(Shader "Custom/Green"
Properties
  _Color Color 1 1 1 1
End
Queue 2000
Pass
  Vertex
void main() { gl_Position = _MatrixVP * _ObjectToWorld * vec4(a_position, 1.0); }
  Fragment
uniform vec4 _Color;
out vec4 fragColor;
void main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0) * _Color; }
  EndPass
)";

class PackageShaderTest : public TestSupport::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        RegisterRenderTypes();
        PackageManager::Initialize();
        Write("Shaders/Green.shader", kGreen);
        // The text stops right after the Vertex line, with no Fragment and no EndPass, so it
        // cannot be parsed.
        Write("Shaders/Broken.shader", "Shader \"Custom/Broken\"\nPass\n  Vertex\n");
        // The same name as a shader of the resources folder: the resources folder keeps it.
        std::string clash = kGreen;
        // 12 is the length of "Custom/Green". The first match is the name in the Shader line, so
        // the rest of the text stays valid.
        clash.replace(clash.find("Custom/Green"), 12, "Unlit/Texture");
        Write("Effects/Clash.shader", clash);
    }
    // The packages go before the base fixture takes down the world they were loaded in.
    void TearDown() override {
        PackageManager::Destroy();
        RenderFixture::TearDown();
    }
    void Write(const std::string& rel, const std::string& text) {
        const auto p = dir.path() / "ResourceAssetFx" / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // Runs frames so that the operation can advance, and reads its status only once it is done. An
    // operation that does not finish gives false, just like one that fails.
    template <class Op> bool Done(const std::shared_ptr<Op>& op) {
        return RunUntil([&] { return op->IsDone(); }) && op->Status() == EOperationStatus::Succeed;
    }
    // Builds a simulated package from the files written in SetUp, so they must exist before this
    // call. Then the order is fixed: initialise, ask for the version, and load the manifest of
    // that version.
    ResourcePackage* Load() {
        auto* pkg = PackageManager::CreatePackage("Fx");
        EditorSimulateModeParameters p;
        p.editorFileSystemParameters = FileSystemParameters::CreateDefaultEditorFileSystemParameters(
            EditorSimulateModeHelper::SimulateBuild("Fx", dir.path() / "ResourceAssetFx").packageRootDirectory);
        EXPECT_TRUE(Done(pkg->InitializeAsync(p)));
        auto v = pkg->RequestPackageVersionAsync();
        EXPECT_TRUE(Done(v));
        EXPECT_TRUE(Done(pkg->UpdatePackageManifestAsync(v->PackageVersion)));
        return pkg;
    }
    TestSupport::TempDir dir;
};

TEST_F(PackageShaderTest, FindsAndDrawsAShaderOfALoadedPackage) {
    Shader* builtin = Shader::Find("Unlit/Texture");
    ASSERT_NE(builtin, nullptr);
    {
        // This capture ends with the block, so whatever the early miss logs is not counted by the
        // capture opened after the load.
        LogCapture log;
        EXPECT_EQ(Shader::Find("Custom/Green"), nullptr);  // no package yet
    }
    ResourcePackage* pkg = Load();
    LogCapture log;
    // The same name missed before the load, so an earlier miss must not stop a shader from being
    // found once its package is there.
    Shader* green = Shader::Find("Custom/Green");
    ASSERT_NE(green, nullptr);
    EXPECT_TRUE(green->HasProperty("_Color"));
    // The same object as before the load: the package's shader of that name has not replaced it.
    EXPECT_EQ(Shader::Find("Unlit/Texture"), builtin);
    EXPECT_EQ(Shader::Find("Custom/Broken"), nullptr);
    EXPECT_TRUE(log.Contains("Fx/Shaders/Broken"));
    EXPECT_TRUE(log.Contains("Unlit/Texture is taken"));
    // Looking again reads the package no more: no new log lines.
    const size_t lines = log.Count(LogType::Error) + log.Count(LogType::Warning);
    EXPECT_EQ(Shader::Find("Custom/Broken"), nullptr);
    EXPECT_EQ(log.Count(LogType::Error) + log.Count(LogType::Warning), lines);

    PixelCamera();
    Quad(0, 0, 16, 16, MakeMaterial("Custom/Green", Color(1, 1, 1, 1)));
    RunFrames(1);
    ExpectPx(4, 4, {0, 255, 0, 255});
    // x 20 lies beyond the quad's 16 pixels and shows the camera's black clear.
    ExpectPx(20, 4, {0, 0, 0, 255});

    // Gone with its package.
    ASSERT_TRUE(Done(pkg->DestroyAsync()));
    EXPECT_EQ(Shader::Find("Custom/Green"), nullptr);
}

}  // namespace
