/*
 * Checks the route search filter as a plain value: its defaults, its archive, its place in the
 * user defaults and its conversion to the object sent to the server. The defaults link these
 * parts, as they fill a new filter, stand in for most keys an archive lacks and replace a stored
 * archive that cannot be read. The fixture gives each test its own defaults file in a temporary
 * folder, so a first load finds nothing stored.
 */
#include "src/routes/vx_routes_search_parameter.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

// The default of both upper bounds, 2147483647, which in effect means no limit.
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// An archive holding only the given fields, as an older app wrote it.
struct PartialFilter : platform::Object {
  std::string className() const override { return "VXRoutesSearchParameter"; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const {
    coder.encodeDouble(47.1, "nwLatitude");
    coder.encodeInt32(3000, "minDistance");
    coder.encodeInt32(0, "endPoint");
  }
  // Present for the registration only. The test decodes with the real class, so no object has to
  // be built here.
  static std::shared_ptr<PartialFilter> initWithCoder(const platform::KeyedUnarchiver&) {
    return nullptr;
  }
};

class RoutesSearchParameterTest : public ::testing::Test {
 protected:
  // Must stay above defaults: members are initialised in the order of declaration, and the path of
  // the defaults file is built from dir.
  TempDir dir{"kv-routes-defaults"};
  platform::UserDefaults defaults{(dir / "defaults.plist").string()};
};

TEST_F(RoutesSearchParameterTest, ANewFilterHasTheDefaults) {
  const VXRoutesSearchParameter p;
  EXPECT_EQ(p.minDistance, 0);
  EXPECT_EQ(p.maxDistance, kInt32Max);
  EXPECT_EQ(p.minElevationGain, 0);
  EXPECT_EQ(p.maxElevationGain, kInt32Max);
  // A new filter holds an empty list, which is not the same as having no list; the archive tests
  // below rely on that difference.
  ASSERT_TRUE(p.sportTypes);
  EXPECT_TRUE(p.sportTypes->empty());
  EXPECT_EQ(p.page, 1);
  EXPECT_EQ(p.resultsPerPage, 10);
  EXPECT_TRUE(p.startPoint);
  EXPECT_FALSE(p.throughPoint);
  EXPECT_TRUE(p.endPoint);
  EXPECT_EQ(p.junction, "AND");
}

TEST_F(RoutesSearchParameterTest, ACopyHasItsOwnSportTypes) {
  VXRoutesSearchParameter source;
  source.sportTypes = std::vector<std::int64_t>{1};
  VXRoutesSearchParameter copy = source;
  // Changes the copy only; if the two shared one list, the source would now read 1, 7.
  copy.sportTypes->push_back(7);
  copy.page = 4;
  EXPECT_EQ(*source.sportTypes, std::vector<std::int64_t>{1});
  EXPECT_EQ(source.page, 1);
}

TEST_F(RoutesSearchParameterTest, ArchiveRoundTrip) {
  VXRoutesSearchParameter p;
  p.nwLocation = {52.6, 13.2};
  p.seLocation = {52.4, 13.6};
  // From here on each value differs from its default, so a field lost in the archive would come
  // back as the default and fail its check.
  p.minDistance = 1000;
  p.maxDistance = 25000;
  p.minElevationGain = 10;
  p.maxElevationGain = 900;
  p.sportTypes = std::vector<std::int64_t>{3, 7};
  p.page = 2;
  p.resultsPerPage = 25;
  p.startPoint = false;
  p.throughPoint = true;
  p.endPoint = false;
  p.junction = "OR";
  auto data = p.archivedData();
  ASSERT_TRUE(data);
  auto back = VXRoutesSearchParameter::unarchive(*data);
  ASSERT_TRUE(back);
  EXPECT_DOUBLE_EQ(back->nwLocation.latitude, 52.6);
  EXPECT_DOUBLE_EQ(back->seLocation.longitude, 13.6);
  EXPECT_EQ(back->minDistance, 1000);
  EXPECT_EQ(back->maxDistance, 25000);
  EXPECT_EQ(back->minElevationGain, 10);
  EXPECT_EQ(back->maxElevationGain, 900);
  EXPECT_EQ(back->sportTypes, p.sportTypes);
  EXPECT_EQ(back->page, 2);
  EXPECT_EQ(back->resultsPerPage, 25);
  EXPECT_FALSE(back->startPoint);
  EXPECT_TRUE(back->throughPoint);
  EXPECT_FALSE(back->endPoint);
  EXPECT_EQ(back->junction, "OR");
}

TEST_F(RoutesSearchParameterTest, MissingAndEmptySportTypesStayApart) {
  VXRoutesSearchParameter none;
  none.sportTypes.reset();
  VXRoutesSearchParameter empty;
  auto noneBack = VXRoutesSearchParameter::unarchive(*none.archivedData());
  auto emptyBack = VXRoutesSearchParameter::unarchive(*empty.archivedData());
  ASSERT_TRUE(noneBack && emptyBack);
  EXPECT_FALSE(noneBack->sportTypes);
  ASSERT_TRUE(emptyBack->sportTypes);
  EXPECT_TRUE(emptyBack->sportTypes->empty());
}

TEST_F(RoutesSearchParameterTest, KeysAnArchiveLacksReadAsTheDefaults) {
  platform::ArchiveClassRegistry::registerClass<PartialFilter>("VXRoutesSearchParameter");
  auto data = platform::KeyedArchiver::archivedDataWithRootObject(
      platform::Value(std::make_shared<PartialFilter>()));
  // Puts the real class back under the shared name before decoding. Otherwise the archive would be
  // read through PartialFilter, whose initWithCoder returns null.
  VXRoutesSearchParameter::registerArchiveClass();
  ASSERT_TRUE(data.ok());
  auto back = VXRoutesSearchParameter::unarchive(data.value());
  ASSERT_TRUE(back);
  EXPECT_DOUBLE_EQ(back->nwLocation.latitude, 47.1);
  EXPECT_EQ(back->minDistance, 3000);
  EXPECT_FALSE(back->endPoint);
  // Absent: the defaults, never 0 (a search for routes of at most 0 m, pages of 0 results).
  EXPECT_EQ(back->maxDistance, kInt32Max);
  EXPECT_EQ(back->maxElevationGain, kInt32Max);
  EXPECT_EQ(back->resultsPerPage, 10);
  EXPECT_EQ(back->page, 1);
  EXPECT_TRUE(back->startPoint);
  EXPECT_EQ(back->junction, "AND");
  // The exception among the absent keys: the sport types come back as no list, not as the empty
  // list of a new filter.
  EXPECT_FALSE(back->sportTypes);
}

TEST_F(RoutesSearchParameterTest, FirstLoadStoresTheDefaults) {
  EXPECT_FALSE(defaults.dataForKey(kVXRoutesSearchParameterUserDefaultsKey));
  auto p = VXRoutesSearchParameter::loadFromUserDefaults(defaults);
  EXPECT_EQ(p.maxDistance, kInt32Max);
  // Loading also writes: when nothing is stored, the defaults are saved under the key at once.
  ASSERT_TRUE(defaults.dataForKey(kVXRoutesSearchParameterUserDefaultsKey));

  p.minDistance = 500;
  p.saveToUserDefaults(defaults);
  // A second object on the same file shows that the value reached the disk and not just the memory
  // of the first.
  platform::UserDefaults reread((dir / "defaults.plist").string());
  EXPECT_EQ(VXRoutesSearchParameter::loadFromUserDefaults(reread).minDistance, 500);
}

TEST_F(RoutesSearchParameterTest, AnUnreadableArchiveIsReplacedByTheDefaults) {
  // Three kinds of bad data: a short text, no bytes at all and 64 bytes of FF.
  for (const platform::Data& junk :
       {platform::Data{'n', 'o', 'p', 'e'}, platform::Data{}, platform::Data(64, 0xFF)}) {
    defaults.setObject(junk, kVXRoutesSearchParameterUserDefaultsKey);
    auto p = VXRoutesSearchParameter::loadFromUserDefaults(defaults);
    EXPECT_EQ(p.resultsPerPage, 10);
    auto stored = defaults.dataForKey(kVXRoutesSearchParameterUserDefaultsKey);
    ASSERT_TRUE(stored);
    // The bad archive must be replaced in the store as well, so that the next load finds one it
    // can read.
    EXPECT_TRUE(VXRoutesSearchParameter::unarchive(*stored));
  }
}

TEST_F(RoutesSearchParameterTest, TheServerObjectTakesTheFirstSportTypeOnly) {
  VXRoutesSearchParameter p;
  p.nwLocation = {1, 2};
  p.seLocation = {3, 4};
  // The server object has room for one sport type, so 3 is sent and 7 is left out.
  p.sportTypes = std::vector<std::int64_t>{3, 7};
  p.page = 3;
  p.resultsPerPage = 20;
  p.throughPoint = true;
  p.junction = "OR";
  auto n = p.networkRoutesSearchParameter();
  EXPECT_EQ(n.sportType, 3);
  EXPECT_DOUBLE_EQ(n.nwLocation.longitude, 2);
  EXPECT_DOUBLE_EQ(n.seLocation.latitude, 3);
  // The bounds go out also at their defaults.
  EXPECT_EQ(n.minDistance, 0);
  EXPECT_EQ(n.maxDistance, kInt32Max);
  EXPECT_EQ(n.minElevationGain, 0);
  EXPECT_EQ(n.maxElevationGain, kInt32Max);
  EXPECT_EQ(n.page, 3);
  EXPECT_EQ(n.resultsPerPage, 20);
  EXPECT_TRUE(n.throughPoint);
  EXPECT_EQ(n.junction, "OR");

  // No list and an empty list are both without a first element, and both give sport type 0.
  for (auto types : {std::optional<std::vector<std::int64_t>>(),
                     std::optional<std::vector<std::int64_t>>(std::vector<std::int64_t>())}) {
    p.sportTypes = types;
    EXPECT_EQ(p.networkRoutesSearchParameter().sportType, 0);
  }
}

}  // namespace
}  // namespace kv::test
