/*
 * Drives a story's detail page by pressing its buttons, and checks labels, alerts, notifications
 * and analytics. The fixture surrounds the page with recorded analytics, a clock the test can
 * advance, and a factory that hands out fake preview players, which a test then steers to ready or
 * failed. showPage() builds the page from the storyboard; after a press, settle() or advance()
 * lets pending work run before the result is read. The story objects come from module and are
 * shared with the page, so a test can change a story's language, audio or position and watch the
 * page follow.
 */
#include <gtest/gtest.h>

#include "platform/analytics/analytics_fake.h"
#include "platform/foundation/user_defaults.h"
#include "platform/messageui/mail_compose_view_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/stories/screens/vx_story_run_page_notifications.h"
#include "src/stories/screens/vx_story_run_view_controller.h"
#include "src/stories/screens/vx_you_tube_video_player_view_controller.h"
#include "src/uikit/alert/vx_alert_view.h"
#include "src/voice/vx_voice_notifications.h"
#include "tests/src/stories/fake_story_player.h"
#include "tests/src/stories/story_screen_fixture.h"
#include "tests/support/notification_names.h"

namespace kv::test {
namespace {

// The preview player factory, the shared reachability module and the analytics services are
// global. TearDown puts them back, or they would reach into the next test.
class StoryDetailScreenTest : public StoryScreenTest {
 protected:
  void SetUp() override {
    StoryScreenTest::SetUp();
    analytics.install();
    // The page gets its preview players from here. Keeping them in previews lets a test steer the
    // very object the page uses, and a length of 30 seconds makes the ring's progress easy to
    // reckon.
    VXStoryRunViewController::setPreviewPlayerFactory([this](const std::string& address) {
      previews.push_back(std::make_shared<FakeStoryPlayer>(address));
      previews.back()->length = 30;
      return previews.back();
    });
  }
  void TearDown() override {
    // The factory captures this fixture, so it must be gone before the fixture is.
    VXStoryRunViewController::setPreviewPlayerFactory(nullptr);
    // A test may have set no module, hence the check before clearing it.
    if (auto reachability = VXInternetReachabilityModule::sharedModule())
      reachability->setSharedInstance(nullptr);
    platform::analytics::Services::reset();
    StoryScreenTest::TearDown();
  }

  // The page of a story as the pager makes it, shown in a navigation controller.
  std::shared_ptr<VXStoryRunViewController> showPage(const std::string& key) {
    auto storyboard = platform::ui::Storyboard::storyboardWithName("VXStoryRunStoryboard");
    auto page = std::dynamic_pointer_cast<VXStoryRunViewController>(
        storyboard->instantiateViewControllerWithIdentifier("VXStoryRunViewController"));
    EXPECT_TRUE(page);
    // Set before show(), so that the story is there when the page appears.
    page->setStoryRun(module->storyRunForKey(key));
    show(std::make_shared<platform::ui::NavigationController>(page));
    settle(1);
    return page;
  }
  // Moves the clock and then runs the loop, so that timers and callbacks that have come due take
  // effect before the caller looks.
  void advance(double seconds) {
    clock.advance(seconds);
    platform::RunLoop::main().runUntilIdle();
  }
  // The events filed under "usage" as text, for example "event:StoryRun.Prelisten".
  std::vector<std::string> usageEvents() { return analytics.summary("usage"); }

