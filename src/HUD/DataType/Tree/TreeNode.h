#pragma once
// A node of an ordered tree of values, with depth-first search by value.
#include <memory>
#include <optional>
#include <vector>

namespace Tarvik {

template <class T>
class TreeNode {
public:
    TreeNode() = default;
    explicit TreeNode(T value) : Value(std::move(value)) {}

    // Parents before children, earlier children first; null for no match (and for a null value).
    TreeNode* Find(const std::optional<T>& value) {
        if (!value) return nullptr;
        return FindValue(*value);
    }
    TreeNode* Find(const T& value) { return FindValue(value); }
    TreeNode* Add(T value) {
        Children.push_back(std::make_unique<TreeNode>(std::move(value)));
        return Children.back().get();
    }
    void Clear() {
        Value = T{};
        Children.clear();
    }

    T Value{};
    std::vector<std::unique_ptr<TreeNode>> Children;

private:
    TreeNode* FindValue(const T& value) {
        if (Value == value) return this;
        for (auto& c : Children)
            if (TreeNode* hit = c->FindValue(value)) return hit;
        return nullptr;
    }
};

}  // namespace Tarvik
