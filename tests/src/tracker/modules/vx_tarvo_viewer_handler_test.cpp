// The tracker alerts: rule-engine events, the pairing and initial-connect alerts with
// their header, the Bluetooth-off alert and its counter, the overlay slot.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/application.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/tracker/modules/alerts/vx_tarvo_alert_header_view.h"
#include "src/tracker/modules/alerts/vx_tarvo_viewer_handler.h"
#include "src/tracker/modules/vx_tarvo_module_settings.h"
#include "src/tracker/modules/vx_tarvo_viewer_module.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "tests/src/uikit/uikit_test_util.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

// The fixture sets up a window with an empty screen, a viewer module registered as the shared one
// and the handler under test. The tests drive the handler in two ways: by posting the module's
// notifications, or by asking it directly for an alert. Results are read from process-wide
// objects, namely the rule engine, the overlay manager, the dialogs and the application's opened
// links, so setup and teardown both clear what could leak between tests.
class TarvoViewerHandlerTest : public UikitTest {
 protected:
  void SetUp() override {
    UikitTest::SetUp();
    VXSettings::clearAll();
    // Hit counts live in a file as well as in the engine. The files go first and the engine is
    // reset afterwards, so that the new engine starts from an empty store.
    removeRuleStore();
    VXRuleEngine::resetDefaultEngine();
    screen = std::make_shared<platform::ui::ViewController>();
    show(screen);
    viewer = std::make_shared<VXTarvoViewerModule>();
    // The module is registered before the handler exists and before an alert is shown, because the
    // pairing alerts leave a flag on it that the tests read back.
    viewer->setSharedInstance(viewer);
    handler = VXTarvoViewerHandler::create();
  }
  void TearDown() override {
    // A dialog left open by a failed test would still be visible in the next one, where the number
    // of dialogs is checked.
    for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
      dialog->dismissWithClickedButtonIndex(0, false);
    // Teardown runs against the order of the setup: the handler goes before the module it works
    // with, and settling lets queued work finish before the engine and its files are removed.
    handler.reset();
    viewer->setSharedInstance(nullptr);
    viewer.reset();
    settle();
    VXRuleEngine::resetDefaultEngine();
    removeRuleStore();
    UikitTest::TearDown();
    VXSettings::clearAll();
  }
  // The suffixes are those of the write-ahead log and shared-memory files that SQLite keeps beside
  // a database. All three go together, since a log left behind does not belong to the next
  // database. Removing a file that does not exist just returns false.
  static void removeRuleStore() {
    auto path = VXRuleEventStore::create()->storePath();
    for (const char* suffix : {"", "-wal", "-shm"})
      std::filesystem::remove(path + suffix);
  }
  // Settling comes first so that the work set off by the notifications just posted is done before
  // the count is read.
  std::int32_t hits(const char* event) {
    settle();
    return VXRuleEngine::defaultEngine()->hitCountOfEvent(event);
  }
  // The alert holds its header container weakly, so it has to be locked and may be gone. The
  // result is null for a missing or empty container and also when the first subview is of another
  // class; callers assert on it before using it.
  static std::shared_ptr<VXTarvoAlertHeaderView> headerOf(const VXAlertView& alert) {
    auto container = alert.headerView.lock();
    if (!container || container->subviews().empty())
      return nullptr;
    return std::dynamic_pointer_cast<VXTarvoAlertHeaderView>(container->subviews().front());
  }
  // The list belongs to the shared application object and may hold links from earlier steps, so
  // tests compare the count before and after an action.
  size_t openedURLs() { return platform::Application::sharedApplication()->openedURLs().size(); }

  std::shared_ptr<platform::ui::ViewController> screen;
  std::shared_ptr<VXTarvoViewerModule> viewer;
  std::shared_ptr<VXTarvoViewerHandler> handler;
};

