#pragma once
// A world with a small screen, and helpers to place quads in pixel units and read pixels back.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/Renderer.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Shader.h"
#include "support/EngineFixture.h"
#include "support/PixelScene.h"

namespace TestSupport {

class RenderFixture : public EngineFixture {
protected:
    static constexpr int W = 32, H = 16;
    void SetUp() override {
        EngineFixture::SetUp();
        Engine::Screen::SetResolution(W, H);
        ASSERT_TRUE(Engine::GraphicsDevice::Available());
    }
    void TearDown() override {
        materials.clear();
        EngineFixture::TearDown();
    }

    // An orthographic camera whose world units are screen pixels (origin bottom-left).
    Engine::Camera* PixelCamera(Engine::Color clear = Engine::Color::black(), float depth = 0, int w = W, int h = H) {
        return TestSupport::PixelCamera(w, h, clear, depth);
    }

    Engine::Material* MakeMaterial(const char* shader, Engine::Color c) {
        Engine::Shader* s = Engine::Shader::Find(shader);
        materials.push_back(std::make_unique<Engine::Material>(s));
        materials.back()->SetColor("_Color", c);
        return materials.back().get();
    }

    // A quad renderer covering pixels [x0, x1) x [y0, y1) at depth z.
    Engine::MeshRenderer* Quad(float x0, float y0, float x1, float y1, Engine::Material* m, float z = 0) {
        return TestSupport::PixelQuad(x0, y0, x1, y1, m, z);
    }

    // Pixel of the active target (a wanted channel of -1 is not checked) (the screen by default), (x, y) from the bottom-left, bytes.
    static std::vector<int> Px(int x, int y) {
        Engine::Texture2D t("px", 1, 1, Engine::TextureFormat::RGBA32);
        t.ReadPixels(Engine::Rect(static_cast<float>(x), static_cast<float>(y), 1, 1), 0, 0);
        const auto& p = t.pixels();
        return {p[0], p[1], p[2], p[3]};
    }
    static void ExpectPx(int x, int y, std::vector<int> want, int tol = 3) {
        const auto got = Px(x, y);
        for (size_t i = 0; i < 4; ++i) {
            if (want[i] < 0) continue;
            EXPECT_NEAR(got[i], want[i], tol) << "pixel (" << x << "," << y << ") channel " << i;
        }
    }

    std::vector<std::unique_ptr<Engine::Material>> materials;
};

}  // namespace TestSupport
