/*
 * Runs the main activity page: it builds the view tree in code, lays it out by hand and keeps it
 * in step with session, sensor, GPS, user and settings changes. Work is split among a stats
 * controller, a map helper, a tab helper and a prompts helper, and page and map share one layout
 * object whose constants layoutPage turns into frames. viewDidLoad wires these up before it
 * registers for notifications, since the handlers use them without checks. When a session stops,
 * control passes through an optional finish alert to the after-session screen, carried by the
 * session's id.
 */
#include "src/screens/activity/vx_main_view_controller.h"

#include <cmath>

#include "platform/foundation/dispatch_queue.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "src/database/objects/vx_database_session_extras.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/routes/vx_route_module.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rule_event_store.h"
#include "src/screens/activity/vx_activity_notifications.h"
#include "src/screens/activity/vx_available_session_stats_view.h"
#include "src/screens/activity/vx_main_page_view_controller.h"
#include "src/screens/activity/vx_main_view_prompts.h"
#include "src/screens/activity/vx_session_start_handler.h"
#include "src/screens/activity/vx_visible_session_stats_view.h"
#include "src/screens/common/vx_activity_log.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/screens/common/vx_activity_style.h"
#include "src/screens/common/vx_activity_texts.h"
#include "src/screens/training/vx_training_plan_workout_finished_alert_handler.h"
#include "src/sensors/module/vx_sensor_module.h"
#include "src/sensors/watch/vx_smart_watch_settings.h"
#include "src/session/sensor/vx_sensor.h"
#include "src/session/sensor/vx_sensor_notifications.h"
#include "src/session/vx_gps_module.h"
#include "src/session/vx_gps_notifications.h"
#include "src/session/vx_session_module.h"
#include "src/stories/catalogue/vx_story_run.h"
#include "src/stories/screens/vx_story_run_finished_alert_handler.h"
#include "src/stories/screens/vx_story_run_screen_texts.h"
#include "src/stories/vx_story_running_notifications.h"
#include "src/tracker/bluetooth/vx_device.h"
#include "src/tracker/modules/vx_tarvo_viewer_module.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/user/vx_user_module.h"
#include "src/workouts/vx_workout_constants.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::View;

namespace {

constexpr std::uint64_t kMainSensorTypeHeartRate = 0;
constexpr std::uint64_t kMainSensorStatusConnected = 2;

// Stands in for a nib file: it creates the views and connects them to the controller. Most frames
// start empty because layoutPage computes them from the real view size.
platform::ui::NibContents buildMainViewNib(const std::shared_ptr<platform::Object>& owner) {
  auto root = std::make_shared<View>(Rect(0, 0, 320, 504));
  auto c = std::dynamic_pointer_cast<VXMainViewController>(owner);
  auto status = std::make_shared<View>(Rect());
  auto gps = std::make_shared<platform::ui::Label>(Rect());
  auto heart = std::make_shared<platform::ui::Button>(Rect());
  auto live = std::make_shared<platform::ui::ImageView>(Rect());
  auto tarvo = std::make_shared<platform::ui::ImageView>(Rect());
  for (auto v : {std::shared_ptr<View>(gps), std::shared_ptr<View>(heart),
                 std::shared_ptr<View>(live), std::shared_ptr<View>(tarvo)})
    status->addSubview(v);
  for (auto& image : {live, tarvo})
    image->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  auto visible = VXVisibleSessionStatsView::loadFromNib();
  auto available = VXAvailableSessionStatsView::loadFromNib();
  auto tabs = std::make_shared<View>(Rect());
  // Subviews added later lie on top. The tabs go in first, so the status strip, the values and the
  // stats picker cover them wherever frames overlap.
  root->addSubview(tabs);
  root->addSubview(status);
  root->addSubview(visible);
  root->addSubview(available);
  // The cast yields null for an owner of another type. The tree and the named outlets are still
  // returned then, but no controller fields are filled.
  if (c) {
    c->statusBarView = status;
    c->gpsStatusLabel = gps;
    c->heartRateStatusButton = heart;
    heart->setAccessibilityLabel(VXAccessibilityText("Heart Rate Sensor"));
    c->liveTrackingStatusImageView = live;
    c->tarvoStatusImageView = tarvo;
    c->visibleSessionStatsView = visible;
    c->availableSessionStatsView = available;
    c->slidingTabContainerView = tabs;
  }
  platform::ui::NibContents contents;
  contents.view = root;
  contents.outlets = {{"visibleSessionStatsView", visible},
                      {"availableSessionStatsView", available},
                      {"slidingTabContainerView", tabs},
                      {"gpsStatusLabel", gps}};
  return contents;
}

}  // namespace

