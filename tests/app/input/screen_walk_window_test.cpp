// A walk of the app's screens in its window: every section of the drawer, and every screen its
// controls open, as deep as screens go. Each distinct screen (the controllers it shows) is walked
// once: reached again it is only left. Every control is pressed once; a dialog a press brings is
// closed by Escape. The walk fails on a crash or a hang, on a screen that Escape does not leave
// (the way back a Back or Cancel offers), and on a control whose press changes nothing drawn,
// nothing stored and hands no page to the browser, unless the list below says why that control
// shows nothing. KV_WALK_ONLY=<section> walks one section.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/color.h"
#include "platform/graphics/image_io.h"
#include "platform/social/social_request.h"
#include "tests/support/app_window.h"
#include "tests/support/logged_in_window_test.h"
#include "tests/support/oauth1_server_double.h"
#include "tests/support/store_query.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// Controls that are meant to show nothing when pressed, or that the walk must not press, each with
// its reason.
const std::map<std::string, std::string>& notPressed() {
  static const std::map<std::string, std::string> reasons = {
      {"Menu",
       "opens the drawer the walk comes from: pressed on every section's screen to go to the "
       "next, and on the last one to go back to Activity"},
      {"Log out", "ends the session the walk runs in; the login tests cover it"},
      {"Start", "records a session; the recording walkthroughs cover it"},
      {"Heart Rate Sensor", "the Activity page's sensor indicator: it shows the state, no action"},
      {"Refresh", "reloads the newsfeed from the server, which the walk's double does not serve"},
      {"Select this training",
       "chooses the workout for the next session and opens the Activity section in the drawer's "
       "place; the training walkthroughs check the choice"},
      {"Get a Training Plan",
       "the workout overview's way to a plan: opens the Training Plan section in the drawer's "
       "place, no screen on top that Escape could leave; the walk visits Training Plan from the "
       "drawer"},
      {"Start Tracking Heart Rate",
       "a session's heart-rate card: opens the Settings section in the drawer's place, no screen "
       "on top that Escape could leave; the walk visits Settings from the drawer"},
  };
  return reasons;
}

// Controls pressed (a crash or a hang still fails) that are meant to show nothing in the walk,
// each with its reason.
const std::map<std::string, std::string>& showNothing() {
  static const std::map<std::string, std::string> reasons = {
      {"Forward",
       "the support page's browser arrow: drawn dimmed while the page has no later page to go "
       "forward to, and then does nothing"},
      {"Reload",
       "the support page reloads the page it shows; the walk's double serves the same page, so "
       "the same page is drawn again"},
      {"Reset",
       "the heart-rate zones editor sets the zones back to their defaults; the walk's zones are "
       "at their defaults already, so nothing changes (the zones tests check a reset after a "
       "change)"},
  };
  return reasons;
}

// First-use hint bubbles that pulse over a screen until tapped, by their titles.
const std::set<std::string>& hintBubbles() {
  static const std::set<std::string> titles = {"A picture's worth...", "Manual entry",
                                               "Share your success"};
  return titles;
}

// Choices inside a dialog that the walk presses (once) instead of closing the dialog, with what
// they do.
const std::map<std::string, std::string>& dialogChoices() {
  static const std::map<std::string, std::string> effects = {
      {"Connect", "the No Twitter Account alert hands Twitter's sign-in page to the browser"},
  };
  return effects;
}

// Controls that start a search the screen shows running until a sensor answers (it pulses and
// never rests), with the control the running search shows to stop it: the walk waits for that
// state and stops the search with it.
const std::map<std::string, std::string>& searches() {
  static const std::map<std::string, std::string> stops = {{"Connect Now", "Cancel"}};
  return stops;
}

// Controls that take a flow to its next step in the screen's place: pressed after the rest of it,
// before the ways back.
const std::set<std::string>& waysOn() {
  static const std::set<std::string> labels = {"Next"};
  return labels;
}

// Controls whose flow ends the state or screen they are on at a screen the walk came through (a
// workout chosen ends the session setup on the Activity page): pressed after the rest of it,
// before the ways back, with their reasons.
const std::map<std::string, std::string>& endsFlow() {
  static const std::map<std::string, std::string> reasons = {
      {"Basic Workout",
       "the session setup's workout row: a workout chosen on the screens it opens ends the setup "
       "on the Activity page"},
      {"Target Pace", "the workout overview's pace row: a pace chosen ends the session setup"},
      {"Interval Training", "the workout overview's row: an interval workout chosen ends it"},
      {"Basic", "the workout overview's row: the basic workout chosen goes back to the setup"},
      {"Workout Goal", "the workout overview's row: a goal chosen ends the session setup"},
      {"Challenge an Activity", "the workout overview's row: an activity chosen ends it"},
  };
  return reasons;
}

// Controls that leave the screen they are on: pressed after every other control of it.
const std::set<std::string>& waysBack() {
  static const std::set<std::string> labels = {"Back", "Cancel", "Close", "Done"};
  return labels;
}

// The controllers on screen, by class name.
std::set<std::string> controllerNames(const std::string& screens) {
  std::istringstream words(screens);
  return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
}

