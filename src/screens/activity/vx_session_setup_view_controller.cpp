#include "src/screens/activity/vx_session_setup_view_controller.h"

#include <array>

#include "platform/foundation/dispatch_queue.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/database/objects/vx_database_route.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/metrics/heartrate/vx_heart_rate_module.h"
#include "src/routes/screens/vx_route_chooser_view_controller.h"
#include "src/routes/vx_route_module.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rules.h"
#include "src/screens/activity/vx_main_page_view_controller.h"
#include "src/screens/activity/vx_session_setup_hints.h"
#include "src/screens/activity/vx_session_setup_layout.h"
#include "src/screens/activity/vx_session_setup_table_view_cell.h"
#include "src/screens/activity/vx_session_setup_toggles.h"
#include "src/screens/activity/vx_session_start_handler.h"
#include "src/screens/common/vx_activity_log.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/screens/common/vx_activity_style.h"
#include "src/screens/common/vx_activity_texts.h"
#include "src/screens/common/vx_session_start_handler_interface.h"
#include "src/screens/common/vx_sport_type_chooser_cell.h"
#include "src/sensors/module/vx_sensor_module.h"
#include "src/session/sensor/vx_sensor.h"
#include "src/session/sensor/vx_sensor_notifications.h"
#include "src/session/vx_auto_pause_module.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/views/vx_layout_helpers.h"
#include "src/uikit/views/vx_small_views.h"
#include "src/user/vx_user_module.h"
#include "src/voice/screens/vx_session_setup_music_view_controller.h"
#include "src/voice/vx_voice_settings.h"
#include "src/workouts/vx_workout_constants.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using namespace platform::ui;

namespace {

constexpr double kSetupTallScreen = 568;

bool setupTallScreen() {
  return Screen::mainScreen().bounds().size.height >= kSetupTallScreen;
}

}  // namespace

// The storyboard.

void VXSessionSetupViewController::registerStoryboard() {
  auto& registry = NibRegistry::shared();
  if (registry.hasStoryboard(kSessionSetupStoryboardName))
    return;
  StoryboardDescription description;
  description.initialScene = "VXSessionSetupViewController";
  description.scenes["VXSessionSetupViewController"] = [] {
    return std::static_pointer_cast<ViewController>(
        std::make_shared<VXSessionSetupViewController>());
  };
  description.scenes[VXSessionSetupMusicViewController::kStoryboardIdentifier] = [] {
    return std::static_pointer_cast<ViewController>(
        std::make_shared<VXSessionSetupMusicViewController>());
  };
  description.segues.push_back({"OpenSetupMusic", "VXSessionSetupViewController",
                                VXSessionSetupMusicViewController::kStoryboardIdentifier,
                                SegueKind::Show});
  registry.registerStoryboard(kSessionSetupStoryboardName, description);
}

VXSessionSetupViewController::VXSessionSetupViewController()
    : rows_(std::make_shared<VXSessionSetupRowsDataSource>()) {}

VXSessionSetupViewController::~VXSessionSetupViewController() {
  if (auto nav = navigation_.lock())
    nav->setDelegate({});
  observers_.clear();
  heartRateObserver_.reset();
  if (auto settings = VXSettings::settings())
    settings->removeObserverWithTarget(this);
  platform::RunLoop::main().cancelPerforms(this);
}

void VXSessionSetupViewController::loadView() {
  auto layout = VXSessionSetupLayout::build();
  setView(layout.root);
  tableViewOutlet = layout.table;
  tableTopHairlineView = layout.hairline;
  tableViewHeightConstraint = layout.tableHeight;
  tableViewBottomSpaceToLabel = layout.tableToToggles;
  toggleContainerView = layout.toggles;
  toggleButtonCountdown = layout.buttons[VXSessionSetupToggles::kCountdown];
  toggleButtonLiveTracking = layout.buttons[VXSessionSetupToggles::kLiveTracking];
  toggleButtonVoiceFeedback = layout.buttons[VXSessionSetupToggles::kVoice];
  toggleButtonAutoPause = layout.buttons[VXSessionSetupToggles::kAutoPause];
  toggleButtonViewWidthConstraint = layout.columnWidth;
  toggleButtonLiveTrackingWidthConstraint = layout.toggleSide;
  togglesLabel = layout.label;
}

void VXSessionSetupViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  rows_->setSelectedSection(kNoSection);
  heartRateNewDataNotificationRegistered_ = false;
  setScreenName(std::string(kScreenName));
  toggles_ = std::make_shared<VXSessionSetupToggles>(
      std::array<std::weak_ptr<Button>, VXSessionSetupToggles::kCount>{
          toggleButtonCountdown, toggleButtonLiveTracking, toggleButtonVoiceFeedback,
          toggleButtonAutoPause},
      togglesLabel, toggleButtonLiveTrackingWidthConstraint);
  std::weak_ptr<VXSessionSetupViewController> weakPage = sharedAs<VXSessionSetupViewController>();
  // Bubbles sit over the whole navigation, so the bar and the start button stay under them.
  hints_ = std::make_shared<VXSessionSetupHints>(
      kScreenName, toggleButtonAutoPause, toggleButtonLiveTracking, [weakPage]() -> View* {
        auto self = weakPage.lock();
        auto page = self ? self->page() : nullptr;
        auto* nav = page ? page->navigationController() : nullptr;
        return nav ? nav->view().get() : nullptr;
      });
  hints_->setupRulez();
  const bool tall = setupTallScreen();
  vxSetConstant(tableViewHeightConstraint, tall ? 300 : 250);
  if (tall)
    vxSetConstant(tableViewBottomSpaceToLabel, 20);
  if (auto* nav = navigationController()) {
    navigation_ = nav->sharedAs<NavigationController>();
    nav->setDelegate(std::static_pointer_cast<NavigationControllerDelegate>(
        sharedAs<VXSessionSetupViewController>()));
  }

  // Observers.
  auto& center = platform::NotificationCenter::defaultCenter();
  std::weak_ptr<VXSessionSetupViewController> weak = sharedAs<VXSessionSetupViewController>();
  auto on =
      [&](const char* name,
          std::function<void(VXSessionSetupViewController&, const platform::Notification&)> f) {
        observers_.push_back(
            center.addObserver(name, nullptr, [weak, f](const platform::Notification& n) {
              if (auto self = weak.lock())
                f(*self, n);
            }));
      };
  on(kNotifySessionStartParametersChanged,
     [](auto& self, auto&) { self.notifySessionStartParametersChanged(); });
  on(kNotifySensorStatusChangedForSensor,
     [](auto& self, auto& n) { self.notifySensorStatusChangedForSensor(n); });
  on(kNotifyVXUserModuleUserChanged, [](auto& self, auto&) { self.notifyUserHasChanged(); });
  auto settings = VXSettings::settings();
  auto self = sharedAs<VXSessionSetupViewController>();
  settings->addObserverForSetting(settings::selectedCollectionId, self,
                                  &VXSessionSetupViewController::updateMusicCell);
  settings->addObserverForSetting(settings::vfbEnabled, self,
                                  &VXSessionSetupViewController::updateButtonStates);
  settings->addObserverForSetting(settings::countdownOnStartEnabled, self,
                                  &VXSessionSetupViewController::updateButtonStates);
  settings->addObserverForSetting(settings::liveTrackingEnabled, self,
                                  &VXSessionSetupViewController::updateButtonStates);
  settings->addObserverForSetting(settings::autoPauseEnabled, self,
                                  &VXSessionSetupViewController::updateButtonStates);

  // Layout and style.
  auto sheet = activitySheet();
  auto table = tableView();
  table->registerCellFactory(VXSessionSetupTableViewCellIdentifier, [](const std::string& id) {
    return std::make_shared<VXSessionSetupTableViewCell>(TableViewCellStyle::Default, id);
  });
  table->setDataSource(std::static_pointer_cast<TableViewDataSource>(rows_));
  table->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
  vxSetConstant(toggleButtonViewWidthConstraint,
                VXSessionSetupToggles::toggleColumnWidth(
                    view()->bounds().size.width, VXSessionSetupToggles::showAutoPauseSetting()));
  table->setRowHeight(tall ? 60 : 50);
  table->setSectionHeaderHeight(0);
  table->setTableFooterView(std::make_shared<View>(Rect()));
  table->setSeparatorColor(activityColor(sheet->tableCellSeparatorColor()));
  table->setScrollEnabled(false);
  if (auto line = tableTopHairlineView.lock())
    line->setBackgroundColor(activityColor(sheet->tableCellSeparatorColor()));
  const Color background = activityColor(sheet->bgColorMain(), Color::whiteColor());
  view()->setBackgroundColor(background);
  table->setBackgroundColor(background);
  if (auto toggles = toggleContainerView.lock()) {
    toggles->setBackgroundColor(activityColor(sheet->tableBgColor(), Color::whiteColor()));
    toggles->layer()->setBorderWidth(0.5);
    toggles->layer()->setBorderColor(activityColor(sheet->tableCellSeparatorColor()));
  }
  updateButtonStates();
  if (auto label = togglesLabel.lock()) {
    setStyleSheetFont(*label, sheet->fontSubline());
    label->setBackgroundColor(background);
    label->setOpaque(true);
  }
  for (const auto& weakButton : {toggleButtonCountdown, toggleButtonLiveTracking,
                                 toggleButtonVoiceFeedback, toggleButtonAutoPause})
    if (auto button = weakButton.lock()) {
      button->setContentHorizontalAlignment(ContentHorizontalAlignment::Fill);
      button->setContentVerticalAlignment(ContentVerticalAlignment::Fill);
      if (auto image = button->imageView())
        image->setContentMode(ContentMode::ScaleAspectFit);
      Button* raw = button.get();
      button->addTarget(
          [weak, raw](Control&, const Event*) {
            if (auto s = weak.lock())
              s->toggleButtonPressed(*raw);
          },
          kControlEventTouchUpInside);
    }
}

