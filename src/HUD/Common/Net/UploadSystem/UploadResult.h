#pragma once
// The outcome of one upload, as scripts read and write it.
#include <string>

class UploadResult {
public:
    UploadResult() = default;
    UploadResult(bool ok, std::string url) : fileUrl(std::move(url)), result(ok) {}
    // The public URL on success; on some failures an error text; otherwise empty.
    std::string fileUrl;
    bool result = false;
};