void VXMainViewController::registerNib() {
  auto& registry = platform::ui::NibRegistry::shared();
  // Keeps a second create() from registering the same name again.
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildMainViewNib);
}

const std::shared_ptr<VXMainViewPrompts>& VXMainViewController::prompts() {
  // Built on first use because the prompts take a shared pointer to this controller, and none
  // exists yet while the constructor runs.
  if (!prompts_)
    prompts_ = std::make_shared<VXMainViewPrompts>(sharedAs<VXMainViewController>());
  return prompts_;
}

std::shared_ptr<VXMainViewController> VXMainViewController::create() {
  // The constructor passes kNibName to the base class, so the name is registered before the object
  // is made.
  registerNib();
  return std::make_shared<VXMainViewController>();
}

// The map helper receives the same layout object that layoutPage reads, so a constant changed
// there affects the page's next layout. layout_ must therefore be initialised before map_, which
// depends on member declaration order.
VXMainViewController::VXMainViewController()
    : VXKestravonBaseViewController(kNibName),
      layout_(std::make_shared<VXMainViewLayout>()),
      map_(std::make_shared<VXMainViewMap>(layout_)),
      tabs_(std::make_shared<VXMainViewTabs>()) {}

VXMainViewController::~VXMainViewController() {
  // Delayed calls are registered with this object as target, such as the story tab replacement and
  // the picker toggle. They are cancelled here so none stays queued for a destroyed object.
  platform::RunLoop::main().cancelPerforms(this);
  observers_.clear();
  settingsObservers_.clear();
  VXRuleEngine::defaultEngine()->clearRuleGroup(kMainViewControllerScreenName);
}

void VXMainViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(kMainViewControllerScreenName);
  setLocalyticsScreenName("Activity");
  // The rules are created and then switched off straight away; viewDidAppear turns the group on
  // and viewWillDisappear turns it off again.
  prompts()->setupRulez();
  // The page's rules run only while it shows.
  VXRuleEngine::defaultEngine()->disableRulesInRuleGroup(kMainViewControllerScreenName);
  setupSessionStats();
  gpsStatusLabel->setText(activityLocalized("GPS"));
  auto sheet = activitySheet();
  auto app = activityAppSheet();
  view()->setBackgroundColor(activityColor(sheet->cardBgColor(), Color::whiteColor()));
  statusBarView->setBackgroundColor(
      activityColor(app ? app->mainTopAreaBgColor() : sheet->bgColorMain(), Color::whiteColor()));
  if (auto font = sheet->fontSubline())
    gpsStatusLabel->setFont(font->font());
  slidingTabContainerView->setBackgroundColor(
      activityColor(sheet->cardBgColor(), Color::whiteColor()));
  updateHeartrateStatus();
  updateStatusBar();
  auto gps = VXGPSModule::sharedModule();
  // Without a GPS module the label gets 16000, which matches none of the green or orange values in
  // updateGPSStatusLabelWithGPSAccuracy and so shows red.
  updateGPSStatusLabelWithGPSAccuracy(gps ? gps->currentGPSAccuracy() : 16000);
  auto self = sharedAs<VXMainViewController>();
  // Must run before map_->attach, which is handed the slidingTabViewController read from tabs_
  // afterwards.
  tabs_->setup(self, slidingTabContainerView, pageViewController, map_->makeMapViewController());
  map_->attach({self, pageViewController, statusBarView, slidingTabContainerView,
                visibleSessionStatsView, tabs_->slidingTabViewController});
  // Comes after the stats, tabs and map are ready, because a notification may arrive at any time
  // from here on and its handler uses them directly.
  registerNotifications();
  updateTarvoStatus();
  prompts()->checkMicrophonePermissionIfNeeded();
}

