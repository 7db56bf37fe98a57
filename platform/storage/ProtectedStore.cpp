/*
 * Keeps strings and integers in two maps in memory and mirrors both to one encrypted file.
 * Construction reads the key file, lets Open verify and decrypt the store, and fills the maps from
 * the JSON inside. A change goes the other way: Save serialises both maps, Seal encrypts them and
 * WriteFileAtomic replaces the file. Lookups are answered from memory alone, and the instance
 * mutex guards the maps and the saves that follow a change.
 */
#include "platform/storage/ProtectedStore.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/core/Application.h"
#include "platform/core/Debug.h"

namespace Engine {
namespace fs = std::filesystem;
namespace {

// The file is these 4 bytes, a 12-byte nonce, the ciphertext and a 16-byte tag, so 32 bytes more
// than the plaintext. Two empty maps serialise to 15 bytes and make a 47-byte file.
constexpr char kMagic[4] = {'H', 'P', 'S', '1'};
constexpr size_t kKeySize = 32, kNonceSize = 12, kTagSize = 16;

// Null means the file could not be opened; an existing empty file gives an empty string.
std::optional<std::string> ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Writes a 0600 file next to `p` and renames it over `p`.
void WriteFileAtomic(const fs::path& p, const std::string& bytes) {
    std::error_code ec;
    // The error is ignored here because a missing folder makes the open below fail, and that
    // throws.
    fs::create_directories(p.parent_path(), ec);
    const fs::path tmp = p.string() + ".tmp";
    // The mode given here applies only when the file is created; the fchmod after it covers a temp
    // file left by an earlier run.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + tmp.string() + ": " + std::strerror(errno));
    ::fchmod(fd, 0600);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // Removes the partial temp file; the file at `p` has not been touched yet.
        if (n <= 0) {
            ::close(fd);
            ::unlink(tmp.c_str());
            throw std::runtime_error("cannot write " + tmp.string());
        }
        done += static_cast<size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    // Within one folder the rename is atomic, so a reader finds either the old content or the new.
    if (::rename(tmp.c_str(), p.c_str()) != 0) {
        ::unlink(tmp.c_str());
        throw std::runtime_error("cannot replace " + p.string() + ": " + std::strerror(errno));
    }
}

// Frees the context on every way out, including the throws in Seal.
struct CipherCtx {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

// Throws on failure, so a caller never gets partly sealed output.
std::string Seal(const std::string& key, const std::string& plain) {
    unsigned char nonce[kNonceSize];
    // GCM must not see the same nonce twice under one key, so each call draws a new one.
    if (RAND_bytes(nonce, sizeof nonce) != 1) throw std::runtime_error("no random bytes for the protected store");
    CipherCtx c;
    std::string out(kMagic, sizeof kMagic);
    out.append(reinterpret_cast<const char*>(nonce), sizeof nonce);
    // GCM adds no padding. The spare bytes keep the buffer pointer non-null for an empty text, as
    // a null output would make OpenSSL treat the input as associated data.
    std::vector<unsigned char> buf(plain.size() + 16);
    int len = 0, fin = 0;
    unsigned char tag[kTagSize];
    // The order matters: cipher, nonce length, key and nonce, then the magic as associated data
    // (null output), the text, and the tag once finalised. The tag therefore covers the magic too,
    // though it is stored in the clear.
    if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()), nonce) != 1 ||
        EVP_EncryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(kMagic), sizeof kMagic) != 1 ||
        EVP_EncryptUpdate(c.ctx, buf.data(), &len, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(c.ctx, buf.data() + len, &fin) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, tag) != 1)
        throw std::runtime_error("protected store encryption failed");
    out.append(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(len + fin));
    out.append(reinterpret_cast<const char*>(tag), sizeof tag);
    return out;
}

// Reverses Seal. A missing key arrives as an empty string and fails the size test, so it gives
// null just like a short file, a wrong magic or a failed tag.
std::optional<std::string> Open(const std::string& key, const std::string& file) {
    if (key.size() != kKeySize || file.size() < sizeof kMagic + kNonceSize + kTagSize || file.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(file.data() + sizeof kMagic);
    const size_t bodyStart = sizeof kMagic + kNonceSize;
    // For a 47-byte file the body starts at 16 and is 47 - 16 - 16 = 15 bytes long. The length
    // test above keeps this from wrapping below zero.
    const size_t bodyLen = file.size() - bodyStart - kTagSize;
    std::string tag = file.substr(file.size() - kTagSize);
    CipherCtx c;
    std::vector<unsigned char> buf(bodyLen + 16);
    int len = 0, fin = 0;
    // The tag must be set before the final call, which checks it. Until then the decrypted bytes
    // are unverified, so nothing is returned earlier.
    if (!c.ctx || EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()), nonce) != 1 ||
        EVP_DecryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(kMagic), sizeof kMagic) != 1 ||
        EVP_DecryptUpdate(c.ctx, buf.data(), &len, reinterpret_cast<const unsigned char*>(file.data() + bodyStart),
                          static_cast<int>(bodyLen)) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(c.ctx, buf.data() + len, &fin) != 1)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(len + fin));
}

}  // namespace

