#pragma once
// The object-storage back-end. Settings come from the application settings; the access key pair from the
// protected store. None of them is built in or logged.
#include <memory>
#include <string>

#include "HUD/Common/Net/UploadSystem/UploadSystem.h"
#include "platform/storage/ObjectStorageClient.h"

class CloudUploadSystem : public UploadSystem {
public:
    // Application settings.
    static constexpr const char* kEndpointKey = "uploadEndpoint";
    static constexpr const char* kRegionKey = "uploadRegion";
    static constexpr const char* kPathStyleKey = "uploadPathStyle";  // "true": https://<endpoint>/<bucket>/<key>
    static constexpr const char* kBucketNameKey = "uploadBucketName";
    static constexpr const char* kCDNUrlKey = "uploadCDNUrl";
    static constexpr const char* kUrlKey = "uploadUrl";
    // Protected-store entries.
    static constexpr const char* kAccessKeyIDKey = "uploadAccessKeyID";
    static constexpr const char* kAccessKeySecretKey = "uploadAccessKeySecret";

    std::string mEndpoint;
    std::string mAccessKeyID;
    std::string mAccessKeySecret;
    std::string mBucketName;
    std::string mCDNUrl;
    std::string mUrl;
    std::string mRegion = "us-east-1";
    bool mPathStyle = false;

    // Reads the settings and makes the storage client.
    void InitSystem() override;
    using UploadSystem::UploadFileAsync;
    ResultTask UploadFileAsync(const std::string& remotoFileName, Bytes fileBytes) override;
    std::shared_ptr<UploadResult> UploadFileSync(const std::string& remotoFileName, const std::string& localFilePath) override;
    // Only URLs that start with mUrl + "/": the rest is the key. A failed delete throws.
    void DeleteRemoteFile(const std::string& fileUrl) override;

    // Times InitSystem ran on this instance.
    int InitCount() const { return mInitCount; }

private:
    std::shared_ptr<Engine::ObjectStorageClient> mClient;
    int mInitCount = 0;
};
