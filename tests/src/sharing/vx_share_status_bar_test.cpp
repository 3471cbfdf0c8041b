/*
 * Checks the status bar window that reports sharing to social networks: how far it creeps while it
 * waits, what a success, a failure or a retry does to it, and which texts, colours and pictures it
 * shows. Tests that show a bar build it through the fixture, then alternate between reporting a
 * channel's state and pumping virtual time, so slides, ticks and the closing delay need no real
 * waiting. The ceiling ties these steps together: progress halts there until a success raises it.
 * A shown bar has to be cancelled and given time to slide out before it is dropped.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/image.h"
#include "platform/ui/application.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/controls/label.h"
#include "src/sharing/core/vx_share_handler.h"
#include "src/sharing/core/vx_share_status_bar.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/idle_probe.h"
#include "tests/support/reference_picture.h"
#include "tests/support/virtual_time_pump.h"

namespace kv::test {
namespace {

namespace gfx = platform::graphics;

// The app's window (white screen), the app's style sheet and the bundled fonts; the bar is
// made as the share handler makes it.
class ShareStatusBarTest : public ::testing::Test {
 protected:
  // Fonts load once for the suite, before the first bar lays out its text; the picture comparisons
  // depend on them.
  static void SetUpTestSuite() { ASSERT_TRUE(useBundledFonts()); }
  void SetUp() override {
    VXStyleSheet::setGlobalStyleSheet(sheet);
    window->setRootViewController(root);
    root->view()->setBackgroundColor(gfx::Color::whiteColor());
    window->makeKeyAndVisible();
    platform::ui::Application::shared().setDelegateWindow(window);
    handler = std::make_shared<VXShareHandler>();
    VXShareHandler::setSharedInstance(handler);
  }
  void TearDown() override {
    if (bar) {
      // A bar the test left behind is told to close and gets 2 s of virtual time, longer than its
      // 1 s slide, while the window and the style sheet are still in place.
      bar->cancelStatusBar();
      pumpVirtualTime(clock, 2);
    }
    bar.reset();
    window->setHidden(true);
    platform::ui::Application::shared().setDelegateWindow(nullptr);
    VXShareHandler::setSharedInstance(nullptr);
    VXStyleSheet::setGlobalStyleSheet(nullptr);
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey("AppleLanguages");
    // Drains what the steps above left queued, so it runs while the fixture's members still exist.
    platform::RunLoop::main().runUntilIdle();
  }

  // Keeps the order of the keys. A key other than Facebook's gets Twitter's picture and colour, so
  // a third network would need its own branch here. The key is turned into a string first, which
  // makes the comparison one of text and not of pointers.
  VXShareStatusBar::ChannelList channels(std::vector<const char*> keys) {
    VXShareStatusBar::ChannelList list;
    for (const char* key : keys) {
      bool facebook = std::string(key) == VXShareStatusBarKeySocialMediaChannelFacebook;
      list.emplace_back(
          key,
          std::make_shared<VXShareStatusBarSocialMediaChannel>(
              key, gfx::Image::imageNamed(facebook ? "ic_facebook" : "ic_twitter"),
              facebook ? sheet->socialNetworkFacebookColor() : sheet->socialNetworkTwitterColor()));
    }
    return list;
  }
  // Leaves the new bar in the fixture's field, where the teardown finds it. The bar is still
  // hidden after creation; showStatusBar starts the slide-in, so a test has to pump about 1 s
  // before the progress timer runs. A test that calls this twice must close the first bar itself,
  // because the field is overwritten.
  std::shared_ptr<VXShareStatusBar> show(std::vector<const char*> keys,
                                         VXShareStatusBar::TitleList titles = {}) {
    bar = VXShareStatusBar::initWithSocialMediaOptions(channels(std::move(keys)), titles);
    EXPECT_TRUE(bar);
    EXPECT_TRUE(bar->isHidden());
    bar->showStatusBar();
    return bar;
  }
  void pump(double seconds) { pumpVirtualTime(clock, seconds); }

  // Declared first, so virtual time is in force before the window and the bar are made and ends
  // after they are destroyed.
  platform::ScopedVirtualClock clock;
  std::shared_ptr<VXKestravonStyleSheet> sheet = std::make_shared<VXKestravonStyleSheet>();
  std::shared_ptr<platform::ui::Window> window =
      std::make_shared<platform::ui::Window>(gfx::Rect(0, 0, 320, 568));
  std::shared_ptr<platform::ui::ViewController> root =
      std::make_shared<platform::ui::ViewController>();
  std::shared_ptr<VXShareHandler> handler;
  std::shared_ptr<VXShareStatusBar> bar;
};

TEST_F(ShareStatusBarTest, TheCeilingOpensOneShareOfTheBarPerSuccess) {
  // The expected values go through float on purpose: 0.1f widened to double differs from 0.1 by
  // about 1.5e-9, far more than EXPECT_DOUBLE_EQ tolerates. The rule is (successes + 1) / channels
  // - 0.1, so two channels give 0.4 before the first success and 0.9 after it.
  const double tenth = static_cast<double>(0.1f);
  EXPECT_DOUBLE_EQ(VXShareStatusBar::ceilingFor(1, 0), 1.0 - tenth);
  EXPECT_DOUBLE_EQ(VXShareStatusBar::ceilingFor(2, 0), static_cast<double>(0.5f) - tenth);
  EXPECT_DOUBLE_EQ(VXShareStatusBar::ceilingFor(2, 1), 1.0 - tenth);
  EXPECT_DOUBLE_EQ(VXShareStatusBar::ceilingFor(3, 0), static_cast<double>(1.0f / 3.0f) - tenth);
  EXPECT_EQ(VXShareStatusBar::ceilingFor(0, 0), 1.0) << "no channel: no division by zero";
  EXPECT_FALSE(VXShareStatusBar::initWithSocialMediaOptions({{"Facebook", nullptr}}, {}));
}

TEST_F(ShareStatusBarTest, TheWindowLiesOverTheStatusBarWithDefaultTitles) {
  // The progress title is given but empty, the other two are absent; both cases fall back to the
  // default text.
  show({VXShareStatusBarKeySocialMediaChannelFacebook}, {{VXShareStatusBarKeyTitleProgress, ""}});
  EXPECT_EQ(bar->frame(), gfx::Rect(0, 0, 320, 22));
  EXPECT_EQ(bar->windowLevel(), platform::ui::kWindowLevelStatusBar + 1);
  EXPECT_EQ(bar->title(VXShareStatusBarKeyTitleProgress), "Sharing ...");
  EXPECT_EQ(bar->title(VXShareStatusBarKeyTitleSuccess), "Sharing completed!");
  EXPECT_EQ(bar->title(VXShareStatusBarKeyTitleFail), "Sharing failed!");
  // The progress strip takes the lowest 2 points of the 22, directly under the 20 points of the
  // system's status bar.
  EXPECT_EQ(bar->progressView()->frame(), gfx::Rect(0, 20, 320, 2));
}

TEST_F(ShareStatusBarTest, TwoNetworksCreepToPointFourThenPointNineThenFinishAndReset) {
  show({VXShareStatusBarKeySocialMediaChannelFacebook,
        VXShareStatusBarKeySocialMediaChannelTwitter});
  EXPECT_FALSE(bar->timerRunning()) << "not before the slide-in";
  // Just past the 1 s slide-in, whose end starts the timer.
  pump(1.05);
  EXPECT_TRUE(bar->timerRunning());
  // Long enough for the creep to reach its ceiling and halt. With steps of 0.02 it may stop at
  // 0.40 or one step later at 0.42, and the tolerance of 0.021 admits both.
  pump(5);
  EXPECT_NEAR(bar->progress(), 0.42, 0.021) << "one step past the ceiling at most";
  EXPECT_NEAR(bar->maxWaitProgress(), 0.4, 1e-6);

  bar->setSocialMediaOptionToState(VXShareStatusBarChannelStateSucceeded,
                                   VXShareStatusBarKeySocialMediaChannelFacebook);
  EXPECT_NEAR(bar->maxWaitProgress(), 0.9, 1e-6);
  EXPECT_FLOAT_EQ(bar->progressIncrement(), 0.02f);
  pump(5);
  EXPECT_NEAR(bar->progress(), 0.92, 0.021);
  EXPECT_FALSE(bar->cancelInProgress());

  // With the last channel done the step grows from 0.02 to 0.4, so the next tick would carry 0.92
  // to 1.32; progress is capped at exactly 1.0, and reaching it starts the closing.
  bar->setSocialMediaOptionToState(VXShareStatusBarChannelStateSucceeded,
                                   VXShareStatusBarKeySocialMediaChannelTwitter);
  EXPECT_FLOAT_EQ(bar->progressIncrement(), 0.4f);
  pump(0.35);
  EXPECT_EQ(bar->progress(), 1.0);
  EXPECT_TRUE(bar->cancelInProgress());
  pump(0.8);
  EXPECT_EQ(bar->stateText(), bar->title(VXShareStatusBarKeyTitleSuccess));
  EXPECT_FALSE(bar->isHidden());
  bool reset = false;
  auto shown = bar;
  pump(3.5);
  EXPECT_TRUE(shown->isHidden()) << "closed 2 s after the finish and 1 s of sliding";
  EXPECT_FALSE(shown->cancelInProgress());
  EXPECT_FALSE(shown->timerRunning());
  (void)reset;
  bar.reset();
}

TEST_F(ShareStatusBarTest, AFailureBeforeTheSlideInKeepsTheTimerOffUntilARetry) {
  show({VXShareStatusBarKeySocialMediaChannelFacebook,
        VXShareStatusBarKeySocialMediaChannelTwitter});
  // The slide-in is under way but not finished, so the failure arrives before the timer has been
  // started. The end of the slide must then leave it off.
  pump(0.3);
  bar->setSocialMediaOptionToState(VXShareStatusBarChannelStateFailed,
                                   VXShareStatusBarKeySocialMediaChannelFacebook);
  pump(2);
  EXPECT_FALSE(bar->timerRunning());
  EXPECT_EQ(bar->stateText(), "Sharing failed!");
  EXPECT_EQ(bar->badgeView(VXShareStatusBarKeySocialMediaChannelFacebook)->alpha(), 1);

  // A success while stopped raises the ceiling, the bar stays stopped.
  bar->setSocialMediaOptionToState(VXShareStatusBarChannelStateSucceeded,
                                   VXShareStatusBarKeySocialMediaChannelTwitter);
  pump(1);
  EXPECT_FALSE(bar->timerRunning());
  EXPECT_NEAR(bar->maxWaitProgress(), 0.9, 1e-6);
  // An assertion that ends the test, since the next line indexes the list.
  ASSERT_EQ(bar->failedSocialMediaChannels().size(), 1u);
  EXPECT_EQ(bar->failedSocialMediaChannels()[0]->socialMediaName, "Facebook");

  // A second report for a visible badge keeps the badge's picture.
  auto picture = bar->badgeView(VXShareStatusBarKeySocialMediaChannelTwitter)->image();
  bar->setSocialMediaOptionToState(VXShareStatusBarChannelStateFailed,
                                   VXShareStatusBarKeySocialMediaChannelTwitter);
  EXPECT_EQ(bar->badgeView(VXShareStatusBarKeySocialMediaChannelTwitter)->image(), picture);

  // A retry puts the failed channel back to pending, hides its badge, starts the progress over and
  // brings back the progress text. It also starts the timer at once, as the slide-in is long over.
  bar->retryAllFailedChannels();
  EXPECT_EQ(bar->sharingStateForSocialMediaOptionKey(VXShareStatusBarKeySocialMediaChannelFacebook),
            VXShareStatusBarChannelStatePending);
  EXPECT_EQ(bar->badgeView(VXShareStatusBarKeySocialMediaChannelFacebook)->alpha(), 0);
  EXPECT_EQ(bar->progress(), 0) << "back to 0 although one network succeeded";
  EXPECT_TRUE(bar->timerRunning());
  EXPECT_EQ(bar->stateText(), "Sharing ...");
}

TEST_F(ShareStatusBarTest, NoChannelCreepsToFullAndCloses) {
  show({});
  // Without channels the ceiling is 1.0, so the creep meets no halt on its way to full. Depending
  // on how far the closing has got by the end of the pumping, the bar is still closing or already
  // hidden, and either is accepted.
  pump(1.05);
  pump(5.5);
  EXPECT_TRUE(bar->cancelInProgress() || bar->isHidden());
}

TEST_F(ShareStatusBarTest, TheBarTakesTheScreensCornerColourAndAReadableText) {
  struct Case {
    gfx::Color screen;
    gfx::Color text;
  };
  const Case cases[] = {
      {gfx::Color::whiteColor(), *sheet->fontColorGreyDark()},
      {gfx::Color::rgba(0.1, 0.1, 0.3), *sheet->fontColorWhite()},
  };
  for (const auto& c : cases) {
    // The background has to be set before the bar is made, because the text colour is checked on a
    // bar that is never shown.
    root->view()->setBackgroundColor(c.screen);
    auto made = VXShareStatusBar::initWithSocialMediaOptions(
        channels({VXShareStatusBarKeySocialMediaChannelFacebook}), {});
    auto sampled = VXShareStatusBar::sampleScreenColor(*root->view()).rgbaComponents();
    auto expected = c.screen.rgbaComponents();
    // The tolerance of 0.01 is wider than one step of an 8-bit colour channel, 1/255 or about
    // 0.004.
    EXPECT_NEAR(sampled.r, expected.r, 0.01);
    EXPECT_NEAR(sampled.b, expected.b, 0.01);
    EXPECT_EQ(made->stateLabel()->textColor(), c.text);
  }
  // Full red and full green alone return their weights in the Rec. 709 luminance sum, so a swapped
  // weight shows up here.
  EXPECT_NEAR(VXShareStatusBar::luminance(gfx::Color::rgba(1, 0, 0)), 0.2126, 1e-9);
  EXPECT_NEAR(VXShareStatusBar::luminance(gfx::Color::rgba(0, 1, 0)), 0.7152, 1e-9);
}

TEST_F(ShareStatusBarTest, PicturesOfSharingFailedAndCompletedInEnglishAndGerman) {
  struct Language {
    const char* code;
    const char* progress;
    const char* fail;
    const char* success;
  };
  const Language languages[] = {
      {"en", "Sharing to Facebook and Twitter", "Sharing failed ...",
       "Shared on Facebook and Twitter"},
      {"de", "Teilen auf Facebook und Twitter", "Teilen fehlgeschlagen ...",
       "Geteilt auf Facebook und Twitter"},
  };
  for (const auto& l : languages) {
    SCOPED_TRACE(l.code);
    VXShareStatusBar::TitleList titles{{VXShareStatusBarKeyTitleProgress, l.progress},
                                       {VXShareStatusBarKeyTitleFail, l.fail},
                                       {VXShareStatusBarKeyTitleSuccess, l.success}};
    show({VXShareStatusBarKeySocialMediaChannelFacebook,
          VXShareStatusBarKeySocialMediaChannelTwitter},
         titles);
    // Covers the slide-in and another second, so the picture is taken of a bar at rest in its
    // place.
    pump(2.05);
    std::string suffix = std::string("_") + l.code;
    EXPECT_TRUE(looksLike(*bar, "screens/sharing", "status_bar_sharing" + suffix + ".png", 6, 2));
    bar->setSocialMediaOptionToState(VXShareStatusBarChannelStateSucceeded,
                                     VXShareStatusBarKeySocialMediaChannelFacebook);
    bar->setSocialMediaOptionToState(VXShareStatusBarChannelStateFailed,
                                     VXShareStatusBarKeySocialMediaChannelTwitter);
    pump(1);
    EXPECT_TRUE(looksLike(*bar, "screens/sharing", "status_bar_failed" + suffix + ".png", 6, 2));
    expectSettles(clock, *bar, 40);  // stopped: nothing keeps the loop turning
    // Only Twitter has failed, so only it goes back to pending; Facebook's success still counts.
    // The report that follows therefore completes the set, and from 0 the large step fills the bar
    // in three ticks: 0.4, 0.8, 1.0.
    bar->retryAllFailedChannels();
    bar->setSocialMediaOptionToState(VXShareStatusBarChannelStateSucceeded,
                                     VXShareStatusBarKeySocialMediaChannelTwitter);
    pump(1.8);  // the bar is full and the finish has faded it out
    EXPECT_EQ(bar->stateText(), l.success);
    EXPECT_TRUE(looksLike(*bar, "screens/sharing", "status_bar_completed" + suffix + ".png", 6, 2));
    // Closes this language's bar completely before the next round replaces it in the fixture.
    bar->cancelStatusBar();
    pump(2);
    bar.reset();
  }
}

}  // namespace
}  // namespace kv::test
