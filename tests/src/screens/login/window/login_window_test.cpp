// The login screens in the built app's window: a fresh home goes from the tour to the start
// screen and types its credentials into the e-mail form.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "tests/support/app_window.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

class LoginWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = AppWindow::unavailableReason(); !reason.empty())
      GTEST_SKIP() << reason;
    server.setFallback([](const RecordedRequest& r) {
      if (endsWith(r.path, "/auth/login"))
        return Reply::json(R"({"userId": 7, "accessToken": "tok-7"})");
      // The user's data, known to the server: nothing is asked after the login.
      const std::string data = R"({"firstName": "Anna", "lastName": "Berg", "gender": "F",
          "height": 1.7, "weight": 60, "isDefaultHeight": false, "isDefaultWeight": false})";
      if (endsWith(r.path, "/users/me"))
        return Reply::json(R"({"userInfo": {"userData": )" + data + "}}");
      if (endsWith(r.path, "/users/7"))
        return Reply::json(R"({"userData": )" + data + "}");
      return Reply::withStatus(404);
    });
  }
  TempDir dir;
  ServerDouble server;
};

TEST_F(LoginWindowTest, FreshHomeGoesThroughTheTourAndLogsInToActivity) {
  AppWindow app(dir.path() / "home", {"--server", server.url("")},
                {"KESTRAVON_APP_SECRET=window-test-secret", "DBUS_SESSION_BUS_ADDRESS=disabled:"});
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForScreen("VXParallaxScrollViewController")) << app.report();
  // Swipe through the tour to its last page, the start screen: across the page's widest text,
  // from its right end to its left.
  for (int i = 0; i < 8 && app.screens().find("VXMainLoginViewController") == std::string::npos;
       ++i) {
    ASSERT_TRUE(app.waitForRest()) << app.report();
    std::optional<ControlInfo> text;
    for (const auto& c : app.controls())
      if (c.kind == "label" && (!text || c.width > text->width))
        text = c;
    ASSERT_TRUE(text) << app.report();
    app.drag(text->x + text->width - 5, text->centerY(), text->x + 5, text->centerY());
  }
  ASSERT_TRUE(app.waitForScreen("VXMainLoginViewController")) << app.report();
  // "Log in" opens the e-mail form; the typed address and password show in its fields, the
  // password as bullets.
  ASSERT_TRUE(app.clickControl("Log in", "button")) << app.report();
  ASSERT_TRUE(app.clickControl("name@example.com", "text-field")) << app.report();
  app.type("anna@example.com");
  ASSERT_TRUE(app.clickControl("Password", "text-field")) << app.report();
  app.type("secret-pw-1");
  ASSERT_TRUE(app.waitForRest()) << app.report();
  EXPECT_TRUE(app.control("anna@example.com", "text-field")) << app.report();
  std::optional<ControlInfo> password;
  for (const auto& c : app.controls())
    if (c.kind == "text-field" && c.label != "anna@example.com")
      password = c;
  ASSERT_TRUE(password) << app.report();
  EXPECT_NE(password->label, "Password") << "the typed password shows";
  EXPECT_EQ(password->label.find("secret"), std::string::npos) << "only as bullets";
  // Return sends the form: the server knows the user, so the app goes on to Activity.
  app.key("Return");
  ASSERT_TRUE(app.waitForScreen("VXMainPageViewController")) << app.screens();
  bool loggedIn = false;
  for (const auto& r : server.requests())
    loggedIn = loggedIn || (endsWith(r.path, "/auth/login") &&
                            r.body.find("anna@example.com") != std::string::npos);
  EXPECT_TRUE(loggedIn);
  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
}

}  // namespace
}  // namespace kv::test
