#include "HUD/Common/Net/HttpAsyncOperationHandler.h"

#include "HUD/Common/Net/HttpRequest.h"
#include "platform/core/Debug.h"

std::shared_ptr<HttpAsyncOperationHandler> HttpAsyncOperationHandler::Start(const std::string& url, bool nonReadable) {
    auto handle = std::make_shared<HttpAsyncOperationHandler>();
    handle->LoadTextrue(url, nonReadable).Forget();
    return handle;
}

Engine::Task<void> HttpAsyncOperationHandler::LoadTextrue(std::string url, bool nonReadable) {
    auto self = shared_from_this();
    std::string error;
    try {
        auto r = co_await HttpRequest::SendAsync(HttpRequest::MakeGet(url, 0));
        result = HttpRequest::DecodeTexture(r, nonReadable);
        if (!result) error = r->error();
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!result) Engine::Debug::LogError(error + " -> " + url);
    mFinished = true;
}
