/*
 * Keeps the registered socket clients alive and ticks them each frame: those reporting IsDepraved
 * are removed first, then the rest are updated. Client callbacks may run inside a tick and change
 * the list, which is why the walk uses indices instead of iterators. Destroying the manager closes
 * the clients that are left.
 */
#include "HUD/Common/Net/Socket/Manager.h"

#include <algorithm>
#include <unordered_set>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace Net::Socket {

Manager* Manager::InitAndGet() {
    if (!Instance()) {
        Engine::GameObject* go = Engine::GameObject::Create("Manager");
        go->AddComponent<Manager>();
        Engine::Object::DontDestroyOnLoad(go);
    }
    return Instance();
}

void Manager::AddSocket(std::shared_ptr<ISocket> tcpSocket) {
    if (tcpSocket) _sockets.push_back(std::move(tcpSocket));
}

bool Manager::Contains(const ISocket* socket) const {
    return std::any_of(_sockets.begin(), _sockets.end(), [socket](const auto& s) { return s.get() == socket; });
}

void Manager::Update() {
    std::unordered_set<ISocket*> depraved;
    for (size_t i = _sockets.size(); i-- > 0;)
        if (_sockets[i]->IsDepraved()) depraved.insert(_sockets[i].get());
    for (ISocket* s : depraved) {
        auto it = std::find_if(_sockets.begin(), _sockets.end(), [s](const auto& p) { return p.get() == s; });
        (*it)->Dropped();
        _sockets.erase(it);
    }
    // Clients registered during the walk sit after the start index: their first tick is the next frame's.
    for (size_t i = _sockets.size(); i-- > 0;) {
        // An earlier client's Update may have shrunk the list to i entries or fewer.
        if (i >= _sockets.size()) continue;
        // A copy of the pointer keeps the client alive through Update even if its entry is removed
        // meanwhile.
        std::shared_ptr<ISocket> s = _sockets[i];
        Engine::CallLogged([&] { s->Update(); });
    }
}

void Manager::OnDestroy() {
    SingletonObject<Manager>::OnDestroy();
    while (!_sockets.empty()) {
        std::shared_ptr<ISocket> s = _sockets.back();
        Engine::CallLogged([&] { s->Close(); });
        _sockets.pop_back();
    }
}

}  // namespace Net::Socket
