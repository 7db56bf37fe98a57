#pragma once
// Immediate drawing into the bound target: meshes with a material pass, blits, command buffers.
#include <set>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/PropertySheet.h"

namespace Engine {

class CommandBuffer;
class Material;
class Mesh;
class RenderTexture;
class Texture;

class Graphics {
public:
    // Draws one submesh with pass `pass` of the material (-1: every pass). `extraKeywords` join the material's.
    static void DrawMeshNow(Mesh& mesh, int submesh, const Matrix4x4& objectToWorld, const Matrix4x4& viewProjection,
                            Material& material, int pass, const PropertySheet* block,
                            const std::set<std::string>* extraKeywords = nullptr, int instances = 1);
    // Draws the submesh once per matrix (at most ShaderProgram::kMaxInstances) in one instanced draw when the material
    // has enableInstancing and its shader the keyword INSTANCING_ON, else one draw per matrix.
    static void DrawMeshInstancedNow(Mesh& mesh, int submesh, const std::vector<Matrix4x4>& matrices,
                                     const Matrix4x4& viewProjection, Material& material, int pass,
                                     const PropertySheet* block);
    // Copies `src` into `dst` (null: the screen) with the blit copy shader or `material` (its _MainTex is src;
    // pass -1: every pass). Afterwards `dst` is the active target.
    static void Blit(Texture* src, RenderTexture* dst);
    static void Blit(Texture* src, RenderTexture* dst, Material* material, int pass = -1);
    static void ExecuteCommandBuffer(CommandBuffer& cb);
    // Binds a target (null: the screen) with its full viewport. False without a device.
    static bool BindTarget(RenderTexture* rt);

    // Waits until the device has finished every command given so far.
    static void Finish();
    // Clears the bound target's stencil to 0.
    static void ClearStencil();
    // Draw calls issued since the last ResetStats.
    static int drawCalls();
    static void ResetStats();

    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    static Matrix4x4 Perspective(float fovYDeg, float aspect, float zNear, float zFar);
};

}  // namespace Engine
