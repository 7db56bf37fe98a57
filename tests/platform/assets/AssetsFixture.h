/*
 * Gives asset tests a fixture that reads templates from text, resolves their assets from the
 * fixture folder and counts the objects in the world.
 */
#pragma once
#include <fstream>
#include <memory>
#include <sstream>

#include "TestTypes.h"
#include "platform/assets/FolderAssetResolver.h"
#include "platform/assets/Instantiate.h"
#include "platform/assets/Resources.h"
#include "platform/assets/TemplateReader.h"
#include "support/EngineFixture.h"

namespace AssetsTest {

// A file that cannot be opened gives an empty string, not an error.
inline std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(ASSETS_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class AssetsFixture : public TestSupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        RegisterTestTypes();
        // The event list is shared between tests, so entries of an earlier one are dropped.
        Probe::Events().clear();
        assets = std::make_unique<Engine::FolderAssetResolver>(ASSETS_FIXTURES);
    }
    void TearDown() override {
        assets.reset();
        // Puts the resource root back, so a test may point it elsewhere.
        Engine::Resources::SetRootPath(TestSupport::ResourcesDir());
        EngineFixture::TearDown();
    }
    std::shared_ptr<const Engine::ObjectTemplate> Read(const std::string& text, std::string* error = nullptr,
                                                       bool scene = false) {
        Engine::TemplateReadOptions o;
        o.name = "test";
        // A plain pointer: the fixture keeps ownership of the resolver.
        o.assets = assets.get();
        o.scene = scene;
        return Engine::TemplateReader::Read(text, o, error);
    }
    size_t ObjectCount() const { return world->ObjectCount(); }

    std::unique_ptr<Engine::FolderAssetResolver> assets;
};

}  // namespace AssetsTest
