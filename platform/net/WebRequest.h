#pragma once
// A finished HTTP request as scripts see it: outcome, status, error text, headers and the body.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/HttpRequest.h"

namespace Engine::Net {

enum class WebRequestResult { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

// The received body; stays valid for as long as anyone holds it.
class DownloadHandler {
public:
    explicit DownloadHandler(std::string data) : mData(std::move(data)) {}
    const std::string& data() const { return mData; }
    // The body as text (bytes unchanged).
    const std::string& text() const { return mData; }

private:
    std::string mData;
};

class WebRequest {
public:
    // Success needs an answer with a status below 400; otherwise the error text is the transport's error or the
    // status line ("HTTP/1.1 404 Not Found").
    WebRequest(const HttpRequest& request, HttpResponse response);

    const std::string& url() const { return mUrl; }
    const std::string& method() const { return mMethod; }
    WebRequestResult result() const { return mResult; }
    long responseCode() const { return mResponse.status; }
    // Empty on success.
    const std::string& error() const { return mError; }
    bool isDone() const { return true; }
    const std::shared_ptr<DownloadHandler>& downloadHandler() const { return mHandler; }
    std::string GetResponseHeader(const std::string& name) const { return mResponse.Header(name); }
    const std::vector<std::pair<std::string, std::string>>& responseHeaders() const { return mResponse.headers; }

    // A body that could not be decoded (texture, audio) turns a success into a failure.
    void FailDecoding(std::string error);

private:
    std::string mUrl, mMethod;
    HttpResponse mResponse;
    WebRequestResult mResult = WebRequestResult::InProgress;
    std::string mError;
    std::shared_ptr<DownloadHandler> mHandler;
};

}  // namespace Engine::Net