TEST_F(TarvoViewerHandlerTest, FoundTrackersAreReportedToTheRuleEngineOnly) {
  // The state travels as the payload and ends up as the object of the stored event, where the 4 is
  // read back. No overlay and no presented screen may appear for it.
  notifications::postNotificationName(kNotifyVXTarvoViewerModuleFoundTarvoWithState,
                                      platform::Value(std::uint64_t{4}));
  EXPECT_EQ(hits("tarvo.found"), 1);
  auto event = VXRuleEngine::defaultEngine()->eventStore()->eventForIdentifier("tarvo.found");
  ASSERT_TRUE(event);
  EXPECT_EQ(event->object().integerValue(), 4);
  EXPECT_EQ(VXOverlayManager::sharedInstance()->currentOverlay(), nullptr);
  EXPECT_EQ(screen->presentedViewController(), nullptr);

  // Text and a missing payload are not states. The count stays at the 1 from the valid posting, so
  // these are dropped and not stored as events without an object.
  notifications::postNotificationName(kNotifyVXTarvoViewerModuleFoundTarvoWithState,
                                      platform::Value("four"));
  notifications::postNotificationName(kNotifyVXTarvoViewerModuleFoundTarvoWithState);
  EXPECT_EQ(hits("tarvo.found"), 1);
}

// Four postings lead to one hit. State 3 is a number but the wrong one, the text "6" has the right
// digit but the wrong type, and the third carries nothing.
TEST_F(TarvoViewerHandlerTest, OnlyStateSixReportsAConnection) {
  for (auto state : {platform::Value(std::uint64_t{3}), platform::Value("6"), platform::Value(),
                     platform::Value(std::uint64_t{6})})
    notifications::postNotificationName(kNotifyVXTarvoViewerModuleDeviceConnectionStateChanged,
                                        state);
  EXPECT_EQ(hits("tarvo.connect"), 1);
}

TEST_F(TarvoViewerHandlerTest, PairingAlertsByState) {
  const struct {
    unsigned state;
    const char* title;
  } cases[] = {
      {2, "Please activate your Tarvo within the Kestravon Lumeo app"},
      {3,
       "Your account is bound to another Tarvo. If you've got a new Tarvo, adjust your "
       "connection within the Kestravon Lumeo app!"},
      {4,
       "Your account is bound to another Tarvo. If you've got a new Tarvo, adjust your "
       "connection within the Kestravon Lumeo app!"},
      {5,
       "This Tarvo is already bound to another user. Do you want to connect this Tarvo to "
       "your account?"},
  };
  // Each round leaves the overlay slot free again, which the next one needs: an alert that finds
  // the slot taken does not become the current overlay.
  for (const auto& c : cases) {
    auto alert = handler->showTarvoViewerAlertForPairingState(c.state);
    ASSERT_TRUE(alert) << c.state;
    settle();
    EXPECT_EQ(VXOverlayManager::sharedInstance()->currentOverlay(), alert);
    // Showing a pairing alert sets this flag on the shared module, while the initial-connect alert
    // leaves it unset.
    EXPECT_TRUE(viewer->triggerUsersMe());
    auto header = headerOf(*alert);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->title(), c.title);
    EXPECT_EQ(header->style(), 0u);
    EXPECT_EQ(header->frame().size.width, 288);
    EXPECT_EQ(header->frame().size.height, 291);
    EXPECT_TRUE(header->backgroundImage());
    // The wording sits in the header view alone. The alert's own headline and subtitle stay empty,
    // so the text does not appear twice.
    EXPECT_FALSE(alert->headlineText);
    EXPECT_FALSE(alert->subtitleText);
    EXPECT_EQ(alert->approveButtonText, "Kestravon Lumeo");
    EXPECT_EQ(alert->cancelButtonText, "No, thanks");
    alert->hideWithButtonType(VXAlertViewButtonTypeCancel);
    settle();
    EXPECT_EQ(VXOverlayManager::sharedInstance()->currentOverlay(), nullptr);
  }
  // The states on either side of the range 2 to 5, and 0, have no alert; the result is null, so
  // callers must check it.
  for (unsigned state : {0u, 1u, 6u})
    EXPECT_FALSE(handler->showTarvoViewerAlertForPairingState(state)) << state;
}