void VXMainViewController::setupSessionStats() {
  // The height of the values area is chosen from the screen's height, not the view's, as the view
  // may not have its final size yet.
  layout_->visibleValuesViewHeightConstraint = VXMainViewLayout::visibleValuesHeightForScreenHeight(
      platform::ui::Screen::mainScreen().bounds().size.height);
  statsController_ = VXSessionStatsController::create(
      std::static_pointer_cast<VXSessionStatsHost>(sharedAs<VXMainViewController>()),
      visibleSessionStatsView, availableSessionStatsView);
  statsController_->startTimerForTimeUpdatesWhileInactive();
  // A negative offset of its own height parks the headline just above the picker's top edge. With
  // a headline of 44 points the constant is -44, and animateHeadline later moves it to 0.
  layout_->topHeadlineViewConstraint =
      -availableSessionStatsView->headlineView->bounds().size.height;
  availableSessionStatsView->setHidden(true);
}

void VXMainViewController::viewDidLayoutSubviews() {
  layoutPage();
}

// Computes all frames from the view size and the constants in layout_. To move something, change
// its constant and call this method; inside an animation block the same call animates the move. A
// frame set elsewhere is overwritten on the next pass.
void VXMainViewController::layoutPage() {
  const double w = view()->bounds().size.width;
  const double h = view()->bounds().size.height;
  const double strip = layout_->statusBarHeightConstraint;
  statusBarView->setFrame(Rect(0, 0, w, strip));
  gpsStatusLabel->setFrame(Rect(12, 0, 40, strip));
  // The three icons are 18 points wide and 30 apart, counted from the right edge. At a width of
  // 320 they start at 224, 254 and 284, and a strip of 20 puts them at y = round((20 - 18) / 2) =
  // 1.
  heartRateStatusButton->setFrame(Rect(w - 96, std::round((strip - 18) / 2), 18, 18));
  liveTrackingStatusImageView->setFrame(Rect(w - 66, std::round((strip - 18) / 2), 18, 18));
  tarvoStatusImageView->setFrame(Rect(w - 36, std::round((strip - 18) / 2), 18, 18));
  const double valuesH = layout_->visibleValuesViewHeightConstraint;
  visibleSessionStatsView->setFrame(Rect(0, strip, w, valuesH));
  // The start control floats over the page's last 50 points; the enlarged map runs under
  // the values to the bottom.
  const double below = std::max(0.0, h - strip - valuesH - 50);
  // With a height of 504, a strip of 20 and values of 150, the normal tab height is 504 - 20 - 150
  // - 50 = 284. If the top constant is 0, the tabs start at 170 and a maximized map gets 504 - 170
  // = 334. The clamps to zero keep a very small view from producing negative heights.
  const double tabsTop = strip + valuesH + layout_->slidingTabTopConstraint;
  slidingTabContainerView->setFrame(
      Rect(0, tabsTop, w, layout_->showsMaximizedMap ? std::max(0.0, h - tabsTop) : below));
  map_->layoutFullscreenViews(w);
  // The picker takes the space below the values that the tabs fill when the map is not maximized,
  // so opening it covers them.
  availableSessionStatsView->setFrame(Rect(0, strip + valuesH, w, below));
  // The picker's headline and list move with their own constants.
  availableSessionStatsView->headlineView->setFrame(
      Rect(0, layout_->topHeadlineViewConstraint, w,
           availableSessionStatsView->headlineView->bounds().size.height));
  const double headlineH = availableSessionStatsView->headlineView->bounds().size.height;
  // With 284 points below and a headline of 44, the open list starts at 44 and is 240 high. When
  // its constant equals the picker height, it starts at 328, below the picker's lower edge.
  availableSessionStatsView->availableSessionStatsCollectionView->setFrame(
      Rect(0, headlineH + layout_->bottomAvailableSessionStatsCollectionViewConstraint, w,
           std::max(0.0, below - headlineH)));
}

