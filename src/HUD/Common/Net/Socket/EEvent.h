#pragma once
// The kind of a queued TCP event.
#include <cstdint>

namespace Net::Socket {

enum class EEvent : std::int32_t {
    OpenSuccess = 1,
    RecvData = 2,
    RecvClose = 3,
    Close = 4,  // never queued
    Error = 5,
};

}  // namespace Net::Socket
