#pragma once
// The one I/O thread of the socket clients: every socket operation and completion runs on it.
namespace boost::asio {
class io_context;
}

namespace Engine::Net {

class IoThread {
public:
    // Started on first use; runs until the process ends.
    static boost::asio::io_context& Context();
};

}  // namespace Engine::Net
