#pragma once
// The upload facade and back-end base: the one back-end is made by the first Get(). The base answers with no
// result; CloudUploadSystem does the real work.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "HUD/Common/Net/UploadSystem/UploadResult.h"
#include "platform/async/Task.h"

class UploadAsyncOperationHandler;

class UploadSystem {
public:
    using Bytes = std::vector<std::uint8_t>;
    using ResultTask = Engine::Task<std::shared_ptr<UploadResult>>;

    virtual ~UploadSystem() = default;

    static std::shared_ptr<UploadSystem> mInstance;
    // The back-end, created and initialised on the first call.
    static UploadSystem* Get();

    virtual void InitSystem() {}
    // Reads the local file (application folders only) and uploads its bytes; a missing or refused file faults.
    virtual ResultTask UploadFileAsync(const std::string& remotoFileName, const std::string& localFilePath);
    virtual ResultTask UploadFileAsync(const std::string& remotoFileName, Bytes fileBytes);
    virtual std::shared_ptr<UploadResult> UploadFileSync(const std::string& remotoFileName, const std::string& localFilePath);
    virtual void DeleteRemoteFile(const std::string& fileUrl);

    static std::shared_ptr<UploadAsyncOperationHandler> UploadFileIEnumerator(const std::string& remotoFileName,
                                                                              const std::string& localFilePath);
    static std::shared_ptr<UploadAsyncOperationHandler> UploadFileBytesIEnumerator(const std::string& remotoFileName,
                                                                                   Bytes fileBytes);

    // The bytes of a file scripts may upload: inside the persistent or cache folder and not the protected store;
    // throws std::runtime_error otherwise, as for a missing file.
    static Bytes ReadUploadableFile(const std::string& localFilePath);
};
