/*
 * Wraps package work in objects that a frame loop can poll or a coroutine can await. The tasks
 * raise the flag behind keepWaiting as their last step, also after a standard exception, which is
 * logged. Asset and scene loads keep their flag in a shared block, so the task can finish after
 * the operation object is gone; package-bound operations are kept alive by their running task
 * instead. Flags are not reset, so a bound operation is good for one Start.
 */
#include "BaseFrame/FileSystem/DLC/PackageOperations.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "BaseFrame/Common/DateTime.h"
#include "BaseFrame/FileSystem/DLC/DownloadableContent.h"
#include "BaseFrame/FileSystem/FileSystem.h"
#include "platform/core/Debug.h"
#include "platform/core/World.h"
#include "platform/package/PackageAssets.h"
#include "platform/storage/PlayerPrefs.h"

namespace Tarvik {

using Engine::Debug;

Engine::Task<void> AwaitRoutine(Engine::Routine routine) {
    Engine::World* world = Engine::World::Current();
    // Only a running world steps routines, so without one the wait would never end.
    if (!world) throw std::logic_error("routine awaited without a running world");
    Engine::Coroutine c(world->Routines().Start(std::move(routine), nullptr));
    co_await c;
    // An error inside the routine is stored in its state, so it has to be fetched and thrown again
    // for the awaiting task to see it.
    if (c.State() && c.State()->error) std::rethrow_exception(c.State()->error);
}

// ---- AsyncLoadOperation

AsyncLoadOperation::AsyncLoadOperation(std::string key, const Engine::TypeInfo* type, std::string dlcName) {
    Run(mState, std::move(key), type, std::move(dlcName)).Forget();
}

Engine::Task<void> AsyncLoadOperation::Run(std::shared_ptr<State> state, std::string key, const Engine::TypeInfo* type,
                                           std::string dlcName) {
    state->finished = false;
    try {
        auto& fs = FileSystem::Get();
        auto dlc = dlcName.empty() ? fs.GetDefaultDLC() : fs.GetDLC(dlcName);
        // An unknown package is not an error here: the operation finishes with no asset.
        if (dlc) {
            Engine::Object* o = nullptr;
            if (type && type == Engine::TypeInfo::Get<Engine::Sprite>())
                o = co_await dlc->GetAssetAsync<Engine::Sprite>(key);
            else
                o = co_await dlc->GetAssetAsync<Engine::Object>(key);
            if (o) state->asset = Engine::Ref<Engine::Object>(o);
        }
    } catch (const std::exception& e) {
        Debug::LogException(e);
    }
    // Written after the asset, so whoever sees the operation finished also sees its final result.
    // It stands outside the try so that a failed load ends the wait too.
    state->finished = true;
}

// ---- LoadSceneOperation

LoadSceneOperation::LoadSceneOperation(std::shared_ptr<TarvikPackage> pkg, std::string dirName, std::string sceneName,
                                       std::shared_ptr<DownloadableContent> dlc) {
    std::string key = FileSystem::ReplaceBackSlash(dirName + "/" + sceneName);
    Run(mOver, std::move(pkg), std::move(key), std::move(dlc)).Forget();
}

long long LoadSceneOperation::UnixNow() {
    const auto ticks = DateTime::UtcNow().Ticks() - DateTime::UnixEpochTicks;
    // Rounds to the nearest second: 1.5 seconds after the epoch gives 2.
    return static_cast<long long>(std::llround(static_cast<double>(ticks) / static_cast<double>(DateTime::TicksPerSecond)));
}

Engine::Task<void> LoadSceneOperation::Run(std::shared_ptr<bool> over, std::shared_ptr<TarvikPackage> pkg, std::string key,
                                           std::shared_ptr<DownloadableContent> dlc) {
    try {
        if (!pkg || !dlc) throw std::invalid_argument("scene load without a package");
        Engine::Package::AssetHandle scene = pkg->LoadSceneAsync(key);
        Debug::Log("StartLoadedDLC" + dlc->GetName());
        co_await scene.Completion();
        *over = true;
        // The flag is already up at this point, so a failure in the switch is logged but does not
        // hold back the waiters.
        SwitchCurrent(dlc);
    } catch (const std::exception& e) {
        Debug::LogException(e);
    }
    *over = true;
}

void LoadSceneOperation::SwitchCurrent(const std::shared_ptr<DownloadableContent>& dlc) {
    auto& fs = FileSystem::Get();
    auto current = fs.GetCurrentDLC();
    // The default package is never released by a switch, as other packages may depend on it.
    if (current && !current->IsAttach && current != fs.GetDefaultDLC()) {
        const long long now = UnixNow();
        const std::string stamp = Engine::PlayerPrefs::GetString(kStampKey + current->GetName(), "");
        bool keep = false;
        if (!stamp.empty()) {
            long long at = 0;
            auto [ptr, ec] = std::from_chars(stamp.data(), stamp.data() + stamp.size(), at);
            // The whole stamp must parse. The throw comes before SetCurrentDLC, so the old package
            // stays current.
            if (ec != std::errc() || ptr != stamp.data() + stamp.size())
                throw std::invalid_argument("\"" + std::string(kStampKey) + current->GetName() + "\" is not a whole number: " + stamp);
            // The limit is inclusive: with a stamp of 1000, the package is kept at 11800 (10800
            // seconds later) and released at 11801. Without a stamp it is not kept.
            keep = now - at <= kKeepSeconds;
        }
        // Loading another scene of the same package must not drop the assets it is using.
        if (!keep && current != dlc) {
            Debug::Log("CleanUpDLC" + current->GetName());
            current->ReleaseAll_Impl();
            // With both flags cleared, a later return to this package sets up environment and
            // scripts again instead of being turned away as a repeat.
            current->mHasInitiated = false;
            current->mLuaLoaded = false;
        }
    }
    fs.SetCurrentDLC(dlc);
    Debug::Log("LoadedDLCComplete" + dlc->GetName());
}

// ---- operations bound to a package

std::shared_ptr<DownloadableContent> DLCOperation::LockDlc() const {
    if (!_dlc) throw std::invalid_argument("operation without a package");
    // Works only for a package owned by a shared_ptr, and _dlc must still point to a live object
    // when the operation starts.
    auto p = _dlc->weak_from_this().lock();
    if (!p) throw std::logic_error("package " + _dlc->GetName() + " is not shared");
    return p;
}

namespace {

// Yields null, without throwing, for an operation no shared_ptr owns; such an operation must
// itself outlive its work.
template <class Op>
std::shared_ptr<Op> Keep(Op* op) {
    auto w = op->weak_from_this().lock();
    return std::static_pointer_cast<Op>(w);
}

}  // namespace

Engine::Task<void> SetUpLuaOperation::Start() {
    auto keep = Keep(this);
    try {
        auto dlc = LockDlc();
        co_await dlc->SetUpLua();
    } catch (const std::exception& e) {
        Debug::LogException(e);
        // Raised before the rethrow, so those polling the flag are released as well as those
        // awaiting the task.
        _over = true;
        throw;
    }
    _over = true;
}

void SetUpEnvOperation::Start() {
    // Everything is passed as a parameter because a coroutine copies its parameters into its
    // frame, while captures would vanish with the temporary lambda.
    [](SetUpEnvOperation* self, [[maybe_unused]] std::shared_ptr<DLCOperation> keep) -> Engine::Task<void> {
        try {
            auto dlc = self->LockDlc();
            co_await dlc->SetUpEnv();
        } catch (const std::exception& e) {
            Debug::LogException(e);
        }
        self->_over = true;
    }(this, Keep(this)).Forget();
}

void DLCCheckUpdateOperation::Start() {
    [](DLCCheckUpdateOperation* self, [[maybe_unused]] std::shared_ptr<DLCOperation> keep) -> Engine::Task<void> {
        bool result = false;
        try {
            auto dlc = self->LockDlc();
            co_await dlc->Init();
            co_await AwaitRoutine(dlc->CheckUpdate());
            // On an attached package CheckUpdate returns at once and State() answers for the
            // default package, so the result is that of the default's manifest.
            result = dlc->State() == EDownloadableContentState::ManifestChecked;
        } catch (const std::exception& e) {
            Debug::LogException(e);
        }
        // Stored before _over, so a waiter that sees the end reads the final result.
        self->Result = result;
        self->_over = true;
    }(this, Keep(this)).Forget();
}

void DLCUpdateOperation::Start() {
    [](DLCUpdateOperation* self, [[maybe_unused]] std::shared_ptr<DLCOperation> keep) -> Engine::Task<void> {
        bool result = false;
        try {
            auto dlc = self->LockDlc();
            if (dlc->Package()->DownloadSize() > 0) co_await AwaitRoutine(dlc->UpdateAsset());
            // A failed download need not throw: the result comes from asking whether the files are
            // complete.
            result = dlc->IsFileComplete();
        } catch (const std::exception& e) {
            Debug::LogException(e);
        }
        self->Result = result;
        self->_over = true;
    }(this, Keep(this)).Forget();
}

}  // namespace Tarvik
