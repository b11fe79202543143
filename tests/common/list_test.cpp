// TList's operations.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "list.h"
#include "records.h"

TEST(TList, AppendsCopiesInOrderAndWalksBothWays) {
    TList<int> list;
    EXPECT_EQ(nullptr, list.First());
    EXPECT_EQ(0, list.Count());
    int values[] = {10, 20, 30};
    // Append copies the pointed-to value into a new node and returns that node, or null if
    // allocation fails, so asserting non-null here keeps the walk below from dereferencing null.
    for (int& v : values) ASSERT_NE(nullptr, list.Append(&v));
    // Changing the source array after Append must not reach the list: the first node still reads
    // 10 below, which shows each node holds its own copy.
    values[0] = 99;  // the list holds copies
    EXPECT_EQ(3, list.Count());

    // Next(nullptr) begins the walk at the head, as the following assert against First() checks.
    auto* first = list.Next(nullptr);
    ASSERT_EQ(list.First(), first);
    EXPECT_EQ(10, first->value);
    EXPECT_EQ(20, list.Next(first)->value);
    auto* last = list.Next(list.Next(first));
    EXPECT_EQ(30, last->value);
    EXPECT_EQ(nullptr, list.Next(last));
    EXPECT_EQ(nullptr, list.Prev(first));
    // Unlike Next, Prev(nullptr) does not wrap to the tail: it gives null.
    EXPECT_EQ(nullptr, list.Prev(nullptr));
    EXPECT_EQ(first, list.Prev(list.Next(first)));
}

TEST(TList, AppendOfNullGivesAnAllZeroElement) {
    TList<InstalledItem> list;
    auto* node = list.Append(nullptr);
    ASSERT_NE(nullptr, node);
    // Checking every raw byte covers padding as well as named fields, so Append(nullptr) must zero
    // the whole element, not assign its members one by one.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&node->value);
    for (size_t i = 0; i < sizeof(InstalledItem); ++i) ASSERT_EQ(0, bytes[i]) << i;
}

TEST(TList, ClearEmptiesAndTheListIsUsableAgain) {
    TList<FileEntry> list;
    // Clear on a list that was never filled must leave head and tail null without touching
    // anything.
    list.Clear();
    EXPECT_EQ(nullptr, list.head);
    EXPECT_EQ(nullptr, list.tail);
    FileEntry entry{};
    std::strcpy(entry.name, "a.txt");
    list.Append(&entry);
    // Appending the same entry twice stores two separate copies, so Clear has two nodes to
    // release.
    list.Append(&entry);
    list.Clear();
    EXPECT_EQ(nullptr, list.head);
    EXPECT_EQ(nullptr, list.tail);
    // After Clear, the first Append must set both head and tail to the new node; a tail left over
    // from before would link it to released nodes.
    auto* node = list.Append(&entry);
    EXPECT_EQ(node, list.head);
    EXPECT_EQ(node, list.tail);
    EXPECT_STREQ("a.txt", node->value.name);
}

// Values forward, then backward: both links must agree after a move.
std::vector<int> BothWays(const TList<int>& list) {
    std::vector<int> values;
    for (auto* node = list.First(); node; node = list.Next(node)) values.push_back(node->value);
    // The backward pass starts at tail and follows Prev, so a move that set only next links shows
    // up here; e.g. {1,2} taking {3,4,5} must read 1..5 forward and 5..1 backward.
    for (auto* node = list.tail; node; node = list.Prev(node)) values.push_back(node->value);
    return values;
}

TEST(TList, TakeAllFromMovesEveryNodeToTheEndInOrder) {
    struct Case { std::vector<int> to, from, expected; };
    // Each expected vector is the forward values followed by the backward ones, so its length is
    // twice the merged count; the empty-side cases check that head and tail are set when one list
    // has nothing.
    const Case cases[] = {
        {{}, {}, {}},
        {{}, {1, 2}, {1, 2, 2, 1}},
        {{1}, {}, {1, 1}},
        {{1, 2}, {3, 4, 5}, {1, 2, 3, 4, 5, 5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        TList<int> to, from;
        for (int v : c.to) to.Append(&v);
        for (int v : c.from) from.Append(&v);
        to.TakeAllFrom(&from);
        EXPECT_EQ(c.expected, BothWays(to));
        // After the move, from must keep null head and tail, so that it no longer points at nodes
        // that to now owns.
        EXPECT_EQ(nullptr, from.head);
        EXPECT_EQ(nullptr, from.tail);
        int more = 9;
        from.Append(&more);  // the emptied list is a list again, sharing nothing
        EXPECT_EQ(1, from.Count());
        // Halving expected gives the merged count, e.g. ten values for {1,2} plus {3,4,5} give 5.
        EXPECT_EQ(static_cast<int>(c.expected.size() / 2), to.Count());
    }
}

// An element no 32-bit process can hold: the allocation fails, and Append says so with null
// (no exception) and leaves the list as it was.
struct Unallocatable {
    char bytes[0x7FFF0000];
};

TEST(TList, AppendWithoutMemoryReturnsNullAndKeepsTheList) {
    TList<Unallocatable> list;
    // If the allocation succeeded, Append(nullptr) would give a zeroed element; here the node
    // cannot be made, so null comes back and head, tail and count stay as they were.
    EXPECT_EQ(nullptr, list.Append(nullptr));
    EXPECT_EQ(nullptr, list.head);
    EXPECT_EQ(nullptr, list.tail);
    EXPECT_EQ(0, list.Count());
}
