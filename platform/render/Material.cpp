/*
 * Stores property values by numeric id and resolves the shader only when something asks for it.
 * Setters pass through Declares(), which consults either the material's own name list or the
 * shader, and drop values for undeclared properties. Name overloads turn the name into an id
 * first, and floats and colours share the vector table with plain vectors. Getters read the stored
 * value and fall back to a default, while copying and cloning carry over the lookup state together
 * with the values.
 */
#include "platform/render/Material.h"

#include <algorithm>

#include "platform/render/Shader.h"

namespace Engine {

// The lookup counts as done even for a null shader, so shader() returns null without searching by
// name.
Material::Material(Shader* shader) : Asset(shader ? shader->name() : "Material"), mShader(shader), mLookedUp(true) {
    if (shader) mShaderName = shader->name();
}

Material::Material(std::string name, std::string shader, std::vector<std::string> properties)
    : Asset(std::move(name)), mShaderName(std::move(shader)), mProperties(std::move(properties)) {}

Shader* Material::shader() const {
    if (!mLookedUp) {
        // Marked before the search, so an unknown name is searched for once and then stays null
        // until SetShader or a copy replaces it.
        mLookedUp = true;
        if (!mShaderName.empty()) mShader = Ref<Shader>(Shader::Find(mShaderName));
    }
    return mShader.get();
}

void Material::SetShader(Shader* s) {
    mShader = Ref<Shader>(s);
    mLookedUp = true;
    mShaderName = s ? s->name() : std::string();
    // Dropping the name list makes Declares() ask the new shader from now on. Stored values are
    // kept, including those under ids the new shader may not declare.
    mProperties.clear();
}

// A non-empty name list decides alone, so values can be set without resolving the shader. With an
// empty list and no shader nothing is declared, and the setters do nothing.
bool Material::Declares(int id) const {
    if (!mProperties.empty()) return HasProperty(Shader::IDToName(id));
    Shader* s = shader();
    return s && s->FindProperty(id);
}

bool Material::HasProperty(const std::string& property) const {
    if (!mProperties.empty()) return std::find(mProperties.begin(), mProperties.end(), property) != mProperties.end();
    Shader* s = shader();
    return s && s->HasProperty(property);
}

bool Material::HasProperty(int id) const { return Declares(id); }

void Material::SetTexture(const std::string& property, Texture* texture) { SetTexture(Shader::PropertyToID(property), texture); }
void Material::SetTexture(int id, Texture* texture) {
    if (Declares(id)) mValues.textures[id] = Ref<Texture>(texture);
}
Texture* Material::GetTexture(const std::string& property) const { return GetTexture(Shader::PropertyToID(property)); }
Texture* Material::GetTexture(int id) const {
    Texture* t = nullptr;
    mValues.FindTexture(id, t);
    return t;
}

void Material::SetTextureScale(const std::string& property, Vector2 s) {
    const int id = Shader::PropertyToID(property);
    if (!Declares(id)) return;
    // Scale and offset share one vector, scale in x and y, offset in z and w. A first write starts
    // from (1, 1, 0, 0), so setting only the scale to (2, 3) gives (2, 3, 0, 0), and a later
    // offset leaves that scale alone.
    auto it = mValues.textureST.try_emplace(id, Vector4{1, 1, 0, 0}).first;
    it->second.x = s.x;
    it->second.y = s.y;
}
void Material::SetTextureOffset(const std::string& property, Vector2 o) {
    const int id = Shader::PropertyToID(property);
    if (!Declares(id)) return;
    auto it = mValues.textureST.try_emplace(id, Vector4{1, 1, 0, 0}).first;
    it->second.z = o.x;
    it->second.w = o.y;
}
Vector2 Material::GetTextureScale(const std::string& property) const {
    auto it = mValues.textureST.find(Shader::PropertyToID(property));
    return it == mValues.textureST.end() ? Vector2{1, 1} : Vector2{it->second.x, it->second.y};
}
Vector2 Material::GetTextureOffset(const std::string& property) const {
    auto it = mValues.textureST.find(Shader::PropertyToID(property));
    return it == mValues.textureST.end() ? Vector2{0, 0} : Vector2{it->second.z, it->second.w};
}

void Material::SetColor(const std::string& property, Color c) { SetVector(property, ToVector(c)); }
void Material::SetColor(int id, Color c) { SetVector(id, ToVector(c)); }
Color Material::GetColor(const std::string& property) const { return ToColor(GetVector(property)); }
void Material::SetFloat(const std::string& property, float v) { SetFloat(Shader::PropertyToID(property), v); }
void Material::SetFloat(int id, float v) {
    // Replaces the whole vector, so a colour stored earlier under the same id loses its other
    // components.
    if (Declares(id)) mValues.vectors[id] = {v, 0, 0, 0};
}
float Material::GetFloat(const std::string& property) const { return GetVector(property).x; }
float Material::GetFloat(int id) const { return GetVector(id).x; }
void Material::SetVector(const std::string& property, Vector4 v) { SetVector(Shader::PropertyToID(property), v); }
void Material::SetVector(int id, Vector4 v) {
    if (Declares(id)) mValues.vectors[id] = v;
}
Vector4 Material::GetVector(const std::string& property) const { return GetVector(Shader::PropertyToID(property)); }
Vector4 Material::GetVector(int id) const {
    if (const Vector4* v = mValues.FindVector(id)) return *v;
    // Shader defaults apply only when the material has no name list of its own. With a list, an
    // unset property reads as zero and no shader lookup is triggered.
    if (mProperties.empty())
        if (Shader* s = shader())
            if (const ShaderProperty* p = s->FindProperty(id)) return p->defaultValue;
    return {};
}
void Material::SetMatrix(const std::string& property, const Matrix4x4& m) {
    const int id = Shader::PropertyToID(property);
    if (Declares(id)) mValues.matrices[id] = m;
}
Matrix4x4 Material::GetMatrix(const std::string& property) const {
    const Matrix4x4* m = mValues.FindMatrix(Shader::PropertyToID(property));
    return m ? *m : Matrix4x4{};
}

int Material::renderQueue() const {
    // Any negative value, not just -1, defers to the shader; 2000 is the answer when there is no
    // shader.
    if (mRenderQueue >= 0) return mRenderQueue;
    Shader* s = shader();
    return s ? s->renderQueue() : 2000;
}

void Material::CopyPropertiesFromMaterial(const Material& other) {
    mShader = other.mShader;
    // Copied together with the reference: if the source has not resolved its shader yet, this
    // material will look up the copied name itself. The asset name is left unchanged.
    mLookedUp = other.mLookedUp;
    mShaderName = other.mShaderName;
    mProperties = other.mProperties;
    mValues = other.mValues;
    mRenderQueue = other.mRenderQueue;
    mKeywords = other.mKeywords;
    enableInstancing = other.enableInstancing;
}

std::unique_ptr<Material> Material::Clone() const {
    auto m = std::make_unique<Material>(name() + " (Instance)", mShaderName, mProperties);
    // Brings over what the constructor does not take: the resolved shader, values, queue, keywords
    // and instancing flag. A material built from a shader pointer therefore keeps that shader
    // without a name search.
    m->CopyPropertiesFromMaterial(*this);
    m->SetName(name() + " (Instance)");
    return m;
}

}  // namespace Engine