// The kinds of control a user presses; labels, pictures and text are read, not pressed.
bool userControl(const ControlInfo& control) {
  static const std::set<std::string> kinds = {"button",     "bar-button", "cell",
                                              "switch",     "segmented",  "tab",
                                              "text-field", "slider",     "picker"};
  return kinds.count(control.kind) > 0;
}
// A selected button is the chosen one of its group (the tab shown, the option picked): pressed
// again it is meant to change nothing.
bool pressable(const ControlInfo& control) {
  return userControl(control) && control.kind != "text-field" && control.kind != "slider" &&
         control.kind != "picker" && control.enabled && !control.selected && !control.label.empty();
}

// The drawer's sections, by their rows.
const std::vector<std::string>& sections() {
  static const std::vector<std::string> rows = {
      "Activity",      "History",           "Statistics",    "Newsfeed", "Routes",
      "Training Plan", "Interval Training", "Story Running", "Settings", "More Kestravon Apps"};
  return rows;
}

// What the store files of the home are like: size and time of each, to tell a press that
// stored something.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> storeState(
    const fs::path& home) {
  std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> state;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(home, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const auto ext = it->path().extension();
    if (it->is_regular_file(ec) && (ext == ".sqlite" || ext == ".plist" || ext == ".sqlite-wal"))
      state[it->path().string()] = {it->file_size(ec), it->last_write_time(ec)};
  }
  return state;
}

// The rows of a list pressed on each screen: the rest open screens of the same kind.
constexpr int kCellsPressed = 4;
// The rows of a state shown over a screen (the session setup) pressed at most: all it shows.
constexpr int kStateRows = 16;
// Screens opened on top of each other before the walk stops going deeper: a safety net, the
// walk of a section ends well before it.
constexpr int kDeepest = 8;

// What identifies a screen: the controllers on top, those it shows that the screen it was opened
// from did not, each class once. The share screen over a session or over the history is one
// screen; a list that opens a list of its own class opens no new screen.
std::string screenKey(const std::string& screens, const std::string& openedFrom) {
  const auto under = controllerNames(openedFrom);
  std::string key;
  for (const auto& name : controllerNames(screens))
    if (!under.count(name))
      key += (key.empty() ? "" : " ") + name;
  return key;
}

// The server's texts for a share, for every network at once, as it answers the share screen.
platform::Value shareTexts() {
  return platform::Dictionary{
      {"generalShareMessage", "I just finished a run with Kestravon."},
      {"twitter", platform::Dictionary{{"message", "I just finished a run with Kestravon."}}},
      {"facebook", platform::Dictionary{{"url", "http://127.0.0.1/share/1"},
                                        {"post", platform::Dictionary{{"name", "A run"}}}}},
      {"gplus", platform::Dictionary{{"url", "http://127.0.0.1/share/1"},
                                     {"message", "I just finished a run with Kestravon."}}}};
}

