/*
 * Turns script text into AES ciphertext or digests in printable form, and ciphertext back into
 * text. Encryption runs text through Crypt and then ToBase64; decryption runs FromBase64, Crypt
 * and a lossy UTF-8 decode. A failing step in either AES chain ends it with null, whereas the
 * digest functions throw. There is no shared state between calls, since the cipher context lives
 * only inside Crypt.
 */
#include "HUD/Common/Utils/EncryptUntil.h"

#include <openssl/evp.h>

#include <cctype>
#include <memory>
#include <stdexcept>

#include "BaseFrame/Common/Utf8Text.h"

namespace Tarvik {
namespace {

// The position of a character is its 6-bit value. FromBase64 computes the same mapping from
// character ranges, so the two must stay in step.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The key's length in bytes, not characters, selects the AES variant; any other length gives null,
// which Crypt reports as failure.
const EVP_CIPHER* CipherFor(size_t keyBytes) {
    switch (keyBytes) {
        case 16: return EVP_aes_128_ecb();
        case 24: return EVP_aes_192_ecb();
        case 32: return EVP_aes_256_ecb();
        default: return nullptr;
    }
}

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

std::optional<std::string> Crypt(const std::string& input, const std::string& key, bool encrypt) {
    const EVP_CIPHER* cipher = CipherFor(key.size());
    if (!cipher) return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, k, nullptr, encrypt ? 1 : 0) != 1) return std::nullopt;
    // ECB ciphertext with padding is made of whole 16-byte blocks, so another length cannot be
    // valid.
    if (!encrypt && input.size() % 16 != 0) return std::nullopt;
    // Padding adds 1 to 16 bytes, so one spare block is enough: 16 bytes of text encrypt to 32.
    std::string out(input.size() + 16, '\0');
    int len = 0, tail = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &len, reinterpret_cast<const unsigned char*>(input.data()),
                         static_cast<int>(input.size())) != 1)
        return std::nullopt;
    // Encrypting, this writes the last padded block; decrypting, it checks and strips the padding,
    // which is where a wrong key usually shows up. It must write after the len bytes already
    // produced.
    if (EVP_CipherFinal_ex(ctx.get(), o + len, &tail) != 1) return std::nullopt;
    // Trims the buffer to what was really written: a 5-byte text gives len 0 and tail 16, so 16
    // bytes remain.
    out.resize(static_cast<size_t>(len + tail));
    return out;
}

std::string Digest(const EVP_MD* md, const std::string& bytes, bool upper) {
    unsigned char buf[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), buf, &n, md, nullptr) != 1) throw std::runtime_error("digest failed");
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string hex;
    hex.reserve(n * 2);
    for (unsigned i = 0; i < n; ++i) {
        // The high half of the byte comes first, so 0xA3 becomes "A3" or "a3".
        hex += digits[buf[i] >> 4];
        hex += digits[buf[i] & 15];
    }
    return hex;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The text's bytes in the named encoding.
std::string Encode(const std::string& text, const std::string& encode) {
    const std::string name = Lower(encode);
    if (name == "utf-8" || name == "utf8") return text;
    if (name == "ascii" || name == "us-ascii") {
        // Each non-ASCII character becomes '?'.
        std::string decoded = Utf8Text::DecodeLossy(text), out;
        for (size_t i = 0; i < decoded.size();) {
            auto c = static_cast<unsigned char>(decoded[i]);
            // The lead byte gives the sequence length, so a character of several bytes yields a
            // single '?': the two bytes C3 A9 become one. This relies on DecodeLossy returning
            // well-formed UTF-8.
            size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            out += c < 0x80 ? static_cast<char>(c) : '?';
            i += len;
        }
        return out;
    }
    throw std::invalid_argument("'" + encode + "' is not a supported encoding name.");
}

}  // namespace

std::string EncryptUntil::ToBase64(const std::string& bytes) {
    std::string out;
    // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    for (; i + 2 < bytes.size(); i += 3) {
        // Packs three bytes into 24 bits and reads them back as four 6-bit indexes, so "Man"
        // becomes "TWFu".
        unsigned v = (b[i] << 16) | (b[i + 1] << 8) | b[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One or two bytes are left over here. The missing ones count as zero bits and '=' marks them:
    // "M" gives "TQ==" and "Ma" gives "TWE=".
    if (i < bytes.size()) {
        unsigned v = b[i] << 16;
        if (i + 1 < bytes.size()) v |= b[i + 1] << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> EncryptUntil::FromBase64(const std::string& text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') s += c;
    // Checked after white space is removed, so wrapped text is measured by its real characters.
    if (s.size() % 4 != 0) return std::nullopt;
    size_t pad = 0;
    if (!s.empty() && s.back() == '=') ++pad;
    // Only the last two characters can count as padding. In "AB=C" the '=' is counted, but the
    // loop still reaches it and refuses the text.
    if (s.size() > 1 && s[s.size() - 2] == '=') ++pad;
    std::string out;
    out.reserve(s.size() / 4 * 3);
    unsigned acc = 0;
    int bits = 0;
    for (size_t i = 0; i < s.size() - pad; ++i) {
        const char c = s[i];
        int v = c >= 'A' && c <= 'Z' ? c - 'A'
              : c >= 'a' && c <= 'z' ? c - 'a' + 26
              : c >= '0' && c <= '9' ? c - '0' + 52
              : c == '+'             ? 62
              : c == '/'             ? 63
                                     : -1;
        if (v < 0) return std::nullopt;
        acc = (acc << 6) | static_cast<unsigned>(v);
        bits += 6;
        // bits counts the bits not yet output. For "TQ==" the values 19 and 16 make 1232 with 12
        // bits; shifting by 4 gives 77, 'M', and the last 4 bits are dropped. Older bits overflow
        // out of acc harmlessly because it is unsigned and masked.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

std::optional<std::string> EncryptUntil::AesEncryptor_Base64(const std::string& EncryptStr, const std::string& Key) {
    auto cipher = Crypt(EncryptStr, GetKeyByteArray(Key), true);
    if (!cipher) return std::nullopt;
    return ToBase64(*cipher);
}

std::optional<std::string> EncryptUntil::AesDecryptor_Base64(const std::string& DecryptStr, const std::string& Key) {
    auto bytes = FromBase64(DecryptStr);
    if (!bytes) return std::nullopt;
    auto plain = Crypt(*bytes, GetKeyByteArray(Key), false);
    if (!plain) return std::nullopt;
    // Decrypted bytes need not be valid UTF-8, so they are decoded lossily before going back as
    // text.
    return Utf8Text::DecodeLossy(*plain);
}

std::string EncryptUntil::SHA1Encrypt(const std::string& content) { return SHA1(content, "utf-8"); }

std::string EncryptUntil::SHA1(const std::string& content, const std::string& encode) {
    try {
        // Encode sits inside the try as well, so an unknown encoding name reaches the caller as a
        // runtime_error with the prefix, not as invalid_argument.
        return Digest(EVP_sha1(), Encode(content, encode), true);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("SHA1加密出错：") + e.what());
    }
}

// Hashes the bytes as given and yields lower-case digits, unlike SHA1, which matters when hex
// strings are compared.
std::string EncryptUntil::SHA256Encrypt(const std::string& strIN) { return Digest(EVP_sha256(), strIN, false); }

}  // namespace Tarvik
