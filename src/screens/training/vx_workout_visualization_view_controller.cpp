#include "src/screens/training/vx_workout_visualization_view_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/nib_registry.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_converter.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/screens/common/vx_session_start_handler_interface.h"
#include "src/screens/training/vx_interval_workout_visualization_view_controller.h"
#include "src/screens/training/vx_training_texts.h"
#include "src/session/vx_session_module.h"
#include "src/session/vx_speed_module.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/workouts/vx_workout_constants.h"
#include "src/workouts/vx_workout_helper.h"
#include "src/workouts/vx_workout_module.h"
#include "src/workouts/vx_workout_progress.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::LayoutAttribute;
using platform::ui::LayoutConstraint;
using platform::ui::LayoutConstraintPtr;
using platform::ui::LayoutRelation;
using platform::ui::View;

namespace {

constexpr double kSecondProgressHeight = 90;
// The header's distance from the top of what shows of the page.
constexpr double kGoalLabelTop = 22;
// Deviations from the target pace that end the green, yellow and red zones.
constexpr float kPaceGreenLimit = 0.05f;
constexpr float kPaceYellowLimit = 0.10f;
constexpr float kPaceRedLimit = 0.20f;

bool isMetricSetting() {
  return VXSettings::settings()->get(settings::isMetric);
}

std::string formatted(VXNumberFormatterBase* formatter, double value) {
  if (!formatter)
    return {};
  return formatter->stringForObjectValue(platform::Value(value)).value_or("");
}

LayoutConstraintPtr pin(const std::shared_ptr<View>& a,
                        LayoutAttribute attributeA,
                        const std::shared_ptr<View>& b,
                        LayoutAttribute attributeB,
                        double constant = 0,
                        double multiplier = 1) {
  return LayoutConstraint::constraintWithItem(a.get(), attributeA, LayoutRelation::Equal, b.get(),
                                              attributeB, multiplier, constant);
}
LayoutConstraintPtr fixed(const std::shared_ptr<View>& a, LayoutAttribute attribute, double v) {
  return LayoutConstraint::constraintWithItem(a.get(), attribute, LayoutRelation::Equal, nullptr,
                                              LayoutAttribute::NotAnAttribute, 1, v);
}
std::shared_ptr<View> constrainedView(const std::shared_ptr<View>& parent) {
  auto v = std::make_shared<View>();
  v->setTranslatesAutoresizingMaskIntoConstraints(false);
  parent->addSubview(v);
  return v;
}
std::shared_ptr<platform::ui::Label> constrainedLabel(const std::shared_ptr<View>& parent) {
  auto label = std::make_shared<platform::ui::Label>();
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  label->setTextAlignment(platform::ui::TextAlignment::Center);
  parent->addSubview(label);
  return label;
}

// The page as the live session screen's goals tab shows it: the progress bar along the top,
// the labels in the middle, the second bar, pace band or interval row at the bottom.
platform::ui::NibContents buildWorkoutVisualizationNib(
    const std::shared_ptr<platform::Object>& owner) {
  auto root = std::make_shared<View>(Rect(0, 0, 375, 320));
  root->setClipsToBounds(true);
  auto additional = std::make_shared<View>(root->bounds());
  additional->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                  platform::ui::kAutoresizingFlexibleHeight);
  additional->setAlpha(0);
  root->addSubview(additional);
  auto firstBar = constrainedView(root);
  auto secondContainer = constrainedView(root);
  secondContainer->setClipsToBounds(true);
  auto secondBar = constrainedView(secondContainer);
  auto goal = constrainedLabel(root);
  auto upper = constrainedLabel(root);
  upper->setAdjustsFontSizeToFitWidth(true);
  auto lower = constrainedLabel(root);
  lower->setNumberOfLines(2);
  auto intervalContainer = constrainedView(root);
  auto intervalDark = constrainedView(intervalContainer);
  auto paceContainer = constrainedView(root);
  std::vector<std::shared_ptr<View>> zones;
  for (int i = 0; i < 5; ++i)
    zones.push_back(constrainedView(paceContainer));
  auto paceDark = constrainedView(paceContainer);
  auto marker = constrainedView(paceContainer);

