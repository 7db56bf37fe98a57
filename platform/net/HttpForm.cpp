/*
 * Collects form parts in the order they are added and turns them into a POST body with the
 * matching content type. One binary part switches the whole form to multipart, where names are
 * quoted and values go in as raw bytes between random boundaries; otherwise names and values are
 * percent-escaped and joined with '&'. Encoding leaves the parts unchanged, so it can be repeated,
 * though a multipart body then gets a new boundary.
 */
#include "platform/net/HttpForm.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace Engine::Net {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// A quoted header parameter: quotes and line breaks escaped as browsers do.
std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += "%22";
        else if (c == '\r') out += "%0D";
        else if (c == '\n') out += "%0A";
        else out += c;
    }
    return out + "\"";
}

// Sixteen random bytes become 32 hex digits, 0xA7 giving "A7", so the boundary is 39 characters
// long, within the 70 that multipart allows.
std::string NewBoundary() {
    unsigned char raw[16];
    if (RAND_bytes(raw, sizeof raw) != 1) throw std::runtime_error("no random bytes for a form boundary");
    std::string b = "hubform";
    for (unsigned char c : raw) {
        b += kHex[c >> 4];
        b += kHex[c & 15];
    }
    return b;
}

}  // namespace

void HttpForm::AddField(const std::string& name, const std::string& value) { mParts.push_back({name, value, "", "", false}); }

void HttpForm::AddBinaryData(const std::string& name, const std::string& bytes, const std::string& fileName,
                             const std::string& mimeType) {
    std::string mime;
    for (char c : mimeType)
        if (c != '\r' && c != '\n') mime += c;  // one header line
    // The MIME type is tested after filtering, so one made up solely of line breaks also gets the
    // default.
    mParts.push_back({name, bytes, fileName.empty() ? name : fileName, mime.empty() ? "application/octet-stream" : mime, true});
}

bool HttpForm::HasBinaryData() const {
    for (const auto& p : mParts)
        if (p.binary) return true;
    return false;
}

std::string HttpForm::UrlEncode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // The byte must be unsigned: a negative char shifted right by 4 would index outside kHex.
    // UTF-8 "é" (C3 A9) becomes "%C3%A9", and a literal '+' becomes "%2B" because '+' stands for a
    // space.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '*') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

HttpForm::Encoded HttpForm::Encode() const {
    Encoded e;
    if (!HasBinaryData()) {
        for (const auto& p : mParts) {
            // Even a part with empty name and value adds "=", so an empty body means that this is
            // the first part.
            if (!e.body.empty()) e.body += '&';
            e.body += UrlEncode(p.name) + "=" + UrlEncode(p.value);
        }
        e.contentType = "application/x-www-form-urlencoded";
        return e;
    }
    std::string boundary;
    // A value containing the boundary would be cut off there by the receiver, so another one is
    // drawn until no value contains it.
    do {
        boundary = NewBoundary();
        bool clash = false;
        for (const auto& p : mParts) clash = clash || p.value.find(boundary) != std::string::npos;
        if (!clash) break;
    } while (true);
    for (const auto& p : mParts) {
        e.body += "--" + boundary + "\r\nContent-Disposition: form-data; name=" + Quoted(p.name);
        if (p.binary) e.body += "; filename=" + Quoted(p.fileName) + "\r\nContent-Type: " + p.mimeType;
        // The line break after the value belongs to the next delimiter, so the receiver gets the
        // value's bytes unchanged.
        e.body += "\r\n\r\n" + p.value + "\r\n";
    }
    e.body += "--" + boundary + "--\r\n";
    e.contentType = "multipart/form-data; boundary=" + boundary;
    return e;
}

}  // namespace Engine::Net
