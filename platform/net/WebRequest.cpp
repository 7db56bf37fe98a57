/*
 * Classifies a finished exchange once, at construction, and moves its body into a shared handler
 * that can outlive the request.
 */
#include "platform/net/WebRequest.h"

namespace Engine::Net {

WebRequest::WebRequest(const HttpRequest& request, HttpResponse response)
    : mUrl(request.url), mMethod(request.method), mResponse(std::move(response)) {
    // The transport error is tested first, since a transfer can break off after a status has
    // arrived.
    if (!mResponse.error.empty()) {
        mResult = WebRequestResult::ConnectionError;
        mError = mResponse.error;
    } else if (mResponse.status >= 400 || mResponse.status == 0) {
        mResult = WebRequestResult::ProtocolError;
        // A 404 without a status line reads "HTTP 404".
        mError = !mResponse.statusLine.empty() ? mResponse.statusLine : "HTTP " + std::to_string(mResponse.status);
    } else {
        mResult = WebRequestResult::Success;
    }
    mHandler = std::make_shared<DownloadHandler>(std::move(mResponse.body));
    mResponse.body.clear();
}

void WebRequest::FailDecoding(std::string error) {
    // An earlier failure keeps its result and text.
    if (mResult != WebRequestResult::Success) return;
    mResult = WebRequestResult::DataProcessingError;
    mError = std::move(error);
}

}  // namespace Engine::Net
