/*
 * Checks the units, auto pause and debug settings pages, and the rule for which server addresses
 * are accepted. A helper in each fixture opens its page from the settings storyboard; the tests
 * then work its controls and look at what arrived in the shared VXSettings store. The pages take
 * their values from that store when they open, so a test stores its values first and shows the
 * page afterwards. The units tests also follow a change into the user record and the requests at
 * the test server, and the debug tests read the alerts a typed address brings up. Picture tests
 * compare the shown page with reference images in English and German.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/coredata/managed_object.h"
#include "platform/foundation/application.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/controls/text_field.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/framework/helpers/server_address.h"
#include "src/screens/settings/vx_settings_auto_pause_view_controller.h"
#include "src/screens/settings/vx_settings_debug_view_controller.h"
#include "src/screens/settings/vx_settings_units_selection_view_controller.h"
#include "tests/src/screens/settings/settings_fixture.h"

namespace kv::test {
namespace {

using platform::ui::IndexPath;

// --- units ---

class UnitsTest : public SettingsScreenTest {
 protected:
  std::shared_ptr<VXSettingsUnitsSelectionViewController> showUnits() {
    return showScene<VXSettingsUnitsSelectionViewController>(
        kVXSettingsStoryboardName, VXSettingsUnitsSelectionViewController::kSceneName);
  }
  // Row 0 holds the distance system, row 1 the weight unit and row 2 the temperature. The cell
  // refers to its control weakly, so the result is null both when the cell is missing and when its
  // control is gone.
  std::shared_ptr<platform::ui::SegmentedControl> segments(
      VXSettingsUnitsSelectionViewController& screen,
      int row) {
    auto cell = cellAt<VXLabelSegmentCell>(*screen.tableView(), 0, row);
    return cell ? cell->segmentedControl.lock() : nullptr;
  }
  // Picks a segment as a tap would: the control changes and sends its value change.
  void pick(VXSettingsUnitsSelectionViewController& screen, int row, int index) {
    auto control = segments(screen, row);
    // A missing control fails the test but leaves only this helper, so the checks after a pick
    // still run.
    ASSERT_TRUE(control);
    control->setSelectedSegmentIndex(index);
    control->sendActionsForControlEvents(platform::ui::kControlEventValueChanged);
    settle();
  }
};

// The two booleans map to segment 0 for true and 1 for false, while the weight unit is itself the
// segment index. The second case, not metric, weight 2, not Celsius, therefore selects 1, 2 and 1.
TEST_F(UnitsTest, RowsOpenOnTheStoredUnits) {
  struct Case {
    bool metric;
    std::uint64_t weight;
    bool celsius;
    std::vector<int> selected;
  } cases[] = {
      {true, 0, true, {0, 0, 0}}, {false, 2, false, {1, 2, 1}}, {true, 1, false, {0, 1, 1}}};
  for (const auto& c : cases) {
    VXSettings::settings()->set(settings::isMetric, c.metric);
    VXSettings::settings()->set(settings::weightUnit, c.weight);
    VXSettings::settings()->set(settings::isCelsius, c.celsius);
    // A new page is opened for each case, after all three settings are written, so each selection
    // comes from opening and not from a live update.
    auto screen = showUnits();
    EXPECT_EQ(screen->title(), "Units");
    EXPECT_EQ(screen->screenName(), "settings_units");
    for (int row = 0; row < 3; ++row)
      EXPECT_EQ(segments(*screen, row)->selectedSegmentIndex(),
                c.selected[static_cast<size_t>(row)])
          << row;
  }
  auto screen = showUnits();
  EXPECT_EQ(segments(*screen, 1)->numberOfSegments(), 3u);
  // The third weight segment belongs to stored unit 2, which is how that value is shown as "st" on
  // the page.
  EXPECT_EQ(segments(*screen, 1)->titleForSegmentAtIndex(2), "st");
}

// Only the temperature row is changed, yet observers of all three settings fire. Each one notes
// the temperature unit of the user record at that moment; reading 1 in all of them shows that the
// record was changed before the first setting was written.
TEST_F(UnitsTest, AChangeUploadsTheUserFirstThenWritesAllThreeSettings) {
  auto user = logIn();
  ASSERT_TRUE(user);
  // The reply is registered before the page opens so that the upload started by the pick finds an
  // answer.
  server.post(api("/users/7"), Reply::json("{}"));
  VXSettings::settings()->set(settings::isMetric, true);
  VXSettings::settings()->set(settings::weightUnit, std::uint64_t{2});
  VXSettings::settings()->set(settings::isCelsius, true);
  auto screen = showUnits();
  // Requests counted here are skipped by the search below, which starts at this index.
  const size_t before = server.requestsTo(api("/users/7")).size();
  // What the user record held when each setting was written.
  std::vector<std::string> order;
  // The inner lambda copies key because the outer call has returned by the time an observer runs.
  // It holds order by reference, which works because order is declared before the tokens and so is
  // destroyed after them.
  auto record = [&](const char* key) {
    return [&, key] {
      auto current = module->currentUser();
      order.push_back(std::string(key) + " with user temperature " +
                      std::to_string(current->temperatureUnit()));
    };
  };
  auto t1 = VXSettings::settings()->addObserverForSetting(
      settings::isMetric, std::function<void()>(record("isMetric")));
  auto t2 = VXSettings::settings()->addObserverForSetting(
      settings::weightUnit, std::function<void()>(record("weightUnit")));
  auto t3 = VXSettings::settings()->addObserverForSetting(
      settings::isCelsius, std::function<void()>(record("isCelsius")));
  // Segment 1 of the temperature row stands for not Celsius: the user's temperature unit becomes 1
  // and isCelsius becomes false, while the metric and weight settings keep their values.
  pick(*screen, 2, 1);
  EXPECT_EQ(order, (std::vector<std::string>{"isMetric with user temperature 1",
                                             "weightUnit with user temperature 1",
                                             "isCelsius with user temperature 1"}));
  EXPECT_TRUE(VXSettings::settings()->get(settings::isMetric));
  EXPECT_EQ(VXSettings::settings()->get(settings::weightUnit), 2u);
  EXPECT_FALSE(VXSettings::settings()->get(settings::isCelsius));
  // The login's own upload of the user may still arrive after `before` was counted: wait for
  // the one that carries the new units.
  auto uploadedNewUnits = [&] {
    // The request list is fetched again on each poll because it grows while the test waits.
    const auto requests = server.requestsTo(api("/users/7"));
    for (size_t i = before; i < requests.size(); ++i) {
      const auto body = requests[i].json();
      // Both fields have to match in one request. The weight unit was already 2 in the settings
      // and its row was not touched, so the upload must carry the units of the other rows too.
      if (body["temperatureUnit"].integerValue() == 1 && body["weightUnit"].integerValue() == 2)
        return true;
    }
    return false;
  };
  EXPECT_TRUE(waitFor(uploadedNewUnits));
  EXPECT_TRUE(module->currentUser()->usesMetricSystem());
}

// After an anonymous login there is a current user although isCurrentUserLoggedIn is false. The
// units then have to end up in both the local record and the settings, without a request to the
// users path.
TEST_F(UnitsTest, AUserTheServerDoesNotKnowKeepsTheUnitsOnTheLocalRecord) {
  server.get(api("/apps/me"), Reply::json(R"({"notifications": []})"));
  module->loginAnonymously();
  // The anonymous login finishes later, so the test waits until a current user exists before it
  // opens the page.
  ASSERT_TRUE(waitFor([&] { return module->currentUser() != nullptr; }));
  ASSERT_FALSE(module->isCurrentUserLoggedIn());
  auto screen = showUnits();
  // Distance and weight are changed in two separate picks. The second also writes all three units,
  // so it must not bring back the old distance system; the checks below look at both values after
  // it.
  pick(*screen, 0, 1);
  pick(*screen, 1, 1);
  auto user = module->currentUser();
  EXPECT_FALSE(user->usesMetricSystem());
  EXPECT_EQ(user->weightUnit(), 1u);
  EXPECT_FALSE(VXSettings::settings()->get(settings::isMetric));
  EXPECT_EQ(VXSettings::settings()->get(settings::weightUnit), 1u);
  // Stored, not only changed in memory: the store holds no unsaved change.
  ASSERT_TRUE(user->persistentManagedObject());
  EXPECT_FALSE(user->persistentManagedObject()->hasChanges());
  // Nothing went to the server's profile.
  for (const auto& request : server.requests())
    EXPECT_EQ(request.target.rfind(std::string(kUserBase) + "/users/", 0), std::string::npos)
        << request.target;
}

TEST_F(UnitsTest, PicturesInEnglishAndGerman) {
  showUnits();
  EXPECT_TRUE(matchesReference(picture(), kSettingsPictures, "units_en.png", 6));
  // The language is switched before the page is opened again, so its texts are built in German.
  // The weight unit changes to 2 as well, so the second picture also shows another segment
  // selected.
  useGerman();
  VXSettings::settings()->set(settings::weightUnit, std::uint64_t{2});
  showUnits();
  EXPECT_TRUE(matchesReference(picture(), kSettingsPictures, "units_de.png", 6));
}

// --- auto pause ---

class AutoPauseTest : public SettingsScreenTest {
 protected:
  std::shared_ptr<VXSettingsAutoPauseViewController> showAutoPause() {
    return showScene<VXSettingsAutoPauseViewController>(
        kVXSettingsStoryboardName, VXSettingsAutoPauseViewController::kSceneName);
  }
};

// Three taps take the setting from off to on, off and on again. It ends up different from its
// starting value, so the switch of the reopened page can only be on if it was read from the store.
TEST_F(AutoPauseTest, TheSwitchWritesTheSettingAndReopensOnIt) {
  VXSettings::settings()->set(settings::autoPauseEnabled, false);
  auto screen = showAutoPause();
  EXPECT_EQ(screen->screenName(), "settings_autopause");
  auto cell = cellAt<VXLabelSwitchCell>(*screen->tableView(), 0, 0);
  auto toggle = cell->enabledSwitch.lock();
  ASSERT_TRUE(toggle);
  EXPECT_FALSE(toggle->isOn());
  tapView(*toggle);
  EXPECT_TRUE(VXSettings::settings()->get(settings::autoPauseEnabled));
  tapView(*toggle);
  EXPECT_FALSE(VXSettings::settings()->get(settings::autoPauseEnabled));
  tapView(*toggle);
  auto again = showAutoPause();
  EXPECT_TRUE(cellAt<VXLabelSwitchCell>(*again->tableView(), 0, 0)->enabledSwitch.lock()->isOn());
}

// The count of eight takes in Cycling itself as well as the Road Biking and Mountain Biking named
// in its brackets.
TEST_F(AutoPauseTest, TheFooterNamesTheEightActivityTypes) {
  auto screen = showAutoPause();
  EXPECT_EQ(screen->descriptionString,
            "Turn on Auto Pause to automatically pause activities when you stop and then resume "
            "when you start again. Auto Pause detection will be disabled when GPS signal is weak "
            "to prevent errors.\n\nSupported Activity Types:\nRunning, Cycling (Road Biking and "
            "Mountain Biking), Inline Skating, Handbiking, Cross-Country Skiing and Motorbiking.");
  // The footer label holds the whole text, within the padding.
  auto footer = screen->tableView()->tableFooterView();
  // The footer must hold exactly one subview, since front() is taken as the text label right
  // below.
  ASSERT_TRUE(footer && footer->subviews().size() == 1u);
  auto label = std::dynamic_pointer_cast<platform::ui::Label>(footer->subviews().front());
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), screen->descriptionString);
  EXPECT_EQ(label->frame().origin.x, 12);
  // The page is 375 wide with 12 of padding on either side, which leaves 351 for the label.
  EXPECT_EQ(label->frame().size.width, 375 - 24);
  // Equal heights mean that there is no padding above or below the text; the footer has to follow
  // the label when a longer text wraps onto more lines.
  EXPECT_EQ(footer->frame().size.height, label->frame().size.height);
  EXPECT_TRUE(matchesReference(picture(), kSettingsPictures, "auto_pause_en.png", 6));
}

TEST_F(AutoPauseTest, GermanNamesFollowTheLanguage) {
  useGerman();
  auto screen = showAutoPause();
  // Only the list of names is searched for, so the rest of the German text may be reworded without
  // breaking this test. The streamed description shows the full text on failure.
  EXPECT_NE(screen->descriptionString.find("Laufen, Radfahren (Rennradfahren und Mountainbiken), "
                                           "Inlineskaten, Handbiken, Skilanglauf und "
                                           "Motorradfahren."),
            std::string::npos)
      << screen->descriptionString;
  EXPECT_TRUE(matchesReference(picture(), kSettingsPictures, "auto_pause_de.png", 6));
}

// --- debug ---

TEST(ServerAddressTest, OnlyPlainHttpAddressesWithAHostPass) {
  // Accepted addresses begin with http or https in either case and name a host, which may be an
  // IPv6 address in brackets. Path and port are optional; ports 8080 and 8443 pass, while 0, 65536
  // and 80a do not. User names, queries, fragments, blanks, line breaks, backslashes, a leading
  // hyphen in the host and letters outside ASCII are each refused. The text is not trimmed first,
  // so a single leading blank is enough to fail.
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"https://www.kestravon.com/webapps/services", true},
      {"http://127.0.0.1:8080/webapps/services", true},
      {"HTTPS://staging.example.org", true},
      {"https://[::1]:8443/api", true},
      {"", false},
      {"www.kestravon.com", false},
      {"ftp://example.org/", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"https://", false},
      {"https:///path", false},
      {"https://user:pw@example.org/", false},
      {"https://example.org/?next=evil", false},
      {"https://example.org/#frag", false},
      {"https://exa mple.org/", false},
      {" https://example.org/", false},
      {"https://example.org/\n", false},
      {"https://example.org:0/", false},
      {"https://example.org:65536/", false},
      {"https://example.org:80a/", false},
      {"https://example.org\\@evil.com/", false},
      {"https://-example.org/", false},
      {"https://exämple.org/", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VXIsAcceptableServerAddress(c.text), c.ok) << c.text;
}

// Row 0 edits the enterprise server and row 1 the website. The helpers read a row's views from the
// table and the stored values from the settings, so a test can compare the two sides.
class DebugTest : public SettingsScreenTest {
 protected:
  std::shared_ptr<VXSettingsDebugViewController> showDebug() {
    return showScene<VXSettingsDebugViewController>(kVXSettingsStoryboardName,
                                                    VXSettingsDebugViewController::kSceneName);
  }
  // The text field is found by tag 1 and the label by tag 2 in the cell's content view. The
  // pointer belongs to the cell, so it is looked up again for each use and not kept; it is null if
  // the row or the view is missing or has another type.
  platform::ui::TextField* field(VXSettingsDebugViewController& screen, int row) {
    auto cell = screen.tableView()->cellForRowAtIndexPath(IndexPath::forRow(row, 0));
    return cell ? dynamic_cast<platform::ui::TextField*>(cell->contentView()->viewWithTag(1))
                : nullptr;
  }
  std::string label(VXSettingsDebugViewController& screen, int row) {
    auto cell = screen.tableView()->cellForRowAtIndexPath(IndexPath::forRow(row, 0));
    auto* l =
        cell ? dynamic_cast<platform::ui::Label*>(cell->contentView()->viewWithTag(2)) : nullptr;
    // A missing label reads as an empty text, so a comparison with a real title fails instead of
    // crashing.
    return l ? l->text() : "";
  }
  // Types the text into the row's field and presses Return.
  void typeAndReturn(VXSettingsDebugViewController& screen, int row, const std::string& text) {
    auto* f = field(screen, row);
    ASSERT_TRUE(f);
    // The field takes the focus first, so a later check that it is no longer first responder
    // really shows that Return ended the editing.
    f->becomeFirstResponder();
    f->setText(text);
    // Return is delivered by calling the page's text field method directly, without a key event.
    // That method is where the address is checked, stored or refused.
    screen.textFieldShouldReturn(*f);
    settle();
  }
  std::string server_() {
    // The setting is optional; if none is stored, this reads as an empty string.
    return VXSettings::settings()->get(settings::enterpriseServer).value_or("");
  }
  std::string website() {
    return VXSettings::settings()->get(settings::kestravonWebsiteURLString).value_or("");
  }
};

TEST_F(DebugTest, RowsShowTheStoredAddresses) {
  // Both addresses are stored before the page opens, and they differ, so swapped rows would be
  // noticed.
  VXSettings::settings()->set(settings::enterpriseServer,
                              std::string("https://staging.example.org/webapps/services"));
  VXSettings::settings()->set(settings::kestravonWebsiteURLString,
                              std::string("https://staging.example.org/"));
  auto screen = showDebug();
  EXPECT_EQ(screen->title(), "Debug");
  EXPECT_EQ(label(*screen, 0), "Enterprise Server");
  EXPECT_EQ(label(*screen, 1), "Webserver");
  EXPECT_EQ(field(*screen, 0)->text(), "https://staging.example.org/webapps/services");
  EXPECT_EQ(field(*screen, 1)->text(), "https://staging.example.org/");
  EXPECT_EQ(field(*screen, 0)->returnKeyType(), platform::ui::ReturnKeyType::Done);
  EXPECT_EQ(screen->tableView()->rectForRowAtIndexPath(IndexPath::forRow(1, 0)).size.height, 85);
  EXPECT_TRUE(matchesReference(picture(), kSettingsPictures, "debug_en.png", 6));
}

TEST_F(DebugTest, ReturnStoresAnAcceptableAddressAndAsksForARestart) {
  auto screen = showDebug();
  typeAndReturn(*screen, 0, "https://staging.example.org/webapps/services");
  EXPECT_EQ(server_(), "https://staging.example.org/webapps/services");
  // alerts() gives each alert as its title and message joined by a bar.
  EXPECT_EQ(alerts(), (std::vector<std::string>{
                          "Important | Please restart the app to use the new configuration."}));
  EXPECT_FALSE(field(*screen, 0)->isFirstResponder());
  // The first alert has to go before the next Return, or the count of one below could not tell the
  // second alert from the first.
  dismissAlerts();
  // Unchanged text: the same alert, the same value written again.
  typeAndReturn(*screen, 1, website());
  EXPECT_EQ(alerts().size(), 1u);
  // The test never stores another website, so the value read and typed back is the production
  // address.
  EXPECT_EQ(website(), kVXProductionWebsiteURLString);
}

// A refused text has three effects, checked in turn: the stored address stays, one alert appears,
// and the field goes back to the stored address instead of keeping the typed text.
TEST_F(DebugTest, AHostileOrMalformedAddressIsRefusedAndNothingIsStored) {
  auto screen = showDebug();
  const std::string before = server_();
  for (const char* text : {"", "not a url", "https://user:pw@evil.example/", "javascript:alert(1)",
                           "https://example.org/?redirect=evil"}) {
    // The trace adds the tried text to failures inside typeAndReturn as well, where the loop
    // variable is not visible.
    SCOPED_TRACE(text);
    typeAndReturn(*screen, 0, text);
    EXPECT_EQ(server_(), before);
    ASSERT_EQ(alerts().size(), 1u);
    // rfind with start position 0 can match only at the beginning, so this checks the alert's
    // title and leaves the message open.
    EXPECT_EQ(alerts().front().rfind("Invalid address | ", 0), 0u);
    EXPECT_EQ(field(*screen, 0)->text(), before);
    // Each round expects exactly one alert, so the current one is removed before the next text is
    // tried.
    dismissAlerts();
  }
}

TEST_F(DebugTest, BecomingActiveShowsTheStoredValuesAgain) {
  auto screen = showDebug();
  // The text is set without Return, so it never reaches the settings. The other row gets the
  // opposite treatment: its setting changes while its field still shows the old address.
  field(*screen, 1)->setText("typed but not returned");
  VXSettings::settings()->set(settings::enterpriseServer, std::string("https://other.example/"));
  platform::NotificationCenter::defaultCenter().post(
      platform::kUIApplicationDidBecomeActiveNotification);
  settle();
  // Becoming active reloads both rows from the store: row 0 picks up the new address and row 1
  // loses the text that was never confirmed.
  EXPECT_EQ(field(*screen, 0)->text(), "https://other.example/");
  EXPECT_EQ(field(*screen, 1)->text(), kVXProductionWebsiteURLString);
}

}  // namespace
}  // namespace kv::test
