#pragma once
// Base of every package operation: a status, an error text, a completion task and callbacks, and a
// waitable for routines. The package manager ticks operations within its per-frame time slice.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/Task.h"
#include "platform/core/Routine.h"
#include "platform/package/EOperationStatus.h"

namespace Engine::Package {

class AsyncOperationBase : public Waitable, public std::enable_shared_from_this<AsyncOperationBase> {
public:
    ~AsyncOperationBase() override = default;

    EOperationStatus Status() const { return mStatus; }
    const std::string& Error() const { return mError; }
    float Progress() const { return mProgress; }
    bool IsDone() const { return mStatus == EOperationStatus::Succeed || mStatus == EOperationStatus::Failed; }
    bool keepWaiting() const override { return !IsDone(); }

    // Completes (never faults) when the operation ends.
    Engine::Task<void> Completion() const { return mDone.task(); }
    // Runs fn on the main thread when the operation ends (at once when it has).
    void OnCompleted(std::function<void(AsyncOperationBase&)> fn);

protected:
    friend class PackageManager;
    friend class ResourcePackage;
    virtual void InternalStart() {}
    virtual void InternalUpdate() {}
    // The manager drops the operation (package destroyed, manager shut down).
    virtual void InternalAbort() { Finish(EOperationStatus::Failed, "operation aborted"); }
    void Finish(EOperationStatus status, std::string error = {});

    EOperationStatus mStatus = EOperationStatus::None;
    std::string mError;
    float mProgress = 0;

private:
    TaskCompletionSource<void> mDone;
    std::vector<std::function<void(AsyncOperationBase&)>> mCallbacks;
};

// An operation driven by a step function, called once per tick until it finishes the operation.
class StepOperation : public AsyncOperationBase {
public:
    using Step = std::function<void(StepOperation&)>;
    explicit StepOperation(Step step) : mStep(std::move(step)) {}
    void SetStep(Step step) { mStep = std::move(step); }
    void Succeed() { Finish(EOperationStatus::Succeed); }
    void Fail(std::string error) { Finish(EOperationStatus::Failed, std::move(error)); }
    bool IsFinished() const { return IsDone(); }

protected:
    void InternalUpdate() override {
        if (mStep) mStep(*this);
    }

private:
    Step mStep;
};

}  // namespace Engine::Package