  platform::analytics::FakeAnalytics analytics;
  std::vector<std::shared_ptr<FakeStoryPlayer>> previews;
};

TEST_F(StoryDetailScreenTest, ShowsTheStoryAndLooksAsDrawn) {
  auto page = showPage("story_run_adventure_1");
  EXPECT_EQ(page->titleLabel->text(), "The Lost Lighthouse");
  // The trailing separator is part of this label's own text.
  EXPECT_EQ(page->durationLabel->text(), "38 min | ");
  EXPECT_EQ(page->speakerValueLabel->text(), "Daniel Hart");
  EXPECT_EQ(page->authorValueLabel->text(), "Mara Lindqvist");
  EXPECT_EQ(page->speakerDescriptionLabel->text(), "Speaker:");
  // No audio has been placed for this story, so the button offers the download and not the start.
  EXPECT_EQ(page->startButton->currentTitle(), "Download");
  EXPECT_TRUE(page->downloadProgressContainerView->isHidden());
  EXPECT_TRUE(page->englishButton->isSelected());
  // The language not chosen is a readable grey choice, the chosen one in the tint.
  EXPECT_EQ(page->germanButton->alpha(), 1);
  EXPECT_EQ(page->germanButton->titleLabel()->textColor(),
            *VXStyleSheet::globalStyleSheet()->fontColorGrey());
  EXPECT_EQ(page->englishButton->titleLabel()->textColor(),
            *VXStyleSheet::globalStyleSheet()->tintColor());
  EXPECT_FALSE(page->playVideoButton->isHidden());
  // Covers the layout that the checks above do not reach, so an intended change to the page's look
  // needs a new reference picture.
  EXPECT_TRUE(matchesReference(picture(), "stories", "story_detail.png", 6));
}

// The language decides the narration: its download state, speaker and trailer.
TEST_F(StoryDetailScreenTest, LanguageSwitchFollowsTheNarration) {
  // The audio is placed while German is selected, and English is put back before the page opens.
  // The story is then downloaded in German but not in English, which is why the two cases below
  // expect different button titles.
  auto fantasy = module->storyRunForKey("story_run_fantasy_1");
  fantasy->selectedLanguage = VXStoryRunLanguageGerman;
  placeAudio(fantasy);
  fantasy->selectedLanguage = VXStoryRunLanguageEnglish;
  auto page = showPage("story_run_fantasy_1");
  // The member pointer lets one loop press either button. German comes first because the page
  // opens in English, so both presses really change the language.
  struct Case {
    void (VXStoryRunViewController::*press)();
    std::uint64_t language;
    const char* title;
    const char* speaker;
    bool trailerHidden;
  } cases[] = {
      {&VXStoryRunViewController::germanButtonPressed, VXStoryRunLanguageGerman, "Start Story Run",
       "Lena Brandt", true},  // an empty trailer id counts as none
      {&VXStoryRunViewController::englishButtonPressed, VXStoryRunLanguageEnglish, "Download",
       "Grace Holloway", false},
  };
  for (const auto& c : cases) {
    ((*page).*c.press)();
    // The choice is written to the shared story and not just shown on the page.
    EXPECT_EQ(fantasy->selectedLanguage, c.language);
    EXPECT_EQ(page->startButton->currentTitle(), c.title);
    EXPECT_EQ(page->speakerValueLabel->text(), c.speaker);
    EXPECT_EQ(page->playVideoButton->isHidden(), c.trailerHidden);
    // The icon is a view of its own beside the button, so it has to be hidden along with it.
    EXPECT_EQ(page->videoPlayIconImageView->isHidden(), c.trailerHidden);
    EXPECT_EQ(page->germanButton->isSelected(), c.language == VXStoryRunLanguageGerman);
  }
}

TEST_F(StoryDetailScreenTest, DownloadsCancelsAndFinishes) {
  auto story = module->storyRunForKey("story_run_adventure_1");
  serveAudio(story->selectedLanguageItem()->downloadUrl(),
             std::make_shared<const std::string>(20000, 'a'));
  auto page = showPage("story_run_adventure_1");

  page->startButton->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  // No loop has run since the press, so the story is marked as downloading within the press
  // itself.
  EXPECT_TRUE(story->isDownloading);
  EXPECT_EQ(page->startButton->currentTitle(), "Downloading ...");
  ASSERT_TRUE(page->downloadProgressView);
  EXPECT_FALSE(page->downloadProgressContainerView->isHidden());
  // The language decides which file is fetched, so it cannot be changed while one is on its way.
  EXPECT_FALSE(page->englishButton->isEnabled());
  EXPECT_FALSE(page->germanButton->isEnabled());
  // While it downloads the button cancels.
  page->startButton->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  settle(1);
  EXPECT_FALSE(story->isDownloading);
  // Cancelling brings the page back to its first state, from which the next press starts a new
  // download.
  EXPECT_EQ(page->startButton->currentTitle(), "Download");
  EXPECT_TRUE(page->englishButton->isEnabled());

  page->startButton->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  // Waits on the story and not on the button, with 20 as the limit; settle() then gives the page
  // time to follow.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return story->isDownloaded(); }, 20));
  settle(1);
  EXPECT_EQ(page->startButton->currentTitle(), "Start Story Run");
  EXPECT_TRUE(page->downloadProgressContainerView->isHidden());
}

TEST_F(StoryDetailScreenTest, StartPicksTheStoryOrAsksToResume) {
  auto story = module->storyRunForKey("story_run_fantasy_1");
  placeAudio(story);
  std::vector<platform::Value> picked;
  // Notes the story sent along with each start, so the test can tell whether a session was asked
  // for and with which story.
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifySessionStartParameterStoryRunSelected, nullptr,
      [&](const platform::Notification& n) { picked.push_back(notifications::userObject(n)); });
  auto page = showPage("story_run_fantasy_1");
  // A position of exactly 30 starts at once, while 30.5 in the cases below brings up the question.
  // A change to the limit has to keep 30 itself on the side that does not ask.
  story->selectedLanguageItem()->lastDuration = 30;
  page->startButton->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0].asObjectOf<VXStoryRun>(), story);
  // The button is locked after a direct start, so a second press cannot pick the story twice.
  EXPECT_FALSE(page->startButton->isEnabled());
  page->viewWillAppear(false);  // the button comes back with the page
  EXPECT_TRUE(page->startButton->isEnabled());

  // Button 1 resumes and keeps the position of 30.5; button 0 starts over and sets it to 0.
  struct Case {
    int button;
    float position;
  } cases[] = {{1, 30.5f}, {0, 0}};
  for (const auto& c : cases) {
    // Set again for each case, because an answer may have reset it to 0.
    story->selectedLanguageItem()->lastDuration = 30.5f;
    page->startButton->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    auto dialogs = platform::ui::Dialog::visibleDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    auto alert = std::dynamic_pointer_cast<platform::ui::AlertView>(dialogs[0]);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Resume this Story Run?");
    // The position of 30.5 seconds appears as 00:30; the half second is not shown.
    EXPECT_NE(alert->message().find("00:30"), std::string::npos) << alert->message();
    alert->tapButtonAtIndex(c.button);
    settle(1);
    EXPECT_FLOAT_EQ(story->selectedLanguageItem()->lastDuration, c.position);
    // Unlike the direct start above, a start through the question leaves the button enabled.
    EXPECT_TRUE(page->startButton->isEnabled());
  }
  // One direct start and one for each answer. Both answers pick the story; they differ in the
  // position it starts from.
  EXPECT_EQ(picked.size(), 3u);
}

