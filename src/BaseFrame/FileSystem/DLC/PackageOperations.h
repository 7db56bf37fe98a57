#pragma once
// Waitable handles over long package work: keepWaiting stays true until the work has ended, successfully
// or not; a failed run leaves its failure value (no asset, Result false).
#include <memory>
#include <optional>
#include <string>

#include "platform/async/Task.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/core/TypeInfo.h"

namespace Tarvik {

class DownloadableContent;
class TarvikPackage;

class CustomAsyncOperation : public Engine::Waitable {
public:
    bool keepWaiting() const override { return false; }
};

// Loads key from a registered package (the default one for an empty name); starts at construction.
class AsyncLoadOperation : public Engine::Waitable {
public:
    AsyncLoadOperation(std::string key, const Engine::TypeInfo* type, std::string dlcName);
    // The type by its registered name (none: any engine object).
    AsyncLoadOperation(std::string key, const std::optional<std::string>& typeName, std::string dlcName)
        : AsyncLoadOperation(std::move(key), typeName ? Engine::TypeInfo::Find(*typeName) : nullptr, std::move(dlcName)) {}
    bool keepWaiting() const override { return !mState->finished; }
    Engine::Object* assetObject() const { return mState->asset.get(); }
    void SetAssetObject(Engine::Object* o) { mState->asset = Engine::Ref<Engine::Object>(o); }
    bool mFinished() const { return mState->finished; }

private:
    struct State {
        Engine::Ref<Engine::Object> asset;
        bool finished = false;
    };
    static Engine::Task<void> Run(std::shared_ptr<State> state, std::string key, const Engine::TypeInfo* type,
                                  std::string dlcName);
    std::shared_ptr<State> mState = std::make_shared<State>();
};

// Loads a scene of a package, then makes that package the current one (releasing the previous one).
class LoadSceneOperation : public CustomAsyncOperation {
public:
    static constexpr const char* kStampKey = "dlctime";
    static constexpr long long kKeepSeconds = 10800;

    LoadSceneOperation(std::shared_ptr<TarvikPackage> pkg, std::string dirName, std::string sceneName,
                       std::shared_ptr<DownloadableContent> dlc);
    bool keepWaiting() const override { return !*mOver; }
    bool _over() const { return *mOver; }

    // Whole seconds since 1970-01-01 UTC, rounded.
    static long long UnixNow();

private:
    static Engine::Task<void> Run(std::shared_ptr<bool> over, std::shared_ptr<TarvikPackage> pkg, std::string key,
                                  std::shared_ptr<DownloadableContent> dlc);
    static void SwitchCurrent(const std::shared_ptr<DownloadableContent>& dlc);
    std::shared_ptr<bool> mOver = std::make_shared<bool>(false);
};

// Base of the four operations bound to one package; they run on Start().
class DLCOperation : public CustomAsyncOperation, public std::enable_shared_from_this<DLCOperation> {
public:
    explicit DLCOperation(DownloadableContent* dlc) : _dlc(dlc) {}
    bool keepWaiting() const override { return !_over; }
    DownloadableContent* dlc() const { return _dlc; }

    bool _over = false;

protected:
    std::shared_ptr<DownloadableContent> LockDlc() const;
    DownloadableContent* _dlc;
};

class SetUpLuaOperation : public DLCOperation {
public:
    using DLCOperation::DLCOperation;
    // Finishes with the set-up; its failure reaches whoever awaits the task.
    Engine::Task<void> Start();
};

class SetUpEnvOperation : public DLCOperation {
public:
    using DLCOperation::DLCOperation;
    void Start();
};

class DLCCheckUpdateOperation : public DLCOperation {
public:
    using DLCOperation::DLCOperation;
    void Start();
    bool Result = false;
};

class DLCUpdateOperation : public DLCOperation {
public:
    using DLCOperation::DLCOperation;
    void Start();
    bool Result = false;
};

// Waits from a task until a frame-stepped routine ends (its error is rethrown).
Engine::Task<void> AwaitRoutine(Engine::Routine routine);

}  // namespace Tarvik
