#pragma once
// A message from the speech gateway: its header name and, for a finished sentence, the result (absent: none).
#include <optional>
#include <string>

namespace Tarvik {

struct TranscriptionReply {
    std::string name;
    std::optional<std::string> result;

    // Null for text that is not a JSON object with a text `header.name`.
    static std::optional<TranscriptionReply> Parse(const std::string& text);
};

}  // namespace Tarvik