// Loads without the mutex, since no other thread can hold the object yet.
ProtectedStore::ProtectedStore(fs::path folder) : mFolder(std::move(folder)) { Load(); }

// Sharing one instance matters because a save writes that instance's whole maps: two instances on
// one folder would overwrite each other's changes. The weak pointers let a store go with its last
// user, and the next call reads the file again.
std::shared_ptr<ProtectedStore> ProtectedStore::ForApplication() {
    static std::mutex m;
    static std::map<std::string, std::weak_ptr<ProtectedStore>> stores;
    const std::string folder = Application::persistentDataPath();
    std::lock_guard lock(m);
    auto& slot = stores[folder];
    auto store = slot.lock();
    if (!store) {
        // Built under the lock, so two first callers cannot each make a store.
        store = std::make_shared<ProtectedStore>(folder);
        slot = store;
    }
    return store;
}

// Without `create`, a missing or wrong-sized key file gives an empty string and nothing is
// written. With it, such a file is replaced by a new random key, under which the caller must then
// seal the store.
std::string ProtectedStore::Key(bool create) {
    const fs::path path = mFolder / kKeyFileName;
    if (auto k = ReadFile(path)) {
        if (k->size() == kKeySize) return *k;
        if (!create) return {};
    }
    if (!create) return {};
    std::string key(kKeySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), static_cast<int>(kKeySize)) != 1)
        throw std::runtime_error("no random bytes for the protected store key");
    WriteFileAtomic(path, key);
    return key;
}

void ProtectedStore::Load() {
    const fs::path path = mFolder / kStoreFileName;
    auto file = ReadFile(path);
    // No store file is the normal first run, so it is not logged.
    if (!file) return;
    // Loading must not create a key.
    auto plain = Open(Key(false), *file);
    // Parsing without exceptions gives a discarded value on bad JSON. That is not an object, so a
    // failed decryption and bad JSON share the branch below.
    nlohmann::json doc = plain ? nlohmann::json::parse(*plain, nullptr, false) : nlohmann::json();
    if (!doc.is_object()) {
        Debug::LogError("ProtectedStore: " + path.string() + " cannot be read (damaged or made with another key); it starts empty");
        return;
    }
    // Entries of the wrong type are skipped, and a missing section leaves its map empty.
    if (auto s = doc.find("s"); s != doc.end() && s->is_object())
        for (auto it = s->begin(); it != s->end(); ++it)
            if (it->is_string()) mStrings[it.key()] = it->get<std::string>();
    if (auto i = doc.find("i"); i != doc.end() && i->is_object())
        for (auto it = i->begin(); it != i->end(); ++it)
            if (it->is_number_integer()) mInts[it.key()] = it->get<long long>();
}

// The caller holds mMutex.
void ProtectedStore::Save() {
    nlohmann::json doc = {{"s", mStrings}, {"i", mInts}};
    // The arguments are evaluated first, so a new key is on disk before the store that depends on
    // it.
    WriteFileAtomic(mFolder / kStoreFileName, Seal(Key(true), doc.dump()));
}

std::optional<std::string> ProtectedStore::GetString(const std::string& key) const {
    std::lock_guard lock(mMutex);
    auto it = mStrings.find(key);
    if (it == mStrings.end()) return std::nullopt;
    return it->second;
}

std::optional<long long> ProtectedStore::GetInt(const std::string& key) const {
    std::lock_guard lock(mMutex);
    auto it = mInts.find(key);
    if (it == mInts.end()) return std::nullopt;
    return it->second;
}

void ProtectedStore::SetString(const std::string& key, const std::string& value) {
    std::lock_guard lock(mMutex);
    // The map changes before the save, so after a throw memory is ahead of the file until a later
    // save succeeds.
    mStrings[key] = value;
    Save();
}

void ProtectedStore::SetInt(const std::string& key, long long value) {
    std::lock_guard lock(mMutex);
    // Strings and integers are separate maps, so one key can hold a value in each.
    mInts[key] = value;
    Save();
}

void ProtectedStore::DeleteKey(const std::string& key) {
    std::lock_guard lock(mMutex);
    // The sum makes both erases run, where "||" would stop at the first hit. An unknown key causes
    // no write.
    if (mStrings.erase(key) + mInts.erase(key) > 0) Save();
}

bool ProtectedStore::HasKey(const std::string& key) const {
    std::lock_guard lock(mMutex);
    return mStrings.count(key) || mInts.count(key);
}

bool ProtectedStore::IsStoreFile(const fs::path& path) const {
    std::error_code ec;
    // Resolving both sides makes "..", relative paths and symbolic links compare equal to the real
    // file, even when it does not exist yet.
    const fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    for (const char* name : {kStoreFileName, kKeyFileName}) {
        const fs::path own = fs::weakly_canonical(fs::absolute(mFolder / name, ec), ec);
        // The temp names count too, as they hold the same bytes while a write is under way.
        if (p == own || p == fs::path(own.string() + ".tmp")) return true;
    }
    return false;
}

}  // namespace Engine
