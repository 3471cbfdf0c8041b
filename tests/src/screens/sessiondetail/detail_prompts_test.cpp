#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/bundle.h"
#include "platform/ui/navigation_bar.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/helpers/tools.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rule_event_store.h"
#include "src/screens/sessiondetail/vx_session_detail_alert_header_view.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "tests/src/screens/sessiondetail/detail_container_fixture.h"
#include "tests/support/recording_activity_shell.h"

namespace kv::test {
namespace {

// The detail screen's prompts over the real rule engine and its store in the temp home.
class DetailPromptsTest : public DetailContainerTest {
 protected:
  void SetUp() override {
    DetailContainerTest::SetUp();
    // An overlay of an earlier test's window may still be alive.
    VXOverlayManager::sharedInstance()->setCurrentOverlay(nullptr);
    VXActivityServices::setShell(shell);
    VXSettings::settings()->set(settings::showRateDialog, true);
    VXSettings::settings()->set(settings::lastRatedAppVersion, std::nullopt);
    VXSettings::settings()->set(settings::lastCrossPromoUsedAppVersion, std::nullopt);
  }
  void TearDown() override {
    VXActivityServices::setShell({});
    DetailContainerTest::TearDown();
  }
  void report(const char* event, int times) {
    for (int i = 0; i < times; ++i)
      VXRuleEngine::defaultEngine()->reportEvent(event);
    platform::RunLoop::main().runUntilIdle();
  }
  // The prompt the last appearance brought up: "hint", "rate", "promo" or "".
  std::string prompt() {
    if (detail->sessionHintBubble())
      return "hint";
    if (detail->rateDialog())
      return "rate";
    for (const auto& call : shell->calls)
      if (call == "modal")
        return "promo";
    return "";
  }
  void reopen() {
    if (detail->rateDialog())
      detail->rateDialog()->hideWithButtonType(VXAlertViewButtonTypeClose);
    settle();
    shell->calls.clear();
    showDetail(finishedRun());
  }
  static std::string appVersion() {
    return platform::Bundle::mainBundle()
        ->objectForInfoDictionaryKey("CFBundleShortVersionString")
        .stringValue();
  }
  std::shared_ptr<RecordingActivityShell> shell = std::make_shared<RecordingActivityShell>();
};

struct PromptCase {
  const char* name;
  int started, completed;
  bool rateSwitch, sharedBefore, drawerOpen;
  const char* expected;
};

class WhichPrompt : public DetailPromptsTest, public ::testing::WithParamInterface<PromptCase> {};

// The full edition here: rate dialog from the 1st completed session, list of our apps from
// the 5th; the share hint from the 3rd started one and first among them.
TEST_P(WhichPrompt, AnAppearanceBrings) {
  ASSERT_TRUE(Tools::isProVersion());
  const auto& c = GetParam();
  VXSettings::settings()->set(settings::showRateDialog, c.rateSwitch);
  report(kSessionStartedEvent, c.started);
  report(kSessionCompletedEvent, c.completed);
  if (c.sharedBefore)
    report(VXSessionDetailMainViewController::kSessionDetailSharedSessionEvent, 1);
  shell->open = c.drawerOpen;
  showDetail(finishedRun());
  EXPECT_EQ(prompt(), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    DetailPrompts,
    WhichPrompt,
    ::testing::Values(
        PromptCase{"nothing yet", 1, 0, true, false, false, ""},
        PromptCase{"share hint after the third start", 3, 0, true, false, false, "hint"},
        PromptCase{"no hint after a share", 3, 0, true, true, false, ""},
        PromptCase{"no hint while the drawer is open", 3, 0, true, false, true, ""},
        PromptCase{"rate dialog at the first completion", 2, 1, true, false, false, "rate"},
        PromptCase{"hint wins over the rate dialog", 3, 1, true, false, false, "hint"},
        PromptCase{"the list of apps at the fifth completion", 2, 5, false, false, false, "promo"},
        PromptCase{"rate dialog first when both are due", 2, 5, true, false, false, "rate"}));

TEST_F(DetailPromptsTest, ShareHintPointsAtTheShareButtonAndATapShares) {
  report(kSessionStartedEvent, 3);
  showDetail(finishedRun());
  auto bubble = detail->sessionHintBubble();
  ASSERT_NE(bubble, nullptr);
  EXPECT_EQ(bubble->tag(), VXSessionDetailMainViewController::kShareHintBubbleTag);
  auto bar = nav->navigationBar();
  std::optional<platform::graphics::Rect> share;
  for (const auto& [item, frame] : bar->buttonItemFrames())
    if (item == detail->navigationItem()->rightBarButtonItems.front())
      share = bar->convertRectToView(frame, nav->view().get());
  ASSERT_TRUE(share);
  // A 30-pt spot centred on the button, 13 pt above its middle (the highlight pads it).
  const auto spot = bubble->referenceView()->frame();
  EXPECT_DOUBLE_EQ(spot.midX(), share->midX());
  EXPECT_DOUBLE_EQ(spot.midY(), share->midY() - 13 + 15);

  detail->hintBubbleDismissedOnTap(*bubble, true);
  settle();
  EXPECT_EQ(detail->sessionHintBubble(), nullptr);
  // The share button ran: the share is recorded and the hint never comes back.
  EXPECT_TRUE(VXRuleEngine::defaultEngine()->didEventEverOccur(
      VXSessionDetailMainViewController::kSessionDetailSharedSessionEvent));
  reopen();
  EXPECT_EQ(prompt(), "");
}

TEST_F(DetailPromptsTest, NoShareHintWhileAnotherOverlayIsUp) {
  report(kSessionStartedEvent, 3);
  auto other = std::make_shared<platform::Object>();
  VXOverlayManager::sharedInstance()->registerOverlay(other);
  showDetail(finishedRun());
  EXPECT_EQ(prompt(), "");
  // It waits for a later visit.
  VXOverlayManager::sharedInstance()->unregisterOverlay(other);
  reopen();
  EXPECT_EQ(prompt(), "hint");
}

TEST_F(DetailPromptsTest, ARatedUserIsAskedAgainAfterAnUpdate) {
  report(kSessionCompletedEvent, 1);
  report(VXSessionDetailMainViewController::kAppRatedEvent, 1);
  showDetail(finishedRun());
  // First look after rating: the version is remembered, nothing shown.
  EXPECT_EQ(prompt(), "");
  EXPECT_EQ(VXSettings::settings()->get(settings::lastRatedAppVersion), appVersion());

  // Same version and fired never: still nothing.
  reopen();
  EXPECT_EQ(prompt(), "");

  // A minor update since the rating asks again, thanking for loyalty.
  VXSettings::settings()->set(settings::lastRatedAppVersion, std::string("1.0"));
  reopen();
  ASSERT_EQ(prompt(), "rate");
  EXPECT_EQ(detail->rateDialog()->headlineText, "We have improved Kestravon.");
  EXPECT_EQ(VXSettings::settings()->get(settings::lastRatedAppVersion), appVersion());
}

TEST_F(DetailPromptsTest, ApprovingTheDialogRecordsTheRating) {
  report(kSessionCompletedEvent, 1);
  showDetail(finishedRun());
  ASSERT_EQ(prompt(), "rate");
  EXPECT_EQ(detail->rateDialog()->headlineText, "Do you enjoy Kestravon?");
  detail->rateDialog()->hideWithButtonType(VXAlertViewButtonTypeApprove);
  settle();
  EXPECT_EQ(detail->rateDialog(), nullptr);
  EXPECT_TRUE(VXRuleEngine::defaultEngine()->didEventEverOccur(
      VXSessionDetailMainViewController::kAppRatedEvent));
}

TEST_F(DetailPromptsTest, AfterADownloadTheListWaitsForAnUpdate) {
  VXSettings::settings()->set(settings::showRateDialog, false);
  report(kSessionCompletedEvent, 5);
  report(kCrossPromoDownloadButtonPressed, 1);
  showDetail(finishedRun());
  EXPECT_EQ(prompt(), "");
  EXPECT_EQ(VXSettings::settings()->get(settings::lastCrossPromoUsedAppVersion), appVersion());
  // An update resets the download count and shows the list.
  VXSettings::settings()->set(settings::lastCrossPromoUsedAppVersion, std::string("1.0"));
  reopen();
  EXPECT_EQ(prompt(), "promo");
  settle();
  EXPECT_FALSE(VXRuleEngine::defaultEngine()->didEventEverOccur(kCrossPromoDownloadButtonPressed));
}

TEST_F(DetailPromptsTest, HeaderIsTallerOnTallScreens) {
  auto header = VXSessionDetailAlertHeaderView::initWithHeaderImage(nullptr, "Thank you",
                                                                    "for using Kestravon!");
  EXPECT_EQ(header->frame().size.height, Tools::isIphone5() ? 350 : 300);
  EXPECT_EQ(header->titleLabel->text(), "Thank you");
  EXPECT_DOUBLE_EQ(header->titleLabel->center().x, 144);
  EXPECT_DOUBLE_EQ(header->subtitleLabel->frame().origin.y, header->titleLabel->frame().maxY());
  header->setSubtitle("for your loyalty!");
  EXPECT_EQ(header->subtitleLabel->text(), "for your loyalty!");
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// The rate dialog over the detail screen, as a user sees it first and after an update.
TEST_F(DetailPromptsTest, RateDialogPictures) {
  for (bool german : {false, true}) {
    for (bool rated : {false, true}) {
      SCOPED_TRACE(std::string(german ? "de" : "en") + (rated ? " rated" : ""));
      useGerman(german);
      showDetail(finishedRun());
      ASSERT_EQ(prompt(), "");
      detail->showRateDialog(rated);
      settle();
      const std::string name = std::string("rate_dialog") + (rated ? "_rated" : "") + "_" +
                               (german ? "de" : "en") + ".png";
      EXPECT_TRUE(matchesReference(picture(), "screens/sessiondetail", name));
      detail->rateDialog()->hideWithButtonType(VXAlertViewButtonTypeClose);
      settle();
    }
  }
}

}  // namespace
}  // namespace kv::test
