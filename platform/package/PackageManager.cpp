/*
 * Keeps one package manager tied to the current world and drives its asynchronous work from a
 * frame hook. Update first runs the results posted by the HTTP worker, then advances queued
 * operations until the time slice is used up. Initialize must come first, since most calls go
 * through Instance, which throws without a manager. When the world changes, the old manager is
 * torn down and Initialize has to be called again.
 */
#include "platform/package/PackageManager.h"

#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>

#include "platform/core/World.h"
#include "platform/net/HttpClient.h"
#include "platform/package/PackageAssets.h"

namespace Engine::Package {

struct PackageManager::Impl {
    World* world = nullptr;
    // Tells worlds apart even if a new one is created at the address of the old.
    unsigned long long serial = 0;
    int hook = 0;
    long long sliceMs = kDefaultTimeSliceMs;
    // Set during Destroy: blocks a second teardown, while Instance still answers callbacks that
    // run meanwhile.
    bool destroying = false;
    std::unique_ptr<Net::HttpClient> http;
    std::map<std::string, std::unique_ptr<ResourcePackage>> packages;
    std::vector<std::shared_ptr<AsyncOperationBase>> ops;
    // Transfer results from the HTTP worker, run at the start of the manager's frame update.
    std::mutex inboxMutex;
    std::vector<std::function<void()>> inbox;

    void Update() {
        std::vector<std::function<void()>> posted;
        {
            // The lock covers only the swap, so callbacks run without it and the worker can post
            // meanwhile.
            std::lock_guard lock(inboxMutex);
            posted.swap(inbox);
        }
        for (auto& fn : posted) CallLogged(fn);
        const auto start = std::chrono::steady_clock::now();
        const auto budget = std::chrono::milliseconds(sliceMs);
        // Operations started during this pass wait for the next frame.
        const size_t count = ops.size();
        for (size_t i = 0; i < count && i < ops.size(); ++i) {
            // A copy, because an operation may start others, and the growing vector would
            // invalidate a reference.
            auto op = ops[i];
            if (!op->IsDone()) CallLogged([&] { op->InternalUpdate(); });
            // Checked after the update, so at least one operation runs per frame. With a 30 ms
            // slice and 20 ms updates, two run (20, then 40) and the rest wait.
            if (std::chrono::steady_clock::now() - start > budget) break;
        }
        // Removed after the pass, so indices stay stable during it.
        std::erase_if(ops, [](const std::shared_ptr<AsyncOperationBase>& o) { return o->IsDone(); });
    }
};

namespace {
// A manager still alive at exit is destroyed through Destroy(), so packages abort their work while the manager can
// still answer the continuations that run then.
struct ImplSlot {
    std::unique_ptr<PackageManager::Impl> impl;
    ~ImplSlot() { PackageManager::Destroy(); }
};

std::unique_ptr<PackageManager::Impl>& Slot() {
    static ImplSlot s;
    return s.impl;
}
}  // namespace

PackageManager::Impl* PackageManager::Instance() {
    auto& s = Slot();
    World* w = World::Current();
    // Destroy leaves the slot empty, so a call on a stale manager ends in the exception below.
    if (s && !s->destroying && (!w || w->Serial() != s->serial)) {
        // The world this manager ran on is gone: its hook and queue went with it.
        s->world = nullptr;
        Destroy();
    }
    if (!s) throw std::logic_error("the package manager is not initialized");
    return s.get();
}

// Does nothing more on the same world; on a new world it replaces the manager, and packages must
// be created again.
void PackageManager::Initialize() {
    auto& s = Slot();
    World* w = World::Current();
    if (!w) throw std::logic_error("the package manager needs a world");
    RegisterPackageAssetTypes();
    if (s && s->serial == w->Serial()) return;
    if (s) {
        s->world = nullptr;
        Destroy();
    }
    s = std::make_unique<Impl>();
    s->world = w;
    s->serial = w->Serial();
    // The callbacks hold a plain pointer, so Destroy must stop the HTTP worker before Impl goes.
    Impl* impl = s.get();
    s->http = std::make_unique<Net::HttpClient>([impl](std::function<void()> fn) {
        std::lock_guard lock(impl->inboxMutex);
        impl->inbox.push_back(std::move(fn));
    });
    s->hook = w->AddHook(FramePhase::Update, [impl] { impl->Update(); });
}

bool PackageManager::IsInitialized() {
    auto& s = Slot();
    World* w = World::Current();
    return s && !s->destroying && w && w->Serial() == s->serial;
}

void PackageManager::Destroy() {
    auto& s = Slot();
    if (!s || s->destroying) return;
    s->destroying = true;
    s->http->CancelAll();
    for (auto& [name, p] : s->packages) p->Abort();
    // Moved out because aborting can run code that starts operations, which would change the list
    // being walked.
    auto ops = std::move(s->ops);
    for (auto& op : ops)
        if (!op->IsDone()) CallLogged([&] { op->InternalAbort(); });
    if (s->world && World::Current() == s->world) s->world->RemoveHook(s->hook);
    s->http.reset();  // joins the worker: nothing is posted after this
    // Results not yet delivered are dropped without running.
    s->inbox.clear();
    s->packages.clear();
    s.reset();
}

// Values below 10 are raised to 10: 3 becomes 10, 50 stays.
void PackageManager::SetOperationSystemMaxTimeSlice(long long milliseconds) {
    Instance()->sliceMs = milliseconds < 10 ? 10 : milliseconds;
}

long long PackageManager::OperationSystemMaxTimeSlice() { return Instance()->sliceMs; }

// Gives the existing package if the name is taken. The manager owns it, so the pointer is valid
// until Destroy.
ResourcePackage* PackageManager::CreatePackage(const std::string& name) {
    Impl* s = Instance();
    auto& slot = s->packages[name];
    if (!slot) slot = std::make_unique<ResourcePackage>(name);
    return slot.get();
}

ResourcePackage* PackageManager::TryGetPackage(const std::string& name) {
    Impl* s = Instance();
    auto it = s->packages.find(name);
    return it == s->packages.end() ? nullptr : it->second.get();
}

ResourcePackage* PackageManager::GetPackage(const std::string& name) {
    ResourcePackage* p = TryGetPackage(name);
    if (!p) throw std::runtime_error("package not found: " + name);
    return p;
}

bool PackageManager::ContainsPackage(const std::string& name) { return TryGetPackage(name) != nullptr; }

// Gives an empty list without a manager, where the lookups above throw.
std::vector<ResourcePackage*> PackageManager::Packages() {
    std::vector<ResourcePackage*> out;
    if (!IsInitialized()) return out;
    for (auto& [name, p] : Instance()->packages) out.push_back(p.get());
    return out;
}

void PackageManager::UnloadAllBundles(bool destroyObjects) {
    for (auto& [name, p] : Instance()->packages) p->UnloadAllBundles(destroyObjects);
}

Net::HttpClient& PackageManager::Http() { return *Instance()->http; }

// Starts the operation at once; one that finishes in InternalStart is never queued.
void PackageManager::StartOperation(const std::shared_ptr<AsyncOperationBase>& op) {
    Impl* s = Instance();
    if (op->mStatus == EOperationStatus::None) op->mStatus = EOperationStatus::Processing;
    CallLogged([&] { op->InternalStart(); });
    if (!op->IsDone()) s->ops.push_back(op);
}

// Also counts operations finished since the last update, as they are removed only there.
size_t PackageManager::RunningOperations() { return Instance()->ops.size(); }

}  // namespace Engine::Package
