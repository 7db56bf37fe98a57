#pragma once
// A multicast callback list; handlers may add or remove handlers while it is invoked.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Engine {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    int Add(Handler h) {
        int id = mNextId++;
        auto next = std::make_shared<List>(*mHandlers);
        next->emplace_back(id, std::move(h));
        mHandlers = std::move(next);
        return id;
    }
    void Remove(int id) {
        auto next = std::make_shared<List>(*mHandlers);
        std::erase_if(*next, [id](const auto& p) { return p.first == id; });
        mHandlers = std::move(next);
    }
    void Clear() { mHandlers = std::make_shared<List>(); }
    size_t Count() const { return mHandlers->size(); }
    void Invoke(Args... args) const {
        auto snapshot = mHandlers;  // handlers added during the call run next time
        for (const auto& [id, h] : *snapshot) h(args...);
    }

private:
    using List = std::vector<std::pair<int, Handler>>;
    std::shared_ptr<List> mHandlers = std::make_shared<List>();
    int mNextId = 1;
};

}  // namespace Engine
