/*
 * Starts an upload on the shared back-end and turns its task into an object that a routine can
 * wait on. Both Start forms create the handler, begin the upload and pass the task to Follow,
 * whose completion callback ends the wait.
 */
#include "HUD/Common/Net/UploadSystem/UploadAsyncOperationHandler.h"

std::shared_ptr<UploadAsyncOperationHandler> UploadAsyncOperationHandler::Start(const std::string& remotoFileName,
                                                                                const std::string& localFilePath) {
    auto h = std::make_shared<UploadAsyncOperationHandler>();
    h->Follow(UploadSystem::Get()->UploadFileAsync(remotoFileName, localFilePath));
    return h;
}

std::shared_ptr<UploadAsyncOperationHandler> UploadAsyncOperationHandler::Start(const std::string& remotoFileName,
                                                                                UploadSystem::Bytes fileBytes) {
    auto h = std::make_shared<UploadAsyncOperationHandler>();
    h->Follow(UploadSystem::Get()->UploadFileAsync(remotoFileName, std::move(fileBytes)));
    return h;
}

void UploadAsyncOperationHandler::Follow(const UploadSystem::ResultTask& upload) {
    // The callback lives in the task's own state, so it holds that state weakly.
    std::weak_ptr<Engine::detail::TaskState<std::shared_ptr<UploadResult>>> state = upload.State();
    // The strong self keeps the handler alive until the upload completes; shared_from_this needs
    // the shared owner that Start has made.
    upload.OnCompleted([self = shared_from_this(), state] {
        try {
            // A faulted task rethrows here; it becomes a null result, and mFinished is still set,
            // so the waiter is released.
            if (auto s = state.lock()) self->result = s->Result();
        } catch (const std::exception&) {
            self->result = nullptr;
        }
        self->mFinished = true;
    });
}
