/*
 * Ends a load at most once; Fail stores its error before Finish tells the listeners.
 */
#include "platform/assets/AsyncOperation.h"

namespace Engine {

void AsyncOperation::Finish() {
    if (mDone) return;
    mDone = true;
    mProgress = 1;
    mCompleted.Invoke(this);
}

void AsyncOperation::Fail(std::string error) {
    if (mDone) return;
    mFailed = true;
    mError = std::move(error);
    Finish();
}

}  // namespace Engine
