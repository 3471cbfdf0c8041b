/*
 * Checks the drawer's user header: the name, the pictures and the session totals, for a logged-in
 * user and for nobody. Totals arrive asynchronously: a test stores sessions, asks the header to
 * update, then waits with waitForTotals before reading the labels. The number given to that wait
 * is the count of fetches finished since the header was made, so it rises through a test. User
 * data and totals are refreshed by separate calls, and a change of user shows in the name and
 * pictures once updateUserDataForCurrentUser has run.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/image_io.h"
#include "platform/ui/window.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/shell/vx_drawer_user_view.h"
#include "src/uikit/views/vx_dynamic_blur_view.h"
#include "tests/src/shell/shell_fixture.h"
#include "tests/support/server_double.h"

namespace {

using platform::graphics::Rect;

class DrawerUserViewTest : public kv::test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Fixes the unit before the header exists, so that the expected texts in metres and kilometres
    // hold.
    VXSettings::settings()->set(settings::isMetric, true);
    header = VXDrawerUserView::create(Rect(0, 0, 270, 118));
  }
  void TearDown() override {
    // The header goes first, while what the base fixture provides is still there. As a member it
    // would otherwise live until after TearDown.
    header.reset();
    ShellTest::TearDown();
  }
  // The header hands out its labels as weak pointers. These helpers therefore need a living header
  // that still holds the label; an empty lock() would be dereferenced.
  std::string top() const { return header->topUserStatsLabel.lock()->text(); }
  std::string bottom() const { return header->bottomUserStatsLabel.lock()->text(); }
  std::string name() const { return header->usernameLabel.lock()->text(); }

  std::shared_ptr<VXDrawerUserView> header;
  kv::test::ServerDouble server;
};

TEST_F(DrawerUserViewTest, TheTotalsCountEverySessionAndSumTheirDistance) {
  struct TotalsCase {
    std::vector<double> distances;
    const char* top;
    const char* bottom;
  };
  // The rows cover the plural for none, the singular for one, and the change of unit: 850 stays in
  // metres, while 5000 + 2500 + 4500 = 12000 metres read as 12 km.
  const TotalsCase cases[] = {
      {{}, "0 Activities", "0 m"},
      {{850}, "1 Activity", "850 m"},
      {{5000, 2500, 4500}, "3 Activities", "12 km"},
  };
  // Kept outside the loop and raised before each session is added, so no two sessions share a
  // start time, even across cases.
  std::int64_t start = 1700000000000;
  // The header is the same in all three cases and its count goes on, so they wait for 1, 2 and 3
  // finished fetches.
  size_t fetches = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.top);
    // A fresh user for each case.
    user = VXDatabaseUser::createObject();
    user->setGlobalId(777);
    // Saved before it becomes the current user and before sessions are added.
    ASSERT_TRUE(user->save());
    users->changeCurrentUserTo(user);
    for (double d : c.distances)
      addSession(d, start += 3600000);
    header->updateSessionStatsForCurrentUser();
    ASSERT_TRUE(waitForTotals(*header, ++fetches));
    EXPECT_EQ(top(), c.top);
    EXPECT_EQ(bottom(), c.bottom);
  }
}

// Six requests lead to two fetches. The first starts one; the five that come while it runs merely
// leave a mark, and the end of the first fetch turns that mark into a single new one.
TEST_F(DrawerUserViewTest, ABurstOfRefreshesDuringAFetchGivesOneMoreFetch) {
  addSession(1000, 1700000000000);
  header->updateSessionStatsForCurrentUser();
  EXPECT_TRUE(header->isUpdatingSessionStats());
  // Added after the first fetch has started, so the follow-up fetch is what makes sure that both
  // sessions are counted.
  addSession(2000, 1700003600000);
  for (int i = 0; i < 5; ++i)
    header->updateSessionStatsForCurrentUser();
  EXPECT_TRUE(header->shouldUpdateSessionStatsAfterCurrentUpdate());
  ASSERT_TRUE(waitForTotals(*header, 2));
  // Gives a surplus third fetch time to show itself before the count is compared.
  settle(5);
  EXPECT_EQ(header->finishedSessionStatsUpdates(), 2u);
  EXPECT_FALSE(header->isUpdatingSessionStats());
  EXPECT_EQ(top(), "2 Activities");
  EXPECT_EQ(bottom(), "3 km");
}

TEST_F(DrawerUserViewTest, AFetchEndingAfterALogoutLeavesTheLoggedOutHeader) {
  addSession(4000, 1700000000000);
  header->updateUserDataForCurrentUser();
  header->updateSessionStatsForCurrentUser();
  // The user leaves while the fetch started above is still under way.
  users->changeCurrentUserTo(nullptr);
  header->updateUserDataForCurrentUser();
  // A fetch whose result is dropped still finishes and counts.
  ASSERT_TRUE(waitForTotals(*header, 1));
  EXPECT_EQ(name(), "Not logged in");
  EXPECT_EQ(top(), "Tap to log in to Kestravon");
  EXPECT_TRUE(header->bottomUserStatsLabel.lock()->isHidden());
  // With the lower label hidden the name sits lower: 55 here, against 48 for a logged-in user.
  EXPECT_EQ(header->usernameTopConstraint.lock()->constant(), 55);
  // Another user's fetch that ends after the change does not show either.
  users->changeCurrentUserTo(user);
  header->updateSessionStatsForCurrentUser();
  auto other = VXDatabaseUser::createObject();
  other->setGlobalId(99);
  ASSERT_TRUE(other->save());
  // The fetch was started for the first user and ends under this one, so its total belongs to
  // neither what is shown nor who is logged in.
  users->changeCurrentUserTo(other);
  ASSERT_TRUE(waitForTotals(*header, 2));
  // The text is still that of the logout, because updateUserDataForCurrentUser has not been called
  // since.
  EXPECT_EQ(top(), "Tap to log in to Kestravon");
}

TEST_F(DrawerUserViewTest, TheHeaderShowsTheUserOrTheInvitation) {
  header->updateUserDataForCurrentUser();
  EXPECT_EQ(name(), "Anna");
  EXPECT_EQ(header->usernameTopConstraint.lock()->constant(), 48);
  EXPECT_FALSE(header->bottomUserStatsLabel.lock()->isHidden());
  // No picture address: the default avatar of the user's gender, the blur hidden.
  EXPECT_EQ(header->avatarImageView.lock()->image()->size(),
            platform::graphics::Image::imageNamed("img_default_user_female")->size());
  EXPECT_TRUE(header->blurView.lock()->isHidden());
  ASSERT_TRUE(header->backgroundImageView);
  EXPECT_TRUE(header->backgroundImageView->image());
}

// The header is one control without a title of its own: a screen reader, and a test, know it by
// what it does, the profile for a logged-in user, else the login its text offers.
TEST_F(DrawerUserViewTest, TheHeadersControlIsCalledByWhatItDoes) {
  header->setTargetForSelection([] {});
  header->updateUserDataForCurrentUser();
  EXPECT_EQ(header->selectionButton->accessibilityLabel(), "Profile");
  // Logged out, the spoken label is compared with the visible text first and that text with its
  // wording after, so the two cannot drift apart.
  users->changeCurrentUserTo(nullptr);
  header->updateUserDataForCurrentUser();
  EXPECT_EQ(header->selectionButton->accessibilityLabel(), top());
  EXPECT_EQ(top(), "Tap to log in to Kestravon");
  users->changeCurrentUserTo(user);
  header->updateUserDataForCurrentUser();
  EXPECT_EQ(header->selectionButton->accessibilityLabel(), "Profile");
}

TEST_F(DrawerUserViewTest, APictureThatDoesNotLoadShowsTheDefaultPictures) {
  // Opaque all over, since the top byte is the alpha. A transparent corner in the avatar can then
  // only come from the rounding.
  platform::graphics::Bitmap square(96, 96, 0xff3366cc);
  auto png = platform::graphics::encodePng(square);
  ASSERT_TRUE(png);
  server.get("/avatar.png",
             kv::test::Reply::bytes(std::string(png->begin(), png->end()), "image/png"));
  server.get("/missing.png", kv::test::Reply::withStatus(404));

  user->setImageURLString(server.url("/avatar.png"));
  header->updateUserDataForCurrentUser();
  // The picture loads asynchronously, so the main run loop has to turn until the image is set, for
  // at most 30 seconds.
  ASSERT_TRUE(platform::RunLoop::main().runUntil(
      [&] { return header->avatarImageView.lock()->image() != nullptr; }, 30.0));
  EXPECT_FALSE(header->blurView.lock()->isHidden());
  auto avatar = header->avatarImageView.lock()->image();
  ASSERT_TRUE(avatar);
  // The 96 by 96 picture has been brought to the size of the view that shows it.
  EXPECT_EQ(avatar->size(), header->avatarImageView.lock()->bounds().size);
  // The corners are cut away: the avatar is round.
  EXPECT_EQ(avatar->bitmap().pixel(0, 0) >> 24, 0u);

  user->setImageURLString(server.url("/missing.png"));
  header->updateUserDataForCurrentUser();
  // The avatar already has an image from the first load, so waiting for one would end at once. The
  // blur being hidden again is the sign that the failure was handled.
  ASSERT_TRUE(platform::RunLoop::main().runUntil(
      [&] { return header->blurView.lock()->isHidden(); }, 30.0));
  EXPECT_EQ(header->avatarImageView.lock()->image()->size(),
            platform::graphics::Image::imageNamed("img_default_user_female")->size());
  EXPECT_TRUE(header->backgroundImageView->image());
}

TEST_F(DrawerUserViewTest, SwitchingUnitsFormatsTheDistanceAnew) {
  // Chosen to give a different number in each unit: 3218.7 m are 3.2 km, shown as 3, and 2.0
  // miles.
  addSession(3218.7, 1700000000000);
  header->updateSessionStatsForCurrentUser();
  ASSERT_TRUE(waitForTotals(*header, 1));
  EXPECT_EQ(bottom(), "3 km");
  VXSettings::settings()->set(settings::isMetric, false);
  // No update is requested here: changing the setting is enough to start the second fetch.
  ASSERT_TRUE(waitForTotals(*header, 2));
  EXPECT_EQ(bottom(), "2 mi");
}

TEST_F(DrawerUserViewTest, TheWholeHeaderIsOneTapTargetForTheLastTargetSet) {
  int first = 0, second = 0;
  header->setTargetForSelection([&] { ++first; });
  // Replaces the first target rather than adding to it.
  header->setTargetForSelection([&] { ++second; });
  // Taps are delivered through a window, so the header has to be put into a visible one.
  window = std::make_shared<platform::ui::Window>(Rect(0, 0, 375, 667));
  auto root = std::make_shared<platform::ui::ViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  root->view()->addSubview(header);
  settle(1);
  // The header covers 270 by 118 points from the origin. The two taps lie near opposite corners,
  // so they show that the whole area reacts.
  platform::ui::TouchSynthesizer(*window).tap({30, 20});
  platform::ui::TouchSynthesizer(*window).tap({250, 100});
  settle(1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 2);
}

}  // namespace
