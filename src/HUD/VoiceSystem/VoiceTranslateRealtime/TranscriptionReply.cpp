/*
 * Reads one gateway message: malformed JSON, a non-object or a missing header name gives null,
 * while a missing or non-text result only leaves the result empty.
 */
#include "HUD/VoiceSystem/VoiceTranslateRealtime/TranscriptionReply.h"

#include <nlohmann/json.hpp>

namespace Tarvik {

std::optional<TranscriptionReply> TranscriptionReply::Parse(const std::string& text) {
    // The false turns parse exceptions off: bad text yields a discarded value, which then fails
    // the is_object test.
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    const auto header = j.find("header");
    if (header == j.end() || !header->is_object()) return std::nullopt;
    const auto name = header->find("name");
    if (name == header->end() || !name->is_string()) return std::nullopt;
    TranscriptionReply reply{name->get<std::string>(), std::nullopt};
    const auto payload = j.find("payload");
    if (payload != j.end() && payload->is_object()) {
        const auto r = payload->find("result");
        if (r != payload->end() && r->is_string()) reply.result = r->get<std::string>();
    }
    return reply;
}

}  // namespace Tarvik
