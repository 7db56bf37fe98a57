#pragma once
// A named list of rendering commands, run by a camera at one of its events or by Graphics.ExecuteCommandBuffer.
// A buffer starts on the camera's target; a target it sets lasts until the buffer ends. Temporaries it gets
// (-1 / -2: the camera's size / half of it) are also set as global textures under their names, and freed when
// released or when the buffer ends.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/RenderTexture.h"

namespace Engine {

class Camera;
class Material;
class Mesh;
class Renderer;
class MaterialPropertyBlock;

enum class BuiltinRenderTextureType : int32_t { CurrentActive = 1, CameraTarget = 2 };

struct RenderTargetIdentifier {
    enum class Kind { Builtin, Temporary, Texture } kind = Kind::Builtin;
    BuiltinRenderTextureType builtin = BuiltinRenderTextureType::CameraTarget;
    int nameId = 0;
    Ref<Texture> texture;
    RenderTargetIdentifier() = default;
    RenderTargetIdentifier(BuiltinRenderTextureType b) : builtin(b) {}
    RenderTargetIdentifier(int temporaryNameId) : kind(Kind::Temporary), nameId(temporaryNameId) {}
    RenderTargetIdentifier(Texture* t) : kind(Kind::Texture), texture(t) {}
};

// What a running buffer sees: its camera's target and size, the current target, its temporaries.
struct CommandContext {
    RenderTexture* cameraTarget = nullptr;  // null: the screen
    int cameraWidth = 0, cameraHeight = 0;
    RenderTexture* current = nullptr;
    Matrix4x4 viewProjection;
    std::map<int, RenderTexture*> temporaries;
    RenderTexture* Resolve(const RenderTargetIdentifier& id, bool& ok) const;
    Texture* ResolveTexture(const RenderTargetIdentifier& id) const;
};

class CommandBuffer {
public:
    CommandBuffer() = default;
    explicit CommandBuffer(std::string bufferName) : name(std::move(bufferName)) {}
    std::string name;

    void Clear() { mCommands.clear(); }
    int sizeInCommands() const { return static_cast<int>(mCommands.size()); }

    void ClearRenderTarget(bool clearDepth, bool clearColor, Color backgroundColor, float depth = 1.f);
    void SetRenderTarget(const RenderTargetIdentifier& target);
    void Blit(const RenderTargetIdentifier& src, const RenderTargetIdentifier& dst);
    void Blit(const RenderTargetIdentifier& src, const RenderTargetIdentifier& dst, Material* mat, int pass = -1);
    void DrawRenderer(Renderer* renderer, Material* material, int submeshIndex = 0, int shaderPass = -1);
    void DrawMesh(Mesh* mesh, const Matrix4x4& matrix, Material* material, int submeshIndex = 0, int shaderPass = -1,
                  const MaterialPropertyBlock* properties = nullptr);
    void DrawMeshInstanced(Mesh* mesh, int submeshIndex, Material* material, int shaderPass,
                           const std::vector<Matrix4x4>& matrices, const MaterialPropertyBlock* properties = nullptr);
    void SetViewProjectionMatrices(const Matrix4x4& view, const Matrix4x4& proj);
    void GetTemporaryRT(int nameId, int width, int height, int depthBuffer = 0, FilterMode filter = FilterMode::Point,
                        RenderTextureFormat format = RenderTextureFormat::ARGB32);
    void ReleaseTemporaryRT(int nameId);
    void SetGlobalTexture(const std::string& property, const RenderTargetIdentifier& tex);
    void SetGlobalTexture(int nameId, const RenderTargetIdentifier& tex);
    void SetGlobalFloat(const std::string& property, float v);
    void SetGlobalVector(const std::string& property, Vector4 v);
    void SetGlobalVector(int nameId, Vector4 v);
    void SetGlobalColor(const std::string& property, Color c) { SetGlobalVector(property, {c.r, c.g, c.b, c.a}); }

    // Runs every command against a context (a camera's, or the active target for ExecuteCommandBuffer).
    void Execute(CommandContext& ctx) const;

private:
    std::vector<std::function<void(CommandContext&)>> mCommands;
};

}  // namespace Engine