void VXSessionSetupViewController::viewWillAppear(bool animated) {
  updateButtonStates();
  observeHeartRate(true);
  VXKestravonBaseViewController::viewWillAppear(animated);
}

void VXSessionSetupViewController::viewDidAppear(bool animated) {
  VXKestravonBaseViewController::viewDidAppear(animated);
  observeHeartRate(true);
  VXActivityServices::setDrawerSlidingEnabled(true);
  if (rows_->selectedSection() != kNoSection) {
    std::weak_ptr<VXSessionSetupViewController> weak = sharedAs<VXSessionSetupViewController>();
    const auto row = rows_->selectedSection();
    platform::RunLoop::main().performAfterDelay(this, "animateSelection", 0, [weak, row] {
      if (auto self = weak.lock())
        self->animateSelection(row);
    });
  }
}

void VXSessionSetupViewController::viewWillDisappear(bool animated) {
  hideHintBubbles();
  VXKestravonBaseViewController::viewWillDisappear(animated);
}

void VXSessionSetupViewController::viewDidDisappear(bool animated) {
  if (rows_->selectedSection() != kNoSection) {
    // Redrawn collapsed while the chooser covers the page, so the return can grow it.
    auto self = sharedAs<VXSessionSetupViewController>();
    platform::DispatchQueue::main()->async([self] {
      if (self->rows_->selectedSection() != kNoSection)
        self->reloadRow(static_cast<int>(self->rows_->selectedSection()));
    });
  }
  observeHeartRate(false);
  VXKestravonBaseViewController::viewDidDisappear(animated);
}

void VXSessionSetupViewController::observeHeartRate(bool on) {
  if (on == heartRateNewDataNotificationRegistered_)
    return;
  heartRateNewDataNotificationRegistered_ = on;
  if (!on) {
    heartRateObserver_.reset();
    return;
  }
  std::weak_ptr<VXSessionSetupViewController> weak = sharedAs<VXSessionSetupViewController>();
  heartRateObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyHeartrateNewData, nullptr, [weak](const platform::Notification&) {
        if (auto self = weak.lock())
          self->notifyHeartrateNewData();
      });
}

// Rows.

std::int64_t VXSessionSetupViewController::selectedSection() const {
  return rows_->selectedSection();
}

void VXSessionSetupViewController::reloadRow(int row) {
  if (auto table = tableView())
    (void)table->reloadRowsAtIndexPaths({IndexPath{0, row}}, TableViewRowAnimation::None);
}

void VXSessionSetupViewController::reloadRowsLater(std::vector<int> rows) {
  std::weak_ptr<VXSessionSetupViewController> weak = sharedAs<VXSessionSetupViewController>();
  platform::DispatchQueue::main()->async([weak, rows] {
    auto self = weak.lock();
    auto table = self ? self->tableView() : nullptr;
    if (!table)
      return;
    std::vector<IndexPath> paths;
    for (int row : rows)
      paths.push_back(IndexPath{0, row});
    (void)table->reloadRowsAtIndexPaths(paths, TableViewRowAnimation::None);
  });
}

