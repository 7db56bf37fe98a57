#pragma once
// A form for POST requests: text fields and binary parts. Without binary parts it encodes as
// application/x-www-form-urlencoded, with them as multipart/form-data.
#include <string>
#include <vector>

namespace Engine::Net {

class HttpForm {
public:
    void AddField(const std::string& name, const std::string& value);
    // An empty file name or MIME type reads as the field name and "application/octet-stream".
    void AddBinaryData(const std::string& name, const std::string& bytes, const std::string& fileName = "",
                       const std::string& mimeType = "");
    bool HasBinaryData() const;

    struct Encoded {
        std::string body;
        std::string contentType;
    };
    Encoded Encode() const;

    // application/x-www-form-urlencoded escaping of one name or value.
    static std::string UrlEncode(const std::string& text);

private:
    struct Part {
        std::string name, value, fileName, mimeType;
        bool binary = false;
    };
    std::vector<Part> mParts;
};

}  // namespace Engine::Net
