/*
 * Parses a line-based shader text format, keeps shaders findable by name and compiles their passes
 * on demand. ShaderParser::Run() turns text into a Shader or an error with a line number. Find()
 * looks in the registry, filled once from the resources folder, and on a miss loads package
 * shaders and looks again. Program() builds and caches a GL program per pass and keyword set,
 * falling back to the error shader. Property names become process-wide integer ids, which the
 * parser and the global property sheet share.
 */
#include "platform/render/Shader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "platform/assets/Resources.h"
#include "platform/core/Debug.h"
#include "platform/core/TypeInfo.h"
#include "platform/package/PackageManager.h"
#include "platform/render/GL.h"
#include "platform/render/GraphicsDevice.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/ShaderProgram.h"

namespace Engine {
namespace {

// Two-way map between property names and ids, where an id is the index into names. Slot 0 holds
// the empty string, so ids handed out start at 1 and 0 can mean "no property", which the ZTest
// check in the parser relies on.
struct Ids {
    std::unordered_map<std::string, int> byName;
    std::vector<std::string> names{""};
};

Ids& TheIds() {
    static Ids ids;
    return ids;
}

// The shader assets of one package, loaded for the manifest it had then.
struct PackageShaders {
    // Only compared by address and not dereferenced once stored, so it may outlive the manifest;
    // that is why the version is a copy.
    const Package::PackageManifest* manifest = nullptr;
    std::string version;
    std::vector<Package::AssetHandle> handles;
};

// builtin and error own their shaders; byName refers to them and to package shaders, whose handles
// sit in packages. missing holds the names Find() has already reported, so each is logged once
// until a shader of that name is registered or loaded.
struct Registry {
    bool loaded = false;
    std::vector<std::unique_ptr<Shader>> builtin;
    std::map<std::string, PackageShaders> packages;
    std::unordered_map<std::string, Ref<Shader>> byName;
    std::set<std::string> missing;
    std::unique_ptr<Shader> error;
};

Registry& TheRegistry() {
    static Registry r;
    return r;
}

// Used when the resources folder has no error shader (or it does not compile).
const char* kErrorShader = R"(Shader "Hidden/InternalErrorShader"
Queue 2000
Pass
  Cull Off
  Vertex
void main() { gl_Position = _MatrixVP * _ObjectToWorld * vec4(a_position, 1.0); }
  Fragment
out vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }
  EndPass
)";

// Strips '\r' too, so files with CRLF line ends parse the same.
std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return std::string(s.substr(b, e - b));
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// The size check keeps a lone quote character from counting as both its own start and end.
std::string Unquote(const std::string& s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

// True only when the whole word is a number: for "1.5x" stof reads 3 of 4 characters, so the
// result is false although out already holds 1.5. stof throws on non-numbers and on overflow,
// which the catch turns into false.
bool ParseFloat(const std::string& s, float& out) {
    try {
        size_t used = 0;
        out = std::stof(s, &used);
        return used == s.size();
    } catch (...) {
        return false;
    }
}

}  // namespace

class ShaderParser {
public:
    static std::unique_ptr<Shader> Run(std::string_view text, std::string* error);
};

