/*
 * Checks that object graphs survive being archived and rebuilt, in memory and through a file, and
 * that unusable input degrades in a defined way. Two small classes supply the encode and decode
 * halves, and the fixture registers both under the tags that an archive stores beside their
 * values. Data goes from a live object through KeyedArchiver to bytes, then through
 * KeyedUnarchiver, which finds the class by tag and lets it read its own keys. Bad fields are
 * expected to read as zero or nil, while a damaged archive as a whole gives an error.
 */
#include "platform/foundation/keyed_archive.h"

#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/property_list.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

class TestPlace : public Object {
 public:
  std::optional<std::string> name;
  double latitude = 0;
  double longitude = 0;

  void encodeWithCoder(KeyedArchiver& coder) const {
    // An unset name writes no key, so it stays distinct from a name that is set but empty.
    if (name)
      coder.encodeObject(*name, "name");
    coder.encodeDouble(latitude, "latitude");
    coder.encodeDouble(longitude, "longitude");
  }
  // The keys must be spelled exactly as in encodeWithCoder, because a missing key reads as a
  // default and not as an error.
  static std::shared_ptr<TestPlace> initWithCoder(const KeyedUnarchiver& coder) {
    auto place = std::make_shared<TestPlace>();
    place->name = coder.decodeStringForKey("name");
    place->latitude = coder.decodeDoubleForKey("latitude");
    place->longitude = coder.decodeDoubleForKey("longitude");
    return place;
  }
};

class TestFilter : public Object {
 public:
  std::int32_t page = 0;
  bool startPoint = false;
  Value sportTypes;
  std::shared_ptr<TestPlace> center;

  void encodeWithCoder(KeyedArchiver& coder) const {
    coder.encodeInt32(page, "page");
    // The flag travels as the integer 1 or 0. Decoding treats values above zero as true, so an
    // absent key, read as 0, gives false.
    coder.encodeInt32(startPoint ? 1 : 0, "startPoint");
    coder.encodeObject(sportTypes, "sportTypes");
    coder.encodeObject(Value(center), "center");
  }
  static std::shared_ptr<TestFilter> initWithCoder(const KeyedUnarchiver& coder) {
    auto filter = std::make_shared<TestFilter>();
    filter->page = coder.decodeInt32ForKey("page");
    filter->startPoint = coder.decodeInt32ForKey("startPoint") > 0;
    filter->sportTypes = coder.decodeObjectForKey("sportTypes");
    filter->center = coder.decodeObjectOfClass<TestPlace>("center");
    return filter;
  }
};

class KeyedArchiveTest : public testing::Test {
 protected:
  // Runs once, before the first test of the fixture. The tags must equal the "$class" strings used
  // in the hand-made archive below.
  static void SetUpTestSuite() {
    ArchiveClassRegistry::registerClass<TestPlace>("TestPlace");
    ArchiveClassRegistry::registerClass<TestFilter>("TestFilter");
  }
};

TEST_F(KeyedArchiveTest, ObjectGraphsRoundTrip) {
  auto filter = std::make_shared<TestFilter>();
  filter->page = 3;
  filter->startPoint = true;
  filter->sportTypes = Value::array({1, 3, 4});
  filter->center = std::make_shared<TestPlace>();
  filter->center->name = "Linz";
  filter->center->latitude = 48.3;
  filter->center->longitude = 14.29;

  auto data = KeyedArchiver::archivedDataWithRootObject(Value(filter));
  // Stops the test here on failure, since the next line dereferences the result.
  ASSERT_TRUE(data.ok()) << data.error().localizedDescription();
  auto back = KeyedUnarchiver::unarchiveObjectOfClass<TestFilter>(*data);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->page, 3);
  EXPECT_TRUE(back->startPoint);
  EXPECT_EQ(back->sportTypes, Value::array({1, 3, 4}));
  ASSERT_NE(back->center, nullptr);
  EXPECT_EQ(back->center->name, "Linz");
  EXPECT_DOUBLE_EQ(back->center->latitude, 48.3);
}

