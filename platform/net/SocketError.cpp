/*
 * Turns a socket error value into its fixed text, which points to a string literal and so stays
 * valid for the whole run.
 */
#include "platform/net/SocketError.h"

namespace Engine::Net {

std::string_view SocketErrorName(SocketError error) {
    switch (error) {
        case SocketError::Success: return "Success";
        case SocketError::SocketError: return "SocketError";
        case SocketError::ConnectionRefused: return "ConnectionRefused";
        case SocketError::TimedOut: return "TimedOut";
        case SocketError::HostNotFound: return "HostNotFound";
        case SocketError::TryAgain: return "TryAgain";
        case SocketError::ConnectionReset: return "ConnectionReset";
        case SocketError::NetworkUnreachable: return "NetworkUnreachable";
        case SocketError::HostUnreachable: return "HostUnreachable";
        case SocketError::OperationAborted: return "OperationAborted";
        case SocketError::Shutdown: return "Shutdown";
    }
    // Reached for a number cast to the enum that matches no member; it reads as the general error.
    return "SocketError";
}

}  // namespace Engine::Net
