/*
 * Tests OrderedMap, a map keyed by QString that also keeps the order in which keys were first
 * added, read back through Keys, KeyAt and ValueAt.
 */
#include "support/ordered_map.h"

#include <gtest/gtest.h>

// Reassigning "b" changes its value to 20 but keeps it at index 0.
TEST(KeepMapTest, KeepsFirstInsertionOrderAndPositionOnReassignment) {
    OrderedMap<int> map;
    map[QStringLiteral("b")] = 2;
    map[QStringLiteral("a")] = 1;
    map[QStringLiteral("c")] = 3;
    map[QStringLiteral("b")] = 20;  // reassigned: stays first

    ASSERT_EQ(map.GetCount(), 3);
    EXPECT_EQ(map.Keys(), (QStringList{"b", "a", "c"}));
    EXPECT_EQ(map.ValueAt(0), 20);
    EXPECT_EQ(map.ValueAt(1), 1);
    EXPECT_EQ(map.ValueAt(2), 3);
}

// Value() only looks up and gives a default for a missing key, while operator[] adds the key with
// a default value.
TEST(KeepMapTest, IndexingANewKeyInsertsADefaultButValueDoesNot) {
    OrderedMap<QString> map;
    EXPECT_EQ(map.Value(QStringLiteral("x")), QString());
    EXPECT_EQ(map.GetCount(), 0);

    EXPECT_EQ(map[QStringLiteral("x")], QString());
    EXPECT_EQ(map.GetCount(), 1);
    EXPECT_TRUE(map.Contains(QStringLiteral("x")));
}

// Removing a missing key does nothing. A removed key that is added again goes to the end, not back
// to its old place.
TEST(KeepMapTest, RemoveTakesTheKeyOutOfMapAndOrder) {
    OrderedMap<int> map;
    for (const char* key : {"a", "b", "c"}) map[QString::fromLatin1(key)] = 1;
    map.RemoveKey(QStringLiteral("b"));
    map.RemoveKey(QStringLiteral("missing"));

    EXPECT_EQ(map.Keys(), (QStringList{"a", "c"}));
    EXPECT_FALSE(map.Contains(QStringLiteral("b")));
    EXPECT_EQ(map.KeyAt(1), QStringLiteral("c"));

    map[QStringLiteral("b")] = 5;  // back again: now at the end
    EXPECT_EQ(map.Keys(), (QStringList{"a", "c", "b"}));
}
