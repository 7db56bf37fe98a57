#pragma once
// Refraction panes over a blurred copy of the screen: while one is enabled, the shared buffer "Blur Screen"
// copies what the camera drew, blurs it at half size and publishes "_ScreenBlurTexture"; each pane's buffer
// "Blur Mesh<index>" draws its mesh (where it was when enabled) with its refraction material.
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/core/Component.h"
#include "platform/render/Camera.h"
#include "platform/render/CommandBuffer.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Shader.h"

class CmdBufferBlurRefraction : public Engine::MonoBehaviour {
public:
    static constexpr const char* kScreenBuffer = "Blur Screen";
    static constexpr const char* kMeshBuffer = "Blur Mesh";

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    Engine::Ref<Engine::Shader> m_BlurShader;
    Engine::Ref<Engine::Material> m_MeshMaterial;
    Engine::Ref<Engine::Camera> m_MainCam;
    Engine::Material* m_Material = nullptr;  // the shared blur material (lives with "Blur Screen")
    Engine::Ref<Engine::Mesh> m_Mesh;
    int m_iIndex = -1;

    static inline int s_CurEnableCount = 0;
    static inline std::map<std::string, std::shared_ptr<Engine::CommandBuffer>> s_dicCmdBuffers;

private:
    static void RecordScreenBuffer(Engine::CommandBuffer& cb, Engine::Material* blur);
    std::shared_ptr<Engine::CommandBuffer> mOwnBuffer;
    Engine::Ref<Engine::Camera> mAttachedTo;
};