class ScreenWalkWindowTest : public LoggedInWindowTest {
 protected:
  ScreenWalkWindowTest() : LoggedInWindowTest(SignedIn{.synced = true}) {}
  void SetUp() override {
    LoggedInWindowTest::SetUp();
    if (IsSkipped())
      return;
    server.setFallback([](const RecordedRequest& request) {
      // The share screen asks for its texts when it shows and waits for them.
      if (request.method == "POST" && request.path.find("/socialMedia/") != std::string::npos)
        return Reply::jsonValue(shareTexts());
      return Reply::withStatus(404);
    });
    installBrowser();
    // Twitter's sign-in on the double: the desktop has no Twitter account, and the alert that
    // says so offers Connect, which hands the sign-in page to the browser.
    platform::setAppHome(home().string());
    platform::UserDefaults defaults(platform::UserDefaults::standardDefaultsPath());
    platform::setAppHome({});
    defaults.setObject(platform::Value(server.baseUrl()),
                       std::string("SocialAPIBaseURL.") + platform::social::kServiceTypeTwitter);
    ASSERT_TRUE(defaults.synchronize());
  }
  // The desktop's browser, as the app finds it (xdg-open on the path): it notes each page it is
  // given, so a link or a sign-in in the browser is an effect the walk sees.
  void installBrowser() {
    fs::create_directories(dir.path() / "bin");
    const fs::path opener = dir.path() / "bin" / "xdg-open";
    ASSERT_TRUE(platform::writeFileAtomically(
        opener.string(), "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + browserLog().string() + "'\n"));
    fs::permissions(opener, fs::perms::owner_all);
    // The desktop's mail program (xdg-email): it notes each mail it is handed, as the browser.
    const fs::path mailer = dir.path() / "bin" / "xdg-email";
    ASSERT_TRUE(platform::writeFileAtomically(
        mailer.string(),
        "#!/bin/sh\nprintf 'mail %s\\n' \"$*\" >> '" + browserLog().string() + "'\n"));
    fs::permissions(mailer, fs::perms::owner_all);
  }
  fs::path browserLog() const { return dir.path() / "browser.log"; }
  std::string browserPagesText() const {
    std::ifstream in(browserLog());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::uintmax_t browserPages() const {
    std::error_code ec;
    const auto size = fs::file_size(browserLog(), ec);
    return ec ? 0 : size;
  }
  // Besides the signed-in user's: the browser and mailer above, and Twitter's consumer.
  std::vector<std::string> appEnvironment() const {
    std::vector<std::string> env;
    const char* path = std::getenv("PATH");
    env.push_back("PATH=" + (dir.path() / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"));
    const OAuth1ServerDouble::Options consumer;
    env.push_back("KESTRAVON_TWITTER_CONSUMER_KEY=" + consumer.consumerKey);
    env.push_back("KESTRAVON_TWITTER_CONSUMER_SECRET=" + consumer.consumerSecret);
    return env;
  }

  // Walks the screen on top unless a screen of the same controllers was walked: every control
  // pressed once (a list's rows up to a few), a screen a press opens walked in turn, one level
  // deeper, and left by Escape. A tab switched by a press is walked with its screen: its
  // controls show only there.
  void walkScreen(AppWindow& app,
                  const std::string& parent = {},
                  int level = 1,
                  const std::string& key = {},
                  const std::string& leaveBy = {}) {
    const std::string screen = app.screens();
    if (level > kDeepest) {
      tooDeep.push_back(screen);
      return;
    }
    if (!visited.insert(key.empty() ? screenKey(screen, parent) : key).second)
      return;
    walked.push_back(std::to_string(level) + ": " + screen);
    std::set<std::string> done;
    int cells = 0;
    trail.push_back(screen);
    // A state's rows are its settings, each of its own kind (the session setup's sport type,
    // workout, music, route and sensor), not a list of like rows: all are pressed.
    walkShown(app, level, parent, done, cells, key.empty() ? kCellsPressed : kStateRows, leaveBy);
    trail.pop_back();
  }

  // The walk of what the screen shows now; `done` and `cells` count over its tabs.
  void walkShown(AppWindow& app,
                 int level,
                 const std::string& parent,
                 std::set<std::string>& done,
                 int& cells,
                 int cellsPressed,
                 const std::string& leaveBy = {}) {
    std::string screen = app.screens();
    auto shown = app.controls();
    // A screen reader names every control a user sees.
    for (const auto& control : shown)
      EXPECT_FALSE(userControl(control) && control.label.empty())
          << "a " << control.kind << " without a label at " << control.x << "," << control.y << " "
          << control.width << "x" << control.height << " on " << screen;
    // The tabs late (the row of the selected one): a tab switched leaves the rest of this tab
    // unwalked. The ways on (a flow's next step) and back last: they leave the screen.
    const auto tabRow = [&shown](const ControlInfo& c) {
      return std::ranges::any_of(shown, [&c](const ControlInfo& s) {
        return s.selected && s.y == c.y && s.height == c.height;
      });
    };
    const auto late = [&tabRow, &leaveBy](const ControlInfo& c) {
      return tabRow(c) || endsFlow().count(c.label) || waysOn().count(c.label) ||
             waysBack().count(c.label) || (!leaveBy.empty() && c.label == leaveBy);
    };
    // Buttons in a row with more than one selected are toggles (the setup's Countdown, Voice
    // Coach), not one-of choices: a selected one is pressed too, which turns it off.
    const auto toggleOn = [&shown](const ControlInfo& c) {
      return c.kind == "button" && c.selected && c.enabled && !c.label.empty() &&
             std::ranges::count_if(shown, [&c](const ControlInfo& s) {
               return s.selected && s.y == c.y && s.height == c.height;
             }) > 1;
    };
    std::vector<ControlInfo> order = shown;
    std::stable_partition(order.begin(), order.end(),
                          [&tabRow](const ControlInfo& c) { return !tabRow(c); });
    std::stable_partition(order.begin(), order.end(), [](const ControlInfo& c) {
      return !endsFlow().count(c.label) && !waysOn().count(c.label);
    });
    // A state is left by the button that brought it (Session Setup again) too.
    std::stable_partition(order.begin(), order.end(), [&leaveBy](const ControlInfo& c) {
      return !waysBack().count(c.label) && (leaveBy.empty() || c.label != leaveBy);
    });
    // Controls an earlier press covered (a chooser opened over them) get a second turn before
    // the tabs and the ways out.
    std::vector<ControlInfo> deferred;
    std::set<std::string> secondTurn;
    // A chooser's choices count apart from the list's rows.
    std::set<std::string> choices;
    std::vector<ControlInfo> pressedHere;
    for (size_t next = 0;;) {
      if (!deferred.empty() && (next == order.size() || late(order[next]))) {
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(next), deferred.begin(),
                     deferred.end());
        deferred.clear();
      }
      if (next == order.size())
        break;
      const ControlInfo control = order[next++];
      const std::string key = control.kind + ":" + control.label;
      if ((!pressable(control) && !toggleOn(control)) || notPressed().count(control.label) ||
          !done.insert(key).second ||
          (control.kind == "cell" && !choices.count(key) && ++cells > cellsPressed))
        continue;
      // A control filling the frame of one pressed here (the surface row's cell and its value's
      // button) is the same place for a user's press.
      if (std::ranges::any_of(pressedHere, [&control](const ControlInfo& c) {
            return c.x == control.x && c.y == control.y && c.width == control.width &&
                   c.height == control.height;
          }))
        continue;
      SCOPED_TRACE("pressing " + control.kind + " \"" + control.label + "\" on " + screen);
      // A first-use hint that came up over the screen since is closed by its Close button.
      if (app.screens() == screen && !app.control(control.label, control.kind) &&
          std::ranges::none_of(shown, [](const ControlInfo& c) { return c.label == "Close"; }) &&
          app.control("Close", "button")) {
        ASSERT_TRUE(press(app, "Close", "button"));
      }
      // A first-use hint bubble that keeps pulsing over the screen (the screen never rests while
      // it shows) is closed by a tap on it, as a user would.
      for (const auto& hint : hintBubbles()) {
        if (app.screens() == screen && app.control(hint, "view")) {
          ASSERT_TRUE(press(app, hint, "view"));
        }
      }
      // A dialog an earlier press brought up late (an answer from another thread) too.
      closeDialog(app, shown);
      if (HasFatalFailure())
        return;
      if (app.screens() != screen || !app.control(control.label, control.kind)) {
        // An earlier press changed what this screen shows. A control in the same place named by
        // a value an earlier press chose (the surface row's button once "Road" was chosen) is
        // the same control, pressed under that name.
        const auto now = app.controls();
        if (app.screens() == screen && std::ranges::any_of(now, [&](const ControlInfo& c) {
              return c.kind == control.kind && c.x == control.x && c.y == control.y &&
                     c.width == control.width && c.height == control.height &&
                     done.count(c.kind + ":" + c.label);
            }))
          continue;
        if (app.screens() == screen && secondTurn.insert(key).second) {
          deferred.push_back(control);
          done.erase(key);
          cells -= control.kind == "cell" && !choices.count(key) ? 1 : 0;
        } else {
          gone.push_back(control.kind + " \"" + control.label + "\" on " + screen);
        }
        continue;
      }
      auto before = (app.waitForRestOrLoop() ? app.grab() : std::nullopt);
      ASSERT_TRUE(before) << app.report();
      const auto stored = storeState(home());
      const auto pages = browserPages();
      const auto controlsBefore = app.controls();
      if (auto search = searches().find(control.label); search != searches().end()) {
        ASSERT_TRUE(pressSearch(app, control, search->second));
      } else {
        ASSERT_TRUE(press(app, control.label, control.kind));
      }
      pressedHere.push_back(control);
      pressed.push_back(control.kind + " \"" + control.label + "\" (level " +
                        std::to_string(level) + ", " + secondsSinceStart() + ")");
      auto after = (app.waitForRestOrLoop() ? app.grab() : std::nullopt);
      ASSERT_TRUE(after) << app.report();
      if (const char* keep = std::getenv("KV_WALKTHROUGH_PICTURES"); keep && *keep) {
        const std::string name = std::to_string(pressed.size()) + "-" + control.label;
        keepWalkthroughPicture(app, name);
      }
      const std::string now = app.screens();
      // A screen pushed or presented brings a controller that was not on screen before (a
      // full-screen one hides those under it).
      const auto had = controllerNames(screen);
      const bool opened = std::ranges::any_of(
          controllerNames(now), [&had](const std::string& name) { return !had.count(name); });
      // A list's row may show information only (a statistics tile): it is pressed to walk to
      // what it opens, and opening nothing is no fault of a row.
      // A search's effect (its running state) was checked while it ran.
      EXPECT_TRUE(opened || control.kind == "cell" || showNothing().count(control.label) ||
                  searches().count(control.label) ||
                  after->differsIn(*before, 0, 0, after->width, after->height) ||
                  storeState(home()) != stored || browserPages() != pages)
          << "the press changed nothing drawn, nothing stored and opened no page\n"
          << app.report();
      // A dialog the press brought (a way to close it that was not there) is closed by Escape,
      // which takes its Cancel.
      closeDialog(app, controlsBefore);
      if (HasFatalFailure())
        return;
      if (now == screen) {
        // A chooser the press opened on the screen (its choices new): the first choice is
        // pressed next, which closes it as a user would.
        for (const auto& c : app.controls()) {
          if (pressable(c) && !notPressed().count(c.label) && !done.count(c.kind + ":" + c.label) &&
              std::ranges::none_of(controlsBefore,
                                   [&c](const ControlInfo& b) { return b.label == c.label; })) {
            order.insert(order.begin() + static_cast<std::ptrdiff_t>(next), c);
            choices.insert(c.kind + ":" + c.label);
            break;
          }
        }
        continue;
      }
      // A way back (Back, Cancel, Close) left the screen for one it lies on: the caller checks
      // where it led.
      if (now == parent || onTrail(now) || (now.size() < screen.size() && screen.starts_with(now)))
        return;
      // A tab switched (the pressed one now selected): the walk goes on with what it shows.
      if (auto shownNow = app.control(control.label, control.kind);
          shownNow && shownNow->selected) {
        visited.insert(screenKey(now, parent));
        walkShown(app, level, parent, done, cells, cellsPressed, leaveBy);
        return;
      }
      if (!opened) {
        // A state of the same screen (the session setup over the Activity page, a map enlarged)
        // shows controls of its own: walked once like a screen, then left by Escape.
        walkScreen(app, screen, level + 1, "state of " + screenKey(screen, parent) + ": " + now,
                   control.label);
        if (HasFatalFailure())
          return;
        if (app.screens() == screen || sameScreenOtherState(app.screens(), screen)) {
          pressFlowEnds(app, control, screen);
          if (HasFatalFailure())
            return;
          screen = app.screens();
          continue;
        }
        ASSERT_TRUE(pressKey(app, "Escape"));
        EXPECT_TRUE(
            app.waitUntil([&] { return app.screens() == screen; }, std::chrono::seconds(10)))
            << "Escape does not leave the state the press brought\n"
            << app.report();
        screen = app.screens();
        continue;
      }
      walkScreen(app, screen, level + 1);
      if (HasFatalFailure())
        return;
      if (auto back = leaveTo(app, screen); !back) {
        // A step of a flow took this screen's place (a manual entry's Next, the after-session
        // screen's Done): Escape ends the flow where it began, a screen the walk came through.
        if (onTrail(app.screens())) {
          noteFlowEnd(screen, parent, level, control, order, next, done);
          return;
        }
        FAIL() << back.message();
      }
    }
  }

  // A flow ended (a workout chosen) with choices of the screen it ended from not pressed: the
  // screen's choices, then the row of the state that opened that screen.
  void noteFlowEnd(const std::string& screen,
                   const std::string& parent,
                   int level,
                   const ControlInfo& control,
                   const std::vector<ControlInfo>& order,
                   size_t next,
                   const std::set<std::string>& done) {
    if (flowEnd && !flowEnd->row && screen == flowEnd->parent) {
      flowEnd->row = control;
      return;
    }
    if (flowEnd)
      return;
    FlowEnd end{screen, parent, level, {}, std::nullopt};
    for (auto c = order.begin() + static_cast<std::ptrdiff_t>(next); c != order.end(); ++c) {
      if (endsFlow().count(c->label) && pressable(*c) && !done.count(c->kind + ":" + c->label))
        end.choices.push_back(*c);
    }
    if (!end.choices.empty())
      flowEnd = std::move(end);
  }

  // The ending choices a flow left unpressed, each in a turn of its own: the state opened again
  // by `opener`, its row found where it was (its label now the workout chosen), the choice
  // pressed and a screen it opens walked. Each turn ends on `page` with the row's label changed.
  void pressFlowEnds(AppWindow& app, const ControlInfo& opener, const std::string& page) {
    if (!flowEnd || !flowEnd->row || flowEnd->replayed)
      return;
    flowEnd->replayed = true;
    const FlowEnd& end = *flowEnd;
    const auto rowNow = [&]() -> std::optional<ControlInfo> {
      for (const auto& c : app.controls()) {
        if (c.kind == end.row->kind && c.x == end.row->x && c.y == end.row->y &&
            c.width == end.row->width && c.height == end.row->height)
          return c;
      }
      return std::nullopt;
    };
    std::string label;
    // Whether the turn before ended the setup with a workout chosen (a screen walked and left
    // by its way back chose none).
    bool chose = false;
    for (size_t turn = 0; turn <= end.choices.size(); ++turn) {
      const std::string what =
          turn < end.choices.size() ? "\"" + end.choices[turn].label + "\"" : "the last one";
      SCOPED_TRACE("a workout chosen again: " + what);
      ASSERT_TRUE(press(app, opener.label, opener.kind));
      const auto row = rowNow();
      ASSERT_TRUE(row) << "the setup's workout row is gone\n" << app.report();
      if (chose) {
        EXPECT_NE(row->label, label) << "the row does not show the workout chosen\n"
                                     << app.report();
      }
      label = row->label;
      if (turn == end.choices.size()) {
        ASSERT_TRUE(press(app, opener.label, opener.kind));
        break;
      }
      const ControlInfo& choice = end.choices[turn];
      ASSERT_TRUE(press(app, row->label, row->kind));
      ASSERT_TRUE(
          app.waitUntil([&] { return app.screens() == end.screen; }, std::chrono::seconds(10)))
          << "the row does not open the workout overview again\n"
          << app.report();
      ASSERT_TRUE(press(app, choice.label, choice.kind));
      pressed.push_back(choice.kind + " \"" + choice.label + "\" (level " +
                        std::to_string(end.level) + ", again, " + secondsSinceStart() + ")");
      ASSERT_TRUE(app.waitForRestOrLoop()) << app.report();
      const auto atPage = [&] {
        return app.screens() == page || sameScreenOtherState(app.screens(), page);
      };
      if (app.screens() != end.screen && app.screens() != end.parent && !atPage()) {
        trail.push_back(end.parent);
        trail.push_back(end.screen);
        walkScreen(app, end.screen, end.level + 1);
        trail.pop_back();
        trail.pop_back();
        if (HasFatalFailure())
          return;
      }
      chose = atPage();
      // The basic workout goes back to the setup, its row showing it; the setup's button
      // leaves it. A screen left by its way back is left by Escape.
      if (app.screens() == end.parent) {
        const auto basic = rowNow();
        ASSERT_TRUE(basic) << app.report();
        EXPECT_NE(basic->label, label) << "the row does not show the workout chosen\n"
                                       << app.report();
        ASSERT_TRUE(press(app, opener.label, opener.kind));
      }
      for (int step = 0; step < 3 && !atPage(); ++step)
        ASSERT_TRUE(pressKey(app, "Escape"));
      ASSERT_TRUE(atPage()) << "choosing " << what << " does not end on the Activity page\n"
                            << app.report();
    }
  }

  // Presses a control that starts a search, waits for the running search to show its stop
  // control and stops the search with it: the screen rests again where the search began.
  static ::testing::AssertionResult pressSearch(AppWindow& app,
                                                const ControlInfo& control,
                                                const std::string& stop) {
    // The running search shows the stop control where the start control was.
    const auto stopShown = [&] {
      return std::ranges::any_of(app.controls(), [&](const ControlInfo& c) {
        return c.label == stop && c.kind == control.kind && c.x == control.x && c.y == control.y &&
               c.width == control.width && c.height == control.height;
      });
    };
    app.click(control.centerX(), control.centerY());
    if (!app.waitUntil(stopShown, std::chrono::seconds(10)))
      return ::testing::AssertionFailure()
             << "\"" << control.label << "\" shows no search that \"" << stop << "\" stops\n"
             << app.report();
    app.click(control.centerX(), control.centerY());
    if (!app.waitForRestOrLoop())
      return ::testing::AssertionFailure() << "no rest after \"" << stop << "\"\n" << app.report();
    if (!app.control(control.label, control.kind))
      return ::testing::AssertionFailure() << "\"" << stop << "\" does not end the search\n"
                                           << app.report();
    return ::testing::AssertionSuccess();
  }

  // The label of a button that closes a dialog and was not among `before`.
  static std::optional<std::string> closedBy(AppWindow& app,
                                             const std::vector<ControlInfo>& before) {
    for (const char* label : {"OK", "Okay", "Cancel"}) {
      if (app.control(label, "button") &&
          std::ranges::none_of(before, [label](const ControlInfo& c) { return c.label == label; }))
        return label;
    }
    return std::nullopt;
  }

  // Closes by Escape a dialog that is up now and was not among `before`. A dialog's choice that
  // leads on (the No Twitter Account alert's Connect) is pressed instead, once in the walk.
  void closeDialog(AppWindow& app, const std::vector<ControlInfo>& before) {
    auto dialog = closedBy(app, before);
    if (!dialog)
      return;
    for (const auto& [label, effect] : dialogChoices()) {
      if (!app.control(label, "button") ||
          std::ranges::any_of(before, [&](const ControlInfo& c) { return c.label == label; }) ||
          !choicesPressed.insert(label).second)
        continue;
      SCOPED_TRACE("pressing \"" + label + "\" in a dialog: " + effect);
      const auto pages = browserPages();
      ASSERT_TRUE(press(app, label, "button"));
      pressed.push_back("dialog button \"" + label + "\" (" + secondsSinceStart() + ")");
      EXPECT_TRUE(app.waitUntil([&] { return browserPages() != pages; }, std::chrono::seconds(20)))
          << "no page given to the browser\n"
          << app.report();
      EXPECT_FALSE(app.control(*dialog, "button")) << app.report();
      return;
    }
    ASSERT_TRUE(pressKey(app, "Escape"));
    EXPECT_TRUE(
        app.waitUntil([&] { return !app.control(*dialog, "button"); }, std::chrono::seconds(10)))
        << "Escape does not close the dialog\n"
        << app.report();
  }

  // Escape, as often as screens were opened on top, until `screen` shows again.
  static ::testing::AssertionResult leaveTo(AppWindow& app, const std::string& screen) {
    for (int step = 0; step < 3 && app.screens() != screen; ++step) {
      if (auto left = pressKey(app, "Escape"); !left)
        return left;
    }
    if (app.screens() != screen)
      return ::testing::AssertionFailure() << "Escape does not lead back to " << screen << "\n"
                                           << app.report();
    return ::testing::AssertionSuccess();
  }

  // Whether the walk came through that screen to the one it walks now, or it is the section's
  // screen in a state a step chose (the Activity page showing the workout a setup chose).
  bool onTrail(const std::string& screen) const {
    return !trail.empty() &&
           (std::find(trail.begin(), trail.end() - 1, screen) != trail.end() - 1 ||
            (trail.size() > 1 && sameScreenOtherState(screen, trail.front())));
  }
  // Two states of one screen: the same controllers but one shown inside it (the map or the
  // workout on the Activity page).
  static bool sameScreenOtherState(const std::string& a, const std::string& b) {
    const auto x = controllerNames(a), y = controllerNames(b);
    std::vector<std::string> onlyX, onlyY;
    std::ranges::set_difference(x, y, std::back_inserter(onlyX));
    std::ranges::set_difference(y, x, std::back_inserter(onlyY));
    return onlyX.size() <= 1 && onlyY.size() <= 1 && x.size() > 2;
  }

  // Seconds since the walk began, for its summary.
  std::string secondsSinceStart() const {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::steady_clock::now() - startedAt)
                              .count()) +
           " s";
  }

  // The screens walked (by their controllers on top), for the walk to walk each once, and the
  // screens the walk is in now, outermost first.
  std::set<std::string> visited;
  std::vector<std::string> trail;
  // The dialog choices pressed so far.
  std::set<std::string> choicesPressed;
  OAuth1ServerDouble twitter{server, {}};
  const std::chrono::steady_clock::time_point startedAt = std::chrono::steady_clock::now();
  // What the walk pressed, what was gone when its turn came, the screens it walked and those too
  // deep to walk, for its summary.
  std::vector<std::string> pressed, gone, walked, tooDeep;
  // The first flow that ended with choices of its screen unpressed: that screen, the state's
  // screen under it, the level it was walked at, the choices and the state's row that opened it.
  struct FlowEnd {
    std::string screen, parent;
    int level = 0;
    std::vector<ControlInfo> choices;
    std::optional<ControlInfo> row;
    bool replayed = false;
  };
  std::optional<FlowEnd> flowEnd;
};

TEST_F(ScreenWalkWindowTest, EveryControlOfEverySectionAnswersAndEveryScreenIsLeftByEscape) {
  auto launched = launch({}, appEnvironment());
  AppWindow& app = *launched;
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(reached(app, "VXMainPageViewController"));
  ASSERT_TRUE(pastHints(app));
  for (const auto& section : sections()) {
    if (const char* only = std::getenv("KV_WALK_ONLY"); only && *only && section != only)
      continue;
    SCOPED_TRACE(section);
    ASSERT_TRUE(press(app, "Menu", "bar-button"));
    ASSERT_TRUE(press(app, section, "cell"));
    walkScreen(app);
    // A screen the section showed over its own (the story list's intro tour) was walked and
    // closed: the section's screen under it is walked next.
    for (int under = 0;
         under < 2 && !HasFatalFailure() && !visited.count(screenKey(app.screens(), {})); ++under)
      walkScreen(app);
    if (HasFatalFailure())
      break;
  }
  // The last section's drawer button opens the drawer too, which leads back to Activity.
  if (!HasFatalFailure()) {
    SCOPED_TRACE("back from the last section");
    ASSERT_TRUE(press(app, "Menu", "bar-button"));
    ASSERT_TRUE(press(app, "Activity", "cell"));
    ASSERT_TRUE(reached(app, "VXMainPageViewController"));
  }
  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
  // The connect buttons of Social Sharing and Partner Accounts open their sign-ins in the browser,
  // Twitter's through the No Twitter Account alert.
  const char* only = std::getenv("KV_WALK_ONLY");
  // Story Running shows its stories: the intro tour over the list the first time, a story's page.
  if (!only || !*only || std::string(only) == "Story Running") {
    for (const char* screen : {"VXStoryRunListViewController VXStoryRunInfoViewController",
                               "PageViewController VXStoryRunViewController"})
      EXPECT_TRUE(std::ranges::any_of(walked, [screen](const std::string& w) {
        return w.find(screen) != std::string::npos;
      })) << screen;
  }
  if (!only || !*only) {
    for (const std::string& signIn : {std::string("https://www.facebook.com/dialog/oauth?"),
                                      std::string("https://www.myfitnesspal.com/oauth2/authorize?"),
                                      server.url("/oauth/authorize?oauth_token=")})
      EXPECT_NE(browserPagesText().find(signIn), std::string::npos) << signIn;
  }
  std::cout << "pressed " << pressed.size() << " controls:";
  for (const auto& p : pressed)
    std::cout << "\n  " << p;
  std::cout << "\nwalked " << walked.size() << " screens:";
  for (const auto& w : walked)
    std::cout << "\n  " << w;
  std::cout << "\ntoo deep to walk: " << tooDeep.size();
  for (const auto& t : tooDeep)
    std::cout << "\n  " << t;
  std::cout << "\ngone before their turn: " << gone.size();
  for (const auto& g : gone)
    std::cout << "\n  " << g;
  std::cout << "\npages given to the browser:\n" << browserPagesText() << std::endl;
}

// The photo strip of a session's pictures tab takes its taps (no clear header lies over it): a
// session without a photo is offered one by "Add Photo", and Escape cancels the offer.
TEST_F(ScreenWalkWindowTest, APicturesTabOffersAPhotoAndEscapeCancelsTheOffer) {
  auto launched = launch();
  AppWindow& app = *launched;
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(reached(app, "VXMainPageViewController"));
  ASSERT_TRUE(pastHints(app));
  ASSERT_TRUE(press(app, "Menu", "bar-button"));
  ASSERT_TRUE(press(app, "History", "cell"));
  ASSERT_TRUE(reached(app, "VXHistoryViewController"));
  std::optional<ControlInfo> session;
  for (const auto& c : app.controls())
    if (c.kind == "cell" && !c.label.empty() && (!session || c.y < session->y))
      session = c;
  ASSERT_TRUE(session) << app.report();
  ASSERT_TRUE(pressFor(app, session->label, "VXSessionDetailMainViewController"));
  ASSERT_TRUE(press(app, "Pictures", "button"));
  const auto stored = storeState(home());
  // A first-use hint over the strip may take the first tap.
  for (int attempt = 0; attempt < 2 && !app.control("Choose Photo"); ++attempt) {
    ASSERT_TRUE(press(app, "Add Photo"));
    (void)app.waitForControl("Choose Photo", "", std::chrono::seconds(5));
  }
  ASSERT_TRUE(app.control("Choose Photo")) << "no offer of a photo\n" << app.report();
  ASSERT_TRUE(pressKey(app, "Escape"));
  EXPECT_FALSE(app.control("Choose Photo")) << app.report();
  EXPECT_TRUE(app.control("Add Photo")) << app.report();
  EXPECT_EQ(storeState(home()), stored);
  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
}

// The photos stored with sessions, and the newest one's file name.
std::string storedPhotos(const fs::path& home) {
  return queryStore(home, "VXCoreDataGeoImage",
                    "SELECT COUNT(*) || ',' || IFNULL((SELECT fileName FROM VXCoreDataGeoImage "
                    "ORDER BY Z_PK DESC LIMIT 1), '') FROM VXCoreDataGeoImage")
      .value_or("");
}

// The store files of the user's data (sessions, photos, profile): the rule engine's event store
// beside them notes each screen shown.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> userStores(
    const fs::path& home) {
  auto state = storeState(home);
  std::erase_if(state, [](const auto& entry) {
    return entry.first.find("Application Support") == std::string::npos;
  });
  return state;
}

// Whether a file of that name lies anywhere under `home`.
bool fileUnder(const fs::path& home, const std::string& name) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(home, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->path().filename() == fs::path(name).filename() && it->is_regular_file(ec))
      return true;
  return false;
}

