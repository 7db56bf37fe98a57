/*
 * Compares hashing, AES and Base64 helpers with fixed expected values. Encryption takes text and
 * key as bytes and returns Base64, and decryption reverses it. The AES helpers report bad keys or
 * data with an empty optional, whereas hashing with an unknown encoding throws.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "HUD/Common/Utils/EncryptUntil.h"

namespace {

using Tarvik::EncryptUntil;

TEST(EncryptUntilTest, KnownDigests) {
    // SHA1 gives uppercase digits and SHA256 lowercase, so comparing digests as text depends on
    // the case.
    EXPECT_EQ(EncryptUntil::SHA1Encrypt(""), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
    EXPECT_EQ(EncryptUntil::SHA1Encrypt("abc"), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_EQ(EncryptUntil::SHA1("abc", "UTF-8"), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_EQ(EncryptUntil::SHA256Encrypt(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(EncryptUntil::SHA256Encrypt("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // ASCII turns each non-ASCII character into '?'.
    EXPECT_EQ(EncryptUntil::SHA1("中", "ascii"), EncryptUntil::SHA1Encrypt("?"));
}

TEST(EncryptUntilTest, UnknownEncodingRaisesPrefixedError) {
    try {
        EncryptUntil::SHA1("abc", "klingon");
        FAIL();
    } catch (const std::runtime_error& e) {
        // rfind from position 0 returns 0 only if the message starts with the prefix; the text
        // after it is left open.
        EXPECT_EQ(std::string(e.what()).rfind("SHA1加密出错：", 0), 0u) << e.what();
    }
}

// Keys of 16, 24 and 32 bytes select AES-128, AES-192 and AES-256. Length is counted in UTF-8
// bytes: seven "é" plus two digits make 14 + 2 = 16. Empty text still gives one whole block of
// padding. The same input has to give the same output each time, so ciphertext stored earlier
// stays readable.
TEST(EncryptUntilTest, AesMatchesReferenceCiphertexts) {
    struct Case {
        const char* plain;
        const char* key;
        const char* base64;
    } cases[] = {
        {"hello world", "0123456789abcdef", "gWm+1O9JqIdFWcWyANqt5w=="},
        {"中文 text", "0123456789abcdef0123456789abcdef", "NM+mFJ9Z+CNPop+xV/xIAQ=="},
        {"", "0123456789abcdef", "N3Ii4GGpJMWRzZwn6hY+1A=="},
        {"hello world", "ééééééé12", "KBPemnVhepDwC41Ap3Lv5w=="},  // 9 characters, 16 bytes
        {"abc", "0123456789abcdef01234567", "N381R4r9QBJr3LTV+b6e5g=="},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncryptUntil::AesEncryptor_Base64(c.plain, c.key), c.base64) << c.plain;
        EXPECT_EQ(EncryptUntil::AesDecryptor_Base64(c.base64, c.key), c.plain) << c.plain;
    }
    // FIPS-197 style block: the first block of a raw-byte key and message.
    const std::string key("\x2b\x7e\x15\x16\x28\xae\xd2\xa6\xab\xf7\x15\x88\x09\xcf\x4f\x3c", 16);
    // Message and key hold arbitrary bytes that are not valid text, so any character conversion on
    // the way would change the first block.
    const std::string msg("\x6b\xc1\xbe\xe2\x2e\x40\x9f\x96\xe9\x3d\x7e\x11\x73\x93\x17\x2a", 16);
    auto cipher = EncryptUntil::FromBase64(*EncryptUntil::AesEncryptor_Base64(msg, key));
    ASSERT_TRUE(cipher);
    EXPECT_EQ(cipher->substr(0, 16), std::string("\x3a\xd7\x7b\xb4\x0d\x7a\x36\x60\xa8\x9e\xca\xf3\x24\x66\xef\x97", 16));
    EXPECT_EQ(cipher->size(), 32u);  // a full padding block follows
}

TEST(EncryptUntilTest, FailuresGiveNull) {
    const std::string good = "gWm+1O9JqIdFWcWyANqt5w==";
    EXPECT_EQ(EncryptUntil::AesEncryptor_Base64("x", "0123456789abcde"), std::nullopt);   // 15 bytes
    EXPECT_EQ(EncryptUntil::AesDecryptor_Base64(good, "0123456789abcde"), std::nullopt);
    EXPECT_EQ(EncryptUntil::AesEncryptor_Base64("x", "0123456789abcdeé"), std::nullopt);  // 16 characters, 17 bytes
    EXPECT_EQ(EncryptUntil::AesEncryptor_Base64("x", ""), std::nullopt);
    EXPECT_EQ(EncryptUntil::AesDecryptor_Base64(good, "fedcba9876543210"), std::nullopt);  // wrong key: bad padding
    // In turn: characters outside the alphabet, a missing padding sign, a padding sign in the
    // middle, padding alone, and valid Base64 for 12 bytes, which is not a whole 16-byte block.
    for (const char* bad : {"not base64!", "gWm+1O9JqIdFWcWyANqt5w=", "gWm+1O9J=qIdFWcWyANqt5w=", "====", "gWm+1O9JqIdFWcWy"})
        EXPECT_EQ(EncryptUntil::AesDecryptor_Base64(bad, "0123456789abcdef"), std::nullopt) << bad;
    // Empty input gives null, not empty text, because encrypted empty text is still 16 bytes long.
    EXPECT_EQ(EncryptUntil::AesDecryptor_Base64("", "0123456789abcdef"), std::nullopt);
}

TEST(EncryptUntilTest, Base64RoundTrip) {
    // Lengths 0 to 6 cover each padding form: "f" needs two signs, "fo" one and "foo" none.
    for (const std::string s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
        EXPECT_EQ(EncryptUntil::FromBase64(EncryptUntil::ToBase64(s)), s);
    }
    EXPECT_EQ(EncryptUntil::ToBase64("foobar"), "Zm9vYmFy");
    // Line breaks inside the text are skipped, as in Base64 wrapped over several lines.
    EXPECT_EQ(EncryptUntil::FromBase64("Zm9v\r\nYmE="), "fooba");
}

}  // namespace