void VXMainViewController::registerNotifications() {
  std::weak_ptr<VXMainViewController> weak = sharedAs<VXMainViewController>();
  // Handlers get the controller as self from this helper, which is built on a weak pointer. Those
  // that run code later capture the weak pointer again, since self is not theirs to keep beyond
  // the call.
  observers_ = VXWeakObservers<VXMainViewController>(weak);
  observers_.on(kNotifySessionDidStart, [](auto& self, auto&) {
    // The running session now updates the values, so the timer that refreshes them while no
    // session is active has to stop.
    self.prompts()->hideCurrentCling();
    self.statsController_->stopTimerForTimeUpdatesWhileInactive();
    self.tabs_->switchToDefaultSlidingTab();
    self.updateStatusBar();
    self.map_->showCurrentSessionOnMap();
  });
  observers_.on(kNotifySessionStartParametersChanged,
                [](auto& self, auto&) { self.notifySessionStartParameterChanged(); });
  observers_.on(kNotifyStoryRunDidFinish, [weak](auto& self, auto&) {
    // The story tab stays for a while after the end before music replaces it. The weak pointer is
    // locked only when the delay is over, so a page closed meanwhile is left alone.
    platform::RunLoop::main().performAfterDelay(&self, "replaceStoryRunTabWithMusic", 5.0, [weak] {
      if (auto strong = weak.lock())
        strong->tabs_->replaceStoryRunTabWithMusic();
    });
  });
  // A story whose audio turns out damaged stops mid-run: the user learns at once why it went
  // quiet and how to get it back, not only when the session ends.
  observers_.on(kNotifyStoryRunAudioFileDamaged, [](auto& self, const platform::Notification& n) {
    self.showStoryRunAudioDamagedAlert(notifications::userObject(n).asObjectOf<VXStoryRun>());
  });
  observers_.on(kNotifySessionDidStop, [](auto& self, auto&) { self.notifySessionDidStop(); });
  observers_.on(kNotifySessionDidReset, [](auto& self, auto&) {
    self.statsController_->stopTimerForTimeUpdatesWhileInactive();
    self.tabs_->switchToDefaultSlidingTab();
    self.updateStatusBar();
    // The idle timer has just been stopped, so the values are refreshed once by hand to drop those
    // of the finished session.
    self.statsController_->updateSessionStats();
    if (self.map_->mapViewController)
      self.map_->mapViewController->resetMap();
    self.tabs_->resetStoryRunPage();
    VXActivityServices::setDrawerSlidingEnabled(true);
  });
  // A session carried over from earlier is treated much like a new start: the idle timer stops,
  // its track goes on the map and the default tab comes forward.
  observers_.on(kNotifySessionDidResumeOld, [](auto& self, auto&) {
    self.statsController_->stopTimerForTimeUpdatesWhileInactive();
    self.map_->showCurrentSessionOnMap();
    self.tabs_->switchToDefaultSlidingTab();
  });
  observers_.on(kNotifyGPSAccuracyChanged, [](auto& self, const platform::Notification& n) {
    self.updateGPSStatusLabelWithGPSAccuracy(notifications::userObject(n).unsignedLongLongValue());
  });
  observers_.on(kNotifySensorStatusChangedForSensor,
                [weak](auto& self, const platform::Notification& n) {
                  auto sensor = notifications::userObject(n).asObjectOf<VXSensor>();
                  // Other sensor types are ignored, as the page shows an icon for heart rate
                  // alone.
                  if (!sensor || sensor->sensorType() != kMainSensorTypeHeartRate)
                    return;
                  if (sensor->sensorStatus() == kMainSensorStatusConnected) {
                    VXRuleEngine::defaultEngine()->reportEvent(kHeartrateConnectEvent);
                    auto store = VXSettings::settings();
                    // Runs on the first connection recorded in the settings. Clearing the appeared
                    // flag makes the next viewWillAppear treat the page as new and force a layout.
                    if (!store->get(settings::didConnectToHeartRateMonitor)) {
                      store->set(settings::didConnectToHeartRateMonitor, true);
                      self.setHasAlreadyAppeared(false);
                    }
                  }
                  // The icon is refreshed on the main queue because it touches views.
                  // updateHeartrateStatus asks the sensor module again, so it shows the state at
                  // that moment and not the one in the notification.
                  platform::DispatchQueue::main()->async([weak] {
                    if (auto strong = weak.lock())
                      strong->updateHeartrateStatus();
                  });
                });
  observers_.on(kNotifySmartWatchControlEvent,
                [](auto& self, auto&) { self.notifySmartWatchControlEvent(); });
  observers_.on(kNotifySmartWatchControlEventStop,
                [](auto& self, auto&) { self.notifySmartWatchControlEventStop(); });
  observers_.on(kNotifyVXUserModuleUserChanged, [](auto& self, auto&) {
    self.updateStatusBar();
    // A missing user module counts as logged out. The recorded push notification event is then
    // reset, so it does not carry over to the next user.
    if (auto users = VXUserModule::sharedModule(); !users || !users->isCurrentUserLoggedIn())
      if (auto store = VXRuleEngine::defaultEngine()->eventStore())
        store->resetEvent(kVXPullNotificationModuleNotificationReceived);
  });
  observers_.on(kVXDeviceConnectionStateDidChange,
                [](auto& self, auto&) { self.updateTarvoStatus(); });
  auto store = VXSettings::settings();
  // The tokens are kept in a member because the observation should last as long as the page; the
  // destructor clears them.
  settingsObservers_.push_back(
      store->addObserverForSetting(settings::autoPauseEnabled, std::function<void()>([weak] {
                                     if (auto self = weak.lock())
                                       self->autoPauseSettingChanged();
                                   })));
  settingsObservers_.push_back(
      store->addObserverForSetting(settings::liveTrackingEnabled, std::function<void()>([weak] {
                                     if (auto self = weak.lock())
                                       self->updateStatusBar();
                                   })));
}

