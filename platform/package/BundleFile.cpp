/*
 * Reads and writes a container made of a 32-byte header, a JSON index and the payloads laid end to
 * end. Opening from a file or from memory ends in Parse, which checks the header and the index
 * entries against the real size; Read then relies on those checked ranges to fetch or unpack one
 * payload. Both sources go through ReadAt, which uses memory whenever no descriptor is open. On
 * the writing side Add collects items, and Build lays them out in that same order.
 */
#include "platform/package/BundleFile.h"

#include <fcntl.h>
#include <lz4.h>
#include <unistd.h>

#include <cstring>
#include <nlohmann/json.hpp>

namespace Engine::Package {
namespace {

constexpr const char* kCorrupt = "corrupt bundle";

// Assembles little-endian bytes one by one, so the result does not depend on the host's byte order
// or on alignment: 01 02 00 00 gives 513.
std::uint32_t U32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t U64(const unsigned char* p) { return U32(p) | static_cast<std::uint64_t>(U32(p + 4)) << 32; }
void PutU32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void PutU64(std::string& s, std::uint64_t v) {
    PutU32(s, static_cast<std::uint32_t>(v));
    PutU32(s, static_cast<std::uint32_t>(v >> 32));
}

}  // namespace

BundleReader::~BundleReader() {
    if (mFd >= 0) ::close(mFd);
}

bool BundleReader::ReadAt(std::uint64_t offset, char* dst, std::uint64_t n) const {
    // Written as a subtraction so that a huge n cannot wrap offset + n past the check.
    if (offset > mFileSize || n > mFileSize - offset) return false;
    if (mFd < 0) {
        if (n) std::memcpy(dst, mMemory.data() + offset, n);
        return true;
    }
    std::uint64_t done = 0;
    while (done < n) {
        // pread takes an explicit position, so const reads share no file cursor. It may return
        // fewer bytes than asked, hence the loop; zero means the file ended early.
        ssize_t r = ::pread(mFd, dst + done, n - done, static_cast<off_t>(mBase + offset + done));
        if (r <= 0) return false;
        done += static_cast<std::uint64_t>(r);
    }
    return true;
}

bool BundleReader::Open(const std::filesystem::path& file, std::string& error, std::uint64_t baseOffset) {
    mFd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (mFd < 0) {
        error = "cannot open bundle " + file.filename().string();
        return false;
    }
    off_t size = ::lseek(mFd, 0, SEEK_END);
    mFileSize = size < 0 ? 0 : static_cast<std::uint64_t>(size);
    mBase = baseOffset;
    if (mBase > mFileSize) {
        error = "corrupt bundle";
        return false;
    }
    // From here on sizes and offsets count from the container's start; ReadAt adds mBase back.
    mFileSize -= mBase;
    return Parse(error);
}

bool BundleReader::OpenMemory(std::string_view bytes, std::string& error) {
    mMemory = bytes;
    mFileSize = bytes.size();
    return Parse(error);
}

bool BundleReader::Parse(std::string& error) {
    mEntries.clear();
    // Set up front so that each early return below already carries the message; success clears it
    // at the end.
    error = kCorrupt;
    unsigned char h[kHeaderSize];
    if (!ReadAt(0, reinterpret_cast<char*>(h), kHeaderSize)) return false;
    if (std::memcmp(h, kMagic, 8) != 0) return false;
    const std::uint32_t count = U32(h + 8), flags = U32(h + 12);
    const std::uint64_t indexLen = U64(h + 16), dataOffset = U64(h + 24);
    // ReadAt has proved that at least 32 bytes exist, so the subtraction cannot wrap. Payloads
    // must start right after the index: an index of 100 bytes requires dataOffset 132.
    if (flags != 0 || indexLen > mFileSize - kHeaderSize || dataOffset != kHeaderSize + indexLen) return false;
    // Each index entry is far longer than 16 bytes, so a count beyond this cannot be honest.
    if (count > indexLen / 16 + 1) return false;
    std::string index(indexLen, '\0');
    if (!ReadAt(kHeaderSize, index.data(), indexLen)) return false;
    mDataOffset = dataOffset;
    const std::uint64_t dataSize = mFileSize - dataOffset;
    try {
        auto j = nlohmann::json::parse(index);
        if (!j.is_array() || j.size() != count) return false;
        mEntries.reserve(count);
        for (const auto& e : j) {
            if (!e.is_object()) return false;
            BundleEntry be;
            be.name = e.at("name").get<std::string>();
            be.address = e.at("address").get<std::string>();
            be.type = e.at("type").get<std::string>();
            be.offset = e.at("offset").get<std::uint64_t>();
            be.size = e.at("size").get<std::uint64_t>();
            const std::string codec = e.at("codec").get<std::string>();
            if (codec == "lz4") be.lz4 = true;
            else if (codec != "none") return false;
            be.rawSize = e.contains("rawSize") ? e.at("rawSize").get<std::uint64_t>() : be.size;
            // Offsets are relative to the data section. With dataSize 100, offset 90 and size 10
            // pass while size 11 fails.
            if (be.offset > dataSize || be.size > dataSize - be.offset) return false;
            if (!be.lz4 && be.rawSize != be.size) return false;
            if (be.lz4 && (be.rawSize > kMaxRawSize || be.size > static_cast<std::uint64_t>(LZ4_MAX_INPUT_SIZE)))
                return false;
            mEntries.push_back(std::move(be));
        }
    } catch (const std::exception&) {
        // Bad JSON, a missing key or a wrong value type throws, and all of them end here as a
        // corrupt bundle.
        mEntries.clear();
        return false;
    }
    error.clear();
    return true;
}

int BundleReader::Find(const std::string& address) const {
    for (size_t i = 0; i < mEntries.size(); ++i)
        if (mEntries[i].address == address) return static_cast<int>(i);
    return -1;
}

bool BundleReader::Read(size_t index, std::string& out, std::string& error) const {
    // A -1 from Find turns into a huge size_t and is refused here.
    if (index >= mEntries.size()) {
        error = kCorrupt;
        return false;
    }
    const BundleEntry& e = mEntries[index];
    if (!e.lz4) {
        out.resize(e.size);
        if (!ReadAt(mDataOffset + e.offset, out.data(), e.size)) {
            error = kCorrupt;
            out.clear();
            return false;
        }
        return true;
    }
    std::string packed(e.size, '\0');
    if (!ReadAt(mDataOffset + e.offset, packed.data(), e.size)) {
        error = kCorrupt;
        return false;
    }
    out.resize(e.rawSize);
    int n = LZ4_decompress_safe(packed.data(), out.data(), static_cast<int>(packed.size()), static_cast<int>(out.size()));
    // The unpacked length must equal the declared rawSize exactly; a shorter result counts as
    // corruption too.
    if (n < 0 || static_cast<std::uint64_t>(n) != e.rawSize) {
        error = kCorrupt;
        out.clear();
        return false;
    }
    return true;
}

void BundleWriter::Add(std::string name, std::string address, std::string type, std::string bytes, bool lz4) {
    Item it;
    it.entry.name = std::move(name);
    it.entry.address = std::move(address);
    it.entry.type = std::move(type);
    it.entry.rawSize = bytes.size();
    if (lz4 && !bytes.empty() && bytes.size() <= static_cast<size_t>(LZ4_MAX_INPUT_SIZE)) {
        std::string packed(static_cast<size_t>(LZ4_compressBound(static_cast<int>(bytes.size()))), '\0');
        int n = LZ4_compress_default(bytes.data(), packed.data(), static_cast<int>(bytes.size()), static_cast<int>(packed.size()));
        if (n > 0 && static_cast<size_t>(n) < bytes.size()) {
            packed.resize(static_cast<size_t>(n));
            it.entry.lz4 = true;
            it.payload = std::move(packed);
        }
    }
    if (!it.entry.lz4) it.payload = std::move(bytes);
    it.entry.size = it.payload.size();
    mItems.push_back(std::move(it));
}

std::string BundleWriter::Build() const {
    nlohmann::ordered_json index = nlohmann::ordered_json::array();
    // Offsets count from the end of the index and grow by stored size: payloads of 10 and 20 bytes
    // get 0 and 10. The payload loop below must walk mItems in the same order, or the index would
    // point at the wrong bytes.
    std::uint64_t offset = 0;
    for (const auto& it : mItems) {
        const auto& e = it.entry;
        index.push_back({{"name", e.name}, {"address", e.address}, {"type", e.type}, {"offset", offset},
                         {"size", e.size}, {"codec", e.lz4 ? "lz4" : "none"}, {"rawSize", e.rawSize}});
        offset += e.size;
    }
    const std::string indexText = index.dump();
    std::string out(BundleReader::kMagic, 8);
    PutU32(out, static_cast<std::uint32_t>(mItems.size()));
    // The flags word; Parse refuses a nonzero value.
    PutU32(out, 0);
    PutU64(out, indexText.size());
    PutU64(out, BundleReader::kHeaderSize + indexText.size());
    out += indexText;
    for (const auto& it : mItems) out += it.payload;
    return out;
}

}  // namespace Engine::Package
