/*
 * Hands out one upload back-end, made on demand, and holds what back-ends share: reading a
 * permitted local file and turning an upload by path into an upload of bytes. The path form ends
 * in the virtual byte form, so a back-end that overrides only the latter serves both. The
 * IEnumerator entry points wrap the same uploads in a waitable handler.
 */
#include "HUD/Common/Net/UploadSystem/UploadSystem.h"

#include <stdexcept>

#include "HUD/Common/Net/UploadSystem/CloudUploadSystem.h"
#include "HUD/Common/Net/UploadSystem/UploadAsyncOperationHandler.h"
#include "HUD/Common/Utils/FileUtils.h"
#include "platform/core/Debug.h"
#include "platform/storage/ProtectedStore.h"

std::shared_ptr<UploadSystem> UploadSystem::mInstance;

UploadSystem* UploadSystem::Get() {
    // An instance already placed in mInstance is returned as it is, without a call to InitSystem.
    if (!mInstance) {
        mInstance = std::make_shared<CloudUploadSystem>();
        mInstance->InitSystem();
    }
    return mInstance.get();
}

UploadSystem::Bytes UploadSystem::ReadUploadableFile(const std::string& localFilePath) {
    // The store check uses the resolved path, not the text passed in. A refused file gives the
    // same message as a missing one.
    auto path = Tarvik::FileUtils::ResolveInAppFolders(localFilePath, false);
    if (!path || Engine::ProtectedStore::ForApplication()->IsStoreFile(*path))
        throw std::runtime_error("Could not find file '" + localFilePath + "'.");
    std::string bytes = Tarvik::FileUtils::ReadWholeFile(*path, localFilePath);
    return Bytes(bytes.begin(), bytes.end());
}

UploadSystem::ResultTask UploadSystem::UploadFileAsync(const std::string& remotoFileName, const std::string& localFilePath) {
    Engine::Debug::Log("UploadFileAsync->" + remotoFileName + " file->" + localFilePath);
    Bytes bytes;
    try {
        bytes = ReadUploadableFile(localFilePath);
    } catch (const std::exception&) {
        // The failure travels in the task, so the caller meets it when taking the result and not
        // as a throw from this call.
        return ResultTask::FromException(std::current_exception());
    }
    return UploadFileAsync(remotoFileName, std::move(bytes));
}

// The fallback ignores its input and still completes later, after the delay, with a null result
// that callers have to allow for.
UploadSystem::ResultTask UploadSystem::UploadFileAsync(const std::string&, Bytes) {
    co_await Engine::Delay(0.005, true);
    co_return nullptr;
}

std::shared_ptr<UploadResult> UploadSystem::UploadFileSync(const std::string&, const std::string&) { return nullptr; }

void UploadSystem::DeleteRemoteFile(const std::string&) {}

std::shared_ptr<UploadAsyncOperationHandler> UploadSystem::UploadFileIEnumerator(const std::string& remotoFileName,
                                                                                const std::string& localFilePath) {
    return UploadAsyncOperationHandler::Start(remotoFileName, localFilePath);
}

std::shared_ptr<UploadAsyncOperationHandler> UploadSystem::UploadFileBytesIEnumerator(const std::string& remotoFileName,
                                                                                     Bytes fileBytes) {
    return UploadAsyncOperationHandler::Start(remotoFileName, std::move(fileBytes));
}
