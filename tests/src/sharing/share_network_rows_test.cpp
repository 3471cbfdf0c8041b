/*
 * Checks the Facebook and Twitter rows of the share screen in a bare table. attachRows() turns
 * both switches on, attaches the rows, lets the scripted logins finish and stores the choice in
 * the share parameter. What was granted beforehand therefore decides which rows connect, show a
 * name and receive the post. In the login counts, index 0 is Facebook and 1 is Twitter. grant()
 * has to run before attachRows(), because attaching starts the logins.
 */
#include <gtest/gtest.h>

#include <string>

#include "src/sharing/core/vx_share_controller_base.h"
#include "src/sharing/screens/vx_share_network_rows.h"
#include "tests/src/sharing/share_screen_fixture.h"

namespace kv::test {
namespace {

// The network rows alone, serving a bare table: no share screen around them.
class ShareNetworkRowsTest : public ShareScreenTest {
 protected:
  std::shared_ptr<VXShareNetworkRows> attachRows() {
    // The switches start on, as the user left them.
    VXSettings::settings()->set(settings::facebookShareEnabled, true);
    // Set on every call, since an earlier test or case may have stored a switch as off.
    VXSettings::settings()->set(settings::twitterShareEnabled, true);
    controller = std::make_shared<VXShareControllerBase>(
        std::make_shared<VXShareParameter>(VXShareControllerBase::controllerClass()));
    auto rows = std::make_shared<VXShareNetworkRows>(
        controller,
        VXShareNetworkRows::Hooks{[this] { ++connectsStarted; }, [this] { ++changes; }});
    VXRegisterShareCellNibs();
    // The height of 124 fits two rows of 62, so both have a cell that rowCell() can find.
    table = std::make_shared<platform::ui::TableView>(platform::graphics::Rect(0, 0, 375, 124));
    table->registerNibForCellReuseIdentifier(VXSocialMediaTableViewCell::kNibName,
                                             VXSocialMediaTableViewCell::kReuseIdentifier);
    table->setRowHeight(62);
    window->addSubview(table);
    rows->attach(table);
    settle();
    // Comes after settle(), when the logins have answered; a network that is not connected by then
    // is left out of the post.
    rows->storeSharingChoice();
    return rows;
  }
  std::shared_ptr<VXSocialMediaTableViewCell> rowCell(int r) {
    return std::dynamic_pointer_cast<VXSocialMediaTableViewCell>(
        table->cellForRowAtIndexPath(platform::ui::IndexPath::forRow(r, 0)));
  }

  std::shared_ptr<VXShareControllerBase> controller;
  std::shared_ptr<platform::ui::TableView> table;
  int connectsStarted = 0;
  int changes = 0;
};

// Granted networks are logged into again for their names; only those get the post.
TEST_F(ShareNetworkRowsTest, GrantedNetworksConnectAndGetThePost) {
  // All four combinations, to show that neither network depends on the other's permission.
  const struct {
    bool facebook, twitter;
  } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.facebook) + std::to_string(c.twitter));
    grant(c.facebook, c.twitter);
    // The login provider lives through all four cases, so its counts have to start again.
    logins->made.clear();
    auto rows = attachRows();
    EXPECT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(logins->made[0], c.facebook ? 1 : 0);
    EXPECT_EQ(logins->made[1], c.twitter ? 1 : 0);
    // The two names come by different ways: Facebook's from the kit's answer about the user,
    // Twitter's from the login account, with an @ put in front of "anna_runs".
    EXPECT_EQ(rows->facebookUsername(),
              c.facebook ? std::optional<std::string>("Anna Berg") : std::nullopt);
    EXPECT_EQ(rows->twitterUsername(),
              c.twitter ? std::optional<std::string>("@anna_runs") : std::nullopt);
    ASSERT_TRUE(rowCell(0) && rowCell(1));
    EXPECT_EQ(rowCell(0)->socialMediaTitleLabel->text(), "Facebook");
    EXPECT_EQ(rowCell(1)->socialMediaUsernameLabel->text(), c.twitter ? "@anna_runs" : "");
    EXPECT_EQ(controller->shareParameter()->facebookSharingEnabled, c.facebook);
    EXPECT_EQ(controller->shareParameter()->twitterSharingEnabled, c.twitter);
    // This hook fires for Facebook but not for Twitter, so with both granted the count is 1, not
    // 2.
    EXPECT_EQ(connectsStarted, c.facebook ? 1 : 0);
    EXPECT_GE(changes, 2);
    // The next case adds its own table to the same window and expects its counters to start at
    // zero.
    table->removeFromSuperview();
    connectsStarted = changes = 0;
  }
}

// A switch turned off keeps its network out of the post, says so, and is remembered.
TEST_F(ShareNetworkRowsTest, ASwitchTurnedOffTakesItsNetworkOut) {
  grant(true, true);
  auto rows = attachRows();
  changes = 0;
  // Goes through a synthesized touch at the switch's centre, so the control's own event handling
  // is covered as well.
  tap(*rowCell(1)->shareEnabledSwitch);
  EXPECT_EQ(changes, 1);
  // attachRows() stored the choice while both switches were on, so it is stored again after the
  // tap.
  rows->storeSharingChoice();
  EXPECT_TRUE(controller->shareParameter()->facebookSharingEnabled);
  EXPECT_FALSE(controller->shareParameter()->twitterSharingEnabled);
  EXPECT_FALSE(VXSettings::settings()->get(settings::twitterShareEnabled));
}

// Without the app's consumer key Twitter cannot post: its row stays unconnected, granted or not.
TEST_F(ShareNetworkRowsTest, TwitterWithoutConsumerKeyStaysUnconnected) {
  // Replaces the consumer pair that the base SetUp() stores, key and secret alike; the check after
  // the loop confirms it before any row is built.
  for (const char* key : {"SocialConsumerKey.", "SocialConsumerSecret."})
    ASSERT_TRUE(platform::secrets::setServiceKey(
        key + std::string(platform::social::kServiceTypeTwitter), ""));
  ASSERT_FALSE(VXSTwitterLogin::hasConsumerKey());
  grant(false, true);
  auto rows = attachRows();
  // The permission is granted, yet no login is even tried, so the row has no name and the post
  // leaves Twitter out.
  EXPECT_EQ(logins->made[1], 0);
  EXPECT_EQ(rows->twitterUsername(), std::nullopt);
  EXPECT_FALSE(rowCell(1)->connected());
  EXPECT_FALSE(controller->shareParameter()->twitterSharingEnabled);
}

}  // namespace
}  // namespace kv::test