  using A = LayoutAttribute;
  auto firstWidth = fixed(firstBar, A::Width, 0);
  auto secondHeight = fixed(secondContainer, A::Height, 0);
  auto secondWidth = fixed(secondBar, A::Width, 0);
  auto lowerCenter = pin(root, A::CenterY, lower, A::CenterY, -33);
  auto labelsSpace = pin(lower, A::Top, upper, A::Bottom, 0);
  auto markerLeading = pin(marker, A::Leading, root, A::Leading, 0);
  auto markerWidth = fixed(marker, A::Width, 8);
  auto firstTop = pin(firstBar, A::Top, root, A::Top);
  auto goalTop = pin(goal, A::Top, root, A::Top, kGoalLabelTop);
  std::vector<LayoutConstraintPtr> all = {
      pin(firstBar, A::Leading, root, A::Leading),
      firstTop,
      fixed(firstBar, A::Height, 10),
      firstWidth,
      pin(secondContainer, A::Leading, root, A::Leading),
      pin(secondContainer, A::Trailing, root, A::Trailing),
      pin(secondContainer, A::Bottom, root, A::Bottom),
      secondHeight,
      pin(secondBar, A::Leading, secondContainer, A::Leading),
      pin(secondBar, A::Top, secondContainer, A::Top),
      pin(secondBar, A::Bottom, secondContainer, A::Bottom),
      secondWidth,
      goalTop,
      pin(goal, A::Leading, root, A::Leading, 16),
      pin(goal, A::Trailing, root, A::Trailing, -16),
      pin(upper, A::Leading, root, A::Leading, 16),
      pin(upper, A::Trailing, root, A::Trailing, -16),
      pin(lower, A::Leading, root, A::Leading, 16),
      pin(lower, A::Trailing, root, A::Trailing, -16),
      lowerCenter,
      labelsSpace,
      pin(intervalContainer, A::Leading, root, A::Leading, 16),
      pin(intervalContainer, A::Trailing, root, A::Trailing, -16),
      pin(intervalContainer, A::Bottom, root, A::Bottom, -28),
      fixed(intervalContainer, A::Height, 36),
      pin(intervalDark, A::Leading, intervalContainer, A::Leading),
      pin(intervalDark, A::Trailing, intervalContainer, A::Trailing),
      pin(intervalDark, A::Bottom, intervalContainer, A::Bottom),
      fixed(intervalDark, A::Height, 3),
      pin(paceContainer, A::Leading, root, A::Leading),
      pin(paceContainer, A::Trailing, root, A::Trailing),
      pin(paceContainer, A::Bottom, root, A::Bottom, -28),
      fixed(paceContainer, A::Height, 36),
      pin(paceDark, A::Leading, paceContainer, A::Leading),
      pin(paceDark, A::Trailing, paceContainer, A::Trailing),
      pin(paceDark, A::Bottom, paceContainer, A::Bottom),
      fixed(paceDark, A::Height, 3),
      pin(marker, A::Top, paceContainer, A::Top, -6),
      pin(marker, A::Bottom, paceContainer, A::Bottom, 6),
      markerLeading,
      markerWidth};
  // Five zones of a fifth of the page each, side by side.
  for (size_t i = 0; i < zones.size(); ++i) {
    all.push_back(pin(zones[i], A::Width, paceContainer, A::Width, 0, 0.2));
    all.push_back(pin(zones[i], A::Top, paceContainer, A::Top));
    all.push_back(pin(zones[i], A::Bottom, paceContainer, A::Bottom));
    all.push_back(i == 0 ? pin(zones[i], A::Leading, paceContainer, A::Leading)
                         : pin(zones[i], A::Leading, zones[i - 1], A::Trailing));
  }
  LayoutConstraint::activateConstraints(all);