namespace {

// Maps a blend word straight to its GL constant; out is left alone on an unknown word.
bool BlendFactor(const std::string& w, int& out) {
    static const std::map<std::string, int> f = {
        {"Zero", GL_ZERO}, {"One", GL_ONE}, {"SrcColor", GL_SRC_COLOR}, {"OneMinusSrcColor", GL_ONE_MINUS_SRC_COLOR},
        {"SrcAlpha", GL_SRC_ALPHA}, {"OneMinusSrcAlpha", GL_ONE_MINUS_SRC_ALPHA}, {"DstColor", GL_DST_COLOR},
        {"OneMinusDstColor", GL_ONE_MINUS_DST_COLOR}, {"DstAlpha", GL_DST_ALPHA},
        {"OneMinusDstAlpha", GL_ONE_MINUS_DST_ALPHA}};
    auto it = f.find(w);
    if (it == f.end()) return false;
    out = it->second;
    return true;
}

// Comparison words map to 0 through 8, not to GL constants, so code that applies the state has to
// translate them.
bool CompareName(const std::string& w, int& out) {
    static const std::map<std::string, int> f = {{"Disabled", 0}, {"Never", 1},    {"Less", 2},     {"Equal", 3},
                                                 {"LEqual", 4},   {"Greater", 5},  {"NotEqual", 6}, {"GEqual", 7},
                                                 {"Always", 8}};
    auto it = f.find(w);
    if (it == f.end()) return false;
    out = it->second;
    return true;
}

// Reads one value for ColorMask, ZTest or Stencil. A bracketed word such as [_Ref] stores a
// property id and leaves the literal as it was; other words must be known names or numbers. The
// comparison and operation tables share no word, so their lookup order does not matter. "Zero" is
// operation 1 here, unrelated to the blend factor of that name.
bool StateValue(const std::string& w, ShaderStateValue& out) {
    if (w.size() > 2 && w.front() == '[' && w.back() == ']') {
        out.property = Shader::PropertyToID(w.substr(1, w.size() - 2));
        return true;
    }
    // Alpha is the lowest bit of the mask: RGB 14 plus A 1 gives RGBA 15.
    if (w == "RGBA") return out.literal = 15, true;
    if (w == "RGB") return out.literal = 14, true;
    if (w == "A") return out.literal = 1, true;
    int c = 0;
    if (CompareName(w, c)) return out.literal = static_cast<float>(c), true;
    static const std::map<std::string, int> ops = {{"Keep", 0}, {"Zero", 1}, {"Replace", 2}, {"IncrSat", 3},
                                                   {"DecrSat", 4}, {"Invert", 5}, {"IncrWrap", 6}, {"DecrWrap", 7}};
    if (auto it = ops.find(w); it != ops.end()) return out.literal = static_cast<float>(it->second), true;
    return ParseFloat(w, out.literal);
}

}  // namespace

