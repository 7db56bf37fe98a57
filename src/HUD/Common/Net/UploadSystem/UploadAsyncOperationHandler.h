#pragma once
// An upload scripts can yield on: finishes once; `result` stays empty when the upload could not start.
#include <memory>
#include <string>

#include "HUD/Common/Net/UploadSystem/UploadSystem.h"
#include "platform/core/Routine.h"

class UploadAsyncOperationHandler : public Engine::Waitable,
                                    public std::enable_shared_from_this<UploadAsyncOperationHandler> {
public:
    bool mFinished = false;
    std::shared_ptr<UploadResult> result;

    bool keepWaiting() const override { return !mFinished; }

    // Each starts its upload at once.
    static std::shared_ptr<UploadAsyncOperationHandler> Start(const std::string& remotoFileName,
                                                              const std::string& localFilePath);
    static std::shared_ptr<UploadAsyncOperationHandler> Start(const std::string& remotoFileName,
                                                              UploadSystem::Bytes fileBytes);

private:
    void Follow(const UploadSystem::ResultTask& upload);
};
