// The text a WebSocket message gives the script (on its own: the fuzz target builds it alone).
#include <algorithm>

#include "BaseFrame/Common/Utf8Text.h"
#include "HUD/Common/Net/Socket/WebSocket.h"

namespace Net::Socket {

std::optional<std::string> WebSocket::MessageText(const std::vector<std::uint8_t>& data) {
    // ASCII (the common case) is its own text.
    if (std::all_of(data.begin(), data.end(), [](std::uint8_t b) { return b < 0x80; }))
        return std::string(data.begin(), data.end());
    return Tarvik::Utf8Text::DecodeLossy(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

}  // namespace Net::Socket
