/*
 * Checks that the history of searched places keeps its order, size and content across objects that
 * share one file, and how it feeds the option list shown while typing. Each test works in its own
 * temporary directory, records places through one history object and, where storage matters, reads
 * them back through a second one on the same path. The last test puts a history behind an options
 * object, which merges the matching history places with suggestions handed in.
 */
#include "src/routes/screens/vx_route_location_search_history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/keyed_archive.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

using Place = VXRouteLocationSearchHistory::Place;

// Only the name is required, so a place without coordinates can stand for a suggestion, as Vicenza
// does below.
Place place(const std::string& name,
            std::optional<double> lat = std::nullopt,
            std::optional<double> lon = std::nullopt,
            std::optional<std::string> description = std::nullopt) {
  auto p = std::make_shared<VXNetworkGeolocationName>();
  p->name = name;
  p->latitude = lat;
  p->longitude = lon;
  p->geolocationDescription = description;
  return p;
}

// Keeps the input order, which the comparisons below rely on; a place without a name shows up as a
// question mark.
std::vector<std::string> names(const std::vector<Place>& places) {
  std::vector<std::string> out;
  for (const auto& p : places)
    out.push_back(p->name.value_or("?"));
  return out;
}

class RoutePlaceHistoryTest : public ::testing::Test {
 protected:
  std::string path() const {
    return (dir.path() / VXRouteLocationSearchHistory::kFileName).string();
  }
  TempDir dir;
};

TEST_F(RoutePlaceHistoryTest, TheTwentyMostRecentSurviveARestart) {
  {
    VXRouteLocationSearchHistory history(path());
    EXPECT_TRUE(history.places().empty());
    // One more than the limit of 20: recording Place 21 pushes out Place 1, which leaves Place 2
    // at the end.
    for (int i = 1; i <= 21; ++i)
      history.record(place("Place " + std::to_string(i), 48.0 + i, 16.0));
    ASSERT_EQ(history.places().size(), 20u);
    EXPECT_EQ(*history.places().front()->name, "Place 21");
    EXPECT_EQ(*history.places().back()->name, "Place 2");  // the oldest went
  }
  VXRouteLocationSearchHistory reread(path());
  ASSERT_EQ(reread.places().size(), 20u);
  EXPECT_EQ(*reread.places().front()->name, "Place 21");
  // Place 21 was recorded at 48.0 + 21, so 69 shows that the coordinates are stored along with the
  // name.
  EXPECT_DOUBLE_EQ(*reread.places().front()->latitude, 69.0);
  // The expected file name is 33 characters long, so only the end of the path is compared and the
  // directory can be anything.
  EXPECT_EQ(VXRouteLocationSearchHistory::defaultPath().substr(
                VXRouteLocationSearchHistory::defaultPath().size() - 33),
            "routeLocationSearchHistoryV2.data");
}

TEST_F(RoutePlaceHistoryTest, AnEqualPlaceMovesToTheTopOnce) {
  VXRouteLocationSearchHistory history(path());
  history.record(place("Vienna", 48.2, 16.37, std::string("Austria")));
  history.record(place("Graz", 47.07, 15.44));
  // Name, coordinates and description all equal the first Vienna, so that entry moves ahead of
  // Graz and the size stays at two.
  history.record(place("Vienna", 48.2, 16.37, std::string("Austria")));
  EXPECT_EQ(names(history.places()), (std::vector<std::string>{"Vienna", "Graz"}));
  // Same name, other coordinates: another place.
  history.record(place("Vienna", 38.9, -77.26));
  EXPECT_EQ(names(history.places()), (std::vector<std::string>{"Vienna", "Vienna", "Graz"}));
}