// Walks the lines once with three states. Props ends at End, while InPass ends only after both
// code blocks, so a pass's state lines must come before Vertex. A failure returns null and
// discards the half-built shader.
std::unique_ptr<Shader> ShaderParser::Run(std::string_view text, std::string* error) {
    auto sh = std::make_unique<Shader>();
    std::vector<std::string> lines;
    {
        size_t start = 0;
        // With <=, even empty text gives one line, so lines.size() - 1 in the final checks cannot
        // wrap around.
        while (start <= text.size()) {
            size_t nl = text.find('\n', start);
            if (nl == std::string_view::npos) nl = text.size();
            lines.emplace_back(text.substr(start, nl - start));
            start = nl + 1;
        }
    }
    auto fail = [&](size_t i, const std::string& what) -> std::unique_ptr<Shader> {
        if (error) *error = "line " + std::to_string(i + 1) + ": " + what;
        return nullptr;
    };
    enum { Top, Props, InPass } mode = Top;
    bool named = false;
    // Points into mPasses, so it would go stale when that vector grows. It is set right after a
    // pass is added and cleared once that pass's code has been read.
    ShaderPass* pass = nullptr;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = Trim(lines[i]);
        if (line.empty() || line.rfind("//", 0) == 0) continue;
        const auto w = Words(line);
        if (w.empty()) continue;  // other whitespace only
        if (mode == Props) {
            if (w[0] == "End") {
                mode = Top;
                continue;
            }
            if (w.size() < 2) return fail(i, "property needs a name and a type");
            ShaderProperty p;
            p.name = w[0];
            p.id = Shader::PropertyToID(p.name);
            static const std::map<std::string, ShaderPropertyType> types = {
                {"Color", ShaderPropertyType::Color}, {"Vector", ShaderPropertyType::Vector},
                {"Float", ShaderPropertyType::Float}, {"Range", ShaderPropertyType::Range},
                {"Texture", ShaderPropertyType::Texture}, {"Int", ShaderPropertyType::Int}};
            auto t = types.find(w[1]);
            if (t == types.end()) return fail(i, "unknown property type " + w[1]);
            p.type = t->second;
            if (p.type == ShaderPropertyType::Texture) {
                p.defaultTexture = w.size() > 2 ? w[2] : "white";
            } else {
                float v[4] = {0, 0, 0, 0};
                const size_t want = p.type == ShaderPropertyType::Color || p.type == ShaderPropertyType::Vector ? 4 : 1;
                // The word count must match exactly: "_Tint Color 1 1 1 1" has 2 + 4 words, "_Cut
                // Range 0.5" has 2 + 1. Range takes only a default here, no bounds.
                if (w.size() != 2 + want) return fail(i, "property " + p.name + " needs " + std::to_string(want) + " default value(s)");
                for (size_t k = 0; k < want; ++k)
                    if (!ParseFloat(w[2 + k], v[k])) return fail(i, "bad number " + w[2 + k]);
                p.defaultValue = {v[0], v[1], v[2], v[3]};
            }
            if (sh->HasProperty(p.name)) return fail(i, "duplicate property " + p.name);
            sh->mProperties.push_back(std::move(p));
            continue;
        }
        if (mode == Top) {
            if (w[0] == "Shader" && w.size() >= 2) {
                // Takes the rest of the line instead of w[1], because a quoted name may hold
                // spaces: "My Lit" is split into two words, and w[1] would be only the first.
                sh->SetName(Unquote(line.substr(line.find(w[1]))));
                named = true;
            } else if (w[0] == "Alias" && w.size() >= 2) {
                sh->mAliases.push_back(Unquote(line.substr(line.find(w[1]))));
            } else if (w[0] == "Properties" && w.size() == 1) {
                mode = Props;
            } else if (w[0] == "Queue" && w.size() == 2) {
                float q = 0;
                if (!ParseFloat(w[1], q)) return fail(i, "bad queue");
                // The fraction is cut off: 2450.9 becomes 2450.
                sh->mQueue = static_cast<int>(q);
            } else if (w[0] == "Keywords") {
                // Several Keywords lines add up, and their order fixes the order of the variant
                // key in Program().
                sh->mKeywords.insert(sh->mKeywords.end(), w.begin() + 1, w.end());
            } else if (w[0] == "Pass") {
                sh->mPasses.emplace_back();
                pass = &sh->mPasses.back();
                if (w.size() > 1) pass->name = Unquote(line.substr(line.find(w[1])));
                mode = InPass;
            } else {
                return fail(i, "unexpected '" + w[0] + "'");
            }
            continue;
        }
        // In a pass: state lines, then the code blocks.
        ShaderPassState& s = pass->state;
        // Apart from Blend and Stencil, these branches also test the word count, so a bare "Cull"
        // falls through to the final "unexpected" error.
        if (w[0] == "Blend") {
            if (w.size() == 2 && w[1] == "Off") s.blend = false;
            else if (w.size() == 3 && BlendFactor(w[1], s.srcBlend) && BlendFactor(w[2], s.dstBlend)) s.blend = true;
            else return fail(i, "bad Blend");
        } else if (w[0] == "BlendOp" && w.size() == 2) {
            if (w[1] == "Add") s.blendOp = 0;
            else if (w[1] == "Max") s.blendOp = GL_MAX;
            else if (w[1] == "Min") s.blendOp = GL_MIN;
            else return fail(i, "bad BlendOp");
        } else if (w[0] == "ZWrite" && w.size() == 2 && (w[1] == "On" || w[1] == "Off")) {
            s.zwrite = w[1] == "On";
        } else if (w[0] == "ZTest" && w.size() == 2) {
            ShaderStateValue v;
            // ztest is a plain number with no room for a property id, so a [property] reference is
            // refused here, unlike in ColorMask and Stencil.
            if (!StateValue(w[1], v) || v.property) return fail(i, "bad ZTest");
            s.ztest = static_cast<int>(v.literal);
        } else if (w[0] == "Cull" && w.size() == 2) {
            if (w[1] == "Off") s.cull = 0;
            else if (w[1] == "Front") s.cull = 1;
            else if (w[1] == "Back") s.cull = 2;
            else return fail(i, "bad Cull");
        } else if (w[0] == "ColorMask" && w.size() == 2) {
            if (!StateValue(w[1], s.colorMask)) return fail(i, "bad ColorMask");
        } else if (w[0] == "Stencil") {
            // The keyword plus its pairs is an odd count: "Stencil Ref 1 Comp Equal" has 5 words,
            // read at k = 1 and k = 3. Fields not named keep their defaults.
            if (w.size() % 2 != 1) return fail(i, "Stencil takes name value pairs");
            s.stencil = true;
            for (size_t k = 1; k + 1 < w.size(); k += 2) {
                ShaderStateValue* dst = w[k] == "Ref" ? &s.stencilRef
                                        : w[k] == "Comp" ? &s.stencilComp
                                        : w[k] == "Pass" ? &s.stencilOp
                                        : w[k] == "ReadMask" ? &s.stencilReadMask
                                        : w[k] == "WriteMask" ? &s.stencilWriteMask
                                                              : nullptr;
                if (!dst || !StateValue(w[k + 1], *dst)) return fail(i, "bad Stencil " + w[k]);
            }
        } else if (w[0] == "Vertex" && w.size() == 1) {
            // Vertex code up to "Fragment", fragment code up to "EndPass".
            size_t j = i + 1;
            pass->vertexLine = static_cast<int>(j + 1);
            for (; j < lines.size() && Trim(lines[j]) != "Fragment"; ++j) pass->vertex += lines[j] + "\n";
            if (j >= lines.size()) return fail(i, "Vertex without Fragment");
            size_t k = j + 1;
            pass->fragmentLine = static_cast<int>(k + 1);
            for (; k < lines.size() && Trim(lines[k]) != "EndPass"; ++k) pass->fragment += lines[k] + "\n";
            // Reported at the Fragment line, where the unclosed block begins.
            if (k >= lines.size()) return fail(j, "Fragment without EndPass");
            // The loop's ++i then steps past EndPass.
            i = k;
            mode = Top;
            pass = nullptr;
        } else {
            return fail(i, "unexpected '" + w[0] + "' in a pass");
        }
    }
    if (!named) return fail(0, "no Shader name");
    if (mode == Props) return fail(lines.size() - 1, "Properties without End");
    if (mode == InPass) return fail(lines.size() - 1, "Pass without code");
    if (sh->mPasses.empty()) return fail(lines.size() - 1, "no Pass");
    return sh;
}

