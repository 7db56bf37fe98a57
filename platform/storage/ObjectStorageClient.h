#pragma once
// An S3-compatible object-storage client: PUT and DELETE of single objects, signed with our own Signature V4,
// sent over HttpClient and completed on the calling thread. Buckets are addressed virtual-hosted
// (https://<bucket>.<endpoint host>/<key>) unless path style is asked for (https://<endpoint host>/<bucket>/<key>).
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/storage/SigV4.h"

namespace Engine {

struct ObjectStorageError {
    enum class Kind {
        None,
        InvalidRequest,  // refused before any I/O (bad key, bad endpoint, unreadable file)
        Service,         // the service answered with an error document
        Transport,       // no answer, or an error answer without a document
    };
    Kind kind = Kind::None;
    std::string message;
    std::string code, requestId, hostId;  // service errors
    long status = 0;
    explicit operator bool() const { return kind != Kind::None; }
};

class ObjectStorageClient {
public:
    struct Options {
        std::string endpoint;  // "https://oss.example.com"; http only to a loopback host
        std::string region = "us-east-1";
        bool pathStyle = false;
        double timeoutSeconds = 0;
    };

    ObjectStorageClient(Options options, SigV4Credentials credentials);

    ObjectStorageError PutObject(const std::string& bucket, const std::string& key, const std::string& bytes) const;
    // The body shared, not copied (large uploads).
    ObjectStorageError PutObject(const std::string& bucket, const std::string& key,
                                 std::shared_ptr<const std::string> bytes) const;
    ObjectStorageError PutObjectFromFile(const std::string& bucket, const std::string& key,
                                         const std::filesystem::path& file) const;
    ObjectStorageError DeleteObject(const std::string& bucket, const std::string& key) const;

    // The object's URL as requests address it; null with the reason when the key or endpoint is refused.
    std::optional<std::string> ObjectUrl(const std::string& bucket, const std::string& key, std::string* error = nullptr) const;
    // Each "/"-separated segment encoded for the signature; empty keys and "." or ".." segments are refused.
    static std::optional<std::string> EncodeKey(const std::string& key, std::string* error = nullptr);

private:
    ObjectStorageError Send(const std::string& method, const std::string& bucket, const std::string& key,
                            std::shared_ptr<const std::string> body) const;

    Options mOptions;
    SigV4Credentials mCredentials;
};

}  // namespace Engine