  if (auto page = std::dynamic_pointer_cast<VXWorkoutVisualizationViewController>(owner)) {
    page->additionalBackgroundView = additional;
    page->firstProgressBar = firstBar;
    page->firstProgressBarWidthConstraint = firstWidth;
    page->secondProgressContainer = secondContainer;
    page->secondProgressContainerHeightConstraint = secondHeight;
    page->secondProgressBar = secondBar;
    page->secondProgressBarWidthConstraint = secondWidth;
    page->goalLabel = goal;
    page->upperLabel = upper;
    page->lowerLabel = lower;
    page->lowerLabelVerticalCenterConstraint = lowerCenter;
    page->labelsVerticalSpaceConstraint = labelsSpace;
    page->intervalVisualizationContainer = intervalContainer;
    page->intervalDarkView = intervalDark;
    page->paceIndicatorContainerView = paceContainer;
    page->paceLeftRedBackgroundView = zones[0];
    page->paceLeftYellowBackgroundView = zones[1];
    page->paceGreenBackgroundView = zones[2];
    page->paceRightYellowBackgroundView = zones[3];
    page->paceRightRedBackgroundView = zones[4];
    page->paceIndicatorView = marker;
    page->paceIndicatorViewLeadingSpaceConstraint = markerLeading;
    page->paceIndicatorWidthConstraint = markerWidth;
    page->paceDarkView = paceDark;
    page->firstProgressBarTopConstraint = firstTop;
    page->goalLabelTopConstraint = goalTop;
  }
  platform::ui::NibContents contents;
  contents.view = root;
  contents.outlets = {{"additionalBackgroundView", additional},
                      {"firstProgressBar", firstBar},
                      {"firstProgressBarWidthConstraint", firstWidth},
                      {"secondProgressContainer", secondContainer},
                      {"secondProgressContainerHeightConstraint", secondHeight},
                      {"secondProgressBar", secondBar},
                      {"secondProgressBarWidthConstraint", secondWidth},
                      {"goalLabel", goal},
                      {"upperLabel", upper},
                      {"lowerLabel", lower},
                      {"lowerLabelVerticalCenterConstraint", lowerCenter},
                      {"labelsVerticalSpaceConstraint", labelsSpace},
                      {"intervalVisualizationContainer", intervalContainer},
                      {"intervalDarkView", intervalDark},
                      {"paceIndicatorContainerView", paceContainer},
                      {"paceLeftRedBackgroundView", zones[0]},
                      {"paceLeftYellowBackgroundView", zones[1]},
                      {"paceGreenBackgroundView", zones[2]},
                      {"paceRightYellowBackgroundView", zones[3]},
                      {"paceRightRedBackgroundView", zones[4]},
                      {"paceIndicatorView", marker},
                      {"paceIndicatorViewLeadingSpaceConstraint", markerLeading},
                      {"paceIndicatorWidthConstraint", markerWidth},
                      {"paceDarkView", paceDark}};
  return contents;
}

void setConstant(const LayoutConstraintPtr& c, double value) {
  if (c && c->constant() != value)
    c->setConstant(value);
}

void styleLabel(platform::ui::Label& label, const std::optional<VXStyleSheetFont>& font) {
  setStyleSheetFont(label, font);
}

}  // namespace

void VXWorkoutVisualizationViewController::registerNib() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildWorkoutVisualizationNib);
}

VXWorkoutVisualizationViewController::VXWorkoutVisualizationViewController()
    : platform::ui::ViewController(kNibName) {
  registerNib();
}

VXWorkoutVisualizationViewController::~VXWorkoutVisualizationViewController() = default;

void VXWorkoutVisualizationViewController::viewDidLoad() {
  platform::ui::ViewController::viewDidLoad();
  previousWorkoutType_ = -1;
  intervalVisualizationController_ =
      std::make_shared<VXIntervalWorkoutVisualizationViewController>();
  auto bars = intervalVisualizationController_->view();
  bars->setFrame(intervalVisualizationContainer->bounds());
  bars->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                            platform::ui::kAutoresizingFlexibleHeight);
  intervalVisualizationController_->setPointerHeight(4.5f);
  intervalVisualizationContainer->insertSubviewBelowSubview(bars, intervalDarkView.get());
  initializeFormatters();
  localizeUI();
  styleUI();
  applyContentTopInset();
  updateView();
  registerNotifications();
}

void VXWorkoutVisualizationViewController::setContentTopInset(double inset) {
  if (inset == contentTopInset_)
    return;
  contentTopInset_ = inset;
  if (isViewLoaded())
    applyContentTopInset();
}

void VXWorkoutVisualizationViewController::applyContentTopInset() {
  setConstant(firstProgressBarTopConstraint, contentTopInset_);
  setConstant(goalLabelTopConstraint, contentTopInset_ + kGoalLabelTop);
}

void VXWorkoutVisualizationViewController::registerNotifications() {
  auto& center = platform::NotificationCenter::defaultCenter();
  std::weak_ptr<VXWorkoutVisualizationViewController> weak =
      sharedAs<VXWorkoutVisualizationViewController>();
  observers_.push_back(center.addObserver(kNotifyVXWorkoutModuleWorkoutProgressChanged, nullptr,
                                          [weak](const platform::Notification&) {
                                            if (auto self = weak.lock())
                                              self->updateView();
                                          }));
  observers_.push_back(center.addObserver(
      kNotifyVXWorkoutModuleWorkoutDone, nullptr, [weak](const platform::Notification& n) {
        if (auto self = weak.lock())
          self->notifyWorkoutFinished(notifications::userObject(n).boolValue());
      }));
  observers_.push_back(
      center.addObserver(kNotifySessionDidStart, nullptr, [weak](const platform::Notification&) {
        if (auto self = weak.lock())
          self->intervalVisualizationController_->setWorkoutItems(std::nullopt);
      }));
  metricObserver_ = VXSettings::settings()->addObserverForSetting(
      settings::isMetric, std::function<void()>([weak] {
        // The setting may change on another thread; the formatters belong to the main one.
        platform::RunLoop::main().post([weak] {
          if (auto self = weak.lock())
            self->onMetricSettingChanged();
        });
      }));
}