TEST_F(StoryDetailScreenTest, PreviewPlaysAndStops) {
  std::vector<std::string> viewed;
  auto tokens = recordNotificationNames(viewed, {kNotifyStoryRunListenToPreviewWithObject});
  auto page = showPage("story_run_adventure_1");
  auto item = module->storyRunForKey("story_run_adventure_1")->selectedLanguageItem();

  page->preListenButtonPressed();
  // The press makes a player at once, but that player is not ready yet. Until it is, the page
  // spins and keeps a timeout pending.
  ASSERT_EQ(previews.size(), 1u);
  EXPECT_EQ(previews[0]->path, item->audioTrailerUrl());
  EXPECT_TRUE(page->preListenView->isSpinning());
  EXPECT_TRUE(page->isPreviewTimeoutPending());
  // The event and the notification stand for the press, not for the playing: both are there before
  // the player is ready.
  EXPECT_EQ(usageEvents(), (std::vector<std::string>{"event:StoryRun.Prelisten"}));
  EXPECT_EQ(viewed.size(), 1u);
  // Ready: it plays; the first tick ends the wait and moves the ring.
  previews[0]->becomeReady();
  EXPECT_TRUE(previews[0]->isPlaying());
  advance(3);
  EXPECT_FALSE(page->isPreviewTimeoutPending());
  EXPECT_FALSE(page->preListenView->isSpinning());
  // 3 of the preview's 30 seconds fill a tenth of the ring.
  EXPECT_NEAR(page->preListenView->progress(), 0.1f, 0.01f);
  // A second press stops it and empties the ring.
  page->preListenButtonPressed();
  EXPECT_FALSE(page->isPreviewRunning());
  EXPECT_FALSE(previews[0]->isPlaying());
  EXPECT_EQ(page->preListenView->progress(), 0.f);

  // Ways a preview ends by itself.
  struct Case {
    const char* what;
    std::function<void(FakeStoryPlayer&)> then;
  } cases[] = {
      {"no answer for 15 s", [&](FakeStoryPlayer&) { advance(15); }},
      {"failed", [&](FakeStoryPlayer& p) { p.fail(); }},
      {"reached its end",
       [&](FakeStoryPlayer& p) {
         p.becomeReady();
         advance(31);
       }},
      {"page left", [&](FakeStoryPlayer&) { page->viewDidDisappear(false); }},
  };
  for (const auto& c : cases) {
    page->preListenButtonPressed();
    // Without a running preview the checks after the action would hold even if the action did
    // nothing.
    ASSERT_TRUE(page->isPreviewRunning()) << c.what;
    // A press that starts a preview makes a new player, so the current one is the last in the
    // list.
    c.then(*previews.back());
    EXPECT_FALSE(page->isPreviewRunning()) << c.what;
    EXPECT_FALSE(page->preListenView->isSpinning()) << c.what;
    EXPECT_FALSE(previews.back()->isPlaying()) << c.what;
  }
}

