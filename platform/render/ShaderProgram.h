#pragma once
// A linked GL program of one shader pass and keyword set, with its active uniforms; binds render state and
// property values for a draw.
#include <string>
#include <vector>

#include "platform/render/GpuResource.h"
#include "platform/render/PropertySheet.h"
#include "platform/render/Shader.h"

namespace Engine {

// What a draw supplies beyond the material: transforms and the per-renderer block.
struct DrawProperties {
    const PropertySheet* material = nullptr;
    const PropertySheet* block = nullptr;
    Matrix4x4 objectToWorld;
    Matrix4x4 viewProjection;
};

class ShaderProgram : public GpuResource {
public:
    // Instanced variants (keyword INSTANCING_ON) read their object matrices from a uniform block at this binding.
    static constexpr int kMaxInstances = 200;
    static constexpr unsigned kInstanceBinding = 1;
    // Null and `error` (the compiler's first line) on failure.
    static std::shared_ptr<ShaderProgram> Build(const ShaderPass& pass, const std::string& defines, std::string& error);
    ~ShaderProgram() override;
    void ReleaseGpu() override;

    // Uses the program: render state of the pass, then every active uniform from block, material, globals,
    // then the shader's defaults.
    void Bind(const Shader& shader, const ShaderPassState& state, const DrawProperties& p) const;
    unsigned name() const { return mProgram; }

private:
    struct Uniform {
        int location = -1;
        unsigned type = 0;
        int id = 0;       // property id of the name
        int texId = 0;    // for name_ST / name_TexelSize: the texture's id
        int kind = 0;     // 0 value, 1 _ST, 2 _TexelSize, 3 object matrix, 4 view-projection
    };
    unsigned mProgram = 0;
    std::vector<Uniform> mUniforms;
};

}  // namespace Engine