std::shared_ptr<VXWorkoutProgress> VXWorkoutVisualizationViewController::currentProgress() const {
  auto module = VXWorkoutModule::sharedModule();
  return module ? module->currentProgress() : nullptr;
}

std::shared_ptr<VXDatabaseWorkout> VXWorkoutVisualizationViewController::workout() const {
  auto sessions = VXSessionModule::sharedModule();
  if (auto session = sessions ? sessions->currentSession() : nullptr) {
    auto w = session->workout();
    return w ? *w : nullptr;
  }
  auto handler = VXSessionStartHandlerInterface::sharedInstance();
  return handler ? handler->selectedWorkout() : nullptr;
}

std::shared_ptr<VXDatabaseWorkoutItem> VXWorkoutVisualizationViewController::currentWorkoutItem()
    const {
  auto sessions = VXSessionModule::sharedModule();
  if (sessions && sessions->currentSession()) {
    auto progress = currentProgress();
    return progress ? progress->currentWorkoutItem : nullptr;
  }
  auto w = workout();
  return w ? w->firstWorkoutItem() : nullptr;
}

void VXWorkoutVisualizationViewController::initializeFormatters() {
  auto w = workout();
  const std::int64_t type = w ? w->workoutType() : 0;
  previousWorkoutType_ = type;
  const bool m = isMetricSetting();
  const bool clock = type == VXWorkoutTypeDistanceAndDuration || type == VXWorkoutTypeGhostRun;
  durationFormatter_ = std::make_unique<VXDurationFormatter>(clock ? 1 : 0, m);
  distanceFormatter_ = std::make_unique<VXDistanceFormatter>(2, m, true);
  distanceFormatter_->setShowInLargeUnitOnly(true);
  distanceFormatterWithoutUnit_ = std::make_unique<VXDistanceFormatter>(2, m);
  distanceFormatterWithoutUnit_->setShowInLargeUnitOnly(true);
  caloriesFormatter_ = std::make_unique<VXCaloriesFormatter>(0, m);
  paceFormatter_ = std::make_unique<VXPaceFormatter>(0, m);
}

void VXWorkoutVisualizationViewController::localizeUI() {
  auto w = workout();
  goalLabel->setText(VXTrainingLocalized(
      w && w->workoutType() == VXWorkoutTypeGhostRun ? "Challenged Activity" : "Goal"));
}

void VXWorkoutVisualizationViewController::styleUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color white = sheet->colorWhite().value_or(Color::whiteColor());
  setConstant(lowerLabelVerticalCenterConstraint, -33);
  setConstant(labelsVerticalSpaceConstraint, 0);
  styleLabel(*upperLabel, sheet->fontWithCustomSize(70, 5, white));
  styleLabel(*lowerLabel, sheet->fontWithSize(3, 2, white.withAlphaComponent(0.6)));
  styleLabel(*goalLabel, sheet->fontWithSize(5, 3, white));
  fitLabelsToPageColor();
  paceLeftRedBackgroundView->setBackgroundColor(sheet->colorRed());
  paceRightRedBackgroundView->setBackgroundColor(sheet->colorRed());
  paceLeftYellowBackgroundView->setBackgroundColor(sheet->colorOrange());
  paceRightYellowBackgroundView->setBackgroundColor(sheet->colorOrange());
  paceGreenBackgroundView->setBackgroundColor(sheet->colorGreen());
  paceIndicatorView->setBackgroundColor(white.withAlphaComponent(0.8));
  // The page takes the colour of the current zone or interval: a light frame keeps the band
  // and the row apart from a page of their own colour.
  for (const auto& band : {paceIndicatorContainerView, intervalVisualizationContainer}) {
    band->layer()->setBorderWidth(1.5);
    band->layer()->setBorderColor(white.withAlphaComponent(0.7));
  }
  const Color dark = sheet->colorBlack().value_or(Color::blackColor()).withAlphaComponent(0.2);
  paceDarkView->setBackgroundColor(dark);
  intervalDarkView->setBackgroundColor(dark);
  firstProgressBar->setBackgroundColor(sheet->tintColor());
  secondProgressBar->setBackgroundColor(sheet->tintColor());
  secondProgressContainer->setBackgroundColor(Color::rgba(46 / 255.0, 46 / 255.0, 47 / 255.0));
}

