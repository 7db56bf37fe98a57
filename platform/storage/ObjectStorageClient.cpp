/*
 * Turns a bucket, a key and a body into one signed HTTP request, and the reply into an
 * ObjectStorageError. The upload and delete calls all end in Send, which asks ObjectUrl for a
 * checked URL, cuts the host and path back out of it for the signature, and then sends that same
 * URL, so what is signed and what is requested come from one string. The calls block and change
 * neither the options nor the credentials.
 */
#include "platform/storage/ObjectStorageClient.h"

#include <fstream>
#include <sstream>

#include "platform/net/HttpClient.h"
#include "platform/storage/StorageErrorXml.h"

namespace Engine {
namespace {

ObjectStorageError Invalid(std::string message) {
    ObjectStorageError e;
    e.kind = ObjectStorageError::Kind::InvalidRequest;
    e.message = std::move(message);
    return e;
}

struct Endpoint {
    std::string scheme, host;  // host with its port when one is written
};

std::optional<Endpoint> ParseEndpoint(const std::string& url) {
    const size_t sep = url.find("://");
    if (sep == std::string::npos) return std::nullopt;
    Endpoint e;
    e.scheme = url.substr(0, sep);
    for (char& c : e.scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string rest = url.substr(sep + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if ((e.scheme != "https" && e.scheme != "http") || rest.empty() || rest.find('@') != std::string::npos) return std::nullopt;
    e.host = rest;
    return e;
}

// The name is pasted into the host or the path of the URL, so the narrow character set also keeps
// it from adding a "/", ":" or "@" there.
bool ValidBucket(const std::string& b) {
    if (b.size() < 3 || b.size() > 63) return false;
    for (char c : b)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.')) return false;
    return b.front() != '-' && b.front() != '.' && b.back() != '-' && b.back() != '.';
}

}  // namespace

// Trailing slashes are dropped, so an endpoint made of slashes alone becomes empty and ObjectUrl
// reports it as not set.
ObjectStorageClient::ObjectStorageClient(Options options, SigV4Credentials credentials)
    : mOptions(std::move(options)), mCredentials(std::move(credentials)) {
    while (!mOptions.endpoint.empty() && mOptions.endpoint.back() == '/') mOptions.endpoint.pop_back();
}

// Encodes segment by segment so that the separators stay literal: "a b/c" becomes "a%20b/c". Empty
// segments survive, so "a//b" and "dir/" keep their slashes and name different objects from "a/b"
// and "dir".
std::optional<std::string> ObjectStorageClient::EncodeKey(const std::string& key, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (key.empty()) return fail("the object key is empty");
    if (key.find('\0') != std::string::npos) return fail("the object key contains a NUL character");
    std::string out;
    size_t start = 0;
    while (true) {
        const size_t slash = key.find('/', start);
        const std::string segment = key.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // URL normalisation would fold such a segment away and address another object. Only whole
        // segments count, so "..a" passes.
        if (segment == "." || segment == "..") return fail("the object key has a \".\" or \"..\" segment: " + key);
        out += SigV4::UriEncode(segment, true);
        if (slash == std::string::npos) break;
        out += '/';
        start = slash + 1;
    }
    return out;
}

std::optional<std::string> ObjectStorageClient::ObjectUrl(const std::string& bucket, const std::string& key,
                                                          std::string* error) const {
    if (mOptions.endpoint.empty()) {
        if (error) *error = "no storage endpoint is set";
        return std::nullopt;
    }
    auto ep = ParseEndpoint(mOptions.endpoint);
    // ParseEndpoint accepts http for any host; the second test narrows that to loopback.
    if (!ep || !Net::IsHttpsOrLoopback(mOptions.endpoint)) {
        if (error) *error = "the storage endpoint must be an https URL (http only to a loopback host)";
        return std::nullopt;
    }
    if (!ValidBucket(bucket)) {
        if (error) *error = "invalid bucket name: " + bucket;
        return std::nullopt;
    }
    auto encoded = EncodeKey(key, error);
    if (!encoded) return std::nullopt;
    // For bucket "b-1", key "k" and host "h:9000", path style gives "h:9000/b-1/k" and the other
    // form "b-1.h:9000/k".
    if (mOptions.pathStyle) return ep->scheme + "://" + ep->host + "/" + bucket + "/" + *encoded;
    return ep->scheme + "://" + bucket + "." + ep->host + "/" + *encoded;
}

// The body must not be null, since it is dereferenced for its hash; the callers pass an empty
// string when there is nothing to send.
ObjectStorageError ObjectStorageClient::Send(const std::string& method, const std::string& bucket, const std::string& key,
                                             std::shared_ptr<const std::string> body) const {
    std::string why;
    auto url = ObjectUrl(bucket, key, &why);
    if (!url) return Invalid(why);
    const size_t hostStart = url->find("://") + 3;
    // Found in both forms ObjectUrl builds, because each puts a "/" after the host.
    const size_t pathStart = url->find('/', hostStart);
    const std::string host = url->substr(hostStart, pathStart - hostStart);

    SigV4Request sr;
    sr.method = method;
    // Already encoded by EncodeKey.
    sr.canonicalUri = url->substr(pathStart);
    sr.payloadHash = SigV4::Sha256Hex(*body);
    // Taken once: the signature and the x-amz-date header must carry the same time.
    const std::string amzDate = SigV4::AmzDate(std::chrono::system_clock::now());
    sr.headers = {{"host", host}, {"x-amz-content-sha256", sr.payloadHash}, {"x-amz-date", amzDate}};

    Net::HttpRequest req;
    req.method = method;
    req.url = *url;
    // The path must reach the server exactly as signed, without tidying of "//". Redirects are off
    // because the signature covers this host and path and would not fit another.
    req.pathAsIs = true;
    req.followRedirects = false;
    req.timeoutSeconds = mOptions.timeoutSeconds;
    // Moves the pointer, not the bytes; the hash above had to be taken first.
    req.sharedBody = std::move(body);
    req.headers.emplace_back("Content-Type", method == "PUT" ? "application/octet-stream" : "");
    req.headers.emplace_back("x-amz-content-sha256", sr.payloadHash);
    req.headers.emplace_back("x-amz-date", amzDate);
    if (!mCredentials.sessionToken.empty()) req.headers.emplace_back("x-amz-security-token", mCredentials.sessionToken);
    req.headers.emplace_back("Authorization", SigV4::Authorization(sr, mCredentials, mOptions.region, "s3", amzDate));
    // The body goes at once: no wait for "100 Continue".
    req.headers.emplace_back("Expect", "");
    Net::HttpResponse resp = Net::HttpClient::SendBlocking(std::move(req));

    ObjectStorageError e;
    e.status = resp.status;
    // Success leaves the kind at None, so the result converts to false while still carrying the
    // status.
    if (resp.error.empty() && resp.status >= 200 && resp.status < 300) return e;
    if (resp.error.empty()) {
        // Any other status, an unfollowed redirect included, counts as an error. Without a
        // parsable document it falls through to Transport.
        if (auto doc = StorageErrorXml::Parse(resp.body)) {
            e.kind = ObjectStorageError::Kind::Service;
            e.code = doc->code;
            e.message = doc->message;
            e.requestId = doc->requestId;
            e.hostId = doc->hostId;
            return e;
        }
    }
    e.kind = ObjectStorageError::Kind::Transport;
    e.message = !resp.error.empty() ? resp.error : !resp.statusLine.empty() ? resp.statusLine : resp.Describe();
    return e;
}

ObjectStorageError ObjectStorageClient::PutObject(const std::string& bucket, const std::string& key,
                                                  const std::string& bytes) const {
    return Send("PUT", bucket, key, std::make_shared<const std::string>(bytes));
}

ObjectStorageError ObjectStorageClient::PutObject(const std::string& bucket, const std::string& key,
                                                  std::shared_ptr<const std::string> bytes) const {
    // A null body is stored as an empty object.
    return Send("PUT", bucket, key, bytes ? std::move(bytes) : std::make_shared<const std::string>());
}

ObjectStorageError ObjectStorageClient::PutObjectFromFile(const std::string& bucket, const std::string& key,
                                                          const std::filesystem::path& file) const {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Invalid("cannot read " + file.string());
    std::ostringstream ss;
    // The whole file is held in memory, since its hash is needed before sending. An empty file
    // sets failbit on ss, which is not tested, so it is sent as an empty object.
    ss << in.rdbuf();
    if (in.bad()) return Invalid("cannot read " + file.string());
    return Send("PUT", bucket, key, std::make_shared<const std::string>(ss.str()));
}

ObjectStorageError ObjectStorageClient::DeleteObject(const std::string& bucket, const std::string& key) const {
    return Send("DELETE", bucket, key, std::make_shared<const std::string>());
}

}  // namespace Engine