// Only the approve button opens a link, and it opens exactly one. Each of the three buttons has to
// release the overlay slot.
TEST_F(TarvoViewerHandlerTest, ApprovingAPairingAlertOpensTheCompanionApp) {
  const struct {
    unsigned button;
    size_t opened;
  } cases[] = {{VXAlertViewButtonTypeApprove, 1},
               {VXAlertViewButtonTypeCancel, 0},
               {VXAlertViewButtonTypeClose, 0}};
  for (const auto& c : cases) {
    auto alert = handler->showTarvoViewerAlertForPairingState(3);
    settle();
    // The count is taken after the alert is up, so only links opened by the button are measured.
    const auto before = openedURLs();
    alert->hideWithButtonType(c.button);
    settle();
    EXPECT_EQ(openedURLs() - before, c.opened) << c.button;
    EXPECT_EQ(VXOverlayManager::sharedInstance()->currentOverlay(), nullptr);
  }
  // The last link is still the one from the first case, because the two later cases open none.
  EXPECT_NE(
      platform::Application::sharedApplication()->openedURLs().back().find("utm_campaign=tarvo"),
      std::string::npos);
}

// The approve button has another meaning here than in a pairing alert: it closes the alert and
// opens nothing. There is no cancel button, so its text must be empty.
TEST_F(TarvoViewerHandlerTest, InitialConnectAlertOnlyCloses) {
  auto alert = handler->showTarvoViewerInitialConnectAlert();
  ASSERT_TRUE(alert);
  settle();
  EXPECT_EQ(alert->identifier, "initialConnectAlert");
  EXPECT_EQ(alert->approveButtonText, "Let's go!");
  EXPECT_FALSE(alert->cancelButtonText);
  auto header = headerOf(*alert);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->style(), 1u);
  EXPECT_EQ(header->title(), "Grab your Tarvo & get moving with Kestravon!");
  EXPECT_FALSE(viewer->triggerUsersMe());
  EXPECT_EQ(VXOverlayManager::sharedInstance()->currentOverlay(), alert);
  const auto before = openedURLs();
  alert->hideWithButtonType(VXAlertViewButtonTypeApprove);
  settle();
  EXPECT_EQ(openedURLs(), before);
  EXPECT_EQ(VXOverlayManager::sharedInstance()->currentOverlay(), nullptr);
}

// The slot belongs to whoever registered first. The alert loads its view without owning the slot,
// and hiding it must not release an entry that is not its own.
TEST_F(TarvoViewerHandlerTest, AnotherOverlayKeepsTheSlotButTheAlertStillShows) {
  auto other = std::make_shared<platform::ui::View>();
  VXOverlayManager::sharedInstance()->registerOverlay(other);
  auto alert = handler->showTarvoViewerInitialConnectAlert();
  settle();
  EXPECT_TRUE(alert->isViewLoaded());
  alert->hideWithButtonType(VXAlertViewButtonTypeApprove);
  settle();
  EXPECT_EQ(VXOverlayManager::sharedInstance()->currentOverlay(), other);
  // The manager outlives the test, so the foreign overlay has to be taken out by hand.
  VXOverlayManager::sharedInstance()->unregisterOverlay(other);
}