void VXWorkoutVisualizationViewController::setBackgroundColor(const std::optional<Color>& color,
                                                              bool animated) {
  if (color == currentPageColor_)
    return;
  auto root = view();
  if (!animated) {
    root->setBackgroundColor(color);
    additionalBackgroundView->setAlpha(0);
    currentPageColor_ = color;
    fitLabelsToPageColor();
    return;
  }
  const bool fadeOut = additionalBackgroundView->alpha() > 0;
  if (fadeOut)
    root->setBackgroundColor(color);
  else
    additionalBackgroundView->setBackgroundColor(color);
  View::animateWithDuration(
      kColorFadeDuration, 0, platform::ui::kAnimationOptionBeginFromCurrentState,
      [this, fadeOut] { additionalBackgroundView->setAlpha(fadeOut ? 0 : 1); });
  // Taken at once, not when the fade ends: a repeat during the fade starts no second one,
  // and an interrupted fade cannot put back the colour it was leaving.
  currentPageColor_ = color;
  fitLabelsToPageColor();
}

void VXWorkoutVisualizationViewController::fitLabelsToPageColor() {
  if (!currentPageColor_ || !upperLabel)
    return;
  const Color text = VXStyleTextColorOn(*currentPageColor_);
  upperLabel->setTextColor(text);
  goalLabel->setTextColor(text);
  // The subline is dimmed where it was styled so, as far as it still reads.
  lowerLabel->setTextColor(lowerLabel->textColor().alpha() < 1
                               ? VXStyleDimmedTextColor(text, *currentPageColor_)
                               : text);
}

double VXWorkoutVisualizationViewController::pageWidth() const {
  return const_cast<VXWorkoutVisualizationViewController*>(this)->view()->bounds().size.width;
}

void VXWorkoutVisualizationViewController::showContainers(bool pace,
                                                          bool interval,
                                                          double secondHeight) {
  setConstant(secondProgressContainerHeightConstraint, secondHeight);
  if (paceIndicatorContainerView->isHidden() == pace)
    paceIndicatorContainerView->setHidden(!pace);
  if (intervalVisualizationContainer->isHidden() == interval)
    intervalVisualizationContainer->setHidden(!interval);
  view()->layoutIfNeeded();
}

void VXWorkoutVisualizationViewController::updateView() {
  if (!isViewLoaded())
    return;
  auto progress = currentProgress();
  if (!progress)
    progress = std::make_shared<VXWorkoutProgress>();
  if (progress->isWorkoutDone() && isShowingFinished_)
    return;
  isShowingFinished_ = false;
  auto w = workout();
  const std::int64_t type = w ? w->workoutType() : 0;
  if (previousWorkoutType_ != type) {
    initializeFormatters();
    styleUI();
    setConstant(firstProgressBarWidthConstraint, 0);
  }
  if (!w)
    return;
  auto sessions = VXSessionModule::sharedModule();
  const bool running = sessions && sessions->currentSession();
  switch (type) {
    case VXWorkoutTypeDistance:
    case VXWorkoutTypeDuration:
    case VXWorkoutTypeCalories:
      updateForGoalWorkout(*progress, running);
      break;
    case VXWorkoutTypeDistanceAndDuration:
    case VXWorkoutTypeGhostRun:
      updateForDistanceAndTimeBasedWorkout(*w, *progress, running);
      break;
    case VXWorkoutTypePace:
      updateForPaceWorkout(*progress, running);
      break;
    case VXWorkoutTypeInterval:
      updateForIntervalWorkout(*w, *progress, running);
      break;
    default:
      break;
  }
  if (progress->isWorkoutDone()) {
    notifyWorkoutFinished(std::nullopt);
    setConstant(firstProgressBarWidthConstraint, pageWidth());
    return;
  }
  auto root = view();
  View::animateWithDuration(kProgressAnimationDuration, 0,
                            platform::ui::kAnimationOptionBeginFromCurrentState |
                                platform::ui::kAnimationOptionCurveLinear,
                            [root] { root->layoutIfNeeded(); });
}