Shader::Shader() : Asset("Shader") {}
Shader::~Shader() = default;

// The result points into the shader's own list, so it must not outlive the shader; null means the
// id is not declared.
const ShaderProperty* Shader::FindProperty(int id) const {
    for (const ShaderProperty& p : mProperties)
        if (p.id == id) return &p;
    return nullptr;
}

bool Shader::HasProperty(std::string_view name) const {
    for (const ShaderProperty& p : mProperties)
        if (p.name == name) return true;
    return false;
}

std::unique_ptr<Shader> Shader::Parse(std::string_view text, std::string* error) { return ShaderParser::Run(text, error); }

namespace {

void LoadBuiltins(Registry& r) {
    // Set before the work, so a missing or empty folder is not scanned again.
    r.loaded = true;
    std::error_code ec;
    const auto dir = Resources::rootPath() / "Shaders";
    std::vector<std::filesystem::path> files;
    // With ec, a folder that cannot be opened gives an empty range instead of an exception.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".shader") files.push_back(e.path());
    // Directory order is unspecified. Sorting makes name clashes repeatable, since the later file
    // wins when two shaders have the same name.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string err;
        auto sh = Shader::Parse(ss.str(), &err);
        if (!sh) {
            Debug::LogError("Shader file " + f.filename().string() + ": " + err);
            continue;
        }
        r.byName[sh->name()] = Ref<Shader>(sh.get());
        // An alias never displaces a name already present, while a later file's real name does
        // replace an earlier alias.
        for (const std::string& alias : sh->aliases()) r.byName.try_emplace(alias, Ref<Shader>(sh.get()));
        // Moving the unique_ptr leaves the Shader at its address, so the Refs made above still
        // point to it.
        r.builtin.push_back(std::move(sh));
    }
}