void VXMainViewController::viewWillAppear(bool animated) {
  VXKestravonBaseViewController::viewWillAppear(animated);
  auto module = VXSessionModule::sharedModule();
  // Sliding the drawer is allowed again on return to the page, but not during an active session,
  // whose setting is left as it is.
  if (!module || !module->sessionIsActive())
    VXActivityServices::setDrawerSlidingEnabled(true);
  statsController_->startTimerForTimeUpdatesWhileInactive();
  // On the first appearance the layout is forced now, so the frames from layoutPage are in place
  // before the page becomes visible.
  if (!hasAlreadyAppeared())
    view()->layoutIfNeeded();
}

void VXMainViewController::viewDidAppear(bool animated) {
  // Enabled before the base class runs, so an event reported during its viewDidAppear already
  // finds the page's rules active. viewWillDisappear mirrors this and disables them after the base
  // call.
  VXRuleEngine::defaultEngine()->enableRulesInRuleGroup(kMainViewControllerScreenName);
  VXKestravonBaseViewController::viewDidAppear(animated);
}

void VXMainViewController::viewWillDisappear(bool animated) {
  VXKestravonBaseViewController::viewWillDisappear(animated);
  VXRuleEngine::defaultEngine()->disableRulesInRuleGroup(kMainViewControllerScreenName);
  prompts()->hideHintBubbles();
  statsController_->stopTimerForTimeUpdatesWhileInactive();
}

// While the session setup covers the page the idle refresh is paused, and it resumes when the
// setup closes.
void VXMainViewController::sessionSetupVisibleChanged(bool visible) {
  if (visible)
    statsController_->stopTimerForTimeUpdatesWhileInactive();
  else
    statsController_->startTimerForTimeUpdatesWhileInactive();
}

// Maps the accuracy value to a signal colour: 20, 50 and 80 give green, 163 gives orange and
// anything else red. These are exact matches, not ranges, so 60 would be red.
void VXMainViewController::updateGPSStatusLabelWithGPSAccuracy(std::uint64_t accuracy) {
  auto sheet = activitySheet();
  Color color = activityColor(sheet->colorRed());
  if (accuracy == 20 || accuracy == 50 || accuracy == 80)
    color = activityColor(sheet->colorGreen());
  else if (accuracy == 163)
    color = activityColor(sheet->colorOrange());
  // The signal's colour as text on the values' ground: the green and orange take a darker
  // shade.
  auto app = activityAppSheet();
  color = VXStyleReadableShade(
      color, app ? app->mainTopAreaBgColor().value_or(Color::whiteColor()) : Color::whiteColor());
  // Accuracy notifications can repeat the same level; comparing first spares the label a needless
  // redraw.
  if (gpsStatusLabel->textColor() != color)
    gpsStatusLabel->setTextColor(color);
}

void VXMainViewController::updateHeartrateStatus() {
  auto sheet = activitySheet();
  auto sensors = VXSensorModule::sharedModule();
  const bool connected = sensors && sensors->isHeartRateSensorConnected();
  auto image = imageNamed("ic_values_heartrate",
                          activityColor(connected ? sheet->colorRed() : sheet->colorGreyLight()));
  // The same image is set for the disabled state, so the icon keeps its colour when the button
  // cannot be tapped.
  heartRateStatusButton->setBackgroundImage(image, platform::ui::kControlStateNormal);
  heartRateStatusButton->setBackgroundImage(image, platform::ui::kControlStateDisabled);
}

