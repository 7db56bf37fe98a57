// Loads of a package: providers (one per kind and location), bundle readers, asset objects.
#include "platform/assets/AssetResolver.h"
#include "platform/assets/AsyncOperation.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Debug.h"
#include "platform/core/TypeInfo.h"
#include "platform/package/AssetFactories.h"
#include "platform/package/ContentFiles.h"
#include "platform/package/PackageInternals.h"
#include "platform/package/PackageManager.h"
#include "platform/package/ResourcePackage.h"

namespace Engine::Package {

// {"asset":key} references met while an asset is made: loads of the same package, held by the referring load.
struct PackageResolver : IAssetResolver {
    ResourcePackage* package;
    // The load being filled; it collects the handles of the assets it refers to.
    AssetProvider* owner;
    PackageResolver(ResourcePackage* p, AssetProvider* o) : package(p), owner(o) {}

    // Tries the key as a full location first, then below the package name: "ui/icon" in package
    // "Default" becomes "Default/ui/icon". The referenced asset is loaded synchronously, so its
    // object is ready when this returns.
    Object* ResolveAsset(std::string_view keyView, const TypeInfo& type, std::string& error) override {
        const std::string key(keyView);
        std::string loc = package->CheckLocationValid(key) ? key : package->PackageName() + "/" + key;
        if (!package->CheckLocationValid(loc)) {
            error = "asset not found: " + key;
            return nullptr;
        }
        // The owner is still unfinished here, so a synchronous load of the same asset would enter
        // LoadNow for it again and never end.
        if (loc == owner->location) {
            error = "asset refers to itself: " + key;
            return nullptr;
        }
        // The pick stays in the handle and keeps only this pointer, so the type descriptor must
        // outlive the handle.
        const TypeInfo* wanted = &type;
        AssetHandle dep = package->Load(ResourcePackage::Kind::Asset, loc, [wanted](const std::vector<Object*>& objs) -> Object* {
            for (Object* o : objs)
                if (wanted->IsInstance(o)) return o;
            return nullptr;
        }, true);
        owner->deps.push_back(dep);
        Object* o = dep.AssetObject();
        // A null object has two causes: the load worked but holds nothing of the wanted type, or
        // the load itself failed and has its own error.
        if (!o) error = dep.Status() == EOperationStatus::Succeed ? "asset " + key + " is not a " + type.name() : dep.LastError();
        return o;
    }
};

// An asynchronous load does all its work in one update. A scene load comes back here in later
// updates until its scene operation is done.
void AssetProvider::InternalUpdate() {
    if (!IsDone()) package->LoadNow(*this);
}

// Finds or makes the provider for this kind and location and wraps it in a new handle. Requests
// with the same key share one provider, so the asset is made once; only the pick differs between
// handles.
AssetHandle ResourcePackage::Load(Kind kind, const std::string& location, Pick pick, bool sync) {
    // Indexed by the value of Kind, so the order must follow that enum. LoadSceneAsync builds the
    // "C:" key itself and relies on the scene entry here.
    static const char* prefixes[] = {"A:", "S:", "L:", "R:", "C:"};
    const std::string key = prefixes[static_cast<int>(kind)] + location;
    std::shared_ptr<AssetProvider> p;
    if (auto it = mProviders.find(key); it != mProviders.end()) {
        // A failed load is not handed out again: p stays null and a new provider makes a fresh
        // attempt. Older handles still share the failed provider and its error.
        if (it->second->Status() == EOperationStatus::Failed) {
            DropProvider(it->second);
            mProviders.erase(it);
        } else {
            p = it->second;
        }
    }
    if (!p) {
        p = std::make_shared<AssetProvider>();
        p->package = this;
        p->key = key;
        p->location = location;
        p->kind = static_cast<int>(kind);
        p->SetProcessing();
        mProviders[key] = p;
        // A synchronous load needs no place in the queue, as LoadNow below does its work within
        // this call.
        if (!sync) PackageManager::StartOperation(p);
    }
    // A synchronous load of a location whose asynchronous load is in flight completes it now.
    if (sync && !p->IsDone()) LoadNow(*p);
    AssetHandle h;
    h.mState = std::make_shared<AssetHandle::State>();
    h.mState->provider = p;
    h.mState->pick = std::move(pick);
    // One count for each handle given out; ReleaseProvider takes it back.
    ++p->refCount;
    return h;
}

AssetHandle ResourcePackage::LoadSceneAsync(const std::string& location, bool additive, bool, bool, unsigned) {
    // Every scene load is a load of its own: a finished earlier one is not reused.
    const std::string key = "C:" + location;
    // Load would return a finished "C:" provider, so that one moves to a unique key:
    // "C:Default/Main" becomes "C#1:Default/Main", still in the map. An unfinished one stays and
    // is shared.
    if (auto it = mProviders.find(key); it != mProviders.end() && it->second->IsDone()) {
        auto old = it->second;
        mProviders.erase(it);
        mProviders["C#" + std::to_string(++mSceneLoads) + ":" + location] = old;
    }
    AssetHandle h = Load(Kind::Scene, location, nullptr, false);
    // Only the sole handle sets the mode; a caller who joins a load in flight gets the mode
    // already chosen. LoadNow reads the flag when it calls the scene loader, so it must be set
    // before that.
    if (h.mState->provider->refCount == 1) h.mState->provider->additive = additive;
    return h;
}

// Only lowers the count. At zero the provider and its objects stay in the map, and a later Load
// can reuse them.
void ResourcePackage::ReleaseProvider(const std::shared_ptr<AssetProvider>& p) {
    if (p->invalid) return;
    if (p->refCount > 0) --p->refCount;
}

// Opens a bundle once and shares the reader by file name. A failed open is not stored, so the next
// request tries again.
std::shared_ptr<LoadedBundle> ResourcePackage::OpenBundle(const BundleInfo& b, std::string& error) {
    if (auto it = mBundles.find(b.file); it != mBundles.end()) return it->second;
    const auto path = LocalBundlePath(b);
    if (path.empty()) {
        error = "bundle not local: " + b.file;
        return nullptr;
    }
    // The parent folder's name tells a cached file from a built-in one, which may start at a
    // different offset.
    const bool cached = path.parent_path().filename() == "Bundles";
    auto lb = std::make_shared<LoadedBundle>();
    if (!lb->reader.Open(path, error, cached ? mCacheOffset : mBuiltinOffset)) return nullptr;
    lb->file = b.file;
    const auto& entries = lb->reader.entries();
    // emplace keeps the first entry if an address occurs twice.
    for (size_t i = 0; i < entries.size(); ++i) lb->byAddress.emplace(entries[i].address, i);
    mBundles[b.file] = lb;
    return lb;
}

// Replaces the text inside loaded objects, so pointers to them stay valid. Gives -1 if the file
// cannot be matched or read, 0 if no text object made from it is loaded, else the number of
// objects changed.
int ResourcePackage::RefreshEditorText(const std::filesystem::path& sourceFile) {
    if (mMode != EPlayMode::EditorSimulateMode || !mScan) return -1;
    std::error_code ec;
    const auto wanted = std::filesystem::weakly_canonical(sourceFile, ec);
    const ScannedAsset* found = nullptr;
    for (const auto& a : mScan->assets)
        if (std::filesystem::weakly_canonical(a.source, ec) == wanted) {
            found = &a;
            break;
        }
    if (!found) return -1;
    std::string bytes;
    if (!ContentFiles::ReadFile(found->source, bytes)) return -1;
    int refreshed = 0;
    for (auto& [location, p] : mProviders) {
        // An address can be held by several providers: a text loaded both alone and with its whole
        // bundle counts as 2.
        for (size_t i = 0; i < p->objects.size() && i < p->objectAddresses.size(); ++i) {
            if (p->objectAddresses[i] != found->info.address) continue;
            if (auto* t = dynamic_cast<TextAsset*>(p->objects[i].get())) {
                t->SetBytes(bytes);
                ++refreshed;
            }
        }
    }
    return refreshed;
}

// The index holds positions in mScan->assets, so both must come from the same scan.
const ScannedAsset* ResourcePackage::EditorAsset(const std::string& address) const {
    auto it = mEditorIndex.find(address);
    return it == mEditorIndex.end() ? nullptr : &mScan->assets[it->second];
}

// Does the work of a provider, from Load or from its update. Except for a started scene, it leaves
// the provider finished, either succeeded or failed with a reason.
void ResourcePackage::LoadNow(AssetProvider& p) {
    if (p.IsDone()) return;
    auto fail = [&](std::string e) { p.Complete(EOperationStatus::Failed, std::move(e)); };
    // Must come first: without it, a second call for a scene would read the asset and start the
    // scene again.
    if (p.sceneOp) {
        // The scene is being made; a synchronous caller cannot hurry it.
        if (!p.sceneOp->isDone()) return;
        if (p.sceneOp->failed()) return fail(p.sceneOp->error());
        return p.Complete(EOperationStatus::Succeed);
    }
    if (mInitStatus != EOperationStatus::Succeed || !mManifest) return fail("package not ready: " + mName);
    const Kind kind = static_cast<Kind>(p.kind);
    const AssetInfo* info = mManifest->Asset(p.location);
    if (!info) return fail("asset not found: " + p.location);
    const BundleInfo& bundle = mManifest->bundles[static_cast<size_t>(info->bundle)];
    const bool editor = mMode == EPlayMode::EditorSimulateMode;

    // A raw load only yields a path and reads no bytes: the source file in the editor, the local
    // bundle file otherwise.
    if (kind == Kind::RawFile) {
        if (!bundle.raw) return fail("not a raw file: " + p.location);
        if (editor) {
            if (const ScannedAsset* a = EditorAsset(info->address)) p.rawPath = a->source.string();
        } else {
            auto path = LocalBundlePath(bundle);
            if (path.empty()) return fail("bundle not local: " + bundle.file);
            p.rawPath = path.string();
        }
        return p.Complete(EOperationStatus::Succeed);
    }
    if (bundle.raw) return fail("raw file cannot load as an asset: " + p.location);
    if (kind == Kind::Scene && info->type != "Scene") return fail("not a scene: " + p.location);

    // The entries to make: one, or every entry of the bundle for an all-assets load.
    std::vector<const AssetInfo*> wanted;
    // The location only selects the bundle; any asset in it gives the same set.
    if (kind == Kind::AllAssets) {
        for (const auto& a : mManifest->assets)
            if (a.bundle == info->bundle) wanted.push_back(&a);
    } else {
        wanted.push_back(info);
    }
    std::shared_ptr<LoadedBundle> lb;
    std::string error;
    if (!editor) {
        lb = OpenBundle(bundle, error);
        if (!lb) return fail(error);
        // Counted together with the entry in p.bundles, one for one.
        ++lb->users;
        p.bundles.push_back(lb);
    }
    for (const AssetInfo* a : wanted) {
        AssetSource src;
        src.address = a->address;
        src.type = a->type;
        if (editor) {
            const ScannedAsset* sa = EditorAsset(a->address);
            if (!sa) return fail("asset not found: " + a->address);
            src.name = sa->name;
            if (!ContentFiles::ReadFile(sa->source, src.bytes)) return fail("cannot read " + sa->source.string());
        } else {
            auto it = lb->byAddress.find(a->address);
            if (it == lb->byAddress.end()) return fail("corrupt bundle");
            const BundleEntry& e = lb->reader.entries()[it->second];
            src.name = e.name;
            // The type stored in the bundle replaces the one from the manifest.
            src.type = e.type;
            if (!lb->reader.Read(it->second, src.bytes, error)) return fail(error);
        }
        // Lives for this pass of the loop only, so a factory may use it during Make but must not
        // keep it.
        PackageResolver resolver(this, &p);
        src.resolver = &resolver;
        auto objs = AssetFactories::Make(src, error);
        if (objs.empty()) return fail(error);
        // The first object is the main one. If an asset yields a texture and a sprite, SubAssets
        // lists both and the other kinds only the texture, while p.objects owns both. The pointers
        // stay valid when the unique_ptrs move below.
        p.all.push_back(objs.front().get());
        if (kind == Kind::SubAssets)
            for (size_t i = 1; i < objs.size(); ++i) p.all.push_back(objs[i].get());
        for (auto& o : objs) {
            p.objects.push_back(std::move(o));
            // Kept parallel to p.objects; RefreshEditorText matches the two by index.
            p.objectAddresses.push_back(a->address);
        }
    }
    if (kind == Kind::Scene) {
        auto loader = AssetFactories::sceneLoader();
        if (!loader) return fail("scene loading is not available: " + p.location);
        p.sceneName = p.objects.front()->name();
        // The provider stays unfinished after this; the sceneOp branch at the top completes it.
        p.sceneOp = loader(p.objects.front().get(), p.sceneName, p.additive, error);
        if (!p.sceneOp) return fail(error);
        return;  // ends in a later tick, with the scene load
    }
    p.Complete(EOperationStatus::Succeed);
}

}  // namespace Engine::Package
