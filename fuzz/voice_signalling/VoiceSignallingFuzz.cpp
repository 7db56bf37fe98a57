// Any bytes as a server text message, a server audio frame and a client audio frame: no crash, and what parses
// is in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/voice/VoiceProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    namespace P = Engine::Voice::Protocol;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (auto m = P::ParseServer(text)) {
        if (m->kind == P::ServerKind::RoleChanged && m->role != Engine::Voice::ClientRole::Broadcaster &&
            m->role != Engine::Voice::ClientRole::Audience)
            std::abort();
        if (m->ttl < 0) std::abort();
    }
    const std::vector<std::uint8_t> bytes(data, data + size);
    if (auto p = P::ParseServerAudio(bytes))
        if (p->payload.size() + 6 != size) std::abort();
    if (auto p = P::ParseClientAudio(text))
        if (p->payload.size() + 2 != size) std::abort();
    return 0;
}
