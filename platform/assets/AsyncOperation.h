#pragma once
// A load in progress: progress 0..1, isDone once it has ended (loaded or failed). A waitable.
#include <string>

#include "platform/core/Event.h"
#include "platform/core/Routine.h"

namespace Engine {

class AsyncOperation : public Waitable {
public:
    bool isDone() const { return mDone; }
    float progress() const { return mProgress; }
    bool keepWaiting() const override { return !mDone; }
    // A finished scene load waits at 0.9 while this is false.
    bool allowSceneActivation() const { return mAllowActivation; }
    void SetAllowSceneActivation(bool allow) { mAllowActivation = allow; }
    // Ended without loading; error() says why.
    bool failed() const { return mFailed; }
    const std::string& error() const { return mError; }
    // Raised once, when the operation ends.
    Event<AsyncOperation*>& completed() { return mCompleted; }

    // For the loaders.
    void SetProgress(float p) { if (!mDone) mProgress = p; }
    void Finish();
    void Fail(std::string error);

private:
    bool mDone = false, mFailed = false, mAllowActivation = true;
    float mProgress = 0;
    std::string mError;
    Event<AsyncOperation*> mCompleted;
};

}  // namespace Engine
