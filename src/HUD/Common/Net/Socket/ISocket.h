#pragma once
// Base of the script socket clients: four callback fields assigned by scripts and the operations the manager
// and scripts call. Callbacks run on the main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Net::Socket {

class ISocket {
public:
    using CloseFn = std::function<void()>;
    using ErrorFn = std::function<void(const std::string& message)>;
    using OpenFn = std::function<void()>;
    // TCP gives no text (nil); WebSocket gives the bytes decoded as UTF-8.
    using RecvFn = std::function<void(const std::vector<std::uint8_t>& data, const std::optional<std::string>& text)>;

    CloseFn onClose;
    ErrorFn onError;
    OpenFn onOpen;
    RecvFn onRecv;

    virtual ~ISocket() = default;
    virtual bool Open() = 0;
    virtual bool Send(const std::vector<std::uint8_t>& data) = 0;
    virtual void Update() = 0;
    virtual bool IsDepraved() = 0;
    virtual bool IsAvailable() = 0;
    virtual void Close() = 0;

    // The manager has dropped the client: its callbacks go (they may hold the script objects that hold it).
    virtual void Dropped() { ClearCallbacks(); }

    // Drops the four callbacks (and with them the script functions they hold).
    void ClearCallbacks() {
        onClose = nullptr;
        onError = nullptr;
        onOpen = nullptr;
        onRecv = nullptr;
    }
};

}  // namespace Net::Socket