void VXWorkoutVisualizationViewController::updateForGoalWorkout(const VXWorkoutProgress& progress,
                                                                bool running) {
  showContainers(false, false, 0);
  auto sheet = VXStyleSheet::globalStyleSheet();
  setBackgroundColor(sheet->colorBlueDark(), false);
  const float p = progress.userProgress;
  auto item = currentWorkoutItem();
  const float t = item ? static_cast<float>(item->value().value_or(0)) : 0;
  const float r = running ? progress.currentRemainingValue : t;
  std::string lower, upper;
  switch (item ? item->itemType() : VXWorkoutItemTypeNone) {
    case VXWorkoutItemTypeDistance:
      lower = VXTrainingLocalized("Distance Goal") +
              VXTrainingFormat(" %@", {formatted(distanceFormatter_.get(), t)});
      upper = formatted(distanceFormatterWithoutUnit_.get(), r);
      break;
    case VXWorkoutItemTypeCalories:
      lower = VXTrainingLocalized("Calorie Goal") +
              VXTrainingFormat(" %@", {formatted(caloriesFormatter_.get(), t)});
      upper = formatted(caloriesFormatter_.get(), r);
      break;
    case VXWorkoutItemTypeDuration:
      lower = VXTrainingLocalized("Time Goal") +
              VXTrainingFormat(" %@", {formatted(durationFormatter_.get(), t / 1000)});
      upper = formatted(durationFormatter_.get(), r / 1000);
      break;
    default:
      break;
  }
  lowerLabel->setText(lower);
  upperLabel->setText(upper);
  setConstant(firstProgressBarWidthConstraint, std::min(p, 1.0f) * pageWidth());
}

void VXWorkoutVisualizationViewController::updateForDistanceAndTimeBasedWorkout(
    const VXDatabaseWorkout& workout,
    const VXWorkoutProgress& progress,
    bool running) {
  showContainers(false, false, kSecondProgressHeight);
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color white = sheet->colorWhite().value_or(Color::whiteColor());
  lowerLabel->setTextColor(white);
  setConstant(lowerLabelVerticalCenterConstraint, -10);
  setConstant(labelsVerticalSpaceConstraint, 0);
  styleLabel(*upperLabel, sheet->fontWithCustomSize(45, 4, white));
  styleLabel(*lowerLabel, sheet->fontWithCustomSize(30, 4, white));
  fitLabelsToPageColor();
  setBackgroundColor(sheet->colorBlueDark(), false);
  view()->layoutIfNeeded();
  const float u = progress.userProgress;
  const float g = progress.ghostProgress;
  firstProgressBar->setBackgroundColor(g > u ? sheet->colorRed() : sheet->colorGreenLight());
  double s = 0, d = 0;
  if (running) {
    s = progress.currentSecondaryRemainingValue;
    d = progress.currentRemainingValue;
  } else {
    s = static_cast<double>(workout.totalConstraintsDuration().value_or(0));
    d = workout.totalDistance();
  }
  upperLabel->setText(formatted(durationFormatter_.get(), std::ceil(s / 1000)));
  lowerLabel->setText(formatted(distanceFormatter_.get(), d));
  setConstant(firstProgressBarWidthConstraint, std::min(u, 1.0f) * pageWidth());
  setConstant(secondProgressBarWidthConstraint,
              std::min(g, 1.0f) * secondProgressContainer->bounds().size.width);
}

void VXWorkoutVisualizationViewController::updateForPaceWorkout(const VXWorkoutProgress& progress,
                                                                bool running) {
  showContainers(true, false, 0);
  auto item = currentWorkoutItem();
  const float v = item ? static_cast<float>(item->value().value_or(0)) : 0;
  float d = 0;
  if (running) {
    d = progress.userProgress - 1;
    auto speed = VXSpeedModule::sharedModule();
    upperLabel->setText(formatted(paceFormatter_.get(), speed ? speed->currentPace() : 0));
  } else {
    upperLabel->setText(formatted(paceFormatter_.get(), 1 / v));
  }
  const auto target = formatted(paceFormatter_.get(), 1 / v);
  const auto unit = paceFormatter_->unit(platform::Value(1 / v)).value_or("");
  lowerLabel->setText(VXTrainingLocalized("Target Pace") +
                      VXTrainingFormat(" %@ %@", {target, unit}));

  const float W = static_cast<float>(pageWidth());
  const float w = static_cast<float>(paceIndicatorWidthConstraint->constant());
  const float b = static_cast<float>(paceLeftRedBackgroundView->bounds().size.width);
  const float a = std::fabs(d);
  auto sheet = VXStyleSheet::globalStyleSheet();
  std::optional<Color> color;
  float m = 0;
  if (a < kPaceGreenLimit) {
    color = sheet->colorGreen();
    m = b * (a / kPaceGreenLimit) * 0.5f;
  } else if (a < kPaceYellowLimit) {
    color = sheet->colorOrange();
    m = 0.5f * b + b * (a - kPaceGreenLimit) / kPaceGreenLimit;
  } else if (a < kPaceRedLimit) {
    color = sheet->colorRed();
    m = 1.5f * b + b * (a - kPaceYellowLimit) / kPaceYellowLimit;
  } else {
    // Twice the target speed (+1.0) or more is as far off as any deviation from 0.20 up.
    color = sheet->colorRed();
    m = (W - 0.5f * w) * 0.5f;
  }
  setBackgroundColor(color, true);
  if (d < 0)
    m = -m;
  setConstant(paceIndicatorViewLeadingSpaceConstraint, m + 0.5f * W - 0.5f * w);
}

