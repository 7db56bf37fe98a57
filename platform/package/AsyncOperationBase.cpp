/*
 * Ends an operation once: Finish stores the result, runs the waiting callbacks and then completes
 * the task.
 */
#include "platform/package/AsyncOperationBase.h"

#include "platform/core/World.h"

namespace Engine::Package {

void AsyncOperationBase::OnCompleted(std::function<void(AsyncOperationBase&)> fn) {
    if (IsDone()) fn(*this);
    else mCallbacks.push_back(std::move(fn));
}

void AsyncOperationBase::Finish(EOperationStatus status, std::string error) {
    if (IsDone()) return;
    mStatus = status;
    mError = std::move(error);
    if (status == EOperationStatus::Succeed) mProgress = 1;
    auto keep = weak_from_this().lock();  // callbacks may drop the last owner
    // Moved to a local so that callbacks cannot alter the list being walked; one that calls
    // OnCompleted has its function run at once, as the status is already set.
    auto callbacks = std::move(mCallbacks);
    mCallbacks.clear();
    for (auto& cb : callbacks) CallLogged([&] { cb(*this); });
    mDone.TrySetResult();
}

}  // namespace Engine::Package
