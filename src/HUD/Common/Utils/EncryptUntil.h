#pragma once
// Text-in, text-out AES and hex digests for scripts. The AES form (ECB, PKCS#7, raw text key, no IV or
// authentication) is kept only because servers share it: legacy, not for new uses. No key is built in.
#include <optional>
#include <string>

namespace Tarvik {

class EncryptUntil {
public:
    // Base64 of AES-ECB(UTF-8 text) with a 16, 24 or 32-byte UTF-8 key; null on any failure.
    static std::optional<std::string> AesEncryptor_Base64(const std::string& EncryptStr, const std::string& Key);
    // UTF-8 text of AES-ECB-decrypt(Base64 text); null on any failure (bad Base64, key size, padding).
    static std::optional<std::string> AesDecryptor_Base64(const std::string& DecryptStr, const std::string& Key);
    // 40 upper-case hex digits.
    static std::string SHA1Encrypt(const std::string& content);
    // SHA-1 of the text in the named encoding ("utf-8", "ascii"); a failure throws "SHA1加密出错：" + reason.
    static std::string SHA1(const std::string& content, const std::string& encode);
    // 64 lower-case hex digits.
    static std::string SHA256Encrypt(const std::string& strIN);
    static std::string GetKeyByteArray(const std::string& strKey) { return strKey; }

    // Standard Base64 with padding; the decoder ignores white space and refuses anything else malformed.
    static std::string ToBase64(const std::string& bytes);
    static std::optional<std::string> FromBase64(const std::string& text);
};

}  // namespace Tarvik