std::string VXWorkoutVisualizationViewController::intervalPaceRange(
    const VXDatabaseWorkout& workout,
    const VXWorkoutProgress& progress,
    const VXDatabaseWorkoutItem& item) const {
  const auto intensity = item.intensity();
  const bool ranged =
      intensity == VXWorkoutIntensitySlow || intensity == VXWorkoutIntensitySteady ||
      intensity == VXWorkoutIntensityFast || intensity == VXWorkoutIntensityComfortable ||
      intensity > VXWorkoutIntensityTestRace;
  if (!ranged)
    return {};
  auto constraint =
      progress.currentWorkoutItem ? progress.currentWorkoutItem->anyConstraint() : nullptr;
  if (!constraint) {
    auto all = item.constraints();
    if (!all.empty())
      constraint = all.front();
  }
  if (!constraint)
    return {};
  const bool plan = workout.trainingPlanWorkout() != nullptr;
  const bool m = isMetricSetting();
  auto pace = [&](std::optional<double> value) {
    float speed = static_cast<float>(value.value_or(0));
    // Plan items keep paces in seconds per metre.
    if (plan)
      speed = VXUnitConverter::pacePerKMToMeterPerSeconds(speed * 1000);
    return VXUnitConverter::meterPerSecondToPaceString(speed, m);
  };
  return VXTrainingFormat(" (%@ - %@)",
                          {pace(constraint->maxValue()), pace(constraint->minValue())});
}

void VXWorkoutVisualizationViewController::updateForIntervalWorkout(
    const VXDatabaseWorkout& workout,
    const VXWorkoutProgress& progress,
    bool running) {
  showContainers(false, true, 0);
  auto& bars = *intervalVisualizationController_;
  const auto items = workout.workoutItems();
  if (!bars.workoutItems() || *bars.workoutItems() != items)
    bars.setWorkoutItems(items);
  // Plan items keep paces in their constraints: their distance bars are timed at the zones,
  // as every other host of the bars does for them.
  const bool plan = workout.trainingPlanWorkout() != nullptr;
  if (bars.isUsingPaceBoundsFromSettings() != plan) {
    bars.setUsePaceBoundsFromSettings(plan);
    bars.setWorkoutItems(items);
  }
  bars.updateProgress(progress.userProgress,
                      static_cast<size_t>(std::max(0, progress.currentWorkoutItemIndex)),
                      kProgressAnimationDuration);
  auto item = currentWorkoutItem();
  if (!item)
    return;
  const float r =
      running ? progress.currentRemainingValue : static_cast<float>(item->value().value_or(0));
  switch (item->itemType()) {
    case VXWorkoutItemTypeDuration:
      upperLabel->setText(formatted(durationFormatter_.get(), std::ceil(r / 1000)));
      setBackgroundColor(VXWorkoutItemIntensityColor(*item), true);
      lowerLabel->setText(VXWorkoutItemIntensityString(*item) +
                          intervalPaceRange(workout, progress, *item));
      break;
    case VXWorkoutItemTypeDistance:
      upperLabel->setText(formatted(distanceFormatter_.get(), r));
      setBackgroundColor(VXWorkoutItemIntensityColor(*item), true);
      lowerLabel->setText(VXWorkoutItemIntensityString(*item));
      break;
    default:
      upperLabel->setText("");
      break;
  }
}

