#pragma once
// Strict reader of binary-serialized (.NET NRBF) streams: header, libraries, class records, single and
// rectangular arrays, references and null records. Nothing read from the stream is trusted: every length is checked
// against the bytes left, array slots are capped, ids must be unique and references resolve after the stream.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/nrbf/Graph.h"

namespace Engine::Nrbf {

class Reader {
public:
    // The graph of `bytes`, or nullopt with `error` set to the reason and its offset ("... at offset N").
    static std::optional<Graph> Read(std::span<const std::uint8_t> bytes, std::string& error);

    // Array slots a stream may hold in all: a null run covers many slots in a few bytes.
    static std::size_t SlotBudget(std::size_t streamBytes) { return 4096 + 4 * streamBytes; }
    static constexpr int kMaxDepth = 64;
};

}  // namespace Engine::Nrbf