TEST_F(TarvoViewerHandlerTest, BluetoothOffAlertsCountUp) {
  // The counter starts from an explicit 0, so the two rounds must leave exactly 1 and then 2.
  VXSettings::settings()->set(settings::tarvoViewerShownBluetoothAlerts, 0);
  for (int shown = 1; shown <= 2; ++shown) {
    notifications::postNotificationName(kNotifyVXTarvoViewerModuleTarvoPairedButBluetoothOff);
    settle();
    EXPECT_EQ(VXSettings::settings()->get(settings::tarvoViewerShownBluetoothAlerts), shown);
    auto dialogs = platform::ui::Dialog::visibleDialogs();
    // Exactly one dialog may be visible: a second one would mean that the notification was handled
    // twice or that the last round's dialog stayed open.
    ASSERT_EQ(dialogs.size(), 1u);
    auto alert = std::dynamic_pointer_cast<platform::ui::AlertView>(dialogs.front());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Want to use your Tarvo?");
    EXPECT_EQ(alert->message(), "Turn on Bluetooth to connect to your Tarvo");
    EXPECT_EQ(alert->tag(), 2);
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "Ok, got it!");
    EXPECT_EQ(VXOverlayManager::sharedInstance()->currentOverlay(), alert);
    // Tapping the only button closes the dialog and frees the slot, which lets the second round
    // show its alert as the current overlay again.
    alert->tapButtonAtIndex(alert->cancelButtonIndex());
    settle();
    EXPECT_EQ(VXOverlayManager::sharedInstance()->currentOverlay(), nullptr);
    EXPECT_TRUE(platform::ui::Dialog::visibleDialogs().empty());
  }
}

TEST_F(TarvoViewerHandlerTest, HeaderStyles) {
  auto header = VXTarvoAlertHeaderView::make(platform::graphics::Rect(0, 0, 288, 291));
  header->setTitle("Please activate your Tarvo within the Kestravon Lumeo app");
  // The view is in no window here, so layout is asked for explicitly before the frames are read.
  header->layoutIfNeeded();
  auto label = header->titleLabel;
  EXPECT_EQ(label->textAlignment(), platform::graphics::TextAlignment::Center);
  EXPECT_DOUBLE_EQ(label->frame().origin.x, 12);
  // Both sides keep a margin of 12, which leaves 264 of the 288 points. The text starts at 235 and
  // has to end by 279, so a long title gets at most 44 points of height.
  EXPECT_DOUBLE_EQ(label->frame().size.width, 288 - 24);
  EXPECT_DOUBLE_EQ(label->frame().origin.y, 235);
  EXPECT_LE(label->frame().origin.y + label->frame().size.height, 291 - 12);
  EXPECT_EQ(header->backgroundImageView->frame(), header->bounds());

  // No layout call follows before the frames are read, so a change of style has to move the label
  // by itself. The text area becomes 183 points wide (288 - 105) and begins at 20.
  header->setStyle(1);
  EXPECT_EQ(label->textAlignment(), platform::graphics::TextAlignment::Left);
  EXPECT_DOUBLE_EQ(label->frame().origin.x, 20);
  EXPECT_DOUBLE_EQ(label->frame().size.width, 288 - 105);
}

TEST_F(TarvoViewerHandlerTest, HeaderPictures) {
  // Each style is drawn with the picture and the title it is used with, then compared with a
  // stored image of its own, because frames alone do not show how text and picture look together.
  for (unsigned style : {0u, 1u}) {
    auto header = VXTarvoAlertHeaderView::make(platform::graphics::Rect(0, 0, 288, 291), style);
    header->setBackgroundImage(platform::graphics::Image::imageNamed(
        style == 0 ? "img_tarvo_bound.jpg" : "img_tarvo_start_with_tarvo.jpg"));
    header->setTitle(style == 0 ? "This Tarvo is already bound to another user. Do you want to "
                                  "connect this Tarvo to your account?"
                                : "Grab your Tarvo & get moving with Kestravon!");
    EXPECT_TRUE(
        looksLike(*header, "tracker", "alert_header_style" + std::to_string(style) + ".png", 6, 2));
  }
}

// The tracker's alert header, shown in a window, lets the run loop go idle and stays idle.
TEST_F(TarvoViewerHandlerTest, TheHeaderGoesIdle) {
  auto header = VXTarvoAlertHeaderView::make(platform::graphics::Rect(40, 100, 288, 291));
  header->setTitle("Please activate your Tarvo within the Kestravon Lumeo app");
  // Only a view inside the shown window takes part in layout and drawing, so a header that kept
  // asking for another pass would be noticed only from here on.
  screen->view()->addSubview(header);
  expectSettles(clock, *window, 4);
}

}  // namespace
}  // namespace kv::test
