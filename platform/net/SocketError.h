#pragma once
// Socket failures by kind; the text form of each is its member name.
#include <string_view>

namespace Engine::Net {

enum class SocketError : int {
    Success = 0,
    SocketError,
    ConnectionRefused,
    TimedOut,
    HostNotFound,
    TryAgain,
    ConnectionReset,
    NetworkUnreachable,
    HostUnreachable,
    OperationAborted,
    Shutdown,
};

std::string_view SocketErrorName(SocketError error);

}  // namespace Engine::Net