// Loads the shader assets of every package whose manifest changed since its last look (or one of whose shaders
// was unloaded) and names them; the resources folder's shaders keep their names.
void LoadPackageShaders(Registry& r) {
    RegisterRenderTypes();  // the shader asset factory
    for (Package::ResourcePackage* pkg : Package::PackageManager::Packages()) {
        const Package::PackageManifest* manifest = pkg->ActiveManifest();
        PackageShaders& known = r.packages[pkg->PackageName()];
        // True for an empty list, so a package seen for the first time is loaded because its
        // manifest differs, not because of this test.
        const bool intact = std::all_of(known.handles.begin(), known.handles.end(),
                                        [](const Package::AssetHandle& h) { return h.AssetObject() != nullptr; });
        // Comparing the version besides the address catches a different manifest placed at the
        // same address.
        if (known.manifest == manifest && (!manifest || known.version == manifest->version) && intact) continue;
        for (Package::AssetHandle& h : known.handles) h.Release();
        // Recorded even without a manifest, so such a package is skipped until it has one.
        known = {manifest, manifest ? manifest->version : std::string(), {}};
        if (!manifest) continue;
        for (const Package::AssetInfo& a : manifest->assets) {
            if (a.type != "Shader") continue;
            Package::AssetHandle h = pkg->LoadAssetSync<Shader>(a.address);
            auto* sh = h.AssetObject<Shader>();
            if (!sh) {
                Debug::LogError("Shader " + a.address + ": " + h.LastError());
                // The error text is read before the handle goes. Since the handle is not kept, a
                // shader that failed to load does not make intact false and so does not by itself
                // cause a reload on the next miss.
                h.Release();
                continue;
            }
            auto [it, added] = r.byName.try_emplace(sh->name(), Ref<Shader>(sh));
            // Only a different shader that is still there holds on to the name; an entry whose Ref
            // is empty is taken over.
            if (!added && it->second && it->second.get() != sh) {
                Debug::LogWarning("Shader " + a.address + ": the name " + sh->name() + " is taken");
            } else {
                it->second = Ref<Shader>(sh);
                r.missing.erase(sh->name());
            }
            // Kept even when the name was taken, so the package counts as loaded and the next scan
            // can tell whether the asset is still there.
            known.handles.push_back(std::move(h));
        }
    }
}

}  // namespace

Shader* Shader::Find(const std::string& name) {
    Registry& r = TheRegistry();
    if (!r.loaded) LoadBuiltins(r);
    auto it = r.byName.find(name);
    if (it != r.byName.end() && it->second) return it->second.get();
    // Runs on each miss, so a shader from a package that was activated later is still found.
    LoadPackageShaders(r);
    // Looked up again because inserting into the map may have rehashed it and invalidated the
    // iterator.
    it = r.byName.find(name);
    if (it != r.byName.end() && it->second) return it->second.get();
    if (r.missing.insert(name).second) Debug::LogError("Shader not found: " + name);
    return nullptr;
}

void Shader::Register(Shader* shader) {
    if (!shader) return;
    Registry& r = TheRegistry();
    // Built-ins must come first: LoadBuiltins() assigns names outright and would otherwise
    // overwrite a shader registered before the first Find(). The shader given here then replaces
    // whichever one held its name.
    if (!r.loaded) LoadBuiltins(r);
    r.byName[shader->name()] = Ref<Shader>(shader);
    r.missing.erase(shader->name());
}

Shader* Shader::ErrorShader() {
    Registry& r = TheRegistry();
    if (!r.error) {
        // Only parses the text, so no graphics device is needed; Program() compiles it later.
        // kErrorShader has to stay parseable, as the result is used at once.
        r.error = Parse(kErrorShader, nullptr);
        r.error->mSupported = false;
    }
    return r.error.get();
}

// Returns the known id or appends the name and uses its index: the first name gets 1, the next 2.
// Ids are never removed or reused, but they depend on the order of calls, so they must not be
// saved between runs.
int Shader::PropertyToID(std::string_view name) {
    Ids& ids = TheIds();
    auto it = ids.byName.find(std::string(name));
    if (it != ids.byName.end()) return it->second;
    const int id = static_cast<int>(ids.names.size());
    ids.names.emplace_back(name);
    ids.byName.emplace(std::string(name), id);
    return id;
}

