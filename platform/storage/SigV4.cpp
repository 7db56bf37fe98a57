/*
 * Builds the Authorization header value for a request under AWS Signature Version 4. Authorization
 * drives the rest: CanonicalRequest turns the request into one fixed text, StringToSign puts the
 * hash of that text under the time and scope, and Signature signs the result with a derived key.
 * The header lines and the list of signed names both come from SortedHeaders, so they agree. No
 * state is kept between calls, and a failing OpenSSL call throws std::runtime_error.
 */
#include "platform/storage/SigV4.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <ctime>
#include <stdexcept>

namespace Engine {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Two digits per byte, high half first, so 0x0F gives "0f" and leading zeros are kept.
std::string Hex(const unsigned char* p, size_t n) {
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out += kHex[p[i] >> 4];
        out += kHex[p[i] & 15];
    }
    return out;
}

// Returns the 32 raw bytes, not hex, because Signature feeds each result back in as the next key.
std::string Hmac(const std::string& key, std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
              data.size(), out, &len))
        throw std::runtime_error("HMAC-SHA256 failed");
    return std::string(reinterpret_cast<const char*>(out), len);
}

std::string Lower(std::string s) {
    // The unsigned char cast matters: std::tolower is undefined for negative values, which a plain
    // char may hold.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Header values: outer blanks trimmed, inner runs of blanks folded to one space.
std::string TrimValue(const std::string& v) {
    std::string out;
    bool space = false;
    for (char c : v) {
        if (c == ' ' || c == '\t') {
            // A blank is only remembered here and written before the next visible character, so
            // trailing blanks vanish; with nothing written yet it is dropped. "  a \t b " gives "a
            // b".
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> SortedHeaders(const SigV4Request& r) {
    std::vector<std::pair<std::string, std::string>> h;
    for (const auto& [k, v] : r.headers) h.emplace_back(Lower(k), TrimValue(v));
    // The sort must be stable: "X-A: 1" followed by "x-a: 2" has to join as "1,2", in the order
    // given.
    std::stable_sort(h.begin(), h.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Repeated names join their values with commas.
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& kv : h) {
        if (!out.empty() && out.back().first == kv.first) out.back().second += "," + kv.second;
        else out.push_back(std::move(kv));
    }
    return out;
}

}  // namespace

std::string SigV4::Sha256Hex(std::string_view data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    if (EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr) != 1) throw std::runtime_error("SHA-256 failed");
    return Hex(md, len);
}

// Works byte by byte, so a two-byte UTF-8 character becomes two escapes (C3 A9 gives "%C3%A9"). A
// '%' in the input becomes "%25", so text must not be encoded twice.
std::string SigV4::UriEncode(std::string_view text, bool encodeSlash) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || (c == '/' && !encodeSlash)) {
            out += static_cast<char>(c);
        } else {
            static constexpr char kUpper[] = "0123456789ABCDEF";
            out += '%';
            out += kUpper[c >> 4];
            out += kUpper[c & 15];
        }
    }
    return out;
}

std::string SigV4::AmzDate(std::chrono::system_clock::time_point t) {
    // Formatted in UTC; Authorization relies on the first eight characters being the date.
    std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

std::string SigV4::SignedHeaders(const SigV4Request& r) {
    std::string out;
    for (const auto& [k, v] : SortedHeaders(r)) {
        if (!out.empty()) out += ';';
        out += k;
    }
    return out;
}

std::string SigV4::CanonicalRequest(const SigV4Request& r) {
    std::vector<std::pair<std::string, std::string>> q;
    // Names and values are encoded before sorting, since the order is that of the encoded text.
    // Equal names then sort by value: a=2, a=1 gives "a=1&a=2".
    for (const auto& [k, v] : r.query) q.emplace_back(UriEncode(k, true), UriEncode(v, true));
    std::sort(q.begin(), q.end());
    std::string query;
    for (const auto& [k, v] : q) {
        if (!query.empty()) query += '&';
        query += k + "=" + v;
    }
    std::string headers;
    for (const auto& [k, v] : SortedHeaders(r)) headers += k + ":" + v + "\n";
    // Each header line already ends in a newline, so the extra one leaves the blank line the
    // format requires.
    return r.method + "\n" + (r.canonicalUri.empty() ? "/" : r.canonicalUri) + "\n" + query + "\n" + headers + "\n" +
           SignedHeaders(r) + "\n" + r.payloadHash;
}

std::string SigV4::StringToSign(const std::string& amzDate, const std::string& scope, const std::string& canonicalRequest) {
    return "AWS4-HMAC-SHA256\n" + amzDate + "\n" + scope + "\n" + Sha256Hex(canonicalRequest);
}

std::string SigV4::Signature(const std::string& secret, const std::string& date, const std::string& region,
                             const std::string& service, const std::string& stringToSign) {
    // Each result keys the next step, so the order date, region, service, terminator is fixed.
    std::string k = Hmac("AWS4" + secret, date);
    k = Hmac(k, region);
    k = Hmac(k, service);
    k = Hmac(k, "aws4_request");
    const std::string sig = Hmac(k, stringToSign);
    return Hex(reinterpret_cast<const unsigned char*>(sig.data()), sig.size());
}

std::string SigV4::Authorization(const SigV4Request& r, const SigV4Credentials& c, const std::string& region,
                                 const std::string& service, const std::string& amzDate) {
    // "20130524T000000Z" gives "20130524". The same date goes into the scope and the signing key,
    // which must match.
    const std::string date = amzDate.substr(0, 8);
    const std::string scope = date + "/" + region + "/" + service + "/aws4_request";
    // The session token is not read here; to be signed it must already be among r.headers.
    const std::string sts = StringToSign(amzDate, scope, CanonicalRequest(r));
    return "AWS4-HMAC-SHA256 Credential=" + c.accessKeyId + "/" + scope + ", SignedHeaders=" + SignedHeaders(r) +
           ", Signature=" + Signature(c.secretAccessKey, date, region, service, sts);
}

}  // namespace Engine
