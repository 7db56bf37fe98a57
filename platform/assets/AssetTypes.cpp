/*
 * Registers the asset types with TypeInfo and gives text and template assets their file loaders,
 * once per process however many threads call. The types go first because the loader entries are
 * keyed by the TypeInfo that Get returns for them.
 */
#include <mutex>

#include "platform/assets/AssetLoaders.h"
#include "platform/assets/TemplateAsset.h"
#include "platform/assets/TemplateReader.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/TypeInfo.h"

namespace Engine {

void RegisterAssetTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterCoreTypes();
        TypeInfo::Register<Asset, Object>("Engine.Asset");
        TypeInfo::Register<TextAsset, Asset>("Engine.TextAsset");
        TypeInfo::Register<TemplateAsset, Asset>("Engine.TemplateAsset");
        // An empty extension list takes any file. Of these two loaders, a plain Asset request for
        // "a.txt" gets this one, while "a.json" gets the template loader below.
        AssetLoaders::Register(*TypeInfo::Get<TextAsset>(), {},
                               [](const std::string& name, std::string bytes, const std::string&, IAssetResolver&,
                                  std::string&) -> std::unique_ptr<Asset> {
                                   return std::make_unique<TextAsset>(name, std::move(bytes));
                               });
        AssetLoaders::Register(*TypeInfo::Get<TemplateAsset>(), {".json"},
                               [](const std::string& name, std::string bytes, const std::string& key,
                                  IAssetResolver& resolver, std::string& error) -> std::unique_ptr<Asset> {
                                   TemplateReadOptions o;
                                   o.name = key;
                                   // Passed on so that assets named inside the template load
                                   // through the same source.
                                   o.assets = &resolver;
                                   auto tpl = TemplateReader::Read(bytes, o, &error);
                                   if (!tpl) return nullptr;
                                   return std::make_unique<TemplateAsset>(name, std::move(tpl));
                               });
    });
}

}  // namespace Engine
