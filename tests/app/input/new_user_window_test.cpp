// A new user's whole road in the app's window: the first start shows the tour, "Join now" opens
// the registration, every field is filled with the mouse and the keyboard, Join registers at the
// server double and the app goes on to Activity; the profile edited from the drawer keeps its
// change after the app starts again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "tests/support/app_window.h"
#include "tests/support/server_double.h"
#include "tests/support/store_query.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

class NewUserWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = AppWindow::unavailableReason(); !reason.empty())
      GTEST_SKIP() << reason;
    // The server knows no one: the address is free, the registration gives user 8 its token,
    // and the user's data is what was sent.
    server.setFallback([this](const RecordedRequest& r) {
      if (endsWith(r.path, "/auth/checkUserExist"))
        return Reply::json(R"({"exists": false})");
      if (endsWith(r.path, "/auth/register")) {
        std::lock_guard lock(mutex);
        registered = r.json();
        return Reply::json(R"({"userId": 8, "accessToken": "tok-8"})");
      }
      if (endsWith(r.path, "/users/8") || endsWith(r.path, "/users/me")) {
        std::lock_guard lock(mutex);
        const platform::Value data = registered["userData"];
        return Reply::jsonValue(platform::Value::dictionary({{"userData", data}}));
      }
      return Reply::withStatus(404);
    });
  }
  fs::path home() const { return dir.path() / "home"; }
  std::vector<std::string> environment() const {
    return {"KESTRAVON_APP_SECRET=window-test-secret", "DBUS_SESSION_BUS_ADDRESS=disabled:"};
  }
  platform::Value sentRegistration() {
    std::lock_guard lock(mutex);
    return registered;
  }

  TempDir dir;
  ServerDouble server;
  std::mutex mutex;
  platform::Value registered;
};

// Clicks the text field and types into it.
::testing::AssertionResult typeInto(AppWindow& app,
                                    const std::string& field,
                                    const std::string& text) {
  if (auto pressed = press(app, field, "text-field"); !pressed)
    return pressed;
  app.type(text);
  return app.waitForRestOrLoop() ? ::testing::AssertionSuccess()
                                 : ::testing::AssertionFailure() << "typing into " << field << "\n"
                                                                 << app.report();
}

// The tour's title shown at rest: the widest label wholly in the window.
std::optional<ControlInfo> shownTitle(AppWindow& app) {
  std::optional<ControlInfo> title;
  for (const auto& c : app.controls())
    if (c.kind == "label" && c.x >= 0 && c.x + c.width <= 375 && (!title || c.width > title->width))
      title = c;
  return title;
}

// A sideways turn of the wheel (or a touchpad's swipe) moves the tour a whole page, to rest on
// it with its dot: no page is left half-way.
TEST_F(NewUserWindowTest, TheWheelTurnsTheTourAWholePage) {
  AppWindow app(home(), {"--server", server.url("")}, environment());
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(reached(app, "VXParallaxScrollViewController"));
  ASSERT_TRUE(app.waitForRest()) << app.report();
  // The page the dots show as the current one.
  const auto dot = [&app]() -> std::string {
    for (const auto& c : app.controls())
      if (c.kind == "page-control")
        return c.label.substr(0, c.label.find(" of "));
    return "no dots";
  };
  const auto first = shownTitle(app);
  ASSERT_TRUE(first) << app.report();
  EXPECT_EQ(dot(), "page 1") << app.report();
  struct Step {
    int clicks;
    int page;
  };
  // Back from a page at rest, the tour takes its first step back to the page it rests on (as it
  // does the first step of a swipe back); the next turn goes back a page.
  for (const Step step : {Step{1, 2}, Step{3, 3}, Step{-1, 3}, Step{-1, 2}}) {
    SCOPED_TRACE(step.clicks);
    app.scrollSideways(187, 300, step.clicks);
    ASSERT_TRUE(app.waitForRest()) << app.report();
    EXPECT_EQ(dot(), "page " + std::to_string(step.page)) << app.report();
    // The page stands where the first did: its title at the same place, another text.
    const auto title = shownTitle(app);
    ASSERT_TRUE(title) << app.report();
    EXPECT_EQ(title->x, first->x) << title->label;
    EXPECT_NE(title->label, first->label);
  }
  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
}

