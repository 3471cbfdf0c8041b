/*
 * Drives the share screen and checks what the user sees against what a post would carry. A screen
 * test typically sets the grants, presents the screen, taps a control or calls a delegate method,
 * settles, and then reads both the views and the shared parameter object. Grants, switch choices
 * and the count of appearances outlive a single screen, so tests that present several screens
 * close each one and reset what the next must not inherit. The first two tests need no screen and
 * check static functions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/application.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/controls/text_view.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/rules/hints/vx_hint_bubble.h"
#include "src/sharing/core/vx_external_social_media_channel.h"
#include "src/uikit/views/vx_text_view.h"
#include "tests/src/sharing/share_screen_fixture.h"

namespace kv::test {
namespace {

using platform::ui::IndexPath;

// With the prefix wanted and a first name known, the name and a blank go in front, whether or not
// anyone is logged in. Otherwise a logged-in user's text loses the blanks and tabs at its ends,
// and without a user the text keeps them and its first letter becomes a capital.
TEST(ShareScreenTexts, ServerTextTakesTheFirstNameOrACapitalLetter) {
  const struct {
    const char* server;
    bool loggedIn;
    const char* firstName;
    bool prefix;
    const char* shown;
  } cases[] = {
      {"ran 8 km", true, "Anna", true, "Anna ran 8 km"},
      {"  ran 8 km \t", true, "Anna", false, "ran 8 km"},
      {"ran 8 km", false, "Anna", true, "Anna ran 8 km"},
      {"ran 8 km", true, "", true, "ran 8 km"},
      // No user and no name: the text keeps its blanks, only its first letter changes.
      {"ran 8 km ", false, "", true, "Ran 8 km "},
      {" ran", false, "", true, " ran"},
      {"", false, "", true, ""},
      {"", true, "Anna", true, "Anna"},
      // Line breaks are not blanks: they stay at the ends.
      {"ran\n8 km\n", true, "Anna", true, "Anna ran\n8 km\n"},
      {"über 8 km", false, "", false, "über 8 km"},
  };
  // Three edge cases are easy to break: an empty text with a name gives "Anna" with no blank
  // behind it, a text starting with a blank has no first letter to change, and the ü, being
  // outside ASCII, stays small.
  for (const auto& c : cases)
    EXPECT_EQ(VXShareViewController::shownServerText(c.server, c.loggedIn, c.firstName, c.prefix),
              c.shown)
        << "'" << c.server << "' " << c.loggedIn << " '" << c.firstName << "' " << c.prefix;
}

// A feeling has a stored value and a separate position in the list. Position 1 holds value 5 and
// value 5 leads back to position 1, so the two functions must stay inverse to each other when the
// order changes.
TEST(ShareScreenTexts, FeelingsHaveTheirDisplayOrder) {
  const std::int32_t values[] = {1, 5, 2, 3, 4};
  for (long i = 0; i < 5; ++i) {
    EXPECT_EQ(VXShareFeelingRow::feelingForIndex(i), values[i]);
    EXPECT_EQ(VXShareFeelingRow::indexForFeeling(values[i]), i);
  }
  // Positions outside 0 to 4 give feeling 0, which means none is chosen; in the other direction a
  // value outside 1 to 5 gives position -1.
  for (long outside : {-1L, 5L, 99L})
    EXPECT_EQ(VXShareFeelingRow::feelingForIndex(outside), 0);
  for (std::int32_t outside : {0, 6, -3})
    EXPECT_EQ(VXShareFeelingRow::indexForFeeling(outside), -1);
  // The argument is the stored value here, not the display position: 5 is "Good", which stands at
  // position 1. Value 0 has an empty name, while a value past the last feeling has no name at all.
  EXPECT_EQ(VXShareFeelingRow::feelingNameForIndex(0), "");
  EXPECT_EQ(VXShareFeelingRow::feelingNameForIndex(5), "Good");
  EXPECT_EQ(VXShareFeelingRow::feelingNameForIndex(4), "Injured");
  EXPECT_EQ(VXShareFeelingRow::feelingNameForIndex(6), std::nullopt);
}

TEST_F(ShareScreenTest, PreviewShowsTheFirstNameAndGrowsTheCard) {
  // The text is long enough to need more than one line, otherwise the label would not outgrow its
  // designed height and the card's growth would go untested.
  auto screen = present(
      R"({"generalShareMessage":"ran 5.23 km in 30:45 along the river, past the old mill and back over the bridge"})");
  ASSERT_TRUE(screen);
  auto label = screen->serverMessageLabel.lock();
  EXPECT_EQ(
      label->text(),
      "Anna ran 5.23 km in 30:45 along the river, past the old mill and back over the bridge");
  EXPECT_TRUE(screen->loadIndicator.lock()->isHidden());
  // The card grew by what the label grew beyond its designed 20 points.
  const double labelHeight = constantOf(screen->serverMessageLabelHeightConstraint);
  EXPECT_GT(labelHeight, 30);
  // The card is designed 93 points high around a label of 20. A label of 40 points, for example,
  // makes the card 93 + 40 - 20 = 113 points high.
  EXPECT_DOUBLE_EQ(constantOf(screen->mainInputViewHeightConstraint), 93 + labelHeight - 20);
  EXPECT_DOUBLE_EQ(label->frame().height(), labelHeight);
  // The picture cannot be changed here.
  EXPECT_FALSE(screen->imageButton.lock()->isEnabled());
  EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), screen->shareButtonItem());
  EXPECT_EQ(screen->navigationItem()->leftBarButtonItem()->title, "Close");
}

// Nothing granted: both rows offer Connect, neither network gets the post, Share is off and
// the feeling row is closed; granted networks are logged in again to learn their names.
TEST_F(ShareScreenTest, RowsFollowGrantsNamesAndSwitches) {
  // A network gets the post when it is both granted and chosen. Share is on as soon as one of the
  // two gets it, and the feeling row is 50 points high exactly when Facebook does. In the fourth
  // case Facebook is granted but not chosen, so its flag is off and the row is closed, while
  // Twitter alone keeps Share on.
  const struct {
    bool facebookGranted, twitterGranted;
    bool facebookChoice, twitterChoice;
    bool facebookFlag, twitterFlag, shareEnabled;
    double feelingHeight;
  } cases[] = {
      {false, false, true, true, false, false, false, 0},
      {true, false, true, true, true, false, true, 50},
      {false, true, true, true, false, true, true, 0},
      {true, true, false, true, false, true, true, 0},
      {true, true, true, false, true, false, true, 50},
      {true, true, false, false, false, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.facebookGranted) + std::to_string(c.twitterGranted) +
                 std::to_string(c.facebookChoice) + std::to_string(c.twitterChoice));
    // Grants and choices are written before the screen is presented, because the rows, the flags
    // and the button are checked as they stand right after loading.
    grant(c.facebookGranted, c.twitterGranted);
    VXSettings::settings()->set(settings::facebookShareEnabled, c.facebookChoice);
    VXSettings::settings()->set(settings::twitterShareEnabled, c.twitterChoice);
    auto screen = present();
    ASSERT_TRUE(screen);
    auto facebook = row(*screen, 0);
    auto twitter = row(*screen, 1);
    ASSERT_TRUE(facebook && twitter);
    // Being connected follows the grant and not the switch: a granted network that is switched off
    // still shows its account name.
    EXPECT_EQ(facebook->connected(), c.facebookGranted);
    EXPECT_EQ(twitter->connected(), c.twitterGranted);
    EXPECT_EQ(facebook->socialMediaUsernameLabel->text(), c.facebookGranted ? "Anna Berg" : "");
    EXPECT_EQ(twitter->socialMediaUsernameLabel->text(), c.twitterGranted ? "@anna_runs" : "");
    EXPECT_DOUBLE_EQ(facebook->connectButton->alpha(), c.facebookGranted ? 0 : 1);
    EXPECT_DOUBLE_EQ(twitter->shareEnabledSwitch->alpha(), c.twitterGranted ? 1 : 0);
    EXPECT_EQ(parameter->facebookSharingEnabled, c.facebookFlag);
    EXPECT_EQ(parameter->twitterSharingEnabled, c.twitterFlag);
    EXPECT_EQ(screen->shareButtonItem()->enabled, c.shareEnabled);
    EXPECT_DOUBLE_EQ(constantOf(screen->additionalCollectionViewHeightConstraint), c.feelingHeight);
    // Presenting logs in once for each granted network and not at all for the others. The record
    // is cleared below so that the next case counts from zero.
    EXPECT_EQ(logins->made[0], c.facebookGranted ? 1 : 0);
    EXPECT_EQ(logins->made[1], c.twitterGranted ? 1 : 0);
    logins->made.clear();
    close(*screen);
  }
}

TEST_F(ShareScreenTest, SwitchingFacebookOffIsRememberedForTheNextScreen) {
  grant(true, true);
  auto screen = present();
  ASSERT_TRUE(screen);
  auto facebook = row(*screen, 0);
  ASSERT_TRUE(facebook->shareEnabledSwitch->isOn());
  tap(*facebook->shareEnabledSwitch);
  EXPECT_FALSE(facebook->shareEnabledSwitch->isOn());
  EXPECT_FALSE(parameter->facebookSharingEnabled);
  EXPECT_TRUE(parameter->twitterSharingEnabled);
  // Twitter still gets the post, so losing Facebook closes the feeling row but leaves Share on.
  EXPECT_TRUE(screen->shareButtonItem()->enabled);
  EXPECT_DOUBLE_EQ(constantOf(screen->additionalCollectionViewHeightConstraint), 0);
  EXPECT_FALSE(VXSettings::settings()->get(settings::facebookShareEnabled));
  // Now no network is left to receive the post, which is what turns Share off.
  tap(*row(*screen, 1)->shareEnabledSwitch);
  EXPECT_FALSE(screen->shareButtonItem()->enabled);
  EXPECT_FALSE(VXSettings::settings()->get(settings::twitterShareEnabled));

  close(*screen);
  // The new screen has its own rows, so a switch that starts off can have learnt it from the saved
  // setting alone.
  auto next = present();
  ASSERT_TRUE(next);
  EXPECT_FALSE(row(*next, 0)->shareEnabledSwitch->isOn());
  EXPECT_FALSE(parameter->facebookSharingEnabled);
}

// Connect taps: success shows the account's name, failure, cancel and the reserved status leave
// the row offering Connect.
TEST_F(ShareScreenTest, ConnectOutcomes) {
  for (int network : {0, 1})
    for (int status : {0, 1, 2, 3}) {
      SCOPED_TRACE(std::to_string(network) + " status " + std::to_string(status));
      grant(false, false);
      // This test presents eight screens. Without forgetting the earlier ones, a later screen with
      // nothing granted would count as a second appearance, and the connect hint could get into
      // the pictures compared below.
      forgetAppearances();
      auto screen = present();
      ASSERT_TRUE(screen);
      // The status is scripted after presenting, so it is there for the login that the Connect tap
      // makes.
      logins->statuses[network] = {status};
      // The login library writes the grant when it succeeds.
      if (status == 0)
        grant(network == 0, network == 1);
      // The grant is already written when this picture is taken, so nothing but the tap and its
      // result lies between the two pictures.
      const auto before = picture();
      tap(*row(*screen, network)->connectButton);
      settle();
      // Share, drawn in the bar's right end, turns on with the connection.
      const auto after = picture();
      // Looks for one differing pixel in the area of the Share button, x from 620 to 739 and y
      // from 50 to 119, and leaves both loops at the first one. This checks that the button is
      // really redrawn, which its enabled flag alone would not show.
      bool shareRedrawn = false;
      for (int y = 50; y < 120 && !shareRedrawn; ++y)
        for (int x = 620; x < 740 && !shareRedrawn; ++x)
          shareRedrawn = before.pixel(x, y) != after.pixel(x, y);
      EXPECT_EQ(shareRedrawn, status == 0);
      // One attempt is expected for every status: a failed or cancelled login must not be tried
      // again by itself.
      EXPECT_EQ(logins->made[network], 1);
      auto cell = row(*screen, network);
      EXPECT_EQ(cell->connected(), status == 0);
      const std::string name = network == 0 ? "Anna Berg" : "@anna_runs";
      // After an unsuccessful login the stored name is absent rather than empty; the label turns
      // that absence into an empty text.
      EXPECT_EQ(network == 0 ? screen->networkRows()->facebookUsername()
                             : screen->networkRows()->twitterUsername(),
                status == 0 ? std::optional(name) : std::nullopt);
      EXPECT_EQ(cell->socialMediaUsernameLabel->text(), status == 0 ? name : "");
      EXPECT_EQ(network == 0 ? parameter->facebookSharingEnabled : parameter->twitterSharingEnabled,
                status == 0);
      logins->made.clear();
      close(*screen);
    }
}

// The message goes with the post: the field's hint calls it a Facebook message only while Twitter
// gets none, and follows the Twitter switch.
TEST_F(ShareScreenTest, TheMessageHintNamesWhereTheMessageGoes) {
  // Facebook is not granted in this test, yet the hint names it once Twitter is switched off. The
  // wording depends on Twitter's flag and not on whether Facebook is connected.
  grant(false, true);
  auto screen = present();
  ASSERT_TRUE(screen);
  auto field = screen->userMessageTextView.lock();
  ASSERT_TRUE(field);
  ASSERT_TRUE(parameter->twitterSharingEnabled);
  EXPECT_EQ(field->placeholderText(), "Enter a message");
  auto twitter = row(*screen, 1);
  twitter->shareEnabledSwitch->setOn(false);
  // The event is sent after the value is set, so whoever handles it finds the switch already off.
  twitter->shareEnabledSwitch->sendActionsForControlEvents(platform::ui::kControlEventValueChanged);
  settle();
  EXPECT_FALSE(parameter->twitterSharingEnabled);
  EXPECT_EQ(field->placeholderText(), "Enter a Facebook message");
  close(*screen);
}

// The card takes the room the rows leave: the strip ends at the screen's bottom, the message field
// reaches down the card, and no empty area stays below the rows.
TEST_F(ShareScreenTest, TheCardFillsTheScreenDownToTheRows) {
  auto screen = present();
  ASSERT_TRUE(screen);
  auto card = screen->mainInputView.lock();
  auto field = screen->userMessageTextView.lock();
  auto strip = screen->socialMediaExternalCollectionView.lock();
  ASSERT_TRUE(card && field && strip);
  const auto root = screen->view()->bounds();
  // Frames are relative to each view's own parent. Converting the bounds into the root view's
  // coordinates makes the edges of card, field and strip comparable.
  const auto inRoot = [&](platform::ui::View& v) {
    return v.convertRectToView(v.bounds(), screen->view().get());
  };
  EXPECT_DOUBLE_EQ(inRoot(*strip).maxY(), root.maxY());
  EXPECT_GT(inRoot(*card).height(), root.height() / 2);
  // A margin of 12 points stays below the field: if the card ends at 400, the field ends at 388.
  EXPECT_DOUBLE_EQ(inRoot(*field).maxY(), inRoot(*card).maxY() - 12);
  close(*screen);
}

// An installation without Twitter's consumer key can post nothing to Twitter: a Twitter granted
// before shows Connect (no switch promising a tweet), no login is made, and Connect says why.
TEST_F(ShareScreenTest, WithoutTheTwitterKeyTheRowStaysUnconnectedAndConnectSaysWhy) {
  for (const char* key : {"SocialConsumerKey.", "SocialConsumerSecret."})
    ASSERT_TRUE(platform::secrets::setServiceKey(
        key + std::string(platform::social::kServiceTypeTwitter), ""));
  grant(false, true);
  auto screen = present();
  ASSERT_TRUE(screen);
  EXPECT_FALSE(row(*screen, 1)->connected());
  EXPECT_FALSE(parameter->twitterSharingEnabled);
  EXPECT_TRUE(platform::ui::Dialog::visibleDialogs().empty()) << "nothing said at load";
  tap(*row(*screen, 1)->connectButton);
  settle();
  // The count covers loading and the tap together, so neither may have started a login.
  EXPECT_EQ(logins->made[1], 0);
  EXPECT_FALSE(row(*screen, 1)->connected());
  const auto dialogs = platform::ui::Dialog::visibleDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  auto alert = std::dynamic_pointer_cast<platform::ui::AlertView>(dialogs[0]);
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Couldn't connect to Twitter");
  EXPECT_EQ(alert->message(), "This installation has no Twitter key, so Twitter cannot be used.");
  // Visible dialogs are asked from the class and not from the screen, so an alert left open could
  // outlast this test and be found by another.
  dialogs[0]->dismissWithClickedButtonIndex(dialogs[0]->cancelButtonIndex(), false);
  close(*screen);
}

// The login worked but the user's name could not be learnt: the row shows Connect, so Facebook
// must not get the post behind the hidden switch.
TEST_F(ShareScreenTest, FailedUserRequestKeepsFacebookOff) {
  grant(true, false);
  // This must be set before presenting, because a granted network is logged in and its user's name
  // requested while the screen loads.
  namedKit->failUserRequest = true;
  auto screen = present();
  ASSERT_TRUE(screen);
  EXPECT_FALSE(row(*screen, 0)->connected());
  // The grant stays saved although the row is not connected. The flag, Share and the feeling row
  // must therefore follow the row's state, not the saved grant.
  EXPECT_TRUE(VXSettings::settings()->get(settings::facebookReadPermissionGranted));
  EXPECT_FALSE(parameter->facebookSharingEnabled);
  EXPECT_FALSE(screen->shareButtonItem()->enabled);
  EXPECT_DOUBLE_EQ(constantOf(screen->additionalCollectionViewHeightConstraint), 0);
}

// Closed, the feeling row has two items, and the second shows the chosen feeling. Open, it has a
// single item, the cell with the options. Picking a position in that cell stores the feeling and
// closes the row again.
TEST_F(ShareScreenTest, FeelingRowOpensPicksAndCloses) {
  grant(true, false);
  auto screen = present();
  ASSERT_TRUE(screen);
  auto feelings = screen->additionalOptionsCollectionView.lock();
  ASSERT_EQ(screen->feelingRow()->itemCount(), 2u);
  EXPECT_DOUBLE_EQ(feelings->frame().height(), 50);
  // Item 1 opens the row here and item 0 does so in the loop below, so both items are covered.
  screen->feelingRow()->collectionViewDidSelectItemAtIndexPath(*feelings, IndexPath::forItem(1, 0));
  settle();
  EXPECT_TRUE(screen->feelingRow()->expanded());
  EXPECT_EQ(screen->feelingRow()->itemCount(), 1u);
  EXPECT_EQ(feelings->numberOfItemsInSection(0), 1);
  auto option = std::dynamic_pointer_cast<VXExpandCollectionViewCell>(
      feelings->cellForItemAtIndexPath(IndexPath::forItem(0, 0)));
  ASSERT_TRUE(option);
  // Position is the place in the option cell and feeling is the value that must reach the
  // parameter, so position 1 stores 5. Position -1 takes the choice back: the value becomes 0 and
  // the shown name empty.
  const struct {
    long position;
    std::int32_t feeling;
    const char* name;
  } picks[] = {{4, 4, "Injured"}, {1, 5, "Good"}, {-1, 0, ""}};
  for (const auto& p : picks) {
    SCOPED_TRACE(p.position);
    // In the first round the row is still open from the tap above. Each pick closes it, so the
    // later rounds have to open it again.
    if (!screen->feelingRow()->expanded()) {
      screen->feelingRow()->collectionViewDidSelectItemAtIndexPath(*feelings,
                                                                   IndexPath::forItem(0, 0));
      settle();
    }
    ASSERT_TRUE(screen->feelingRow()->expanded());
    ASSERT_EQ(screen->feelingRow()->itemCount(), 1u);
    // The cell is fetched anew in each round, since closing and opening the row changes its items
    // and an earlier cell may no longer be the one on show.
    option = std::dynamic_pointer_cast<VXExpandCollectionViewCell>(
        feelings->cellForItemAtIndexPath(IndexPath::forItem(0, 0)));
    ASSERT_TRUE(option);
    screen->feelingRow()->collectionViewCellDidSelectPosition(*option, p.position);
    // Closing the row turns view animations off for the whole app and not just for this view. They
    // must be back on once the collapse has settled.
    EXPECT_FALSE(platform::ui::View::areAnimationsEnabled());
    settle();
    EXPECT_TRUE(platform::ui::View::areAnimationsEnabled());
    EXPECT_TRUE(feelings->isUserInteractionEnabled());
    EXPECT_EQ(parameter->feeling, p.feeling);
    EXPECT_EQ(screen->feelingRow()->itemCount(), 2u);
    auto name = std::dynamic_pointer_cast<VXFeelingCollectionViewCell>(
        feelings->cellForItemAtIndexPath(IndexPath::forItem(1, 0)));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->valueLabel->text(), p.name);
    EXPECT_EQ(name->titleLabel->text(), "Feeling");
  }
}

// A collapse cut short by the screen going away still gives the app its animations back.
TEST_F(ShareScreenTest, AnimationsComeBackWhenTheScreenGoesMidCollapse) {
  grant(true, false);
  auto screen = present();
  ASSERT_TRUE(screen);
  auto feelings = screen->additionalOptionsCollectionView.lock();
  screen->feelingRow()->collectionViewDidSelectItemAtIndexPath(*feelings, IndexPath::forItem(0, 0));
  settle();
  auto option = std::dynamic_pointer_cast<VXExpandCollectionViewCell>(
      feelings->cellForItemAtIndexPath(IndexPath::forItem(0, 0)));
  ASSERT_TRUE(option);
  // Starts the collapse and deliberately does not settle, so the test stops at the moment when
  // animations are still off.
  screen->feelingRow()->collectionViewCellDidSelectPosition(*option, 2);
  ASSERT_FALSE(platform::ui::View::areAnimationsEnabled());
  // These local pointers would keep the views and the screen alive. They are dropped first, and
  // cancelling the share then ends the handler's part, so that the screen can go.
  feelings.reset();
  option.reset();
  screen.reset();
  handler->cancelSharing();
  // Checked before settling: the animations must come back with the end of the screen, without
  // waiting for work still queued on the run loop. The check after settling makes sure that such
  // leftover work does not turn them off again.
  EXPECT_TRUE(platform::ui::View::areAnimationsEnabled());
  settle();
  EXPECT_TRUE(platform::ui::View::areAnimationsEnabled());
}

TEST_F(ShareScreenTest, MessageFieldEndsOnReturnAndKeepsEveryChange) {
  auto screen = present();
  ASSERT_TRUE(screen);
  auto field = screen->userMessageTextView.lock();
  ASSERT_TRUE(field->becomeFirstResponder());
  settle();
  field->insertText("Felt strong");
  // The parameter has the text while the field is still being edited, so Share does not depend on
  // the editing having ended.
  EXPECT_EQ(parameter->userMessage, "Felt strong");
  const double oneLine = constantOf(screen->userMessageTextViewHeightConstraint);
  // A line break typed alone means the Return key: it ends the editing and does not enter the
  // text. Breaks inside a longer insertion are kept, as the paste below shows.
  field->insertText("\n");
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_EQ(field->text(), "Felt strong");
  // A pasted text with line breaks is accepted as it is, and the field grows.
  ASSERT_TRUE(field->becomeFirstResponder());
  settle();
  field->insertText(" today.\nNew shoes.\nRiver path.");
  settle();
  EXPECT_EQ(parameter->userMessage, "Felt strong today.\nNew shoes.\nRiver path.");
  EXPECT_GT(constantOf(screen->userMessageTextViewHeightConstraint), oneLine);
  // The card follows the message rather than covering it.
  EXPECT_GE(screen->mainInputView.lock()->frame().height(), field->frame().maxY() + 12);
}

// Share and Close each send the closing summary first, then hand over to the host.
TEST_F(ShareScreenTest, ShareAndCloseSendTheSummaryBeforeTheHost) {
  struct Host : VXShareViewControllerDelegate {
    // Host and observer write into the same vector, so its order tells whether the summary or the
    // host's call came first.
    std::vector<std::string>* log;
    void shareViewControllerWantsToDismiss(VXShareScreen&) override { log->push_back("dismiss"); }
    void shareViewControllerWantsToCancel(VXShareScreen&) override { log->push_back("cancel"); }
  };
  std::vector<std::string> log;
  auto host = std::make_shared<Host>();
  host->log = &log;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifySharingViewClosedWithSummary, nullptr, [&](const platform::Notification& n) {
        log.push_back(std::string("summary canceled ") +
                      (notifications::userObject(n)["canceled"].boolValue() ? "yes" : "no"));
      });
  auto screen = present();
  ASSERT_TRUE(screen);
  screen->setDelegate(host);
  // The host merely logs and does not take the screen away, which lets both endings run on one
  // screen. Share reports canceled "no" and then dismisses; Close reports "yes" and then cancels.
  screen->share();
  screen->cancelShareView();
  EXPECT_EQ(log, (std::vector<std::string>{"summary canceled no", "dismiss", "summary canceled yes",
                                           "cancel"}));
}

// The hint counts appearances of share screens: none the first time, the second time only while
// no network is granted.
TEST_F(ShareScreenTest, ConnectHintOnTheSecondAppearance) {
  const struct {
    bool twitterGranted;
    bool hint;
  } cases[] = {{false, true}, {true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.twitterGranted);
    forgetAppearances();
    // The first screen has nothing granted in either case, so its missing hint comes from the
    // count of appearances and not from a grant.
    grant(false, false);
    auto first = present();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->connectHintBubble());
    close(*first);
    grant(false, c.twitterGranted);
    auto second = present();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->connectHintBubble() != nullptr, c.hint);
    if (c.hint) {
      EXPECT_EQ(second->connectHintBubble()->titleText(), "Share your success");
      // Editing the message hides it.
      second->messageField()->textViewShouldBeginEditing(*second->userMessageTextView.lock());
      settle();
      // The screen still holds the bubble after it is hidden; what shows that it is gone is that
      // it no longer has a superview.
      EXPECT_FALSE(second->connectHintBubble()->superview());
    }
    close(*second);
  }
}

TEST_F(ShareScreenTest, ExternalStripSharesUntilTheScreenIsCoveredOrTheAppReturns) {
  auto screen = present();
  ASSERT_TRUE(screen);
  const auto& channels = screen->externalStrip()->channels();
  auto strip = screen->socialMediaExternalCollectionView.lock();
  // With no channel to offer, the strip must be hidden, and there is no cell left to test.
  if (channels.empty()) {
    EXPECT_TRUE(strip->isHidden());
    return;
  }
  // The channels share the width of 375 points evenly, so three of them would get 125 each.
  EXPECT_DOUBLE_EQ(screen->externalStrip()->cellWidth(),
                   375.0 / static_cast<double>(channels.size()));
  // Sharing is started twice and ended in two ways: first by the screen disappearing, then by the
  // app returning to the foreground. Both must reset the strip to not sharing and index -1,
  // otherwise the second round could not start from a clean state.
  for (int way : {0, 1}) {
    screen->externalStrip()->collectionViewDidSelectItemAtIndexPath(*strip,
                                                                    IndexPath::forItem(0, 0));
    EXPECT_TRUE(screen->externalStrip()->isSharing());
    EXPECT_EQ(screen->externalStrip()->currentIndex(), 0);
    auto cell = std::dynamic_pointer_cast<VXSocialMediaExternalCollectionViewCell>(
        strip->cellForItemAtIndexPath(IndexPath::forItem(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->loadingIndicatorVisible());
    if (way == 0)
      screen->viewWillDisappear(false);
    else
      platform::NotificationCenter::defaultCenter().post(
          platform::kUIApplicationWillEnterForegroundNotification);
    settle();
    EXPECT_FALSE(screen->externalStrip()->isSharing());
    EXPECT_EQ(screen->externalStrip()->currentIndex(), -1);
  }
}

// Share on the screen: the post content is asked with the user's message, and the Facebook post
// goes out.
TEST_F(ShareScreenTest, ShareSendsTheMessageToTheServer) {
  grant(true, false);
  handler->facebookAppId = "1234";
  // The active session already carries publish_actions and a token, so the post has what it needs
  // without another login.
  namedKit->session = VXSFacebookKit::ActiveSession{true, {"email", "publish_actions"}, "fbtok"};
  auto screen = present(
      R"({"generalShareMessage":"ran 5.23 km","facebook":{"post":{"message":"5.23 km!"}}})");
  ASSERT_TRUE(screen);
  auto field = screen->userMessageTextView.lock();
  ASSERT_TRUE(field->becomeFirstResponder());
  field->insertText("Windy today");
  screen->share();
  // Two requests are awaited because the preview text is asked for as well. The last one belongs
  // to Share and must carry the user's message.
  ASSERT_TRUE(settleUntil([&] { return postContentRequests() >= 2; }));
  const auto requests = server.requestsTo(kSessionPostContentPath);
  EXPECT_NE(requests.back().body.find("Windy today"), std::string::npos) << requests.back().body;
  EXPECT_TRUE(settleUntil([&] {
    // A request to "me" asks for the user's name, so it does not count as the post; the wait ends
    // at a request to another path.
    return !namedKit->graphRequests.empty() && namedKit->graphRequests.back().path != "me";
  }));
}

}  // namespace
}  // namespace kv::test
