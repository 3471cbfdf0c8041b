// The simulated watch display through the kit: connection, configuration from
// its delegate, batches, buttons, pages and backlight; the configuration file.
#include <gtest/gtest.h>

#include "platform/sensorkit/watch_display.h"
#include "tests/platform/sensorkit/sensorkit_rig.h"

namespace platform::test {
namespace {

// Climbs two folders from the test data to reach the shipped resources, so the test reads the real
// configuration file and a broken edit to it shows up here.
std::string casioConfigurationPath() {
  return (kv::test::testDataDir().parent_path().parent_path() / "resources" / "Casio-STB-1000.json")
      .string();
}

class DisplayRecorder : public DisplayConnectionDelegate {
 public:
  std::shared_ptr<DisplayConfiguration> displayConnectionConfigurationRequested(
      WatchDisplayConnection&) override {
    events.push_back("requested");
    // The pointer is null until a test fills it, and a null answer is what leads to "load failed".
    return configuration;
  }
  void displayConnectionButtonPressed(WatchDisplayConnection&, int b) override {
    events.push_back("pressed " + std::to_string(b));
  }
  void displayConnectionButtonReleased(WatchDisplayConnection&, int b) override {
    events.push_back("released " + std::to_string(b));
  }
  void displayConnectionConfigurationLoadFinished(WatchDisplayConnection&) override {
    events.push_back("loaded");
  }
  void displayConnectionConfigurationLoadFailed(WatchDisplayConnection&, const Error&) override {
    events.push_back("load failed");
  }
  void displayConnectionPageChanged(WatchDisplayConnection&, int page) override {
    events.push_back("page " + std::to_string(page));
  }
  std::shared_ptr<DisplayConfiguration> configuration;
  std::vector<std::string> events;
};

// Each test starts with the radio on and an application name stored for this kind of display, but
// with no display handed to the connector. connect() does that last part, so a test can set up the
// delegate's configuration first.
class WatchDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig_.connector->enableBTLE(true);
    rig_.connector->settings().setApplicationName("VX", kSensorTypeDisplay, kDisplaySubTypeCasio);
    rig_.pump(0.2);
  }
  std::shared_ptr<WatchDisplayConnection> connect() {
    // The display must be known to the connector before the request, since otherwise nothing
    // serves the type and the result is null.
    rig_.connector->setWatchDisplay(display_);
    auto c = std::dynamic_pointer_cast<WatchDisplayConnection>(rig_.request(kSensorTypeDisplay));
    if (c)
      c->setDisplayDelegate(delegate_);
    rig_.pump(0.5);
    return c;
  }
  KitRig rig_;
  std::shared_ptr<SimulatedWatchDisplay> display_ = SimulatedWatchDisplay::create();
  std::shared_ptr<DisplayRecorder> delegate_ = std::make_shared<DisplayRecorder>();
};

// The fixture has already created a display, but it has not been given to the connector. Creating
// one is therefore not enough to have the type served.
TEST_F(WatchDisplayTest, WithoutADisplayNothingServesTheType) {
  EXPECT_EQ(rig_.request(kSensorTypeDisplay), nullptr);
}

TEST_F(WatchDisplayTest, ConnectsLoadsItsConfigurationAndRecordsBatches) {
  auto config = DisplayConfiguration::loadFromFile(casioConfigurationPath());
  ASSERT_TRUE(config) << config.error().localizedDescription();
  // Has to be set before connect(), which pumps the loop and so already brings the request for the
  // configuration.
  delegate_->configuration = *config;
  auto c = connect();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->connectionStatus(), SensorConnectionStatus::kConnected);
  EXPECT_EQ(c->sensorSubType(), kDisplaySubTypeCasio);
  EXPECT_TRUE(rig_.recorder->has("connected Display"));
  EXPECT_EQ(display_->applicationName(), "VX");
  EXPECT_EQ(delegate_->events, (std::vector<std::string>{"requested", "loaded"}));
  // The keys follow the page on show: after showPage(4) below they become durationLarge and
  // distance.
  EXPECT_EQ(c->recommendedPageKeys(), (std::vector<std::string>{"distance", "avgPace"}));

  // From here until endUpdates() values are gathered and sent together. Three are set but the
  // batch holds two, because the unknown element is left out and does not spoil the rest.
  c->beginUpdates();
  c->setValue("00:00:05", "duration.ValueString");
  c->setValue("0.01", "distance.ValueString");
  c->setValue("x", "nowhere.ValueString");   // no such element: dropped
  EXPECT_TRUE(display_->batches().empty());  // nothing before the batch ends
  c->endUpdates();
  ASSERT_EQ(display_->batches().size(), 1u);
  EXPECT_EQ(display_->batches()[0],
            (SimulatedWatchDisplay::Batch{{"distance.ValueString", "0.01"},
                                          {"duration.ValueString", "00:00:05"}}));
  // Outside a batch a value goes on its own.
  c->setValue("00:00:00", "duration.ValueString");
  EXPECT_EQ(display_->batches().size(), 2u);
  // The screen keeps the latest value for each element, so the 00:00:05 from the batch has been
  // replaced.
  EXPECT_EQ(display_->screen().at("duration.ValueString"), "00:00:00");

  display_->showPage(4);
  display_->pressButton(5);
  // Page and button events reach the delegate through the loop. One press gives both a pressed and
  // a released line, after the page change that came first.
  rig_.pump(0.1);
  EXPECT_EQ(c->recommendedPageKeys(), (std::vector<std::string>{"durationLarge", "distance"}));
  EXPECT_EQ(delegate_->events,
            (std::vector<std::string>{"requested", "loaded", "page 4", "pressed 5", "released 5"}));
  c->setBacklight(100);
  EXPECT_EQ(display_->backlight(), 100);
  // 250 does not reach the display, which stays at the 100 set just before. The 0 that follows is
  // a valid level and is passed on.
  c->setBacklight(250);
  EXPECT_EQ(display_->backlight(), 100);
  c->setBacklight(0);
  EXPECT_EQ(display_->backlight(), 0);
}