void VXWorkoutVisualizationViewController::notifyWorkoutFinished(std::optional<bool> success) {
  if (!isViewLoaded())
    return;
  auto progress = currentProgress();
  const bool succeeded = success.value_or(progress && progress->isWorkoutSuccess());
  setConstant(lowerLabelVerticalCenterConstraint, -15);
  setConstant(labelsVerticalSpaceConstraint, 2);
  view()->layoutIfNeeded();
  upperLabel->layer()->removeAllAnimations();
  const bool m = isMetricSetting();
  durationFormatter_ = std::make_unique<VXDurationFormatter>(2, m);
  caloriesFormatter_ = std::make_unique<VXCaloriesFormatter>(0, m, true);

  auto sheet = VXStyleSheet::globalStyleSheet();
  auto w = workout();
  std::string headline, sentence;
  if (w) {
    const std::string distance = formatted(distanceFormatter_.get(), w->totalDistance());
    const double totalDuration = static_cast<double>(w->totalConstraintsDuration().value_or(0));
    const std::string duration = formatted(durationFormatter_.get(), totalDuration / 1000);
    const auto type = w->workoutType();
    if (auto planWorkout = w->trainingPlanWorkout()) {
      headline = VXTrainingLocalized("Congratulations!");
      sentence = VXTrainingFormat(VXTrainingLocalized("You completed %@!"),
                                  {VXTrainingPlanWorkoutTitle(*planWorkout)});
      setBackgroundColor(sheet->colorGreenLight(), true);
    } else if (type == VXWorkoutTypeDistanceAndDuration) {
      headline = VXTrainingLocalized(succeeded ? "Workout Goal reached" : "Better luck next time");
      sentence = VXTrainingFormat(
          VXTrainingLocalized(succeeded ? "You finished %@ in %@" : "You didn't finish %@ in %@"),
          {distance, duration});
      firstProgressBar->setBackgroundColor(succeeded ? sheet->colorGreen() : sheet->colorRed());
    } else if (type == VXWorkoutTypeInterval) {
      headline = VXTrainingLocalized("Interval Training done");
      const auto title = VXWorkoutTitle(*w);
      if (!title.empty())
        sentence = VXTrainingFormat(VXTrainingLocalized("You have completed %@"), {title});
      setBackgroundColor(sheet->colorGreenLight(), true);
    } else if (type == VXWorkoutTypeGhostRun && succeeded) {
      headline = VXTrainingLocalized("Congratulations, you did it!");
      auto sessions = VXSessionModule::sharedModule();
      auto session = sessions ? sessions->currentSession() : nullptr;
      const double ran = session ? session->duration() : 0;
      // Whole seconds ahead, rounded up: a win by 243.0 s shows 243 s, by 242.4 s 243 s.
      const double margin = std::ceil((totalDuration - ran) / 1000);
      if (margin > 0) {
        VXDurationFormatter marginFormatter(2, m);
        sentence = VXTrainingFormat(VXTrainingLocalized("You beat your goal of %@ by %@."),
                                    {distance, formatted(&marginFormatter, margin)});
      } else {
        // A success without a lead has no margin to tell: the plain success sentence.
        sentence =
            VXTrainingFormat(VXTrainingLocalized("You finished %@ in %@"), {distance, duration});
      }
      firstProgressBar->setBackgroundColor(sheet->colorGreen());
    } else if (type == VXWorkoutTypeGhostRun) {
      headline = VXTrainingLocalized("Strive for progress...");
      sentence = VXTrainingFormat(VXTrainingLocalized("Your goal was %@ in %@. Keep at it!"),
                                  {distance, duration});
      firstProgressBar->setBackgroundColor(sheet->colorRed());
      setConstant(labelsVerticalSpaceConstraint, 0);
    } else {
      headline = VXTrainingLocalized("Workout done");
      auto item = currentWorkoutItem();
      const double value = item ? item->value().value_or(0) : 0;
      std::string reached;
      switch (item ? item->itemType() : VXWorkoutItemTypeNone) {
        case VXWorkoutItemTypeDistance:
          reached = formatted(distanceFormatter_.get(), value);
          break;
        case VXWorkoutItemTypeCalories:
          reached = formatted(caloriesFormatter_.get(), value);
          break;
        case VXWorkoutItemTypeDuration:
          reached = formatted(durationFormatter_.get(), value / 1000);
          break;
        default:
          break;
      }
      if (!reached.empty())
        sentence = VXTrainingFormat(VXTrainingLocalized("You reached %@"), {reached});
      firstProgressBar->setBackgroundColor(sheet->colorGreen());
    }
  }
  const Color white = sheet->colorWhite().value_or(Color::whiteColor());
  styleLabel(*upperLabel, sheet->fontWithCustomSize(35, 5, white));
  styleLabel(*lowerLabel, sheet->fontWithSize(3, 2, white.withAlphaComponent(0.6)));
  upperLabel->setText(headline);
  fitLabelsToPageColor();
  lowerLabel->setText(sentence);
  view()->layoutIfNeeded();
  previousWorkoutType_ = -1;
  isShowingFinished_ = true;
}
