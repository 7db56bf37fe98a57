#pragma once
// One queued TCP event: the received bytes for RecvData, the socket error for Error, nothing otherwise.
#include <cstdint>
#include <variant>
#include <vector>

#include "HUD/Common/Net/Socket/EEvent.h"
#include "platform/net/SocketError.h"

namespace Net::Socket {

struct EventData {
    EEvent e = EEvent::Close;
    std::variant<std::monostate, std::vector<std::uint8_t>, Engine::Net::SocketError> data;
};

}  // namespace Net::Socket
