/*
 * Tests a tree that owns its nodes and is searched by value. The fixture builds four nodes, which
 * the tests then search, extend, walk and clear.
 */
#include <gtest/gtest.h>

#include "HUD/DataType/Tree/Tree.h"
#include "platform/core/Debug.h"
#include "support/EngineFixture.h"

using namespace Tarvik;

namespace {

class TreeTest : public TestSupport::EngineFixture {
protected:
    // 1 { 2 { 4 }, 3 }
    void SetUp() override {
        EngineFixture::SetUp();
        tree.SetRootValue(1);
        // Add with a single value puts a node under the root and returns the new node, so 4 can be
        // hung under 2.
        auto* two = tree.Add(2);
        tree.Add(3);
        two->Add(4);
    }
    Tree<int> tree;
};

TEST_F(TreeTest, FindIsPreOrder) {
    auto* four = tree.Find(4);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four, tree.Root->Children[0]->Children[0].get());
    EXPECT_EQ(tree.Find(5), nullptr);
    // Searching for no value finds nothing.
    EXPECT_EQ(tree.Root->Find(std::optional<int>()), nullptr);
    // A duplicate under 3: the one under 2 is reached first.
    tree.Root->Children[1]->Add(4);
    EXPECT_EQ(tree.Find(4), four);
}

TEST_F(TreeTest, AddUnderParent) {
    Engine::LogCapture log;
    EXPECT_EQ(tree.Add(9, 10), nullptr);
    EXPECT_TRUE(log.Contains("[Tree][Add] -> error parent is null", Engine::LogType::Error));
    // With two arguments the first names the parent to search for, and the result is that parent,
    // not the new node; the new one is the parent's last child.
    auto* two = tree.Add(2, 10);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->Value, 2);
    EXPECT_EQ(two->Children.back()->Value, 10);
}

TEST_F(TreeTest, WalkOrders) {
    std::vector<int> dfs, bfs;
    tree.Dfs([&](TreeNode<int>& n) { dfs.push_back(n.Value); });
    tree.Bfs([&](TreeNode<int>& n) { bfs.push_back(n.Value); });
    EXPECT_EQ(dfs, (std::vector<int>{1, 2, 4, 3}));
    EXPECT_EQ(bfs, (std::vector<int>{1, 2, 3, 4}));
    // Walking without a visitor is allowed.
    tree.Dfs();
    tree.Bfs();
}

// The root node itself survives, so pointers to it stay valid; its value goes back to the default
// and its children are destroyed.
TEST_F(TreeTest, ClearKeepsTheRoot) {
    auto* root = tree.Root.get();
    tree.Clear();
    EXPECT_EQ(tree.Root.get(), root);
    EXPECT_EQ(root->Value, 0);
    EXPECT_TRUE(root->Children.empty());
    Tree<std::string> named("root");
    EXPECT_EQ(named.Root->Value, "root");
    EXPECT_EQ(named.Find("root"), named.Root.get());
}

}  // namespace
