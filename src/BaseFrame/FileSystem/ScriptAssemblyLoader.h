#pragma once
// Hook for script assemblies delivered with content. Its name list is empty and it never loads native code
// from content: both loads walk nothing.
#include <string>
#include <vector>

namespace Engine {
class TextAsset;
}

namespace Tarvik {

class DownloadableContent;

class ScriptAssemblyLoader {
public:
    static constexpr const char* kHotUpdateA = "TarvikH";
    static constexpr const char* kHotUpdateB = "otU";
    static constexpr const char* kHotUpdateC = "pdate-Runtime";
    static constexpr const char* kHUDDlls = "HUDDlls";
    static constexpr const char* kMetadataDlls = "AOTMetadata";

    static const std::vector<std::string>& AssemblyNames();
    // "Dlls/{folder}/{name}.dll/{name}.dll"
    static std::string DllKey(const std::string& folder, const std::string& name);
    // The text asset of each listed name, in order (none when missing).
    static std::vector<Engine::TextAsset*> EachDll(DownloadableContent& dlc, const std::string& dllType);

    static void LoadHUDDlls(DownloadableContent& dlc);
    static void LoadMetadataForAOTAssemblies(DownloadableContent& dlc);
};

}  // namespace Tarvik
