// The newsfeed in the built app's window: the drawer opens it and the first tab's page is asked
// for on the server double.
#include <gtest/gtest.h>

#include "tests/support/app_window.h"
#include "tests/support/homes/logged_in_home.h"
#include "tests/support/logged_in_window_test.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_session_steps.h"
#include "tests/support/window_walkthrough.h"

namespace kv::test {
namespace {

// The built app on a logged-in user's home, against a server double that knows no request unless
// a test teaches it.
class SharingWindowTest : public LoggedInWindowTest {};

TEST_F(SharingWindowTest, DrawerOpensTheNewsfeed) {
  server.post("/mobile/login", Reply::text("ok").setCookie("portal=1; Path=/"));
  server.get("/in-app/*", Reply::text("<title>Friends</title>").withContentType("text/html"));
  const auto home = this->home();
  AppWindow app(home, {"--server", server.url("")});
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForScreen("VXMainPageViewController")) << app.process().errors();
  ASSERT_TRUE(startControlRests(app));

  // The drawer button, then Newsfeed.
  ASSERT_TRUE(openDrawerSection(app, "Newsfeed")) << app.screens();
  ASSERT_TRUE(app.waitForScreen("VXNewsfeedMainViewController")) << app.screens();
  ASSERT_TRUE(app.waitForScreenGone("VXDrawerViewController")) << app.screens();
  // The first tab's page comes from the server double; the stored user has no portal
  // credentials, so no login was sent.
  ASSERT_TRUE(app.waitUntil([&] {
    return !server.requestsTo("/in-app/iphone/kestravon/users/4711/newsfeed/me_and_my_friends")
                .empty();
  })) << app.process().errors();
  EXPECT_TRUE(server.requestsTo("/mobile/login").empty());
  ASSERT_TRUE(app.waitForRestOrLoop()) << app.report();

  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
}

// The newsfeed's first page breaks off mid-answer: once the load has failed the bar shows its
// reload button, drawn, and a click on it asks for the page again, which then loads.
TEST_F(SharingWindowTest, TheReloadButtonAfterAFailedLoadAsksForThePageAgain) {
  const std::string page = "/in-app/iphone/kestravon/users/4711/newsfeed/me_and_my_friends";
  server.onSequence("GET", page,
                    {Reply::text(std::string(4000, 'x')).dropConnection(Reply::Drop::MidBody),
                     Reply::text("<title>Friends</title>").withContentType("text/html")});
  const auto home = this->home();
  AppWindow app(home, {"--server", server.url("")});
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForScreen("VXMainPageViewController")) << app.process().errors();
  ASSERT_TRUE(startControlRests(app));
  ASSERT_TRUE(openDrawerSection(app, "Newsfeed")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXNewsfeedMainViewController")) << app.report();
  ASSERT_TRUE(app.waitUntil([&] { return server.requestsTo(page).size() == 1; }))
      << app.process().errors();

  ASSERT_TRUE(app.waitForControl("Refresh", "bar-button")) << app.report();
  // A timer of the page keeps the app from resting here: the bar is checked once it is listed.
  ASSERT_TRUE(app.waitForRestOrLoop()) << app.report();
  auto shown = app.grab();
  ASSERT_TRUE(shown) << app.report();
  auto reload = app.control("Refresh", "bar-button");
  ASSERT_TRUE(reload) << app.report();
  EXPECT_TRUE(reload->enabled);
  // Its glyph is drawn: the button's frame holds more than the bar's colour.
  const uint32_t bar =
      shown->at(static_cast<int>(reload->x) - 4, static_cast<int>(reload->centerY()));
  int glyph = 0;
  for (int y = static_cast<int>(reload->y); y < static_cast<int>(reload->y + reload->height); ++y)
    for (int x = static_cast<int>(reload->x); x < static_cast<int>(reload->x + reload->width); ++x)
      glyph += shown->at(x, y) != bar ? 1 : 0;
  EXPECT_GT(glyph, 20) << "the reload button is drawn: " << app.report();
  EXPECT_EQ(server.requestsTo(page).size(), 1u);

  ASSERT_TRUE(app.clickControl("Refresh", "bar-button")) << app.report();
  ASSERT_TRUE(app.waitUntil([&] { return server.requestsTo(page).size() == 2; })) << app.report();
  ASSERT_TRUE(app.waitForControl("Refresh", "bar-button")) << "the page loaded: " << app.report();

  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
}

// The portal has nothing for the first tab yet (a page without a word), and the second tab's page
// does not come: each tab says so instead of showing an empty page.
TEST_F(SharingWindowTest, AnEmptyOrMissingNewsfeedPageSaysSo) {
  const std::string feed = "/in-app/iphone/kestravon/users/4711/newsfeed/";
  server.get(feed + "me_and_my_friends",
             Reply::text("<html><body><div></div></body></html>").withContentType("text/html"));
  server.get(feed + "around",
             Reply::text(std::string(4000, 'x')).dropConnection(Reply::Drop::MidBody));
  const auto home = this->home();
  AppWindow app(home, {"--server", server.url("")});
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForScreen("VXMainPageViewController")) << app.process().errors();
  ASSERT_TRUE(startControlRests(app));
  ASSERT_TRUE(openDrawerSection(app, "Newsfeed")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXNewsfeedMainViewController")) << app.report();
  ASSERT_TRUE(app.waitForControl("Nothing here yet", "label")) << app.report();
  EXPECT_TRUE(app.control("There is nothing to show here yet. Check back soon!", "label"))
      << app.report();
  keepWalkthroughPicture(app, "newsfeed-empty");
  ASSERT_TRUE(app.clickControl("Near Me & Live", "button")) << app.report();
  ASSERT_TRUE(app.waitForControl("Newsfeed not loaded", "label")) << app.report();
  keepWalkthroughPicture(app, "newsfeed-failed");
  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
}

// A session recorded in the window, then Done on the after-session screen: the share screen
// comes up and goes again with Close.
TEST_F(SharingWindowTest, AfterSessionShareOpensTheShareScreen) {
  const auto home = this->home();
  AppWindow app(home, {"--server", server.url(""), "--gpx-speed", "5"});
  ASSERT_TRUE(app.waitForWindow()) << app.process().errors();
  ASSERT_TRUE(app.waitForScreen("VXMainPageViewController")) << app.process().errors();
  ASSERT_NO_FATAL_FAILURE(recordASession(app));
  ASSERT_TRUE(app.waitForRestOrLoop()) << app.report();

  // Done offers the share at once (the default): the share screen comes up in its place;
  // Close (the bar's left item) ends both on the way to History. Its preview spinner turns
  // until the server answers: Close is clicked once it stands still.
  ASSERT_TRUE(app.clickControl("Done", "bar-button")) << app.report();
  ASSERT_TRUE(app.waitForScreen("VXShareViewController")) << app.report();
  ASSERT_TRUE(app.clickControl("Close", "bar-button")) << app.report();
  ASSERT_TRUE(app.waitForScreenGone("VXShareViewController")) << app.screens();
  ASSERT_TRUE(app.waitForScreenGone("VXAfterSessionViewController")) << app.screens();

  app.close();
  EXPECT_EQ(app.waitForExit(), 0) << app.process().errors();
}

}  // namespace
}  // namespace kv::test
