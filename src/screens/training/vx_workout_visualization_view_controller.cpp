/*
 * Turns the workout engine's current progress into label texts, bar widths, the pace marker and
 * the page colour. updateView is the hub: it runs on load and on each progress notification, picks
 * one branch by workout type, and the branches set constraint constants that its closing layout
 * pass animates. The branches share showContainers for the lower area and setBackgroundColor for
 * the page colour. notifyWorkoutFinished replaces the live content with a result and leaves two
 * marks, previousWorkoutType_ at -1 and isShowingFinished_, which tell the next updateView whether
 * to keep the result or restyle for a live workout.
 */
#include "src/screens/training/vx_workout_visualization_view_controller.h"

#include <algorithm>

#include "platform/ui/nib_registry.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/screens/common/vx_session_start_handler_interface.h"
#include "src/screens/training/vx_interval_workout_visualization_view_controller.h"
#include "src/screens/training/vx_pace_band.h"
#include "src/screens/training/vx_training_texts.h"
#include "src/screens/training/vx_workout_visualization_nib.h"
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

// Height of the second bar's container for workouts with two goals. The other branches pass 0 to
// showContainers, which collapses it.
constexpr double kSecondProgressHeight = 90;

bool isMetricSetting() {
  return VXSettings::settings()->get(settings::isMetric);
}

// A missing constraint is skipped, and an unchanged value is not written again, so repeated
// progress updates with the same numbers leave the constraint alone.
void setConstant(const LayoutConstraintPtr& c, double value) {
  if (c && c->constant() != value)
    c->setConstant(value);
}

void styleLabel(platform::ui::Label& label, const std::optional<VXStyleSheetFont>& font) {
  setStyleSheetFont(label, font);
}

}  // namespace

// The hasNib check makes repeated calls harmless, so each new page can call this from its
// constructor.
void VXWorkoutVisualizationViewController::registerNib() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, VXWorkoutVisualizationNib);
}

// The base class gets just the name, before the body has registered the layout. The registration
// has to be in place by the time the view is loaded under that name.
VXWorkoutVisualizationViewController::VXWorkoutVisualizationViewController()
    : platform::ui::ViewController(kNibName) {
  registerNib();
}

VXWorkoutVisualizationViewController::~VXWorkoutVisualizationViewController() = default;

// The order matters. The interval controller must exist before updateView and before the
// notifications, because their code uses it without a null check. The formatters come before
// updateView, which takes its texts from them; initializeFormatters also replaces the -1 with the
// current type, so the first updateView does not style the page a second time.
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
  // The bars go under intervalDarkView, so its translucent black still lies over them.
  intervalVisualizationContainer->insertSubviewBelowSubview(bars, intervalDarkView.get());
  initializeFormatters();
  localizeUI();
  styleUI();
  applyContentTopInset();
  updateView();
  registerNotifications();
}

// May be called before the view is loaded: the value is kept and viewDidLoad applies it.
void VXWorkoutVisualizationViewController::setContentTopInset(double inset) {
  if (inset == contentTopInset_)
    return;
  contentTopInset_ = inset;
  if (isViewLoaded())
    applyContentTopInset();
}

// Both constants are set from the same inset, so bar and header move together. An inset of 40 puts
// the bar at 40 and the header at 40 + 22 = 62.
void VXWorkoutVisualizationViewController::applyContentTopInset() {
  setConstant(firstProgressBarTopConstraint, contentTopInset_);
  setConstant(goalLabelTopConstraint, contentTopInset_ + kVXWorkoutVisualizationGoalLabelTop);
}

