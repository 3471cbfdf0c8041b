/*
 * Pins down the rules of an array whose elements may also have a key, above all where the sequence
 * and the keys come apart. A key leads to an element, not to a position: removal by key takes out
 * elements equal to the key's, and removal by index drops one key whose element equals the removed
 * one. A key can therefore outlive its element's place in the sequence and still find that
 * element.
 */
#include "src/framework/common/vx_keyed_mutable_array.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;
using Strings = VXKeyedMutableArray<std::string>;

TEST(VXKeyedMutableArrayTest, SettingAnExistingKeyMovesItsElementToTheEnd) {
  Strings list;
  list.setObject("a", "k1");
  list.setObject("b", "k2");
  list.addObject("c");
  // The sequence is a, b, c at this point. The old element of k1 is taken out and the new one
  // appended, so it lands behind c, which has no key.
  list.setObject("a2", "k1");
  EXPECT_THAT(list.objects(), ElementsAre("b", "c", "a2"));
  EXPECT_EQ(list.objectForKey("k1"), "a2");
  EXPECT_EQ(list.objectForKey("k2"), "b");
  EXPECT_EQ(list.objectForKey("missing"), std::nullopt);
}

TEST(VXKeyedMutableArrayTest, RemovingByIndexDropsTheKeyAndByKeyDropsTheElement) {
  Strings list;
  list.setObject("a", "k1");
  list.setObject("b", "k2");
  list.setObject("c", "k3");
  list.removeObjectAtIndex(0);
  EXPECT_THAT(list.allKeys(), UnorderedElementsAre("k2", "k3"));
  list.removeObjectForKey("k3");
  EXPECT_THAT(list.objects(), ElementsAre("b"));
  EXPECT_THAT(list.allKeys(), ElementsAre("k2"));
  // An unknown key is ignored, whereas a bad index throws.
  list.removeObjectForKey("unknown");
  EXPECT_EQ(list.count(), 1u);
  list.removeLastObject();
  EXPECT_EQ(list.count(), 0u);
  EXPECT_THAT(list.allKeys(), IsEmpty());
}

TEST(VXKeyedMutableArrayTest, RemovingOneOfTwoKeysOfEqualElementsRemovesBothElementsOneKey) {
  Strings list;
  list.setObject("same", "k1");
  list.setObject("same", "k2");
  list.addObject("other");
  // The element of k1 equals both of the first two, so same, same, other shrinks to other, while
  // only k1 itself is forgotten.
  list.removeObjectForKey("k1");
  EXPECT_THAT(list.objects(), ElementsAre("other"));
  EXPECT_THAT(list.allKeys(), ElementsAre("k2"));
  // The remaining key now points outside the sequence, as the class says it may.
  EXPECT_EQ(list.objectForKey("k2"), "same");
}

TEST(VXKeyedMutableArrayTest, RemovingByIndexDropsOnlyTheFirstMatchingKey) {
  Strings list;
  list.setObject("same", "b");
  list.insertObject("same", 0, "a");
  // Both keys match the removed element. The dropped one is "a", although "b" was set earlier, so
  // the order of setting doesn't decide.
  list.removeObjectAtIndex(0);
  EXPECT_THAT(list.allKeys(), ElementsAre("b"));
  EXPECT_THAT(list.objects(), ElementsAre("same"));
}

TEST(VXKeyedMutableArrayTest, InsertForAPresentKeyLeavesTheOldElementUnkeyed) {
  Strings list;
  list.setObject("old", "k");
  list.addObject("x");
  // Unlike setObject, an insert doesn't take out the element the key had before; the key merely
  // leads to the new one from now on.
  list.insertObject("new", 1, "k");
  EXPECT_THAT(list.objects(), ElementsAre("old", "new", "x"));
  EXPECT_EQ(list.objectForKey("k"), "new");
  // Removes "new", the element the key leads to now. "old" can from here on be reached only by
  // index.
  list.removeObjectForKey("k");
  EXPECT_THAT(list.objects(), ElementsAre("old", "x"));
}

TEST(VXKeyedMutableArrayTest, ReplaceKeepsStaleKeysAsDocumented) {
  Strings list;
  list.setObject("a", "ka");
  list.addObject("b");
  // Keyed replace: "ka" still finds "a" although it left the sequence.
  list.replaceObjectAtIndex(0, "z", "kz");
  EXPECT_THAT(list.objects(), ElementsAre("z", "b"));
  EXPECT_EQ(list.objectForKey("ka"), "a");
  EXPECT_EQ(list.objectForKey("kz"), "z");
  // Plain replace touches only the sequence.
  list.replaceObjectAtIndex(0, "y");
  // "kz" still gives "z", although "y" has taken its place in the sequence.
  EXPECT_EQ(list.objectForKey("kz"), "z");
  EXPECT_THAT(list.objects(), ElementsAre("y", "b"));
}

TEST(VXKeyedMutableArrayTest, RemoveAllAndIndexErrors) {
  Strings list = Strings::arrayWithCapacity(4);
  list.setObject("a", "k");
  list.addObject("b");
  list.removeAllObjects();
  EXPECT_EQ(list.count(), 0u);
  EXPECT_THAT(list.allKeys(), IsEmpty());
  EXPECT_THROW(list.objectAtIndex(0), std::out_of_range);
  EXPECT_THROW(list.removeLastObject(), std::out_of_range);
  // The list is empty, so index 1 lies past the end and throws, while index 0 equals the count and
  // appends.
  EXPECT_THROW(list.insertObject("x", 1), std::out_of_range);
  list.insertObject("x", 0);
  EXPECT_EQ(list.objectAtIndex(0), "x");
}

TEST(VXKeyedMutableArrayTest, SharedPointersCompareByIdentity) {
  VXKeyedMutableArray<std::shared_ptr<int>> list;
  auto one = std::make_shared<int>(1);
  auto equalValue = std::make_shared<int>(1);
  list.setObject(one, "one");
  list.addObject(equalValue);
  // Both pointers lead to a 1, yet only the keyed one goes. Were the numbers compared, both
  // elements would be removed, as with the equal strings above.
  list.removeObjectForKey("one");
  ASSERT_EQ(list.count(), 1u);
  EXPECT_EQ(list.objectAtIndex(0), equalValue);
  EXPECT_TRUE(list.containsObject(equalValue));
}

// With integer keys a subscript could silently mean a key where an index was
// meant; only the named lookups exist.
template <typename List>
concept Subscriptable = requires(const List& list) {
  list[0];
};

TEST(VXKeyedMutableArrayTest, IntegerKeysAndIndexesAreReachedOnlyByName) {
  static_assert(!Subscriptable<VXKeyedMutableArray<std::string, std::int64_t>>);
  static_assert(!Subscriptable<Strings>);
  VXKeyedMutableArray<std::string, std::int64_t> voices;
  // Key 1 is set first and so sits at index 0. Looking up 0 by index and by key then gives two
  // different elements.
  voices.setObject("second voice", 1);
  voices.setObject("first voice", 0);
  EXPECT_EQ(voices.objectAtIndex(0), "second voice");
  EXPECT_EQ(voices.objectForKey(0), "first voice");
}

}  // namespace
