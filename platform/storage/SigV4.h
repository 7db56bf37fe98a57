#pragma once
// AWS Signature Version 4 (header form), over OpenSSL's SHA-256 and HMAC.
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

struct SigV4Credentials {
    std::string accessKeyId;
    std::string secretAccessKey;
    std::string sessionToken;  // temporary credentials; sent as x-amz-security-token when set
};

struct SigV4Request {
    std::string method;
    std::string canonicalUri;  // the path as sent, already encoded ("/a%20b/c")
    std::vector<std::pair<std::string, std::string>> query;    // decoded names and values
    std::vector<std::pair<std::string, std::string>> headers;  // every signed header (host included)
    std::string payloadHash;   // hex SHA-256 of the body (or the value of x-amz-content-sha256)
};

class SigV4 {
public:
    static std::string Sha256Hex(std::string_view data);
    // RFC 3986 encoding as the signature wants it: unreserved characters kept, the rest %XX (upper case).
    static std::string UriEncode(std::string_view text, bool encodeSlash);
    // "20130524T000000Z"
    static std::string AmzDate(std::chrono::system_clock::time_point t);

    static std::string CanonicalRequest(const SigV4Request& r);
    static std::string SignedHeaders(const SigV4Request& r);
    static std::string StringToSign(const std::string& amzDate, const std::string& scope, const std::string& canonicalRequest);
    // Hex signature of stringToSign with the key derived from secret, date (8 digits), region and service.
    static std::string Signature(const std::string& secret, const std::string& date, const std::string& region,
                                 const std::string& service, const std::string& stringToSign);
    // The Authorization header value.
    static std::string Authorization(const SigV4Request& r, const SigV4Credentials& c, const std::string& region,
                                     const std::string& service, const std::string& amzDate);
};

}  // namespace Engine