TEST_F(RoutePlaceHistoryTest, BadFilesStartAnEmptyHistoryAndAreReplacedByTheNextPlace) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // This case is a complete archive, so only what it holds can be the reason for an empty history.
  platform::Dictionary wrongRoot;
  wrongRoot["all"] = platform::Value("not a list");
  auto wrong = platform::KeyedArchiver::archivedDataWithRootObject(platform::Value(wrongRoot));
  // The result is dereferenced in the table of cases, so the test has to stop here if archiving
  // failed.
  ASSERT_TRUE(wrong.ok());
  VXRouteLocationSearchHistory good(path());
  good.record(place("Linz", 48.3, 14.3));
  // Read while the history object is still alive: record has written the file by the time it
  // returns.
  std::ifstream in(path(), std::ios::binary);
  std::string valid((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<Case> cases = {
      {"empty", ""},
      {"text", "routes are fun"},
      {"truncated", valid.substr(0, valid.size() / 2)},
      {"wrong root", std::string(wrong->begin(), wrong->end())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // The inner block closes the stream, so the bytes have left its buffer before the history
      // opens the file.
      std::ofstream out(path(), std::ios::binary | std::ios::trunc);
      out << c.bytes;
    }
    VXRouteLocationSearchHistory history(path());
    EXPECT_TRUE(history.places().empty());
    history.record(place("Salzburg", 47.8, 13.04));
    // A second object shows that Salzburg replaced the bad bytes in the file, not just in memory.
    VXRouteLocationSearchHistory reread(path());
    EXPECT_EQ(names(reread.places()), (std::vector<std::string>{"Salzburg"}));
  }
}

TEST_F(RoutePlaceHistoryTest, PrefixesIgnoreCaseAndDiacriticsAndAreNoPattern) {
  VXRouteLocationSearchHistory history(path());
  // Matches come back newest first, the reverse of this order: Vienna before Vila Real, Zug before
  // Zürich.
  for (const char* name : {"Zürich", "Vila Real", "Vienna", "Bern", "Zug", "100% Trail*"})
    history.record(place(name, 1.0, 2.0));
  EXPECT_EQ(names(history.placesWithPrefix("vi")),
            (std::vector<std::string>{"Vienna", "Vila Real"}));
  EXPECT_EQ(names(history.placesWithPrefix("ZU")), (std::vector<std::string>{"Zug", "Zürich"}));
  // Without its accent the prefix is zur, which rules out Zug.
  EXPECT_EQ(names(history.placesWithPrefix("zür")), (std::vector<std::string>{"Zürich"}));
  // Typed text is compared, never interpreted.
  EXPECT_TRUE(history.placesWithPrefix("*").empty());
  EXPECT_TRUE(history.placesWithPrefix("' OR 1=1").empty());
  EXPECT_EQ(names(history.placesWithPrefix("100% T")), (std::vector<std::string>{"100% Trail*"}));
  EXPECT_EQ(history.placesWithPrefix("").size(), 6u);
}

TEST_F(RoutePlaceHistoryTest, OptionsListHistoryFirstThenSuggestionsAndDropLateOnes) {
  auto history = std::make_shared<VXRouteLocationSearchHistory>(path());
  history->record(place("Vila Real", 41.3, -7.7));
  history->record(place("Vienna", 48.2, 16.37));
  VXRouteLocationOptions options(history);
  options.updateListWithGeolocationNames({place("Vicenza"), place("Villach")}, "vi");
  EXPECT_EQ(names(options.currentlyShownLocationOptions()),
            (std::vector<std::string>{"Vienna", "Vila Real", "Vicenza", "Villach"}));
  EXPECT_EQ(options.countOfHistoryItemsInCurrentAutoCompleteList(), 2u);
  // Rows count from 1: rows 1 and 2 are history, 3 and 4 are suggestions, and 0 and 5 yield no
  // option.
  EXPECT_TRUE(options.isHistoryRow(2));
  EXPECT_FALSE(options.isHistoryRow(3));
  EXPECT_FALSE(options.optionForRow(0));
  EXPECT_EQ(*options.optionForRow(4)->name, "Villach");
  EXPECT_FALSE(options.optionForRow(5));
  // The answer for "vi" arrives after the text shrank to "v": no suggestions.
  options.updateListWithGeolocationNames({place("Vicenza")}, "v");
  EXPECT_TRUE(options.routeLocationSearchPredictions().empty());
  EXPECT_EQ(names(options.currentlyShownLocationOptions()),
            (std::vector<std::string>{"Vienna", "Vila Real"}));
  // A two-character text of one multi-byte letter each still counts as two.
  options.updateListWithGeolocationNames({place("Übelbach")}, "Üb");
  EXPECT_EQ(options.routeLocationSearchPredictions().size(), 1u);
}

}  // namespace
}  // namespace kv::test
