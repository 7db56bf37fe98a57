#pragma once
// Ticks every registered socket client once per frame (last registered first) and drops the closed ones at the
// start of the frame. One persistent scene object "Manager", made on first use.
#include <memory>
#include <vector>

#include "BaseFrame/Common/SingletonObject.h"
#include "HUD/Common/Net/Socket/ISocket.h"

namespace Net::Socket {

class Manager : public Tarvik::SingletonObject<Manager> {
public:
    static Manager* InitAndGet();
    void AddSocket(std::shared_ptr<ISocket> tcpSocket);

    size_t SocketCount() const { return _sockets.size(); }
    bool Contains(const ISocket* socket) const;

    void Update() override;
    // Closes every client, last registered first.
    void OnDestroy() override;

private:
    std::vector<std::shared_ptr<ISocket>> _sockets;
};

}  // namespace Net::Socket