void VXMainViewController::updateStatusBar() {
  if (!liveTrackingStatusImageView)
    return;
  auto sheet = activitySheet();
  auto users = VXUserModule::sharedModule();
  // The blue icon needs both the setting and a logged-in user. With the setting on but nobody
  // logged in it stays grey, which is why user changes trigger this method too.
  const bool on = VXSettings::settings()->get(settings::liveTrackingEnabled) && users &&
                  users->isCurrentUserLoggedIn();
  liveTrackingStatusImageView->setImage(imageNamed(
      "ic_live_tracking_small", activityColor(on ? sheet->colorBlue() : sheet->colorGreyLight())));
}

void VXMainViewController::updateTarvoStatus() {
  if (!tarvoStatusImageView)
    return;
  auto sheet = activitySheet();
  auto viewer = VXTarvoViewerModule::sharedModule();
  auto device = viewer ? viewer->currentDevice() : nullptr;
  const bool connected = device && device->isConnected();
  tarvoStatusImageView->setImage(imageNamed(
      "ic_tarvo", activityColor(connected ? sheet->colorBlue() : sheet->colorGreyLight())));
}

// Opens or closes the stats picker. The shown flag is read once here and handed to both
// animations, because settingsShown() itself changes only when the longer of the two has finished.
void VXMainViewController::toggleSessionStatsSettings() {
  const bool shown = statsController_->settingsShown();
  const double pickerHeight = availableSessionStatsView->bounds().size.height;
  // Before opening, the list is moved a full picker height down without animation, so that it has
  // somewhere to slide in from. If it is already there, the extra layout is skipped.
  if (!shown && layout_->bottomAvailableSessionStatsCollectionViewConstraint != pickerHeight) {
    layout_->bottomAvailableSessionStatsCollectionViewConstraint = pickerHeight;
    layoutPage();
  }
  // Unhidden for both directions, since the views must be visible while they move. The closing
  // animation hides the picker again at its end.
  availableSessionStatsView->setHidden(false);
  if (auto page = pageViewController.lock())
    page->setConfigureMainscreenMode(!shown);
  std::weak_ptr<VXMainViewController> weak = sharedAs<VXMainViewController>();
  // A delay of 0 defers the animations to a later turn of the run loop, so the prepared position
  // and the unhiding take effect first and serve as the starting point.
  platform::RunLoop::main().performAfterDelay(this, "toggleSessionStats", 0, [weak, shown] {
    if (auto self = weak.lock()) {
      self->animateHeadline(shown);
      self->animateAvailableSessionStatsContent(!shown);
    }
  });
}

// On closing, the headline starts 0.2 late and ends at 0.2 + 0.6 = 0.8, after the list, which ends
// at 0.6. It is therefore this completion that hides the picker and flips the flag; on opening it
// does neither.
void VXMainViewController::animateHeadline(bool closing) {
  const double headlineH = availableSessionStatsView->headlineView->bounds().size.height;
  // settingsShown() still holds the state from before the toggle, so true means the picker is
  // closing and the headline goes back above the edge.
  layout_->topHeadlineViewConstraint = statsController_->settingsShown() ? -headlineH : 0;
  std::weak_ptr<VXMainViewController> weak = sharedAs<VXMainViewController>();
  View::animateWithDuration(
      0.6, closing ? 0.2 : 0, platform::ui::kAnimationOptionAllowUserInteraction,
      [weak] {
        if (auto self = weak.lock())
          self->layoutPage();
      },
      [weak, closing](bool) {
        auto self = weak.lock();
        if (!self || !closing)
          return;
        self->availableSessionStatsView->setHidden(true);
        self->statsController_->setSettingsShown(!self->statsController_->settingsShown());
      });
}

// Mirrors animateHeadline: on opening the list is the part that starts 0.2 late and finishes last,
// so the flag is flipped here. Each toggle thus flips it once, in one of the two completions and
// never in both.
void VXMainViewController::animateAvailableSessionStatsContent(bool opening) {
  layout_->bottomAvailableSessionStatsCollectionViewConstraint =
      opening ? 0 : availableSessionStatsView->bounds().size.height;
  std::weak_ptr<VXMainViewController> weak = sharedAs<VXMainViewController>();
  View::animateWithDuration(
      0.6, opening ? 0.2 : 0, platform::ui::kAnimationOptionAllowUserInteraction,
      [weak] {
        if (auto self = weak.lock())
          self->layoutPage();
      },
      [weak, opening](bool) {
        auto self = weak.lock();
        if (self && opening)
          self->statsController_->setSettingsShown(!self->statsController_->settingsShown());
      });
}