TEST_F(NewUserWindowTest, RegistersThroughTheFormAndKeepsAnEditedProfile) {
  std::optional<std::string> registeredHeight;
  {
    AppWindow app(home(), {"--server", server.url("")}, environment());
    ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
    ASSERT_TRUE(reached(app, "VXParallaxScrollViewController"));
    // The tour's pages, swiped through to its end, the start screen.
    for (int page = 0; page < 8 && !app.control("Join now", "button"); ++page) {
      auto window = (app.waitForRestOrLoop() ? app.grab() : std::nullopt);
      ASSERT_TRUE(window) << app.report();
      app.drag(window->width * 0.9, window->height / 2.0, window->width * 0.1,
               window->height / 2.0);
      ASSERT_TRUE(app.waitForRestOrLoop()) << app.report();
    }
    ASSERT_TRUE(press(app, "Join now", "button"));
    ASSERT_TRUE(reached(app, "VXLoginRegisterViewController"));

    // The names by the mouse and Tab; the account's rows by the mouse, Tab from row to row and
    // the form's own next key, Return, which leads from the password's repetition to the
    // birthday's wheels.
    ASSERT_TRUE(typeInto(app, "First Name", "Nora"));
    ASSERT_TRUE(pressKey(app, "Tab"));
    app.type("Lind");
    ASSERT_TRUE(press(app, "Female", "button"));
    ASSERT_TRUE(typeInto(app, "E-Mail", "nora@example.com"));
    ASSERT_TRUE(pressKey(app, "Tab"));
    app.type("long-secret-7");
    ASSERT_TRUE(pressKey(app, "Tab"));
    app.type("long-secret-7");
    ASSERT_TRUE(pressKey(app, "Return"));
    keepWalkthroughPicture(app, "new-user-0-typed");

    // The birthday's wheels start one day short of 13 years: three years back on the year wheel
    // (the right one), by the mouse wheel.
    if (!app.control("Birth Date", "picker")) {
      ASSERT_TRUE(press(app, "Birth Date", "cell"));
    }
    ASSERT_TRUE(app.waitForControl("Birth Date", "picker")) << app.report();
    auto wheels = app.control("Birth Date", "picker");
    ASSERT_TRUE(wheels);
    app.scroll(wheels->x + wheels->width * 0.85, wheels->centerY(), 3);
    ASSERT_TRUE(app.waitForRestOrLoop()) << app.report();

    keepWalkthroughPicture(app, "new-user-1-form");
    ASSERT_TRUE(press(app, "Join", "bar-button"));
    keepWalkthroughPicture(app, "new-user-2-joined");
    ASSERT_TRUE(app.waitUntil([&] { return !sentRegistration().isNull(); }))
        << "nothing registered\n"
        << app.report();
    // After the registration the app asks for what it still needs, then goes on to Activity.
    for (int step = 0;
         step < 4 && app.screens().find("VXMainPageViewController") == std::string::npos; ++step) {
      if (app.control("Save", "bar-button"))
        ASSERT_TRUE(press(app, "Save", "bar-button"));
      else if (app.control("Done", "bar-button"))
        ASSERT_TRUE(press(app, "Done", "bar-button"));
      else
        ASSERT_TRUE(app.waitForRestOrLoop()) << app.report();
    }
    ASSERT_TRUE(reached(app, "VXMainPageViewController"));
    const platform::Value sent = sentRegistration()["userData"];
    EXPECT_EQ(sent["firstName"].stringValue(), "Nora");
    EXPECT_EQ(sent["lastName"].stringValue(), "Lind");
    EXPECT_EQ(sent["gender"].stringValue(), "F");
    EXPECT_EQ(sentRegistration()["email"].stringValue(), "nora@example.com");
    EXPECT_EQ(sentRegistration()["password"].stringValue(), "long-secret-7");
    // Three years back from the preset: past the 13-year rule.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const std::int64_t thirteenYears = 13LL * 36525 * 864000;
    EXPECT_LT(std::stoll(sent["birthday"].stringValue()), now - thirteenYears)
        << sent["birthday"].stringValue();

    // The profile from the drawer: the height wheel turned; leaving the profile for Activity
    // keeps it.
    registeredHeight =
        queryStore(home(), "VXCoreDataUser", "SELECT IFNULL(heightInCm, '') FROM VXCoreDataUser");
    ASSERT_TRUE(press(app, "Menu", "bar-button"));
    ASSERT_TRUE(press(app, "Profile", "button"));
    ASSERT_TRUE(press(app, "Height", "cell"));
    ASSERT_TRUE(turnPicker(app, "Height", 0.3, Turn::Drag));
    ASSERT_TRUE(press(app, "Menu", "bar-button"));
    ASSERT_TRUE(press(app, "Activity", "cell"));
    ASSERT_TRUE(reached(app, "VXMainPageViewController"));
    app.close();
    ASSERT_EQ(app.waitForExit(), 0) << app.process().errors();
  }
  const auto height = queryStore(home(), "VXCoreDataUser", "SELECT heightInCm FROM VXCoreDataUser");
  ASSERT_TRUE(height);
  EXPECT_FALSE(height->empty());
  EXPECT_NE(height, registeredHeight) << "the turned height was not stored";

  // Started again: the user is still logged in (Activity, not the login), and the height is
  // kept.
  AppWindow again(home(), {"--server", server.url("")}, environment());
  ASSERT_TRUE(again.waitForWindow()) << again.process().errors();
  ASSERT_TRUE(reached(again, "VXMainPageViewController"));
  EXPECT_EQ(again.screens().find("Login"), std::string::npos) << again.screens();
  again.close();
  ASSERT_EQ(again.waitForExit(), 0) << again.process().errors();
  EXPECT_EQ(queryStore(home(), "VXCoreDataUser", "SELECT heightInCm FROM VXCoreDataUser"), height);
}

}  // namespace
}  // namespace kv::test