// The alerts up now, as "title: message".
std::vector<std::string> shownAlerts() {
  // Dialogs of other kinds are passed over, so an empty result means no alert, not an empty
  // screen.
  std::vector<std::string> out;
  for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
    if (auto alert = std::dynamic_pointer_cast<platform::ui::AlertView>(dialog))
      out.push_back(alert->title() + ": " + alert->message());
  return out;
}

// Needed between steps: shownAlerts() lists whatever is still up, so an old alert would turn up in
// the next comparison. Index 0 is the button reported as tapped, and false leaves out the
// animation.
void dismissAlerts() {
  for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
    dialog->dismissWithClickedButtonIndex(0, false);
}

// A download or a preview that fails says so: the button alone, back as it was, would look as if
// the press did nothing. A download the user cancels says nothing.
TEST_F(StoryDetailScreenTest, AFailedDownloadOrPreviewIsToldAndACancelIsNot) {
  auto story = module->storyRunForKey("story_run_adventure_1");
  auto page = showPage("story_run_adventure_1");
  const std::string title = story->title();
  // With an empty title the expected texts below would also match an alert that fails to name the
  // story.
  ASSERT_FALSE(title.empty());

  // No audio on the server: the download fails.
  page->startButton->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  // This tells just that the transfer is over; the button's title and the alert show that it
  // failed.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !story->isDownloading; }, 20));
  settle(1);
  EXPECT_EQ(page->startButton->currentTitle(), "Download");
  EXPECT_EQ(
      shownAlerts(),
      (std::vector<std::string>{"Download Failed: \"" + title +
                                "\" could not be downloaded. Please check your internet connection "
                                "and try again."}));
  dismissAlerts();

  // Cancelled by the second press: no alert.
  serveAudio(story->selectedLanguageItem()->downloadUrl(),
             std::make_shared<const std::string>(20000, 'a'));
  page->startButton->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  // Had the first press started nothing, the second would begin a download instead of cancelling
  // one.
  ASSERT_TRUE(story->isDownloading);
  page->startButton->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  settle(1);
  EXPECT_FALSE(story->isDownloading);
  EXPECT_TRUE(shownAlerts().empty());

  // A preview that cannot be played.
  page->preListenButtonPressed();
  ASSERT_FALSE(previews.empty());
  // Fails before it was ever ready, while the page is still waiting for it. The earlier preview
  // test covers how the page resets; this one covers what the user is told.
  previews.back()->fail();
  settle(1);
  EXPECT_FALSE(page->isPreviewRunning());
  EXPECT_EQ(shownAlerts(),
            (std::vector<std::string>{"Preview not available: The preview of \"" + title +
                                      "\" cannot be played. Please check your internet "
                                      "connection and try again."}));
}

// The page's picture-only buttons are named for a screen reader.
TEST_F(StoryDetailScreenTest, PictureButtonsHaveNames) {
  auto page = showPage("story_run_adventure_1");
  EXPECT_EQ(page->playVideoButton->accessibilityLabel(), "Play Trailer");
  EXPECT_EQ(page->preListenButton->accessibilityLabel(), "Listen to Preview");
}

