/*
 * Looks up listed script assemblies as text assets in a content package and throws as soon as one
 * is present; with the empty name list, both load methods finish without asking the package for
 * anything.
 */
#include "BaseFrame/FileSystem/ScriptAssemblyLoader.h"

#include <stdexcept>

#include "BaseFrame/FileSystem/DLC/DownloadableContent.h"
#include "platform/assets/TextAsset.h"

namespace Tarvik {

const std::vector<std::string>& ScriptAssemblyLoader::AssemblyNames() {
    static const std::vector<std::string> names;
    return names;
}

// The file name appears twice, as folder and as file: folder "HUDDlls" and name "A" give
// "Dlls/HUDDlls/A.dll/A.dll".
std::string ScriptAssemblyLoader::DllKey(const std::string& folder, const std::string& name) {
    return "Dlls/" + folder + "/" + name + ".dll/" + name + ".dll";
}

std::vector<Engine::TextAsset*> ScriptAssemblyLoader::EachDll(DownloadableContent& dlc, const std::string& dllType) {
    std::vector<Engine::TextAsset*> out;
    // A missing asset keeps its slot as a null pointer, so results stay aligned with the names and
    // callers must test each entry.
    for (const auto& name : AssemblyNames()) out.push_back(dlc.GetAsset<Engine::TextAsset>(DllKey(dllType, name)));
    return out;
}

// No runtime assembly loader exists here, and code from content is never loaded as native code: a listed,
// present assembly is refused.
void ScriptAssemblyLoader::LoadHUDDlls(DownloadableContent& dlc) {
    for (Engine::TextAsset* asset : EachDll(dlc, kHUDDlls))
        if (asset) throw std::runtime_error("script assemblies cannot be loaded: " + asset->name());
}

void ScriptAssemblyLoader::LoadMetadataForAOTAssemblies(DownloadableContent& dlc) {
    for (Engine::TextAsset* asset : EachDll(dlc, kMetadataDlls))
        if (asset) throw std::runtime_error("metadata images cannot be registered: " + asset->name());
}

}  // namespace Tarvik