// A session's pictures tab, opened from the history's topmost session.
::testing::AssertionResult openPicturesOfTopSession(AppWindow& app) {
  if (auto step = press(app, "Menu", "bar-button"); !step)
    return step;
  if (auto step = press(app, "History", "cell"); !step)
    return step;
  if (auto step = reached(app, "VXHistoryViewController"); !step)
    return step;
  std::optional<ControlInfo> session;
  for (const auto& c : app.controls())
    if (c.kind == "cell" && !c.label.empty() && (!session || c.y < session->y))
      session = c;
  if (!session)
    return ::testing::AssertionFailure() << "no session in the history\n" << app.report();
  if (auto step = pressFor(app, session->label, "VXSessionDetailMainViewController"); !step)
    return step;
  // A first-use hint over the page (a tap on the map) is closed by its Close button.
  if (!app.control("Pictures", "button") && app.control("Close", "button")) {
    if (auto step = press(app, "Close", "button"); !step)
      return step;
  }
  return press(app, "Pictures", "button");
}

// "Add Photo" on the strip until the sheet offers "Choose Photo" (a first-use hint over the strip
// may take the first tap), then "Choose Photo": the desktop's photo chooser lists the library.
::testing::AssertionResult openPhotoChooser(AppWindow& app, const std::string& photo) {
  for (int attempt = 0; attempt < 2 && !app.control("Choose Photo"); ++attempt) {
    if (auto step = press(app, "Add Photo"); !step)
      return step;
    (void)app.waitForControl("Choose Photo", "", std::chrono::seconds(5));
  }
  if (auto step = press(app, "Choose Photo"); !step)
    return step;
  if (!app.waitForControl(photo, "image"))
    return ::testing::AssertionFailure() << "the chooser does not list " << photo << "\n"
                                         << app.report();
  if (!app.waitForRestOrLoop())
    return ::testing::AssertionFailure() << "no rest in the chooser\n" << app.report();
  return ::testing::AssertionSuccess();
}