void VXSessionSetupViewController::animateSelection(std::int64_t row) {
  reloadRow(static_cast<int>(row));
  rows_->setSelectedSection(kNoSection);
  auto table = tableView();
  auto cell = table ? std::dynamic_pointer_cast<VXSessionSetupTableViewCell>(
                          table->cellForRowAtIndexPath(IndexPath{0, static_cast<int>(row)}))
                    : nullptr;
  if (!cell)
    return;
  vxSetConstant(cell->iconImageViewWidthConstraint, VXSessionSetupTableViewCell::kIconSide);
  vxSetConstant(cell->iconImageViewHeightConstraint, VXSessionSetupTableViewCell::kIconSide);
  std::weak_ptr<VXSessionSetupViewController> weak = sharedAs<VXSessionSetupViewController>();
  std::weak_ptr<VXSessionSetupTableViewCell> weakCell = cell;
  platform::DispatchQueue::main()->async([weak, weakCell] {
    auto self = weak.lock();
    if (!self)
      return;
    const bool placeholder = self->rows_->isSelectedCellDefault();
    View::animateWithDuration(
        0.5, 0, 0.6, 0.5, kAnimationOptionAllowUserInteraction,
        [weakCell, placeholder] {
          auto c = weakCell.lock();
          if (!c)
            return;
          c->layoutIfNeeded();
          if (auto title = c->titleLabel.lock())
            title->setAlpha(placeholder ? VXSessionSetupTableViewCell::kPlaceholderAlpha : 1.0);
        },
        [weak](bool) {
          if (auto s = weak.lock())
            s->rows_->setSelectedSection(kNoSection);
        });
  });
}

void VXSessionSetupViewController::tableViewDidSelectRowAtIndexPath(TableView& table,
                                                                    const IndexPath& p) {
  hideHintBubbles();
  rows_->setSelectedSection(p.row);
  VXActivityServices::setDrawerSlidingEnabled(false);
  auto* nav = navigationController();
  auto params = VXSessionSetupRowsDataSource::startParameters();
  switch (p.row) {
    case 0: {
      auto chooser = std::make_shared<VXSportTypeChooserViewController>();
      chooser->setTitle(activityLocalized("Activity Type"));
      chooser->setDelegate(std::static_pointer_cast<VXSportTypeChooserViewControllerDelegate>(
          sharedAs<VXSessionSetupViewController>()));
      if (nav)
        nav->pushViewController(chooser, true);
      break;
    }
    case 1:
      if (params && params->value(kStartKeyIsLoadingGhostRun)) {
        notifications::postNotificationName(platform::NotificationCenter::defaultCenter(),
                                            kNotifySessionStartParameterWorkoutSelected);
      } else if (auto storyboard = Storyboard::storyboardWithName("WorkoutStoryboard")) {
        if (auto workouts = storyboard->instantiateInitialViewController(); workouts && nav)
          nav->pushViewController(workouts, true);
      } else {
        VXActivityLogInfo("workout chooser: not available");
      }
      break;
    case 2:
      if (!performSegueWithIdentifier("OpenSetupMusic", sharedAs<VXSessionSetupViewController>()))
        VXActivityLogInfo("music set-up: not available");
      break;
    case 3: {
      auto route = params ? params->value(kStartKeySelectedRoute) : nullptr;
      auto chooser = std::make_shared<VXRouteChooserViewController>(
          route ? std::optional<std::string>(route->globalRouteId()) : std::nullopt);
      chooser->setDelegate(std::static_pointer_cast<VXRouteChooserDelegate>(
          sharedAs<VXSessionSetupViewController>()));
      if (nav)
        nav->pushViewController(chooser, true);
      VXAnalyticsTracking::tagScreen("Routes - Activity Route");
      break;
    }
    case 4:
      if (auto storyboard = Storyboard::storyboardWithName("VXSettingsStoryboard")) {
        if (auto hr = storyboard->instantiateViewControllerWithIdentifier(
                "VXSettingsHeartRateViewController");
            hr && nav)
          nav->pushViewController(hr, true);
      } else {
        VXActivityLogInfo("heart-rate settings: not available");
      }
      break;
    default:
      break;
  }
  table.deselectRowAtIndexPath(p, true);
}

void VXSessionSetupViewController::sportTypeChooserViewControllerDidCloseWithSelectedSportType(
    VXSportTypeChooserViewController&,
    std::int64_t sportType) {
  if (auto* nav = navigationController())
    nav->popToRootViewControllerAnimated(true);
  VXSettings::settings()->set(settings::currentSportType, sportType);
  reloadRowsLater({0});
}

void VXSessionSetupViewController::routeChooserWantsToLogin() {
  if (auto shell = VXActivityServices::shell())
    shell->openAppSection(0, true, nullptr);
  if (auto* nav = navigationController())
    nav->popViewControllerAnimated(false);
}

