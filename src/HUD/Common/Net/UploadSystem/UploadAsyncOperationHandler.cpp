#include "HUD/Common/Net/UploadSystem/UploadAsyncOperationHandler.h"

std::shared_ptr<UploadAsyncOperationHandler> UploadAsyncOperationHandler::Start(const std::string& remotoFileName,
                                                                                const std::string& localFilePath) {
    auto h = std::make_shared<UploadAsyncOperationHandler>();
    UploadSystem::ResultTask upload;
    try {
        upload = UploadSystem::Get()->UploadFileAsync(remotoFileName, localFilePath);
    } catch (const std::exception&) {
        h->mFinished = true;
        return h;
    }
    h->Await(std::move(upload)).Forget();
    return h;
}

std::shared_ptr<UploadAsyncOperationHandler> UploadAsyncOperationHandler::Start(const std::string& remotoFileName,
                                                                                UploadSystem::Bytes fileBytes) {
    auto h = std::make_shared<UploadAsyncOperationHandler>();
    h->Await(UploadSystem::Get()->UploadFileAsync(remotoFileName, std::move(fileBytes))).Forget();
    return h;
}

Engine::Task<void> UploadAsyncOperationHandler::Await(UploadSystem::ResultTask upload) {
    auto self = shared_from_this();
    try {
        result = co_await upload;
    } catch (const std::exception&) {
        result = nullptr;
    }
    mFinished = true;
}
