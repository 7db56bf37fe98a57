// A path file (one LZ4 block) either reads into paths or fails with a reason; paths that read write back to bytes
// that read as the same paths, and a package file's contract check gives a verdict without failing.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "HUD/Games/Zururi/BallPathFile.h"

using Tarvik::BallPathFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto root = BallPathFile::ReadFile(std::span(data, size), error);
    if (!root) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    std::vector<std::uint8_t> again;
    if (const auto* all = std::get_if<AllPathInfo>(&*root)) {
        BallPathFile::CheckContract(*all);
        again = BallPathFile::Serialize(*all);
    } else {
        again = BallPathFile::Serialize(std::get<GridLines>(*root));
    }
    auto back = BallPathFile::Deserialize(again, error);
    if (!back || *back != *root) __builtin_trap();
    return 0;
}