void VXSessionSetupViewController::navigationControllerWillShowViewController(NavigationController&,
                                                                              ViewController& vc,
                                                                              bool animated) {
  auto page = this->page();
  if (!page)
    return;
  // Exactly the page class: a subclass of it keeps the button hidden.
  if (vc.className() == "VXMainPageViewController") {
    page->setStartButtonVisible(true, animated);
    page->updateStartButton();
  } else {
    page->setStartButtonVisible(false, animated);
  }
}

void VXSessionSetupViewController::navigationControllerDidShowViewController(NavigationController&,
                                                                             ViewController& vc,
                                                                             bool animated) {
  if (auto page = this->page())
    page->setStartButtonVisible(vc.className() == "VXMainPageViewController", animated);
}

// Notifications.

void VXSessionSetupViewController::notifySessionStartParametersChanged() {
  if (auto page = this->page())
    page->updateStartButton();
  if (ghostRunWasLoading_) {
    rows_->setSelectedSection(1);
    std::weak_ptr<VXSessionSetupViewController> weak = sharedAs<VXSessionSetupViewController>();
    platform::RunLoop::main().performAfterDelay(this, "animateSelection", 0, [weak] {
      if (auto self = weak.lock())
        self->animateSelection(1);
    });
    ghostRunWasLoading_ = false;
  }
  if (rows_->selectedSection() == kNoSection)
    reloadRowsLater({1, 2, 3});
  auto params = VXSessionSetupRowsDataSource::startParameters();
  if (params && params->value(kStartKeyIsLoadingGhostRun))
    ghostRunWasLoading_ = true;
}

void VXSessionSetupViewController::notifySensorStatusChangedForSensor(
    const platform::Notification& n) {
  auto sensor = notifications::userObject(n).asObjectOf<VXSensor>();
  if (!sensor)
    return;
  const auto status = sensor->sensorStatus();
  if (status == VXSensorStatusConnected || status == VXSensorStatusNotConnected)
    reloadRowsLater({4});
}

void VXSessionSetupViewController::notifyHeartrateNewData() {
  reloadRowsLater({4});
}

void VXSessionSetupViewController::notifyUserHasChanged() {
  updateButtonStates();
  if (auto table = tableView())
    table->reloadData();
}

void VXSessionSetupViewController::updateMusicCell() {
  if (rows_->selectedSection() == kNoSection)
    reloadRowsLater({2});
}

// Toggles.

void VXSessionSetupViewController::updateButtonStates() {
  if (toggles_)
    toggles_->updateButtonStates();
}

void VXSessionSetupViewController::toggleButtonPressed(Button& button) {
  bool on = !button.isSelected();
  auto settings = VXSettings::settings();
  switch (button.tag()) {
    case VXSessionSetupToggles::kCountdown:
      settings->set(settings::countdownOnStartEnabled, on);
      break;
    case VXSessionSetupToggles::kLiveTracking: {
      hints_->hideLiveTrackingHint();
      auto users = VXUserModule::sharedModule();
      auto user = users ? users->currentUser() : nullptr;
      if (user && user->isGlobalUser()) {
        settings->set(settings::liveTrackingEnabled, on);
      } else {
        showLiveTrackingNotLoggedInAlertView();
        on = false;
      }
      break;
    }
    case VXSessionSetupToggles::kVoice:
      settings->set(settings::vfbEnabled, on);
      break;
    case VXSessionSetupToggles::kAutoPause:
      hints_->hideAutoPauseHint();
      if (VXAutoPauseModule::isAutoPauseSupportedForSportType(
              settings->get(settings::currentSportType))) {
        settings->set(settings::autoPauseEnabled, on);
        VXRuleEngine::defaultEngine()->reportEvent(kSessionUsedAutoPause);
      } else {
        hints_->showAutoPauseNotAvailable(button, *view());
        return;
      }
      break;
    default:
      break;
  }
  button.setSelected(on);
  toggles_->showInfoTextForFeature(button.tag(), on);
}

void VXSessionSetupViewController::hideHintBubbles() {
  if (hints_)
    hints_->hideHintBubbles();
}

void VXSessionSetupViewController::showLiveTrackingNotLoggedInAlertView() {
  auto alert = AlertView::create(
      activityLocalized("Log in for LIVE Tracking"),
      activityLocalized("If you'd like to use LIVE Tracking, we need you to log in!"),
      std::static_pointer_cast<AlertViewDelegate>(sharedAs<VXSessionSetupViewController>()),
      activityLocalized("Cancel"), {activityLocalized("Log in")});
  alert->show();
}

void VXSessionSetupViewController::alertViewDidDismissWithButtonIndex(AlertView&, int index) {
  if (index == 1)
    if (auto shell = VXActivityServices::shell())
      shell->openAppSection(0, true, nullptr);
}
