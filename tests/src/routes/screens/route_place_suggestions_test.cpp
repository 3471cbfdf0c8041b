/*
 * Sends autocompletion requests to the test server and checks what ends up in the option list and
 * whether the change callback fires. When an answer comes, the text typed by then decides what is
 * shown, not the text that was sent. History places are listed ahead of the server's, and a failed
 * request leaves the list alone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/routes/screens/vx_route_location_search_history.h"
#include "tests/src/routes/screens/routes_screens_module_fixture.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

class RoutePlaceSuggestionsTest : public RoutesScreensTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, as the engine passed to the suggestions below comes from
    // the base fixture.
    RoutesScreensTest::SetUp();
    history = std::make_shared<VXRouteLocationSearchHistory>(
        (dir.path() / VXRouteLocationSearchHistory::kFileName).string());
    auto place = std::make_shared<VXNetworkGeolocationName>();
    place->name = "Vienna";
    place->latitude = 48.2;
    place->longitude = 16.37;
    history->record(place);
    options = std::make_shared<VXRouteLocationOptions>(history);
    // The text is read through a callback, so a test can change it while a request is under way;
    // the second callback counts the notifications.
    suggestions = std::make_shared<VXRouteLocationSuggestions>(
        engine, options, [this] { return text; }, [this] { ++changes; });
  }
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (const auto& p : options->currentlyShownLocationOptions())
      out.push_back(p->name.value_or("?"));
    return out;
  }
  static std::string answer() {
    // Vicenza has a name only: an entry without description and coordinates must still give a
    // suggestion.
    return R"({"results": [{"name": "Villach", "description": "Carinthia", "latitude": 46.6,
               "longitude": 13.85}, {"name": "Vicenza"}]})";
  }

  TempDir dir;
  std::shared_ptr<VXRouteLocationSearchHistory> history;
  std::shared_ptr<VXRouteLocationOptions> options;
  std::shared_ptr<VXRouteLocationSuggestions> suggestions;
  std::string text;
  int changes = 0;
};

TEST_F(RoutePlaceSuggestionsTest, ServerSuggestionsFollowTheHistoryPlaces) {
  server.post(routesApi("/geolocation/search"), Reply::json(answer()));
  text = "vi";
  suggestions->sendAutoCompletionRequestWithText(text, "de");
  ASSERT_TRUE(waitFor([&] { return changes == 1; }));
  EXPECT_EQ(shown(), (std::vector<std::string>{"Vienna", "Villach", "Vicenza"}));
  EXPECT_EQ(options->countOfHistoryItemsInCurrentAutoCompleteList(), 1u);
  ASSERT_EQ(server.requestsTo(routesApi("/geolocation/search")).size(), 1u);
  EXPECT_NE(server.requestsTo(routesApi("/geolocation/search"))[0].body.find("vi"),
            std::string::npos);
}

TEST_F(RoutePlaceSuggestionsTest, ALateAnswerAfterTheTextShrankLeavesNoSuggestions) {
  server.post(routesApi("/geolocation/search"), Reply::json(answer()).delay(0.3));
  text = "vi";
  suggestions->sendAutoCompletionRequestWithText(text, "de");
  // Lets the request start with vi, well before the answer due after 0.3 seconds, and only then is
  // the text shortened.
  runFor(0.05);
  text = "v";
  // The callback still fires once, although the suggestions themselves are dropped.
  ASSERT_TRUE(waitFor([&] { return changes == 1; }));
  EXPECT_TRUE(options->routeLocationSearchPredictions().empty());
  EXPECT_EQ(shown(), (std::vector<std::string>{"Vienna"}));
}

TEST_F(RoutePlaceSuggestionsTest, AServerErrorChangesNothing) {
  server.post(routesApi("/geolocation/search"), Reply::json("{}", 500));
  text = "vi";
  // No usable answer will fill the list here, so it is filtered beforehand and Vienna has to
  // survive the error.
  options->filterCurrentlyShownLocationOptionsWithText(text);
  suggestions->sendAutoCompletionRequestWithText(text, "de");
  ASSERT_TRUE(waitFor([&] { return server.requestCount() >= 1; }));
  // A failure sends no notification to wait for, so the answer gets a fixed time to arrive before
  // the count is checked.
  runFor(0.3);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(shown(), (std::vector<std::string>{"Vienna"}));
}

}  // namespace
}  // namespace kv::test