// The map decides the status bar style while it fills the page. Otherwise null is returned and no
// child is asked.
platform::ui::ViewController* VXMainViewController::childViewControllerForStatusBarStyle() const {
  return layout_->showsMaximizedMap ? map_->mapViewController.get() : nullptr;
}

bool VXMainViewController::accessibilityPerformEscape() {
  // False reports the escape gesture as not handled, so it can be passed on when there is no
  // enlarged map to close.
  if (!layout_->showsMaximizedMap)
    return false;
  map_->dismissMapFromFullscreen();
  return true;
}

void VXMainViewController::dismissMapFromFullscreen() {
  map_->dismissMapFromFullscreen();
}

void VXMainViewController::notifySessionStartParameterChanged() {
  auto handler = VXSessionStartHandler::sharedInstance();
  auto params = handler ? handler->startParameters() : nullptr;
  // Without a start handler, parameters or a selected route, the map is given null in place of a
  // route.
  map_->showRouteTrace(params ? params->value(kStartKeySelectedRoute) : nullptr);
  tabs_->switchToDefaultSlidingTab();
}

void VXMainViewController::startButtonTapped() {
  if (auto page = pageViewController.lock())
    page->startButtonTapped();
}

void VXMainViewController::startButtonViewControllerTappedDone() {
  // The done button belongs to the stats picker, so it closes it by way of the stats controller
  // and then clears hints that pointed at the page.
  statsController_->toggleSessionStatSettings();
  prompts()->hideHintBubbles();
}

void VXMainViewController::autoPauseSettingChanged() {
  auto module = VXSessionModule::sharedModule();
  // Called on both changes of the setting. There is something to do only when it was switched off
  // while a session is paused, because with auto pause gone nothing else would end such a pause.
  if (!module || !module->sessionIsPaused() ||
      VXSettings::settings()->get(settings::autoPauseEnabled))
    return;
  // Only a pause the auto pause made ends with it; the user's own pause stays.
  if (module->sessionPausedByUser() || !module->isSessionAutoPaused())
    return;
  module->resumeSessionByTrigger(VXSessionPauseTriggerAutoPause);
}

// One watch button covers three cases: it continues a session left over from earlier, toggles
// pause on a running one, or starts a new one if none is active.
void VXMainViewController::notifySmartWatchControlEvent() {
  auto module = VXSessionModule::sharedModule();
  if (!module)
    return;
  if (module->sessionIsActive()) {
    // Checked before the pause state, because a leftover session is continued through its own
    // module call and not through a normal resume.
    if (module->currentState() == VXSessionModuleStateOldSessionStillActive) {
      module->resumeOldSessionAddPauseAsDuration(false);
    } else if (module->sessionIsPaused()) {
      module->resumeSessionByTrigger(VXSessionPauseTriggerUser);
      VXRuleEngine::defaultEngine()->reportEvent(kSessionResumedEvent);
    } else {
      module->pauseSessionByTrigger(VXSessionPauseTriggerUser);
    }
    return;
  }
  // A start from the watch is accepted only while this page is loaded and in a window. Pause and
  // resume above work regardless of what is on screen.
  if (!isViewLoaded() || !view()->window())
    return;
  auto handler = VXSessionStartHandler::sharedInstance();
  // Like the start button: no session starts while its ghost run is still being built.
  if (handler->startParameters()->value(kStartKeyIsLoadingGhostRun)) {
    VXActivityLogInfo("watch start ignored: a ghost run is being built");
    return;
  }
  // The session setup and the drawer are closed first, so the new session does not begin behind
  // them.
  if (auto page = pageViewController.lock())
    page->dismissSessionSetupIfVisible();
  if (auto shell = VXActivityServices::shell())
    shell->setDrawerOpen(false, false);
  handler->forceStartSession();
  // Posted after the start to tell listeners that it came from a third-party source and not from
  // the button on the page.
  notifications::postNotificationName(kNotifyUserStartedSessionWithSource,
                                      platform::Value(kStartSessionSourceTypeThirdParty));
}

void VXMainViewController::notifySmartWatchControlEventStop() {
  auto module = VXSessionModule::sharedModule();
  if (!module || !module->sessionIsActive())
    return;
  // Stopping goes through the page instead of the session module, so the page can handle its own
  // part of the stop.
  if (auto page = pageViewController.lock())
    page->forceSessionStop();
}