class PhotoWindowTest : public ScreenWalkWindowTest {
 protected:
  void SetUp() override {
    ScreenWalkWindowTest::SetUp();
    if (IsSkipped())
      return;
    platform::graphics::Bitmap bitmap(640, 480);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        bitmap.setPixel(x, y,
                        platform::graphics::Color::hsba(0.55 + x / 4000.0, 0.6, 0.4 + y / 1200.0)
                            .premultipliedArgb());
    auto jpeg = platform::graphics::encodeJpeg(bitmap, 0.9);
    ASSERT_TRUE(jpeg);
    fs::create_directories(library());
    ASSERT_TRUE(platform::writeFileAtomically((library() / kPhoto).string(), *jpeg));
  }
  fs::path library() const { return dir.path() / "Pictures"; }
  // The app on the home, its photo library the folder above.
  std::unique_ptr<AppWindow> start() {
    auto env = signedInAppEnvironment();
    env.push_back("XDG_PICTURES_DIR=" + library().string());
    return std::make_unique<AppWindow>(home(), std::vector<std::string>{"--server", server.url("")},
                                       env);
  }
  static constexpr const char* kPhoto = "Harbour.jpg";
};

// "Choose Photo" on a session's pictures tab: Cancel in the chooser stores nothing; a photo
// picked there is stored with the session, shown on the strip and still there after a restart.
TEST_F(PhotoWindowTest, APhotoChosenOnThePicturesTabIsStoredAndCancelStoresNothing) {
  const std::string before = storedPhotos(home());
  {
    auto app = start();
    ASSERT_TRUE(app->waitForWindow()) << app->process().errors();
    ASSERT_TRUE(reached(*app, "VXMainPageViewController"));
    ASSERT_TRUE(pastHints(*app));
    ASSERT_TRUE(openPicturesOfTopSession(*app));
    EXPECT_FALSE(app->control("Photo")) << "the session has a photo already\n" << app->report();

    ASSERT_TRUE(openPhotoChooser(*app, kPhoto));
    const auto stored = userStores(home());
    ASSERT_TRUE(press(*app, "Cancel", "bar-button"));
    ASSERT_TRUE(app->waitForControl("Add Photo")) << app->report();
    EXPECT_FALSE(app->control(kPhoto, "image")) << app->report();
    EXPECT_FALSE(app->control("Photo")) << app->report();
    EXPECT_EQ(userStores(home()), stored);
    EXPECT_EQ(storedPhotos(home()), before);

    ASSERT_TRUE(openPhotoChooser(*app, kPhoto));
    ASSERT_TRUE(press(*app, kPhoto, "image"));
    EXPECT_TRUE(app->waitForControl("Photo")) << "the strip does not show the photo\n"
                                              << app->report();
    app->close();
    ASSERT_EQ(app->waitForExit(), 0) << app->process().errors();
  }
  const std::string after = storedPhotos(home());
  ASSERT_EQ(after.substr(0, after.find(',')),
            std::to_string(std::stoi(before.empty() ? "0" : before) + 1))
      << after;
  const std::string file = after.substr(after.find(',') + 1);
  EXPECT_FALSE(file.empty());
  EXPECT_TRUE(fileUnder(home(), file)) << file;

  // Read back after a restart: the strip shows the stored photo.
  auto app = start();
  ASSERT_TRUE(app->waitForWindow()) << app->process().errors();
  ASSERT_TRUE(reached(*app, "VXMainPageViewController"));
  ASSERT_TRUE(pastHints(*app));
  ASSERT_TRUE(openPicturesOfTopSession(*app));
  EXPECT_TRUE(app->waitForControl("Photo", "", std::chrono::seconds(20)))
      << "the stored photo is not shown after a restart\n"
      << app->report();
  app->close();
  EXPECT_EQ(app->waitForExit(), 0) << app->process().errors();
}

}  // namespace
}  // namespace kv::test
