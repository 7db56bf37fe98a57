#pragma once
// The bundle container: header, JSON index in load order, payloads. Any violation reads as "corrupt bundle".
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Package {

struct BundleEntry {
    std::string name, address, type;
    std::uint64_t offset = 0, size = 0, rawSize = 0;
    bool lz4 = false;
};

class BundleReader {
public:
    static constexpr char kMagic[9] = "PKGBNDL1";
    static constexpr std::uint64_t kHeaderSize = 32;
    static constexpr std::uint64_t kMaxRawSize = 1ull << 31;

    BundleReader() = default;
    ~BundleReader();
    BundleReader(const BundleReader&) = delete;
    BundleReader& operator=(const BundleReader&) = delete;

    // False with error "corrupt bundle" (or a read error) on a bad file.
    // baseOffset: the container starts this many bytes into the file.
    bool Open(const std::filesystem::path& file, std::string& error, std::uint64_t baseOffset = 0);
    // Reads from memory (the bytes must outlive the reader).
    bool OpenMemory(std::string_view bytes, std::string& error);

    const std::vector<BundleEntry>& entries() const { return mEntries; }
    int Find(const std::string& address) const;
    // Reads one payload into out (uncompressed entries: one read straight into out).
    bool Read(size_t index, std::string& out, std::string& error) const;

private:
    bool Parse(std::string& error);
    bool ReadAt(std::uint64_t offset, char* dst, std::uint64_t n) const;

    int mFd = -1;
    std::string_view mMemory;
    std::uint64_t mFileSize = 0, mDataOffset = 0, mBase = 0;
    std::vector<BundleEntry> mEntries;
};

class BundleWriter {
public:
    // codec lz4 is kept only when it makes the payload smaller.
    void Add(std::string name, std::string address, std::string type, std::string bytes, bool lz4 = false);
    std::string Build() const;

private:
    struct Item {
        BundleEntry entry;
        std::string payload;
    };
    std::vector<Item> mItems;
};

}  // namespace Engine::Package