TEST_F(StoryDetailScreenTest, TrailerOpensTheVideoPageWithoutLeavingThePage) {
  // Collects the notifications by which the page tells others that it is being left. A trailer
  // shown over the page must not send them, while a screen pushed on top must.
  std::vector<std::string> leaving;
  auto tokens = recordNotificationNames(leaving, {kNotifyStoryRunViewControllerWillDisappear,
                                                  kNotifyStoryRunViewControllerDidDisappear});
  auto reachability = std::make_shared<VXInternetReachabilityModule>();
  // The module is installed as the shared one through a call on itself. TearDown takes it away
  // again.
  reachability->setSharedInstance(reachability);
  auto page = showPage("story_run_adventure_1");
  reachability->setIsInternetReachable(false);
  page->playVideoButtonPressed();
  settle(1);
  // Offline: the network alert, and no trailer.
  auto alert = std::dynamic_pointer_cast<VXAlertView>(
      page->navigationController()->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->headlineText, "Network unavailable");
  page->navigationController()->dismissViewControllerAnimated(false);
  settle(1);
  // A press that ends at the network alert does not count as a viewed trailer.
  EXPECT_TRUE(usageEvents().empty());
  leaving.clear();  // the alert covered the page

  reachability->setIsInternetReachable(true);
  page->playVideoButtonPressed();
  settle(1);
  auto player = std::dynamic_pointer_cast<VXYouTubeVideoPlayerViewController>(
      page->navigationController()->presentedViewController());
  ASSERT_TRUE(player);
  EXPECT_EQ(player->videoIdentifier(), "aQ3x9Lr2bTc");
  // While the trailer covers the page this flag is true and no leaving notification goes out. It
  // must be false again after the dismissal, when a push does send them.
  EXPECT_TRUE(page->isPresentingModalViewController);
  auto opened = platform::ui::Application::shared().base()->openedURLs();
  ASSERT_FALSE(opened.empty());
  // The address carries the same video id that the player was given from the story.
  EXPECT_EQ(opened.back(), "https://www.youtube.com/watch?v=aQ3x9Lr2bTc");
  EXPECT_EQ(usageEvents(), (std::vector<std::string>{"event:StoryRun.Preview"}));
  player->dismissViewControllerAnimated(false);
  settle(1);
  EXPECT_TRUE(leaving.empty());
  EXPECT_FALSE(page->isPresentingModalViewController);

  // Another screen pushed over the page does count as leaving it.
  page->navigationController()->pushViewController(std::make_shared<platform::ui::ViewController>(),
                                                   false);
  settle(1);
  // Comparing the whole list checks the order too, and that neither notification is sent twice.
  EXPECT_EQ(leaving, (std::vector<std::string>{kNotifyStoryRunViewControllerWillDisappear,
                                               kNotifyStoryRunViewControllerDidDisappear}));
}

// The usage analytics listen for these exact names; the page must post them unchanged.
TEST_F(StoryDetailScreenTest, PagePostsTheNamesTheAnalyticsListenFor) {
  // The names are written out as text here, not taken from the constants. Otherwise a changed
  // constant would change both sides of the comparison and pass unnoticed.
  std::vector<std::string> posted;
  auto tokens = recordNotificationNames(
      posted,
      {"kNotifyStoryRunViewedWithObject", "kNotifyStoryRunListenToPreviewWithObject",
       "kNotifyStoryRunViewControllerWillDisappear", "kNotifyStoryRunViewControllerDidDisappear"});
  auto page = showPage("story_run_adventure_1");
  page->preListenButtonPressed();
  page->navigationController()->pushViewController(std::make_shared<platform::ui::ViewController>(),
                                                   false);
  settle(1);
  // The order follows the steps above: showing the page, pressing the preview button, then pushing
  // another screen, which sends the last two.
  EXPECT_EQ(posted, (std::vector<std::string>{"kNotifyStoryRunViewedWithObject",
                                              "kNotifyStoryRunListenToPreviewWithObject",
                                              "kNotifyStoryRunViewControllerWillDisappear",
                                              "kNotifyStoryRunViewControllerDidDisappear"}));
}

TEST_F(StoryDetailScreenTest, FeedbackMailNamesTheStoryInEnglishAndTheNarrationsLanguage) {
  auto page = showPage("story_run_adventure_1");
  EXPECT_EQ(page->feedbackMailSubject(), "Feedback: The Lost Lighthouse (iOS, en)");
  page->germanButtonPressed();
  EXPECT_EQ(page->feedbackMailSubject(), "Feedback: The Lost Lighthouse (iOS, de)");

  // Mail has to be marked as available before the press, so that the page can present a composer.
  platform::UserDefaults::standardUserDefaults()->setObject(
      platform::Value(true),
      platform::messageui::MailComposeViewController::kCanSendMailSettingKey);
  page->feedbackButtonPressed();
  settle(1);
  auto composer = std::dynamic_pointer_cast<platform::messageui::MailComposeViewController>(
      page->navigationController()->presentedViewController());
  ASSERT_TRUE(composer);
  // German is still selected, so the draft must carry the second of the two subjects checked
  // above.
  EXPECT_EQ(composer->draft().subject, page->feedbackMailSubject());
  ASSERT_EQ(composer->draft().toRecipients.size(), 1u);
  EXPECT_EQ(composer->draft().toRecipients[0], "storyrunning@kestravon.com");
  // Unlike the trailer, the mail composer does not set this flag.
  EXPECT_FALSE(page->isPresentingModalViewController);
  composer->cancel();
  settle(1);
  // Cancelling has to close the composer as well, or it would still cover the page.
  EXPECT_FALSE(page->navigationController()->presentedViewController());
}

}  // namespace
}  // namespace kv::test
