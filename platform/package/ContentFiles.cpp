/*
 * Checks names and paths against fixed character rules, computes SHA-256 digests as hex, and reads
 * and writes whole files. The functions are static and keep no state between calls except a
 * counter for temporary file names. The hex that the digest functions produce has the form that
 * the bundle file name check expects in its first 64 characters.
 */
#include "platform/package/ContentFiles.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

namespace Engine::Package {
namespace {

bool IsAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// High nibble first: byte 0x3c becomes "3c".
std::string Hex(const unsigned char* d, unsigned n) {
    static const char* digits = "0123456789abcdef";
    std::string s(n * 2, '0');
    for (unsigned i = 0; i < n; ++i) {
        s[2 * i] = digits[d[i] >> 4];
        s[2 * i + 1] = digits[d[i] & 15];
    }
    return s;
}

struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

bool ContentFiles::IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos ||
        path.find('\\') != std::string_view::npos)
        return false;
    size_t start = 0;
    while (true) {
        size_t end = path.find('/', start);
        std::string_view seg = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // The empty test also covers doubled and trailing slashes, so "a//b" and "a/" are refused
        // while "a/b.txt" passes.
        if (seg.empty() || seg == "." || seg == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

bool ContentFiles::IsSha256Hex(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool ContentFiles::IsValidBundleFileName(std::string_view name) {
    if (name.size() < 64 || !IsSha256Hex(name.substr(0, 64))) return false;
    if (name.size() == 64) return true;
    std::string_view ext = name.substr(64);
    // The limits include the dot, so 17 means up to 16 characters after it. Only letters and
    // digits may follow, so a second dot as in ".tar.gz" fails.
    if (ext[0] != '.' || ext.size() < 2 || ext.size() > 17) return false;
    for (char c : ext.substr(1))
        if (!IsAlnum(c)) return false;
    return true;
}

bool ContentFiles::IsValidVersion(std::string_view v) {
    if (v.empty() || v.size() > 64 || v[0] == '.' || v.find("..") != std::string_view::npos) return false;
    for (char c : v)
        if (!IsAlnum(c) && c != '.' && c != '_' && c != '-') return false;
    return true;
}

bool ContentFiles::IsValidPackageName(std::string_view v) {
    if (v.empty() || v.size() > 64) return false;
    for (char c : v)
        if (!IsAlnum(c) && c != '_' && c != '-') return false;
    return true;
}

std::string ContentFiles::Sha256Hex(std::string_view bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_sha256(), nullptr);
    return Hex(md, n);
}

// Hashes in 64 KiB chunks so that memory use does not grow with file size. An empty file still
// yields a 64-character digest, which keeps it distinct from the empty string of a failure.
std::string ContentFiles::Sha256File(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
    std::vector<char> buf(1 << 16);
    bool ok = true;
    while (true) {
        ssize_t r = ::read(fd, buf.data(), buf.size());
        if (r < 0) {
            ok = false;
            break;
        }
        if (r == 0) break;
        EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<size_t>(r));
    }
    ::close(fd);
    if (!ok) return {};
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_DigestFinal_ex(ctx.get(), md, &n);
    return Hex(md, n);
}

bool ContentFiles::ReadFile(const std::filesystem::path& file, std::string& out) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    off_t size = ::lseek(fd, 0, SEEK_END);
    if (size < 0 || ::lseek(fd, 0, SEEK_SET) < 0) {
        ::close(fd);
        return false;
    }
    out.resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < out.size()) {
        ssize_t r = ::read(fd, out.data() + done, out.size() - done);
        if (r <= 0) break;
        done += static_cast<size_t>(r);
    }
    ::close(fd);
    // A file that shrank while being read fails here; out may then hold partial data.
    if (done != out.size()) return false;
    return true;
}

bool ContentFiles::WriteFileAtomic(const std::filesystem::path& file, std::string_view bytes) {
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    // An error here is ignored, since the open below fails if the folder is missing.
    std::filesystem::create_directories(file.parent_path(), ec);
    std::filesystem::path tmp = file;
    // Process id plus counter gives concurrent writers, in this process or another, separate
    // temporary files. Staying in the target's folder lets the rename replace the target in one
    // step.
    tmp += ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(w);
    }
    // Data must reach the disk before the rename, or a crash could leave the final name on
    // incomplete content.
    ok = ok && ::fsync(fd) == 0;
    // close stands first in the condition so that the descriptor is released even after a failed
    // write.
    ok = ::close(fd) == 0 && ok;
    if (ok) std::filesystem::rename(tmp, file, ec);
    if (!ok || ec) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

std::int64_t ContentFiles::FileSize(const std::filesystem::path& file) {
    std::error_code ec;
    auto s = std::filesystem::file_size(file, ec);
    return ec ? -1 : static_cast<std::int64_t>(s);
}

}  // namespace Engine::Package
