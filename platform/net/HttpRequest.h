#pragma once
// One HTTP exchange: what to send and what came back.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine::Net {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;               // sent when non-empty or when the method is POST/PUT/PATCH
    // Sent instead of `body` when set: a large body shared with the caller, not copied.
    std::shared_ptr<const std::string> sharedBody;
    double timeoutSeconds = 0;      // whole exchange; 0 = none
    double connectTimeoutSeconds = 0;
    // Aborts when fewer than lowSpeedBytes arrive within lowSpeedSeconds (0 = off).
    double lowSpeedSeconds = 0;
    long lowSpeedBytes = 1;
    bool followRedirects = true;
    long maxRedirects = 10;
    // Sends the URL path as written: no folding of "." and ".." segments (signed requests need the exact path).
    bool pathAsIs = false;
    // Download into this file instead of the response body. With resumeFrom > 0 the request asks for the rest
    // (Range) and appends when the server answers 206; any other answer rewrites the file from the start.
    std::filesystem::path outputFile;
    std::uint64_t resumeFrom = 0;
    // Largest body kept in memory; a larger response fails (0 = no limit).
    std::uint64_t maxBodyBytes = 0;
    // Largest file an outputFile download may grow to, a resumed start included (0 = no limit); the transfer
    // stops as soon as it would pass it, with an error starting "size".
    std::uint64_t maxFileBytes = 0;
    // Checked for the address and for every redirect hop before it is followed (on the transfer thread, so it
    // must be thread-safe): "" allows the address, any other text refuses it and fails the request with it.
    std::function<std::string(const std::string& url)> hopRule;
};

struct HttpResponse {
    long status = 0;                // HTTP status; 0 when no answer arrived
    std::string statusLine;         // "HTTP/1.1 404 Not Found" of the last response
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string error;              // transport error text; empty on a completed exchange
    int curlCode = 0;
    std::uint64_t bytesReceived = 0;  // body bytes of this exchange
    bool resumed = false;           // the server answered 206 to a resume
    std::string effectiveUrl;

    bool ok() const { return error.empty() && status >= 200 && status < 300; }
    // Header value by case-insensitive name, "" when absent.
    std::string Header(const std::string& name) const;
    // "HTTP 404" or the transport error, for messages.
    std::string Describe() const;
};

struct HttpProgress {
    std::uint64_t received = 0;     // body bytes so far in this exchange
    std::uint64_t total = 0;        // expected body bytes (0 when unknown)
};

// True for https URLs and for http to a loopback host (127.0.0.0/8, localhost, [::1]).
bool IsHttpsOrLoopback(const std::string& url);
// A hop rule for content addresses: "" for https or loopback, otherwise the refusal with the address.
std::string RequireHttpsOrLoopback(const std::string& url);

}  // namespace Engine::Net
