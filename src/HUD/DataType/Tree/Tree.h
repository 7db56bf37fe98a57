#pragma once
// An ordered tree of values of one type; the root holds T{} or the value given.
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "HUD/DataType/Tree/TreeNode.h"
#include "platform/core/Debug.h"

namespace Tarvik {

template <class T>
class Tree {
public:
    using Node = TreeNode<T>;
    using Visitor = std::function<void(Node&)>;

    Tree() : Root(std::make_unique<Node>()) {}
    explicit Tree(T rootValue) : Root(std::make_unique<Node>(std::move(rootValue))) {}

    Node* SetRootValue(T v) {
        Root->Value = std::move(v);
        return Root.get();
    }
    Node* Add(T node) { return Root->Add(std::move(node)); }
    // Adds `node` under the first node holding `parent` and returns that parent node; null (and an error log)
    // when no node holds `parent`.
    Node* Add(const T& parent, T node) {
        Node* p = Find(parent);
        if (!p) {
            Engine::Debug::LogError("[Tree][Add] -> error parent is null");
            return nullptr;
        }
        p->Add(std::move(node));
        return p;
    }
    Node* Find(const T& value) { return Root->Find(value); }
    void Clear() { Root->Clear(); }

    // Depth-first with an explicit stack: children visited in list order.
    void Dfs(const Visitor& visit = {}) {
        std::vector<Node*> stack{Root.get()};
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            if (visit) visit(*n);
            for (auto it = n->Children.rbegin(); it != n->Children.rend(); ++it) stack.push_back(it->get());
        }
    }
    // Breadth-first with a queue.
    void Bfs(const Visitor& visit = {}) {
        std::deque<Node*> queue{Root.get()};
        while (!queue.empty()) {
            Node* n = queue.front();
            queue.pop_front();
            if (visit) visit(*n);
            for (auto& c : n->Children) queue.push_back(c.get());
        }
    }

    std::unique_ptr<Node> Root;
};

}  // namespace Tarvik
