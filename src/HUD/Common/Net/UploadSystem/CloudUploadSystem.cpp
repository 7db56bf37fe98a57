/*
 * Puts bytes into an object-storage bucket and reports each outcome as an UploadResult. InitSystem
 * has to run first: it loads the settings and makes the client that the other methods use. An
 * asynchronous upload works on a pool thread with its own copies of the settings and completes on
 * the main thread, while the synchronous upload and the delete block their caller. Storage errors
 * in an upload come back with result false; in a delete they throw.
 */
#include "HUD/Common/Net/UploadSystem/CloudUploadSystem.h"

#include <stdexcept>

#include "BaseFrame/Common/AppSettings.h"
#include "platform/async/ThreadPool.h"
#include "platform/core/Debug.h"
#include "platform/storage/ProtectedStore.h"

namespace {

// A missing setting and an empty one both read as empty text.
std::string Setting(const char* key) { return Tarvik::AppSettings::GetValue(key).value_or(""); }

// Callers later join with "/", so "a//" becomes "a" here to avoid a doubled slash. Text made only
// of slashes becomes empty.
std::string WithoutTrailingSlash(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

void CloudUploadSystem::InitSystem() {
    ++mInitCount;
    mEndpoint = WithoutTrailingSlash(Setting(kEndpointKey));
    mBucketName = Setting(kBucketNameKey);
    mCDNUrl = WithoutTrailingSlash(Setting(kCDNUrlKey));
    mUrl = WithoutTrailingSlash(Setting(kUrlKey));
    // The region has a default, so an empty setting must not overwrite it; on a repeated run the
    // earlier region stays.
    if (auto region = Setting(kRegionKey); !region.empty()) mRegion = region;
    // Only the exact text "true" turns this on; "True" or "1" leaves it off.
    mPathStyle = Setting(kPathStyleKey) == "true";
    auto store = Engine::ProtectedStore::ForApplication();
    mAccessKeyID = store->GetString(kAccessKeyIDKey).value_or("");
    mAccessKeySecret = store->GetString(kAccessKeySecretKey).value_or("");
    // Endpoint, region, path style and keys are copied into the client, so changing those fields
    // later takes effect only after another InitSystem. The bucket name and the URLs are read from
    // the fields at each call.
    Engine::ObjectStorageClient::Options o;
    o.endpoint = mEndpoint;
    o.region = mRegion;
    o.pathStyle = mPathStyle;
    // Uploads already started hold the previous client through their own shared pointer and finish
    // with it.
    mClient = std::make_shared<Engine::ObjectStorageClient>(o, Engine::SigV4Credentials{mAccessKeyID, mAccessKeySecret, ""});
}

namespace {

// One put on the calling thread, logged as the asynchronous upload logs it.
std::shared_ptr<UploadResult> PutBytes(const Engine::ObjectStorageClient& client, const std::string& bucket,
                                       const std::string& cdnUrl, const std::string& key,
                                       std::shared_ptr<const std::string> bytes) {
    // Starts with result false and an empty fileUrl, so the failure cases fill in only the text
    // they have.
    auto result = std::make_shared<UploadResult>();
    const Engine::ObjectStorageError e = client.PutObject(bucket, key, std::move(bytes));
    using Kind = Engine::ObjectStorageError::Kind;
    switch (e.kind) {
        case Kind::None:
            result->result = true;
            // Plain joining without escaping: "c" and key "a/b.png" give "c/a/b.png".
            result->fileUrl = cdnUrl + "/" + key;
            Engine::Debug::Log("Put object succeeded->" + result->fileUrl);
            break;
        case Kind::Service:
            result->fileUrl = e.code + " " + e.message;
            Engine::Debug::Log("Failed with error code: " + e.code + "; Error info: " + e.message +
                               ". RequestID:" + e.requestId + " HostID:" + e.hostId);
            break;
        case Kind::InvalidRequest:
            result->fileUrl = e.message;
            Engine::Debug::Log("Failed with error info: " + e.message);
            break;
        // The text goes to the log alone; fileUrl stays empty.
        case Kind::Transport:
            Engine::Debug::Log(e.message);
            break;
    }
    return result;
}

}  // namespace

UploadSystem::ResultTask CloudUploadSystem::UploadFileAsync(const std::string& remotoFileName, Bytes fileBytes) {
    // The put blocks a pool thread; the result reaches the main thread through its queue. Nothing here waits
    // suspended, so a run that ends mid-upload leaves nothing behind.
    Engine::TaskCompletionSource<std::shared_ptr<UploadResult>> tcs;
    // One shared, unchanging string serves the closure and the put, so handing the bytes on copies
    // nothing more.
    auto bytes = std::make_shared<const std::string>(fileBytes.begin(), fileBytes.end());
    // Releases the vector before posting, so the upload does not keep a second copy of the data.
    fileBytes = {};
    // Everything is captured by value and not through this, so a later InitSystem does not affect
    // an upload in flight.
    Engine::ThreadPool::Default().Post(
        [client = mClient, bucket = mBucketName, cdn = mCDNUrl, key = remotoFileName, bytes = std::move(bytes), tcs]() mutable {
            auto result = PutBytes(*client, bucket, cdn, key, std::move(bytes));
            Engine::detail::PostToMain([tcs, result]() mutable { tcs.TrySetResult(result); });
        });
    return tcs.task();
}

std::shared_ptr<UploadResult> CloudUploadSystem::UploadFileSync(const std::string& remotoFileName,
                                                                const std::string& localFilePath) {
    std::string message;
    try {
        // Read inside the try, so a missing or refused file ends in the same false result as a
        // failed put.
        Bytes bytes = ReadUploadableFile(localFilePath);
        const Engine::ObjectStorageError e =
            mClient->PutObject(mBucketName, remotoFileName, std::string(bytes.begin(), bytes.end()));
        if (!e) {
            Engine::Debug::Log("Put object succeeded");
            return std::make_shared<UploadResult>(true, mCDNUrl + "/" + remotoFileName);
        }
        message = e.kind == Engine::ObjectStorageError::Kind::Service ? e.code + " " + e.message : e.message;
    } catch (const std::exception& ex) {
        message = ex.what();
    }
    // The reason is only logged: the returned fileUrl is empty, whereas the asynchronous path puts
    // service and request errors there.
    Engine::Debug::Log("Put object failed, " + message);
    return std::make_shared<UploadResult>(false, "");
}

void CloudUploadSystem::DeleteRemoteFile(const std::string& fileUrl) {
    if (mUrl.empty()) return;
    // The added slash keeps a mUrl of "u" from matching "ux/a". "u/a/b.png" deletes key "a/b.png",
    // and "u/" alone is ignored because its key would be empty.
    const std::string prefix = mUrl + "/";
    if (fileUrl.rfind(prefix, 0) != 0 || fileUrl.size() == prefix.size()) return;
    const Engine::ObjectStorageError e = mClient->DeleteObject(mBucketName, fileUrl.substr(prefix.size()));
    if (e) throw std::runtime_error(e.kind == Engine::ObjectStorageError::Kind::Service ? e.code + " " + e.message : e.message);
}
