// The newsfeed in the built app's window: the drawer opens it and the first tab's page is asked
// for on the server double.
#include <gtest/gtest.h>

#include "tests/support/app_window.h"
#include "tests/support/homes/logged_in_home.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

TEST(SharingWindowTest, DrawerOpensTheNewsfeed) {
  if (auto reason = AppWindow::unavailableReason(); !reason.empty())
    GTEST_SKIP() << reason;
  TempDir dir;
  ServerDouble server;
  server.setFallback([](const RecordedRequest&) { return Reply::withStatus(404); });
  server.post("/mobile/login", Reply::text("ok").setCookie("portal=1; Path=/"));
  server.get("/in-app/*", Reply::text("<title>Friends</title>").withContentType("text/html"));
  const auto home = dir.path() / "home";
  seedLoggedInHome(home);
  AppWindow app(home, {"--server", server.url("")});
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForScreen("VXMainPageViewController")) << app.process().errors();
  ASSERT_TRUE(app.waitForStillWindow());

  // The drawer button, then Newsfeed: the fourth row under the header.
  app.click(18, 42);
  ASSERT_TRUE(app.waitForScreen("VXDrawerViewController")) << app.screens();
  ASSERT_TRUE(app.waitForStillWindow());
  app.click(100, 118 + 3 * 48 + 24);
  ASSERT_TRUE(app.waitForScreen("VXNewsfeedMainViewController")) << app.screens();
  ASSERT_TRUE(app.waitForScreenGone("VXDrawerViewController")) << app.screens();
  // The first tab's page comes from the server double; the stored user has no portal
  // credentials, so no login was sent.
  ASSERT_TRUE(app.waitUntil([&] {
    return !server.requestsTo("/in-app/iphone/kestravon/users/4711/newsfeed/me_and_my_friends")
                .empty();
  })) << app.process().errors();
  EXPECT_TRUE(server.requestsTo("/mobile/login").empty());
  ASSERT_TRUE(app.waitForStillWindow());

  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
}

}  // namespace
}  // namespace kv::test