TEST_F(KeyedArchiveTest, HistoryFileWithADictionaryOfPlacesRoundTripsThroughAFile) {
  kv::test::TempDir dir;
  std::string path = (dir / "history.data").string();
  Array places;
  for (int i = 0; i < 3; ++i) {
    auto p = std::make_shared<TestPlace>();
    p->name = "Place " + std::to_string(i);
    p->latitude = i;
    places.push_back(Value(p));
  }
  places.push_back(Value());  // a nil entry stays nil
  ASSERT_TRUE(KeyedArchiver::archiveRootObjectToFile(Value::dictionary({{"all", places}}), path));
  auto back = KeyedUnarchiver::unarchiveObjectWithFile(path);
  ASSERT_TRUE(back.ok());
  const Value& all = (*back)["all"];
  // Three places plus the nil entry make four. The assertion guards the indexing below.
  ASSERT_EQ(all.count(), 4u);
  EXPECT_EQ(all[2].asObjectOf<TestPlace>()->name, "Place 2");
  EXPECT_TRUE(all[3].isNull());
}

// A null center and null sport types are still handed to the coder, and both must come back as
// null, not as empty objects.
TEST_F(KeyedArchiveTest, MissingKeysAndEmptyObjectsReadAsZeroAndNil) {
  auto bare = std::make_shared<TestFilter>();  // no sport types, no center
  auto data = KeyedArchiver::archivedDataWithRootObject(Value(bare));
  ASSERT_TRUE(data.ok());
  auto back = KeyedUnarchiver::unarchiveObjectOfClass<TestFilter>(*data);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->page, 0);
  EXPECT_FALSE(back->startPoint);
  EXPECT_TRUE(back->sportTypes.isNull());
  EXPECT_EQ(back->center, nullptr);
}

// Each unusable field falls back on its own, so the filter around them is still built.
TEST_F(KeyedArchiveTest, UnknownTagsAndForeignShapesReadAsNil) {
  // A hand-made archive naming a class nobody registered, and a wrong-typed field.
  Value archive = Value::dictionary(
      {{"$archiver", "KVKeyedArchiver"},
       {"$version", 1},
       {"$top",
        Value::dictionary(
            {{"root",
              Value::dictionary(
                  {{"$class", "TestFilter"},
                   {"$values",
                    Value::dictionary(
                        {{"page", "not a number"},
                         {"center", Value::dictionary(
                                        {{"$class", "std::system"}, {"$values", Dictionary{}}})},
                         {"sportTypes", Value::dictionary({{"plain", "dictionary"}})}})}})}})}});
  // Serializing the property list directly bypasses KeyedArchiver, which would refuse an
  // unregistered class.
  auto data = PropertyListSerialization::dataWithPropertyList(archive);
  ASSERT_TRUE(data.ok());
  auto back = KeyedUnarchiver::unarchiveObjectOfClass<TestFilter>(*data);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->page, 0);
  EXPECT_EQ(back->center, nullptr);
  // A dictionary without "$class" and "$values" is not passed through as raw data; it reads as
  // nil.
  EXPECT_TRUE(back->sportTypes.isNull());
  EXPECT_FALSE(ArchiveClassRegistry::isRegistered("std::system"));
}

TEST_F(KeyedArchiveTest, DamagedArchivesAndUnregisteredClassesGiveErrors) {
  auto good = KeyedArchiver::archivedDataWithRootObject(Value::array({1, 2}));
  ASSERT_TRUE(good.ok());
  // The three cases are an archive cut in half, a valid property list that lacks the archive's own
  // keys, and a single stray byte.
  const Data damaged[] = {
      Data(good->begin(), good->begin() + good->size() / 2),
      *PropertyListSerialization::dataWithPropertyList(Value::dictionary({{"a", 1}})),
      Data{'x'},
  };
  for (const auto& d : damaged) {
    auto back = KeyedUnarchiver::unarchiveObjectWithData(d);
    ASSERT_FALSE(back.ok());
    EXPECT_EQ(back.error().code, kFileReadCorruptFileError);
  }

  kv::test::TempDir dir;
  std::string path = (dir / "kept.data").string();
  // Puts a good archive in place first, so the failed write below has something it could destroy.
  ASSERT_TRUE(KeyedArchiver::archiveRootObjectToFile(Value("old"), path));
  struct Unregistered : Object {};
  // The unregistered object sits inside an array, so the failure arises below the root value.
  Status status = KeyedArchiver::archiveRootObjectToFile(
      Value::array({Value(std::make_shared<Unregistered>())}), path);
  ASSERT_FALSE(status);
  EXPECT_NE(status.error().localizedDescription().find("not registered"), std::string::npos);
  // The failed archiving must leave the earlier file contents as they were.
  EXPECT_EQ(*KeyedUnarchiver::unarchiveObjectWithFile(path), Value("old"));
}

}  // namespace
}  // namespace platform
