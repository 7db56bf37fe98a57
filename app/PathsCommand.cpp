// hub paths make DIR [--seed N]: writes the five ball-path package files; hub paths dump FILE: one JSON line.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <nlohmann/json.hpp>

#include "ContentCommands.h"
#include "HUD/Games/Zururi/BallPathFile.h"

namespace {

using Tarvik::BallPathFile;
using json = nlohmann::ordered_json;

// A falling path from the spawn area to slot `slot`'s floor, sampled once per physics step.
LineInfo MakePath(std::mt19937& rng, int slot) {
    // Start point, wobble and length are drawn in a fixed order from the shared generator, so
    // reordering the draws changes the output for a given seed.
    std::uniform_real_distribution<float> startX(-1.04f, 1.04f), startY(3.172f, 3.513f), wobble(0.02f, 0.12f);
    std::uniform_int_distribution<int> steps(100, 180);
    // Slots lie 0.2 apart starting at -1.2, so slot 3 ends at x = -0.6.
    const float x0 = startX(rng), y0 = startY(rng), x1 = -1.2f + 0.2f * static_cast<float>(slot), y1 = -3.0f;
    const float amplitude = wobble(rng);
    const int n = steps(rng);
    std::vector<PointInfo> points;
    points.reserve(n);
    for (int i = 0; i < n; ++i) {
        // n is at least 100, so the divisor cannot be zero, and t runs from 0 on the first sample
        // to 1 on the last.
        const float t = static_cast<float>(i) / static_cast<float>(n - 1);
        // Sideways motion eases in and out while the drop follows t squared. At t = 0.5 the ease
        // is 0.25 * 2 = 0.5, half the way across, but y has covered just a quarter of its way
        // down. The sine wobble fades with 1 - t, so it does not shift the end point.
        const float ease = t * t * (3.f - 2.f * t);
        const float x = x0 + (x1 - x0) * ease + amplitude * std::sin(t * 25.f) * (1.f - t);
        const float y = y0 + (y1 - y0) * t * t;
        // Points are stored as whole hundredths, and the cast cuts toward zero: 3.25 becomes 325
        // and -0.125 becomes -12.
        points.push_back({static_cast<std::int16_t>(static_cast<int>(x * 100.f)), static_cast<std::int16_t>(static_cast<int>(y * 100.f))});
    }
    return LineInfo{std::move(points)};
}

// Fills the list row by row, so the entry for row r and slot s sits at r * kSlots + s. The face
// grid is read back in that layout when it is printed.
std::vector<std::optional<GridLines>> MakeSlots(std::mt19937& rng, int rows, int perSlot) {
    std::vector<std::optional<GridLines>> grids;
    for (int r = 0; r < rows; ++r)
        for (int s = 0; s < AllPathInfo::kSlots; ++s) {
            GridLines g;
            g.lines.emplace();
            for (int i = 0; i < perSlot; ++i) g.lines->push_back(MakePath(rng, s));
            grids.push_back(std::move(g));
        }
    return grids;
}

// Keeps three cases apart in the output: a missing entry prints as null, an entry without a list
// as an object whose line is null, and an empty list as an empty array.
json ToJson(const std::optional<LineInfo>& l) {
    if (!l) return nullptr;
    if (!l->line) return json{{"line", nullptr}};
    json points = json::array();
    for (const auto& p : *l->line) points.push_back(json::array({p.x, p.y}));
    return json{{"line", std::move(points)}};
}

json ToJson(const std::optional<GridLines>& g) {
    if (!g) return nullptr;
    if (!g->lines) return json{{"lines", nullptr}};
    json lines = json::array();
    for (const auto& l : *g->lines) lines.push_back(ToJson(l));
    return json{{"lines", std::move(lines)}};
}

json ToJson(const AllPathInfo& p) {
    json grid = nullptr, face = nullptr;
    if (p.gridLines) {
        grid = json::array();
        for (const auto& g : *p.gridLines) grid.push_back(ToJson(g));
    }
    if (p.faceGridLines) {
        face = json::array();
        // Splits the flat list back into one row per face kind: 22 entries and 2 kinds give 11
        // columns, so kind 1 starts at index 11. Zero kinds give zero columns instead of a
        // division by zero.
        const std::size_t columns = p.faceKinds > 0 ? p.faceGridLines->size() / p.faceKinds : 0;
        for (int k = 0; k < p.faceKinds; ++k) {
            json row = json::array();
            for (std::size_t s = 0; s < columns; ++s) row.push_back(ToJson((*p.faceGridLines)[k * columns + s]));
            face.push_back(std::move(row));
        }
    }
    return json{{"gridLines", std::move(grid)}, {"faceGridLines", std::move(face)}};
}

int Make(const std::string& dir, unsigned seed) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (int f = 0; f < 5; ++f) {
        // Each file gets its own generator. Seed 1 uses 5 to 9 and seed 2 uses 10 to 14, so
        // neighbouring seeds do not produce the same file.
        std::mt19937 rng(seed * 5 + static_cast<unsigned>(f));
        AllPathInfo paths;
        paths.gridLines = MakeSlots(rng, 1, BallPathFile::kLinesPerSlot);
        paths.faceGridLines = MakeSlots(rng, AllPathInfo::kFaceKinds, BallPathFile::kFaceLinesPerSlot);
        const auto file = BallPathFile::Compress(BallPathFile::Serialize(paths));
        const auto path = std::filesystem::path(dir) / ("PathInfo" + std::to_string(f + 1) + ".bytes");
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        // A folder that could not be created also ends up here, because the stream then fails to
        // open.
        if (file.empty() || !out) {
            std::fprintf(stderr, "hub paths: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

int Dump(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "hub paths: cannot read %s\n", file.c_str());
        return 1;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    auto root = BallPathFile::ReadFile(bytes, error);
    if (!root) {
        std::fprintf(stderr, "hub paths: %s: %s\n", file.c_str(), error.c_str());
        return 1;
    }
    json line;
    if (const auto* all = std::get_if<AllPathInfo>(&*root)) {
        // A broken contract is reported inside the JSON and still exits with 0; exit code 1 is
        // kept for files that cannot be read or decoded.
        const std::string reason = BallPathFile::CheckContract(*all);
        line = json{{"root", "AllPathInfo"}, {"value", ToJson(*all)}, {"contract", reason.empty() ? "ok" : reason}};
    } else {
        line = json{{"root", "GridLines"}, {"value", ToJson(std::get<GridLines>(*root))},
                    {"contract", "a GridLines root is a recording, not a package file"}};
    }
    std::puts(line.dump().c_str());
    return 0;
}

}  // namespace

int PathsCommand(const std::vector<std::string>& args) {
    const char* usage = "usage: hub paths make DIR [--seed N] | hub paths dump FILE\n";
    if (args.size() >= 3 && args[1] == "make") {
        unsigned seed = 1;
        for (std::size_t i = 3; i < args.size(); ++i) {
            char* end = nullptr;
            if (args[i] == "--seed" && i + 1 < args.size()) {
                const unsigned long v = std::strtoul(args[++i].c_str(), &end, 10);
                // Trailing text or a number above 32 bits skips the continue and ends in the usage
                // message. When --seed is repeated, the last one counts.
                if (*end == '\0' && v <= 0xFFFFFFFFul) {
                    seed = static_cast<unsigned>(v);
                    continue;
                }
            }
            std::fputs(usage, stderr);
            return 2;
        }
        return Make(args[2], seed);
    }
    if (args.size() == 3 && args[1] == "dump") return Dump(args[2]);
    std::fputs(usage, stderr);
    return 2;
}