TEST_F(WatchDisplayTest, OutOfRangeInterruptsAndADelegateWithoutConfigurationLeavesNone) {
  // The delegate has no configuration here. The connection still comes up, just without page keys,
  // so a failed load does not count as a failed connection.
  auto c = connect();
  ASSERT_TRUE(c);
  EXPECT_EQ(delegate_->events, (std::vector<std::string>{"requested", "load failed"}));
  EXPECT_TRUE(c->recommendedPageKeys().empty());
  rig_.recorder->events.clear();
  display_->setInRange(false);
  rig_.pump(0.1);
  // Unlike the strap, which times out after a connect timeout, the display reports interruption
  // and timeout within one short pump.
  EXPECT_EQ(rig_.recorder->events, (std::vector<std::string>{"Display 3", "Display timeout"}));
  c->beginUpdates();
  c->setValue("1", "duration.ValueString");
  c->endUpdates();
  EXPECT_TRUE(display_->batches().empty());  // nothing reaches a display out of range
  display_->pressButton(1);
  // Coming back into range revives the same connection and starts the configuration exchange over,
  // so the delegate is asked a second time.
  display_->setInRange(true);
  rig_.pump(0.1);
  EXPECT_EQ(c->connectionStatus(), SensorConnectionStatus::kConnected);
  c->disconnect();
  display_->pressButton(0);
  rig_.pump(0.1);
  // Asked again on coming back; no button reached the delegate, in range or not.
  EXPECT_EQ(delegate_->events,
            (std::vector<std::string>{"requested", "load failed", "requested", "load failed"}));
}

// Runs a table of documents through the parser, most of them to be refused. Unknown members are
// ignored, so newer files still load, while a known member of the wrong kind refuses the whole
// document. A key of 65 characters and a label of 33 are already too long.
TEST(DisplayConfiguration, ParsesTheDocumentedFormAndRefusesTheRest) {
  struct Case {
    const char* name;
    std::string json;
    bool ok;
  };
  std::string big(DisplayConfiguration::kMaxBytes + 1, ' ');
  const Case cases[] = {
      {"minimal", R"({"pages":[{"key":"a"}]})", true},
      {"elements and labels",
       R"({"name":"W","pages":[{"key":"a","elements":[{"key":"a.ValueString","label":"A"}]}]})",
       true},
      {"unknown members are ignored", R"({"x":1,"pages":[{"key":"a","y":[1]}]})", true},
      {"not JSON", "{pages:", false},
      {"not an object", "[1]", false},
      {"no pages", R"({"name":"W"})", false},
      {"empty pages", R"({"pages":[]})", false},
      {"page without a key", R"({"pages":[{"elements":[]}]})", false},
      {"page key not a string", R"({"pages":[{"key":7}]})", false},
      {"the same page twice", R"({"pages":[{"key":"a"},{"key":"a"}]})", false},
      {"element without a key", R"({"pages":[{"key":"a","elements":[{"label":"x"}]}]})", false},
      {"elements not a list", R"({"pages":[{"key":"a","elements":{}}]})", false},
      {"key too long", R"({"pages":[{"key":")" + std::string(65, 'k') + R"("}]})", false},
      {"label too long",
       R"({"pages":[{"key":"a","elements":[{"key":"b","label":")" + std::string(33, 'l') +
           R"("}]}]})",
       false},
      {"over 64 KiB", big, false},
  };
  for (auto& c : cases) {
    // Adds the case's name to a failure message, which would otherwise point at the same line for
    // every row.
    SCOPED_TRACE(c.name);
    auto config = DisplayConfiguration::fromJSON(c.json);
    EXPECT_EQ(config.ok(), c.ok);
    // The error exists only for a refused document, so it is read only then. All refusals share
    // one domain, whatever the reason.
    if (!config.ok()) {
      EXPECT_EQ(config.error().domain, "WFDisplayConfiguration");
    }
  }
  // Builds pages p0 to p16. The keys differ, so the rule against the same page twice cannot be
  // what refuses the document; the number of pages is.
  std::string seventeen = R"({"pages":[)";
  for (int i = 0; i < 17; ++i)
    seventeen += std::string(i ? "," : "") + R"({"key":"p)" + std::to_string(i) + R"("})";
  EXPECT_FALSE(DisplayConfiguration::fromJSON(seventeen + "]}").ok());
  // A file that cannot be opened comes back as an error result, like a parse failure, and not as
  // an exception.
  EXPECT_FALSE(DisplayConfiguration::loadFromFile("/nonexistent/display.json").ok());
}

}  // namespace
}  // namespace platform::test
