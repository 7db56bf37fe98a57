#pragma once
// A texture download scripts can yield on: finishes once, with `result` set on success and empty on failure.
#include <memory>
#include <string>

#include "platform/async/Task.h"
#include "platform/core/Routine.h"
#include "platform/package/PackageAssets.h"

class HttpAsyncOperationHandler : public Engine::Waitable, public std::enable_shared_from_this<HttpAsyncOperationHandler> {
public:
    bool mFinished = false;
    std::shared_ptr<Engine::Texture2D> result;

    bool keepWaiting() const override { return !mFinished; }

    // Starts the download at once (call through Start so the download can hold the handle).
    static std::shared_ptr<HttpAsyncOperationHandler> Start(const std::string& url, bool nonReadable);
    Engine::Task<void> LoadTextrue(std::string url, bool nonReadable);
};