// The callbacks hold the page weakly, so a registration does not keep it alive, and one that
// arrives after its end does nothing. Call this once per page, since each call adds another set of
// observers.
void VXWorkoutVisualizationViewController::registerNotifications() {
  auto& center = platform::NotificationCenter::defaultCenter();
  std::weak_ptr<VXWorkoutVisualizationViewController> weak =
      sharedAs<VXWorkoutVisualizationViewController>();
  observers_.push_back(center.addObserver(kNotifyVXWorkoutModuleWorkoutProgressChanged, nullptr,
                                          [weak](const platform::Notification&) {
                                            if (auto self = weak.lock())
                                              self->updateView();
                                          }));
  // This notification carries the outcome in its user object, so the result does not have to be
  // read from the progress as in updateView.
  observers_.push_back(center.addObserver(
      kNotifyVXWorkoutModuleWorkoutDone, nullptr, [weak](const platform::Notification& n) {
        if (auto self = weak.lock())
          self->notifyWorkoutFinished(notifications::userObject(n).boolValue());
      }));
  // Emptying the bars makes updateForIntervalWorkout see a difference on its next run and load the
  // items afresh for the new session.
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

// A running session decides alone: if it has no workout the result is null, and the workout
// selected for the next session is not used in its place.
std::shared_ptr<VXDatabaseWorkout> VXWorkoutVisualizationViewController::workout() const {
  auto sessions = VXSessionModule::sharedModule();
  if (auto session = sessions ? sessions->currentSession() : nullptr) {
    auto w = session->workout();
    return w ? *w : nullptr;
  }
  auto handler = VXSessionStartHandlerInterface::sharedInstance();
  return handler ? handler->selectedWorkout() : nullptr;
}

// During a session this is the engine's current item, which is null while there is no progress.
// Before a session it is the first item of the selected workout, so the page can show the target
// that comes first.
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

// Remembers the type the texts were set up for. updateView compares against it, so this must run
// whenever texts_ is to follow another type; without a workout the type is 0.
void VXWorkoutVisualizationViewController::initializeFormatters() {
  auto w = workout();
  const std::int64_t type = w ? w->workoutType() : 0;
  previousWorkoutType_ = type;
  texts_.reset(type, isMetricSetting());
}

void VXWorkoutVisualizationViewController::localizeUI() {
  auto w = workout();
  goalLabel->setText(VXTrainingLocalized(
      w && w->workoutType() == VXWorkoutTypeGhostRun ? "Challenged Activity" : "Goal"));
}

// Brings back the fonts, label positions and bar colour that updateForDistanceAndTimeBasedWorkout
// and notifyWorkoutFinished change. updateView therefore calls it after a change of type and after
// a result.
void VXWorkoutVisualizationViewController::styleUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color white = sheet->colorWhite().value_or(Color::whiteColor());
  setConstant(lowerLabelVerticalCenterConstraint, -33);
  setConstant(labelsVerticalSpaceConstraint, 0);
  styleLabel(*upperLabel, sheet->fontWithCustomSize(70, 5, white));
  // The alpha of 0.6 is more than looks: fitLabelsToPageColor takes an alpha below 1 as the sign
  // that this label is to stay dimmed.
  styleLabel(*lowerLabel, sheet->fontWithSize(3, 2, white.withAlphaComponent(0.6)));
  styleLabel(*goalLabel, sheet->fontWithSize(5, 3, white));
  // Has to follow the styling above, which sets the labels to white whatever the page colour is.
  // Before the page has a colour it changes nothing and white stays.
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
  // Progress updates pass the same colour again and again; this keeps them from starting a new
  // fade each time.
  if (color == currentPageColor_)
    return;
  auto root = view();
  if (!animated) {
    root->setBackgroundColor(color);
    // The extra view lies over the root's colour, so it must be transparent for the new colour to
    // show.
    additionalBackgroundView->setAlpha(0);
    currentPageColor_ = color;
    fitLabelsToPageColor();
    return;
  }
  // Two layers take turns. The new colour goes to the one that is not showing, then the fade
  // reveals it. From green to orange the extra view turns orange and fades in; from orange to red
  // the root turns red underneath and the extra view fades out.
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
  // Nothing to fit until the page has given itself a colour, or while the outlets are not
  // connected.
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

// The base's view() cannot be called on a const object, hence the cast; only the bounds are read.
double VXWorkoutVisualizationViewController::pageWidth() const {
  return const_cast<VXWorkoutVisualizationViewController*>(this)->view()->bounds().size.width;
}

// Ends with a layout pass, so the change of containers takes effect at once. The constants the
// branches set afterwards stay pending and are what updateView animates.
void VXWorkoutVisualizationViewController::showContainers(bool pace,
                                                          bool interval,
                                                          double secondHeight) {
  setConstant(secondProgressContainerHeightConstraint, secondHeight);
  // isHidden equal to the wanted visibility means the two disagree: hidden (true) while the band
  // is wanted (true). So setHidden runs just on a change.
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
  // An empty progress stands in before the engine has one, so the branches can take a reference
  // without a null check.
  if (!progress)
    progress = std::make_shared<VXWorkoutProgress>();
  // Once the result is up, further updates of a finished workout must not write live texts over
  // it. A progress that is not done passes and clears the flag.
  if (progress->isWorkoutDone() && isShowingFinished_)
    return;
  isShowingFinished_ = false;
  auto w = workout();
  const std::int64_t type = w ? w->workoutType() : 0;
  // After a result previousWorkoutType_ is -1, so this also restores the live fonts and positions
  // when the next workout has the same type as the last.
  if (previousWorkoutType_ != type) {
    initializeFormatters();
    styleUI();
    // The layout pass in showContainers puts this width in place before the closing animation, so
    // the bar grows from 0 instead of sliding from the previous workout's width.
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
  // The branch above has already written live content; the result goes over it here. No outcome is
  // passed, so notifyWorkoutFinished asks the progress. The bar is then set to the full width,
  // whatever share the branch gave it.
  if (progress->isWorkoutDone()) {
    notifyWorkoutFinished(std::nullopt);
    setConstant(firstProgressBarWidthConstraint, pageWidth());
    return;
  }
  // Laying out inside the block is what makes the pending constants move smoothly. Starting from
  // the current state lets an update that arrives during the second of animation go on from where
  // the bars are.
  auto root = view();
  View::animateWithDuration(kProgressAnimationDuration, 0,
                            platform::ui::kAnimationOptionBeginFromCurrentState |
                                platform::ui::kAnimationOptionCurveLinear,
                            [root] { root->layoutIfNeeded(); });
}

// t is the item's target and r what is left of it. Before a session r equals t, so the page shows
// the whole goal still to do.
void VXWorkoutVisualizationViewController::updateForGoalWorkout(const VXWorkoutProgress& progress,
                                                                bool running) {
  showContainers(false, false, 0);
  auto sheet = VXStyleSheet::globalStyleSheet();
  setBackgroundColor(sheet->colorBlueDark(), false);
  const float p = progress.userProgress;
  auto item = currentWorkoutItem();
  const float t = item ? static_cast<float>(item->value().value_or(0)) : 0;
  const float r = running ? progress.currentRemainingValue : t;
  const auto lines = texts_.goal(item ? item->itemType() : VXWorkoutItemTypeNone, t, r);
  lowerLabel->setText(lines.lower);
  upperLabel->setText(lines.upper);
  // Progress can pass 1 when the goal is exceeded. On a page 320 wide, 0.25 gives 80, while 1.2 is
  // cut to 1 and gives 320.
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
  // Needed although setBackgroundColor fits the labels too: that call returns early when the
  // colour is unchanged, and the styling above has just made them white again.
  fitLabelsToPageColor();
  setBackgroundColor(sheet->colorBlueDark(), false);
  // Settles fonts, label positions and container before the bar widths are set, so the later
  // animation moves just the bars and the container's width read below is up to date.
  view()->layoutIfNeeded();
  const float u = progress.userProgress;
  const float g = progress.ghostProgress;
  // Red when the ghost is ahead: 0.50 against the user's 0.45. A tie counts as keeping up and
  // stays green.
  firstProgressBar->setBackgroundColor(g > u ? sheet->colorRed() : sheet->colorGreenLight());
  // s is the time left and d the distance left. In a session distance is the progress's main value
  // and time its secondary one; before it both are the workout's totals.
  double s = 0, d = 0;
  if (running) {
    s = progress.currentSecondaryRemainingValue;
    d = progress.currentRemainingValue;
  } else {
    s = static_cast<double>(workout.totalConstraintsDuration().value_or(0));
    d = workout.totalDistance();
  }
  upperLabel->setText(texts_.timeLeft(s));
  lowerLabel->setText(texts_.distance(d));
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
  std::optional<double> pace;
  // userProgress is a ratio around 1 here, so 1.05 becomes a deviation of 0.05. Before a session
  // the deviation is 0 and no pace is passed; in a session without a speed module the pace is 0.
  if (running) {
    d = progress.userProgress - 1;
    auto speed = VXSpeedModule::sharedModule();
    pace = speed ? speed->currentPace() : 0;
  }
  const auto lines = texts_.pace(v, pace);
  upperLabel->setText(lines.upper);
  lowerLabel->setText(lines.lower);

  // Uses the laid-out width of the left red zone, which the layout pass in showContainers has
  // brought up to date. The returned zone also picks the page colour, so page and marker agree.
  const auto place =
      VXPlacePaceMarker(d, static_cast<float>(pageWidth()),
                        static_cast<float>(paceIndicatorWidthConstraint->constant()),
                        static_cast<float>(paceLeftRedBackgroundView->bounds().size.width));
  auto sheet = VXStyleSheet::globalStyleSheet();
  using Zone = VXPaceBandPlacement::Zone;
  setBackgroundColor(place.zone == Zone::Green    ? sheet->colorGreen()
                     : place.zone == Zone::Yellow ? sheet->colorOrange()
                                                  : sheet->colorRed(),
                     true);
  setConstant(paceIndicatorViewLeadingSpaceConstraint, place.leading);
}

void VXWorkoutVisualizationViewController::updateForIntervalWorkout(
    const VXDatabaseWorkout& workout,
    const VXWorkoutProgress& progress,
    bool running) {
  showContainers(false, true, 0);
  auto& bars = *intervalVisualizationController_;
  // The bars are rebuilt only when the items differ, not on each progress update.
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
  // The index is raised to at least 0 before the cast, since -1 as size_t would become a huge
  // number.
  bars.updateProgress(progress.userProgress,
                      static_cast<size_t>(std::max(0, progress.currentWorkoutItemIndex)),
                      kProgressAnimationDuration);
  auto item = currentWorkoutItem();
  // The bars are already up to date at this point; without an item the labels and page colour keep
  // what they show.
  if (!item)
    return;
  const float r =
      running ? progress.currentRemainingValue : static_cast<float>(item->value().value_or(0));
  switch (item->itemType()) {
    case VXWorkoutItemTypeDuration:
      upperLabel->setText(texts_.timeLeft(r));
      setBackgroundColor(VXWorkoutItemIntensityColor(*item), true);
      lowerLabel->setText(
          VXWorkoutItemIntensityString(*item) +
          VXWorkoutPageTexts::intervalPaceRange(workout, progress, *item, isMetricSetting()));
      break;
    case VXWorkoutItemTypeDistance:
      upperLabel->setText(texts_.distance(r));
      setBackgroundColor(VXWorkoutItemIntensityColor(*item), true);
      lowerLabel->setText(VXWorkoutItemIntensityString(*item));
      break;
    // Other items have neither a time nor a distance to count down, so the headline is emptied.
    default:
      upperLabel->setText("");
      break;
  }
}

// Reached in two ways: from the done notification with a known outcome, and from updateView
// without one. In the second case the progress decides, and a missing progress counts as not
// succeeded.
void VXWorkoutVisualizationViewController::notifyWorkoutFinished(std::optional<bool> success) {
  if (!isViewLoaded())
    return;
  auto progress = currentProgress();
  const bool succeeded = success.value_or(progress && progress->isWorkoutSuccess());
  setConstant(lowerLabelVerticalCenterConstraint, -15);
  setConstant(labelsVerticalSpaceConstraint, 2);
  view()->layoutIfNeeded();
  // Stops animations still running on the headline, so the result does not appear in the middle of
  // one.
  upperLabel->layer()->removeAllAnimations();
  auto sheet = VXStyleSheet::globalStyleSheet();
  VXWorkoutPageTexts::Result result;
  if (auto w = workout()) {
    auto sessions = VXSessionModule::sharedModule();
    auto session = sessions ? sessions->currentSession() : nullptr;
    auto item = currentWorkoutItem();
    result = texts_.result(*w, succeeded, item.get(), session ? session->duration() : 0,
                           isMetricSetting());
  }
  setConstant(labelsVerticalSpaceConstraint, result.lineSpace);
  using ResultColor = VXWorkoutPageTexts::ResultColor;
  // Of the results, only PageGreenLight recolours the page. BarGreen and the remaining colours
  // change just the progress bar, and None leaves both as they are.
  if (result.color == ResultColor::PageGreenLight)
    setBackgroundColor(sheet->colorGreenLight(), true);
  else if (result.color != ResultColor::None)
    firstProgressBar->setBackgroundColor(result.color == ResultColor::BarGreen ? sheet->colorGreen()
                                                                               : sheet->colorRed());
  const Color white = sheet->colorWhite().value_or(Color::whiteColor());
  styleLabel(*upperLabel, sheet->fontWithCustomSize(35, 5, white));
  styleLabel(*lowerLabel, sheet->fontWithSize(3, 2, white.withAlphaComponent(0.6)));
  upperLabel->setText(result.headline);
  // The styling above has set white again after the page colour was chosen, so the labels have to
  // be fitted once more.
  fitLabelsToPageColor();
  lowerLabel->setText(result.sentence);
  view()->layoutIfNeeded();
  // No live type is -1, so the next updateView of an unfinished workout rebuilds the formatters
  // and undoes the fonts and positions set here.
  previousWorkoutType_ = -1;
  isShowingFinished_ = true;
}
