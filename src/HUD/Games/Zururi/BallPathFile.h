#pragma once
// Ball-path files: one raw LZ4 block holding an NRBF graph with an `AllPathInfo` root (package files) or a
// `GridLines` root (recordings). Reading checks every member's name and kind, copies shared objects within a
// budget and, for package files, the 13 x 20 normal and 52 x 5 face paths.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "HUD/Common/Utils/DataPacker/LZ4/LZ4.h"
#include "HUD/Games/Zururi/PathInfo.h"

namespace Tarvik {

class BallPathFile {
public:
    static constexpr const char* kLibrary = "TarvikHUD-Runtime, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
    static constexpr int kLinesPerSlot = 20;
    static constexpr int kFaceLinesPerSlot = 5;
    static constexpr int kDecodeFactor = 10;

    using Root = std::variant<AllPathInfo, GridLines>;

    // A package file: decoded, mapped and checked; nullopt with `error` otherwise.
    static std::optional<AllPathInfo> ReadPackageFile(std::span<const std::uint8_t> file, std::string& error);
    // A recording: a `GridLines` root.
    static std::optional<GridLines> ReadRecordFile(std::span<const std::uint8_t> file, std::string& error);
    // Either root, without the content contract.
    static std::optional<Root> ReadFile(std::span<const std::uint8_t> file, std::string& error);

    // The LZ4 block unmade with capacity 10 x its length.
    static bool Decompress(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& stream, std::string& error);
    static std::optional<Root> Deserialize(std::span<const std::uint8_t> stream, std::string& error);
    // Empty when the paths keep the content contract, else the reason.
    static std::string CheckContract(const AllPathInfo& paths);

    // The decoded length in `buffer`, or -1 with `error`.
    static int DecodeBlock(std::span<const std::uint8_t> file, DataPacker::LZ4::Bytes& buffer, std::string& error);

    // NRBF bytes as the .NET formatter writes them, lists as built by appending.
    static std::vector<std::uint8_t> Serialize(const AllPathInfo& paths);
    static std::vector<std::uint8_t> Serialize(const GridLines& lines);
    // One raw LZ4 block (high compression) in a worst-case-sized buffer; empty when encoding fails.
    static std::vector<std::uint8_t> Compress(std::span<const std::uint8_t> stream);
};

}  // namespace Tarvik
