/*
 * Resolves a material key through the replacement source if one is set, otherwise through the file
 * system. A ready engine material is returned as it is, while a JSON one is converted once and
 * cached by key. Callers get a pointer they don't own, so code that wants to change values clones
 * it first, as RenderCommandBuffer::CopyOf does.
 */
#include "EffectMaterials.h"

#include <map>
#include <memory>

#include "BaseFrame/FileSystem/FileSystem.h"
#include "platform/package/PackageAssets.h"
#include "platform/render/Shader.h"

namespace Tarvik {
namespace {

struct Converted {
    Engine::Ref<Engine::Asset> asset;
    std::unique_ptr<Engine::Material> material;
};

EffectMaterials::Source& TheSource() {
    static EffectMaterials::Source s;
    return s;
}

std::map<std::string, Converted>& Cache() {
    static std::map<std::string, Converted> c;
    return c;
}

}  // namespace

void EffectMaterials::SetSource(Source source) { TheSource() = std::move(source); }

Engine::Material* EffectMaterials::Get(const std::string& key) {
    // A source replaces the package completely: its null is the answer and no package lookup
    // follows.
    if (TheSource()) return TheSource()(key);
    Engine::Asset* a = FileSystem::Get().GetAsset<Engine::Asset>(key);
    if (!a) return nullptr;
    if (auto* m = dynamic_cast<Engine::Material*>(a)) return m;
    auto* data = dynamic_cast<Engine::DataAsset*>(a);
    if (!data || data->kind() != "Material" || !data->json().is_object()) return nullptr;
    Converted& c = Cache()[key];
    // A different asset under the same key replaces the cached material, which ends the life of
    // the former one. If the shader isn't found the entry stays as it was and the next call tries
    // again.
    if (!c.material || c.asset.get() != a) {
        const std::string shader = data->json().value("shader", std::string());
        Engine::Shader* s = shader.empty() ? nullptr : Engine::Shader::Find(shader);
        if (!s) return nullptr;
        c.asset = Engine::Ref<Engine::Asset>(a);
        c.material = std::make_unique<Engine::Material>(s);
        c.material->SetName(key);
    }
    return c.material.get();
}

}  // namespace Tarvik