// Zero, negative and unknown ids give the empty string in slot 0. The reference points into a
// vector that PropertyToID() may grow, so copy it before registering more names.
const std::string& Shader::IDToName(int id) {
    Ids& ids = TheIds();
    return id > 0 && id < static_cast<int>(ids.names.size()) ? ids.names[static_cast<size_t>(id)] : ids.names[0];
}

PropertySheet& Shader::globals() {
    static PropertySheet g;
    return g;
}

void Shader::SetGlobalFloat(std::string_view name, float v) { SetGlobalFloat(PropertyToID(name), v); }
void Shader::SetGlobalVector(std::string_view name, Vector4 v) { SetGlobalVector(PropertyToID(name), v); }
void Shader::SetGlobalMatrix(std::string_view name, const Matrix4x4& m) { globals().matrices[PropertyToID(name)] = m; }
void Shader::SetGlobalTexture(std::string_view name, Texture* t) { SetGlobalTexture(PropertyToID(name), t); }
// Floats share the vector table, stored in x: setting 2 gives (2, 0, 0, 0) and replaces a vector
// of the same name. GetGlobalFloat() reads x back.
void Shader::SetGlobalFloat(int id, float v) { globals().vectors[id] = {v, 0, 0, 0}; }
void Shader::SetGlobalVector(int id, Vector4 v) { globals().vectors[id] = v; }
void Shader::SetGlobalTexture(int id, Texture* t) { globals().textures[id] = Ref<Texture>(t); }
float Shader::GetGlobalFloat(std::string_view name) { return GetGlobalVector(name).x; }
Vector4 Shader::GetGlobalVector(std::string_view name) {
    // A name that was never set gives a default Vector4, though asking for it still assigns it an
    // id.
    const Vector4* v = globals().FindVector(PropertyToID(name));
    return v ? *v : Vector4{};
}
Texture* Shader::GetGlobalTexture(std::string_view name) {
    Texture* t = nullptr;
    globals().FindTexture(PropertyToID(name), t);
    return t;
}

ShaderProgram* Shader::Program(int passIndex, const std::set<std::string>& enabledKeywords) {
    if (!GraphicsDevice::Available() || passIndex < 0 || passIndex >= passCount()) return nullptr;
    // Only keywords the shader declares make variants.
    std::string key, defines;
    // Walks the declared list, not the enabled set, so the key has one fixed order and undeclared
    // keywords add nothing. With A and B declared and B and X enabled, the key is "B " and the
    // code gets "#define B 1".
    for (const std::string& k : mKeywords)
        if (enabledKeywords.count(k)) {
            key += k + " ";
            defines += "#define " + k + " 1\n";
        }
    ShaderPass& p = mPasses[static_cast<size_t>(passIndex)];
    // A cached null counts as a hit too, so a variant that ended up with no program is not
    // compiled on each call.
    auto it = p.programs.find(key);
    // A program whose GL object was released is built again.
    if (it != p.programs.end() && (!it->second || it->second->name())) return it->second.get();
    std::string err;
    auto prog = ShaderProgram::Build(p, defines, err);
    if (!prog) {
        Debug::LogError("Shader " + name() + " failed to compile: " + err);
        Shader* e = ErrorShader();
        // Keeps the error shader from falling back to itself when its own code does not compile.
        if (e != this) {
            ShaderPass& ep = e->mPasses[0];
            auto eit = ep.programs.find("");
            // The error program is built once, under the empty key of the error shader's first
            // pass, and then shared by the variants that fail.
            if (eit == ep.programs.end()) {
                std::string ignored;
                eit = ep.programs.emplace("", ShaderProgram::Build(ep, "", ignored)).first;
            }
            prog = eit->second;
        }
    }
    // Also stored when it is the error program, so the next call with this key finds it without
    // compiling and logging again.
    p.programs[key] = prog;
    return prog.get();
}


}  // namespace Engine
