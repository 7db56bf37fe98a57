// Any text from the speech gateway: no crash; a parsed reply has a name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "HUD/VoiceSystem/VoiceTranslateRealtime/TranscriptionReply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (auto reply = Tarvik::TranscriptionReply::Parse(text)) (void)reply->name.size();
    return 0;
}
