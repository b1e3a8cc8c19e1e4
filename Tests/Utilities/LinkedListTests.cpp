/*
 * Checks an intrusive list, in which the links live in a node inside the Item, so list and items
 * share the same memory and a node sits in at most one list. The tests put stack Items into lists,
 * move or remove them, and read the order back through Values. The last tests cover lifetimes,
 * when a node or a list goes away before the other.
 */
#include "Runtime/Utilities/LinkedList.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Item
{
    // The node gets a pointer to the Item around it, which is how Values gets from a list position
    // back to value.
    explicit Item(int v) : value(v), node(this) {}
    int value;
    ListNode_<Item> node;
};

std::vector<int> Values(List<Item>& list)
{
    std::vector<int> out;
    for (List<Item>::iterator it = list.begin(); it != list.end(); ++it)
        out.push_back((*it)->value);
    return out;
}
}

TEST(LinkedList, EmptyListPointsAtItself)
{
    List<Item> list;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    // The root closes the ring, so with no members both its links lead back to itself and begin
    // equals end.
    EXPECT_EQ(list.root().GetNext(), &list.root());
    EXPECT_EQ(list.root().GetPrev(), &list.root());
}

TEST(LinkedList, PushBackMovesNodesBetweenAndWithinLists)
{
    Item a(1), b(2), c(3);
    List<Item> first, second;
    first.push_back(a.node);
    first.push_back(b.node);
    first.push_back(c.node);
    EXPECT_EQ(Values(first), (std::vector<int>{1, 2, 3}));

    // Pushing a member again moves it to the end of its own list.
    first.push_back(a.node);
    EXPECT_EQ(Values(first), (std::vector<int>{2, 3, 1}));

    // Pushing into another list takes it out of the first.
    second.push_back(b.node);
    EXPECT_EQ(Values(first), (std::vector<int>{3, 1}));
    EXPECT_EQ(Values(second), (std::vector<int>{2}));
    EXPECT_EQ(&first.front(), &c.node);
    EXPECT_EQ(&first.back(), &a.node);
}

TEST(LinkedList, InsertBeforePositionAndAtTheListItselfAppends)
{
    Item a(1), b(2), c(3);
    List<Item> list;
    list.insert(list.end(), a.node);
    list.insert(list.end(), c.node);
    // An iterator can be made from a member's address. Placing b before c turns 1, 3 into 1, 2, 3.
    list.insert(List<Item>::iterator(&c.node), b.node);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));

    // Inserting a node before itself leaves the order alone.
    list.insert(List<Item>::iterator(&b.node), b.node);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3}));

    // The root stands for the end position, so a moves from front to back.
    list.insert(List<Item>::iterator(&list.root()), a.node);
    EXPECT_EQ(Values(list), (std::vector<int>{2, 3, 1}));
}

TEST(LinkedList, RemoveNodeUnlinksAndIgnoresFreeNodes)
{
    Item a(1), b(2);
    List<Item> list;
    list.push_back(a.node);
    list.push_back(b.node);
    list.RemoveNode(a.node);
    EXPECT_FALSE(a.node.IsInList());
    EXPECT_EQ(a.node.GetPrev(), nullptr);
    EXPECT_EQ(a.node.GetNext(), nullptr);
    list.RemoveNode(a.node);
    EXPECT_EQ(Values(list), (std::vector<int>{2}));
}

TEST(LinkedList, ClearLeavesEveryFormerNodeUnlinked)
{
    Item a(1), b(2), c(3);
    List<Item> list;
    list.push_back(a.node);
    list.push_back(b.node);
    list.push_back(c.node);
    list.clear();
    EXPECT_TRUE(list.empty());
    for (Item* item : {&a, &b, &c})
    {
        EXPECT_FALSE(item->node.IsInList());
        EXPECT_EQ(item->node.GetNext(), nullptr);
        list.RemoveNode(item->node);
    }
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.size_slow(), 0u);
}

TEST(LinkedList, DestroyedMembersAndListsLeaveNoDanglingLinks)
{
    List<Item> list;
    Item a(1);
    {
        // b dies while still listed, so its destruction has to unlink it or the walk below would
        // read a dead node.
        Item b(2);
        list.push_back(a.node);
        list.push_back(b.node);
    }
    EXPECT_EQ(Values(list), (std::vector<int>{1}));

    Item c(3);
    {
        // Here the list dies first and must release c, whose links would otherwise lead to a dead
        // root.
        List<Item> shortLived;
        shortLived.push_back(c.node);
    }
    EXPECT_FALSE(c.node.IsInList());
}
