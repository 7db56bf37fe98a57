/*
 * Downloads one texture and records the outcome in a shared handle that callers poll through
 * keepWaiting. Start creates the handle and launches the request; success, a decoding failure and
 * a throwing Send all meet in one finish step.
 */
#include "HUD/Common/Net/HttpAsyncOperationHandler.h"

#include "HUD/Common/Net/HttpRequest.h"
#include "platform/core/Debug.h"

std::shared_ptr<HttpAsyncOperationHandler> HttpAsyncOperationHandler::Start(const std::string& url, bool nonReadable) {
    auto handle = std::make_shared<HttpAsyncOperationHandler>();
    handle->LoadTextrue(url, nonReadable).Forget();
    return handle;
}

Engine::Task<void> HttpAsyncOperationHandler::LoadTextrue(std::string url, bool nonReadable) {
    Engine::TaskCompletionSource<void> done;
    // self keeps the handle alive until the response arrives. result must be set before this runs,
    // since an empty one is logged as a failure.
    auto finish = [self = shared_from_this(), url, done](const std::string& error) mutable {
        if (!self->result) Engine::Debug::LogError(error + " -> " + url);
        self->mFinished = true;
        done.TrySetResult();
    };
    try {
        HttpRequest::Send(HttpRequest::MakeGet(url, 0), [finish, nonReadable, self = shared_from_this()](HttpRequest::Result r) mutable {
            self->result = HttpRequest::DecodeTexture(r, nonReadable);
            finish(r->error());
        });
    } catch (const std::exception& e) {
        finish(e.what());
    }
    return done.task();
}
