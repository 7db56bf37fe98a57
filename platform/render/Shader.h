#pragma once
// A shader in our text format: typed properties with defaults, a queue, keyword variants and passes, each pass
// with its render state (blend, depth, cull, colour mask, stencil; values literal or "[_Property]") and GLSL ES
// 3.00 vertex and fragment code. Programs compile on first use per keyword set; a failure logs the shader's name
// and the compiler's line and the pass draws with the error shader (magenta).
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/Asset.h"
#include "platform/render/PropertySheet.h"

namespace Engine {

enum class ShaderPropertyType : int32_t { Color = 0, Vector = 1, Float = 2, Range = 3, Texture = 4, Int = 5 };

struct ShaderProperty {
    std::string name;
    int id = 0;
    ShaderPropertyType type = ShaderPropertyType::Float;
    Vector4 defaultValue;        // numbers and colours
    std::string defaultTexture;  // "white", "black", "gray", "bump" (textures)
};

// A render-state number: a literal or a material property read at draw time.
struct ShaderStateValue {
    float literal = 0;
    int property = 0;  // 0: the literal
};

struct ShaderPassState {
    bool blend = false;
    int srcBlend = 0, dstBlend = 0;  // GL factors
    int blendOp = 0;                 // GL equation (0: add)
    bool zwrite = true;
    int ztest = 4;  // CompareFunction: 0 Disabled, 1 Never, 2 Less, 3 Equal, 4 LessEqual, 5 Greater, 6 NotEqual,
                    // 7 GreaterEqual, 8 Always
    int cull = 2;   // 0 Off, 1 Front, 2 Back
    ShaderStateValue colorMask{15, 0};
    bool stencil = false;
    ShaderStateValue stencilRef, stencilComp{8, 0}, stencilOp{0, 0}, stencilReadMask{255, 0}, stencilWriteMask{255, 0};
};

class ShaderProgram;

struct ShaderPass {
    std::string name;
    ShaderPassState state;
    std::string vertex, fragment;
    int vertexLine = 0, fragmentLine = 0;  // where each block starts in the file
    std::map<std::string, std::shared_ptr<ShaderProgram>> programs;  // by keyword set
};

class Shader : public Asset {
public:
    Shader();
    ~Shader() override;

    const std::vector<ShaderProperty>& properties() const { return mProperties; }
    const ShaderProperty* FindProperty(int id) const;
    bool HasProperty(std::string_view name) const;
    int renderQueue() const { return mQueue; }
    int passCount() const { return static_cast<int>(mPasses.size()); }
    ShaderPass& pass(int i) { return mPasses[static_cast<size_t>(i)]; }
    const std::vector<std::string>& keywords() const { return mKeywords; }
    // Other names the shader is found by (`Alias "Name"` lines).
    const std::vector<std::string>& aliases() const { return mAliases; }
    // False for the error shader used in place of a broken one.
    bool isSupported() const { return mSupported; }

    // Reads the text format; null and `error` ("line N: ...") when it is malformed.
    static std::unique_ptr<Shader> Parse(std::string_view text, std::string* error);
    // A shader by name: the built-in ones (resources folder "Shaders"), then ones added at run time.
    // Null and one error log per name when unknown.
    static Shader* Find(const std::string& name);
    // Makes a shader findable by name (package shaders); the caller keeps ownership.
    static void Register(Shader* shader);
    // The magenta error shader (always available while there is a device).
    static Shader* ErrorShader();

    static int PropertyToID(std::string_view name);
    static const std::string& IDToName(int id);

    static void SetGlobalFloat(std::string_view name, float v);
    static void SetGlobalInt(std::string_view name, int v) { SetGlobalFloat(name, static_cast<float>(v)); }
    static void SetGlobalVector(std::string_view name, Vector4 v);
    static void SetGlobalColor(std::string_view name, Color c) { SetGlobalVector(name, ToVector(c)); }
    static void SetGlobalMatrix(std::string_view name, const Matrix4x4& m);
    static void SetGlobalTexture(std::string_view name, Texture* t);
    static void SetGlobalFloat(int id, float v);
    static void SetGlobalVector(int id, Vector4 v);
    static void SetGlobalTexture(int id, Texture* t);
    static float GetGlobalFloat(std::string_view name);
    static Vector4 GetGlobalVector(std::string_view name);
    static Texture* GetGlobalTexture(std::string_view name);
    static PropertySheet& globals();

    // The program of a pass for a keyword set (compiled on first use), or the error shader's on failure.
    // Null without a device.
    ShaderProgram* Program(int passIndex, const std::set<std::string>& enabledKeywords);

private:
    friend class ShaderParser;
    std::vector<ShaderProperty> mProperties;
    std::vector<ShaderPass> mPasses;
    std::vector<std::string> mKeywords;
    std::vector<std::string> mAliases;
    int mQueue = 2000;
    bool mSupported = true;
};

}  // namespace Engine