void VXMainViewController::showStoryRunAudioDamagedAlert(const std::shared_ptr<VXStoryRun>& story) {
  // A second damaged file reported while the alert is open does not stack another one on top.
  // After it is closed, a new report shows a new alert.
  if (storyRunDamagedAlert_ && storyRunDamagedAlert_->isVisible())
    return;
  storyRunDamagedAlert_ = platform::ui::AlertView::create(
      story_screens::damagedAudioTitle(),
      story_screens::damagedAudioMessage(story ? story->title() : std::string()), {},
      story_screens::localized("OK"));
  storyRunDamagedAlert_->show();
}

// Refreshes the page and picks the way to the after-session screen. A story run is checked first,
// then a training plan workout, so a session with both shows the story alert alone; a session with
// neither goes straight to the screen.
void VXMainViewController::notifySessionDidStop() {
  updateStatusBar();
  VXActivityServices::setDrawerSlidingEnabled(true);
  auto module = VXSessionModule::sharedModule();
  auto session = module ? module->currentSession() : nullptr;
  if (!session)
    return;
  // The id outlives the module's reset that follows the stop.
  const std::string objectId = session->objectId();
  std::weak_ptr<VXMainViewController> weak = sharedAs<VXMainViewController>();
  auto story = session->storyRunInfo();
  if (story && !story->storyRunKey().empty()) {
    setInTransition(true);
    // Kept in a member because the alert stays open after this method returns, and a local handler
    // would be destroyed with it.
    storyRunFinishedHandler_ = std::make_shared<VXStoryRunFinishedAlertHandler>();
    storyRunFinishedHandler_->showStoryRunFinishedAlertView([weak, objectId] {
      if (auto self = weak.lock())
        self->showAfterSessionScreenWithSessionId(objectId);
    });
    return;
  }
  auto workout = session->workout();
  // Two tests are needed: the first asks whether the lookup gave a result, the second whether that
  // result holds a workout. Dereferencing without both could hit an empty value.
  if (workout && *workout && (*workout)->trainingPlanWorkout()) {
    setInTransition(true);
    trainingPlanWorkoutFinishedHandler_ =
        std::make_shared<VXTrainingPlanWorkoutFinishedAlertHandler>();
    trainingPlanWorkoutFinishedHandler_->setSession(session);
    trainingPlanWorkoutFinishedHandler_->showTrainingPlanWorkoutFinishedAlertView([weak, objectId] {
      if (auto self = weak.lock())
        self->showAfterSessionScreenWithSessionId(objectId);
    });
    return;
  }
  statsController_->startTimerForTimeUpdatesWhileInactive();
  showAfterSessionScreenWithSessionId(objectId);
}

void VXMainViewController::showAfterSessionScreenWithSessionId(const std::string& objectId) {
  auto factory = VXActivityServices::afterSessionScreens();
  if (!factory) {
    VXActivityLogInfo("after-session screen: not available");
    setInTransition(false);
    return;
  }
  // Looked up again by id because the alert may have been open for a while. If nothing is found,
  // the factory receives a null session.
  std::shared_ptr<VXDatabaseSession> session;
  if (auto found = VXDatabaseSession::findByObjectId(objectId); found)
    session = *found;
  std::weak_ptr<VXMainViewController> weak = sharedAs<VXMainViewController>();
  auto screen = factory->afterSessionViewControllerForSession(
      session,
      [weak](const std::shared_ptr<VXDatabaseSession>& closed, std::function<void()> completion) {
        auto self = weak.lock();
        auto shell = VXActivityServices::shell();
        if (!self || !shell)
          return;
        self->setInTransition(true);
        // The history section is opened before the modal screen closes, so it is already in place
        // underneath when the screen slides away.
        shell->openAppSection(VXAppSectionHistory, true, closed);
        shell->closeModalViewController(nullptr, true, [weak, completion] {
          // The caller's completion runs first and the transition flag is cleared after it, so the
          // page still counts as in transition during that call.
          if (completion)
            completion();
          if (auto strong = weak.lock())
            strong->setInTransition(false);
        });
      });
  if (!screen)
    return;
  auto nav = std::make_shared<platform::ui::NavigationController>(screen);
  if (auto shell = VXActivityServices::shell())
    shell->showModalViewController(nav, true, nullptr);
  else
    VXActivityLogInfo("modal screens: not available");
}
