/*
 * Implements both plan workout screens, the table cells of the several-step one and the helpers
 * they share. Each screen resolves its training day through dayWorkout, fills its views from the
 * result and ends in the same startWorkout. The single-step screen builds a panel from constraints
 * and resizes it after each layout pass. The several-step screen prepares its row data first and
 * lets the table ask for cells and heights. Those heights are worked out separately from the
 * cells' layoutSubviews, so margins and offsets have to be changed in both places together.
 */
#include <algorithm>
#include <memory>

#include "platform/foundation/notification_center.h"
#include "platform/graphics/text.h"
#include "platform/ui/navigation_controller.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/screens/common/vx_session_start_handler_interface.h"
#include "src/screens/training/vx_interval_workout_visualization_view_controller.h"
#include "src/screens/training/vx_training_layout.h"
#include "src/screens/training/vx_training_navigation.h"
#include "src/screens/training/vx_training_plan_screens.h"
#include "src/screens/training/vx_training_texts.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_small_views.h"
#include "src/workouts/vx_training_plan_category_images.h"
#include "src/workouts/vx_training_plan_module.h"
#include "src/workouts/vx_workout_constants.h"
#include "src/workouts/vx_workout_helper.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::LayoutAttribute;
using platform::ui::LayoutConstraint;
using platform::ui::LayoutRelation;
using platform::ui::View;

namespace {

// Used both for the button's frame and for the table's bottom inset, which keeps the two equal.
constexpr double kStartButtonHeight = 50;
constexpr double kPlanIconSize = 86;
// Part of the 82-point text start in the details cell (15 + 60 + 7), which the row height
// calculation repeats as a plain number.
constexpr double kDetailsIconSize = 60;

// Measures the height of wrapped text at a given width. The practically unlimited height of 1e9
// lets the text take as many lines as it needs.
double planTextHeight(const std::string& text,
                      const std::optional<VXStyleSheetFont>& font,
                      double width) {
  // A width can be zero or negative before the first layout, for example 0 - 82 for the details
  // row; such a call gives 0 instead of measuring.
  if (text.empty() || width <= 0)
    return 0;
  platform::graphics::TextAttributes attributes;
  if (font)
    attributes.font = font->font();
  return platform::graphics::boundingRectWithSize(
             text, {width, 1e9}, platform::graphics::kStringDrawingUsesLineFragmentOrigin,
             attributes)
      .size.height;
}

std::shared_ptr<const platform::graphics::Image> defaultPlanIcon() {
  return platform::graphics::Image::imageNamed("ic_trainingplan_default");
}

// The day's first plan workout, its workout and the plan's category.
struct DayWorkout {
  std::shared_ptr<VXDatabaseTrainingPlanWorkout> planWorkout;
  std::shared_ptr<VXDatabaseWorkout> workout;
  std::shared_ptr<VXDatabaseTrainingPlanCategory> category;
};

// Collects what the screens need from a day, leaving null whatever is missing. The category comes
// from the plan and not from the workout, so a day without workouts can still have one.
DayWorkout dayWorkout(const std::shared_ptr<VXDatabaseTrainingPlanDay>& day) {
  DayWorkout out;
  if (!day)
    return out;
  const auto workouts = day->workouts();
  // Only the first workout of the day is used. The check is required because front() on an empty
  // list is undefined.
  if (!workouts.empty()) {
    out.planWorkout = workouts.front();
    out.workout = out.planWorkout->workout();
  }
  if (auto plan = day->trainingPlan())
    out.category = plan->category();
  return out;
}

// The colour and the square corners are set after styleBigButton so that they replace what the
// shared style gives.
void styleStartButton(platform::ui::Button& button) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  sheet->styleBigButton(button, true);
  button.setBackgroundColor(VXStyleColorGreenDark());
  button.layer()->setCornerRadius(0);
}

// Adds a full-width button at the bottom of root and returns it. The callers keep only a weak
// pointer, so root is what holds the button, and with it the action; the action should therefore
// not own the screen.
std::shared_ptr<platform::ui::Button> makeStartButton(View& root, std::function<void()> action) {
  auto button = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
  button->setFrame(Rect(0, root.bounds().size.height - kStartButtonHeight, root.bounds().size.width,
                        kStartButtonHeight));
  // The flexible top margin keeps the button at the bottom edge when root changes height, and the
  // flexible width keeps it as wide as root. In a root 800 high it starts at 750.
  button->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                              platform::ui::kAutoresizingFlexibleTopMargin);
  button->addTarget([action](platform::ui::Control&, const platform::ui::Event*) { action(); },
                    platform::ui::kControlEventTouchUpInside);
  root.addSubview(button);
  return button;
}

}  // namespace

// Shows the default icon at once and replaces it when the category's image arrives. The caller
// receives the loader to hold, or null when there is no category and the default stays.
std::shared_ptr<VXImageLoader> VXTrainingPlanShowCategoryIcon(
    const std::shared_ptr<VXDatabaseTrainingPlanCategory>& category,
    int size,
    const std::weak_ptr<platform::ui::ImageView>& imageView) {
  if (auto icon = imageView.lock())
    icon->setImage(defaultPlanIcon());
  if (!category)
    return nullptr;
  // The image view is captured weakly, so a result that comes after the screen has gone is
  // dropped. A null image leaves the default icon standing.
  auto show = [imageView](std::shared_ptr<platform::graphics::Image> image) {
    if (auto icon = imageView.lock(); icon && image)
      icon->setImage(image);
  };
  // Only 60 selects the small image; any other size is served with the 86 one.
  return size == 60 ? VXTrainingPlanCategoryImages::loadImageWithSize60(
                          *category, VXNewResourceRequesterToken(), show)
                    : VXTrainingPlanCategoryImages::loadImageWithSize86(
                          *category, VXNewResourceRequesterToken(), show);
}

// Single-step workout.

void VXUserPlanWorkoutDetailViewController::startWorkout(platform::ui::ViewController& screen,
                                                         VXDatabaseWorkout& workout,
                                                         long contextType) {
  // Listeners receive the workout's object id, not the object, and they receive it before any
  // navigation starts.
  notifications::postNotificationName(kNotifySessionStartParameterWorkoutSelected,
                                      platform::Value(workout.objectId()));
  // Context 0 opens the setup page; with other values the selection ends with the notification and
  // the return to the root screen.
  if (contextType == 0)
    VXTrainingNavigation::openActivitySetupPage();
  if (auto* navigation = screen.navigationController())
    navigation->popToRootViewControllerAnimated(true);
}

// Creates the views with placeholder geometry and stores them in the weak outlets used by the
// later steps. Texts, fonts and the final panel height are filled in afterwards.
void VXUserPlanWorkoutDetailViewController::buildView() {
  auto root = view();
  const double w = root->bounds().size.width;
  // Centres the icon: in a view 320 wide it starts at x = 117. It covers y from 20 to 106, and
  // another 20 points of space put the panel at 126.
  auto icon = std::make_shared<platform::ui::ImageView>(
      Rect((w - kPlanIconSize) / 2, 20, kPlanIconSize, kPlanIconSize));
  icon->setAutoresizingMask(platform::ui::kAutoresizingFlexibleLeftMargin |
                            platform::ui::kAutoresizingFlexibleRightMargin);
  icon->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  root->addSubview(icon);
  iconImageView = icon;
  // Made at its first size so that its labels stretch with it from there.
  auto panel = std::make_shared<View>(Rect(0, 20 + kPlanIconSize + 20, w, 100));
  // From here constraints place the panel, so its autoresizing mask must not be turned into
  // constraints that would conflict with them.
  panel->setTranslatesAutoresizingMaskIntoConstraints(false);
  root->addSubview(panel);
  descriptionView = panel;
  auto make = [](View* a, LayoutAttribute aa, View* b, LayoutAttribute ba, double c) {
    return LayoutConstraint::constraintWithItem(a, aa, LayoutRelation::Equal, b, ba, 1, c);
  };
  // The 100 is only a starting height; updatePanelHeight changes this constant through the stored
  // outlet.
  auto panelHeight =
      make(panel.get(), LayoutAttribute::Height, nullptr, LayoutAttribute::NotAnAttribute, 100);
  descriptionViewHeightConstraint = panelHeight;
  LayoutConstraint::activateConstraints(
      {make(panel.get(), LayoutAttribute::Top, root.get(), LayoutAttribute::Top,
            20 + kPlanIconSize + 20),
       make(panel.get(), LayoutAttribute::Leading, root.get(), LayoutAttribute::Leading, 0),
       make(panel.get(), LayoutAttribute::Trailing, root.get(), LayoutAttribute::Trailing, 0),
       panelHeight});
  auto topLine = std::make_shared<VXHairlineView>(Rect(0, 0, w, 1));
  topLine->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  panel->addSubview(topLine);
  // Placed on the last point of the 100-high panel. The flexible top margin makes it follow the
  // bottom edge as the panel grows.
  auto bottomLine = std::make_shared<VXHairlineView>(Rect(0, 99, w, 1));
  bottomLine->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                  platform::ui::kAutoresizingFlexibleTopMargin);
  panel->addSubview(bottomLine);
  // Builds a centred one-line label with 15 points on either side that stretches with the panel.
  auto label = [&](double y, double h) {
    auto l = std::make_shared<platform::ui::Label>(Rect(15, y, w - 30, h));
    l->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
    l->setTextAlignment(platform::ui::TextAlignment::Center);
    panel->addSubview(l);
    return l;
  };
  auto title = label(15, 26);
  auto pace = label(43, 22);
  // Shares the frame of the pace label, so the two must not be visible together; styleUI hides
  // this one.
  auto repetitions = label(43, 22);
  auto description = std::make_shared<platform::ui::Label>();
  description->setTranslatesAutoresizingMaskIntoConstraints(false);
  description->setNumberOfLines(0);
  description->setTextAlignment(platform::ui::TextAlignment::Center);
  panel->addSubview(description);
  // Starts at zero height and gets its measured height from updatePanelHeight, once the text and
  // the real width are known.
  auto descriptionHeight =
      make(description.get(), LayoutAttribute::Height, nullptr, LayoutAttribute::NotAnAttribute, 0);
  descriptionLabelHeightConstraint = descriptionHeight;
  // Kept in a member because its constant changes when there is no pace text.
  descriptionTop_ = make(description.get(), LayoutAttribute::Top, panel.get(), LayoutAttribute::Top,
                         kDescriptionTop);
  LayoutConstraint::activateConstraints(
      {descriptionTop_,
       make(description.get(), LayoutAttribute::Leading, panel.get(), LayoutAttribute::Leading, 15),
       make(description.get(), LayoutAttribute::Trailing, panel.get(), LayoutAttribute::Trailing,
            -15),
       descriptionHeight});
  workoutTitleLabel = title;
  paceLabel = pace;
  repetitionsLabel = repetitions;
  descriptionLabel = description;
  std::weak_ptr<VXUserPlanWorkoutDetailViewController> weak =
      sharedAs<VXUserPlanWorkoutDetailViewController>();
  startButton = makeStartButton(*root, [weak] {
    if (auto s = weak.lock())
      s->startButtonTapped();
  });
}

// buildView has to come first: the three steps after it reach the views through weak outlets and
// silently skip any that are not set.
void VXUserPlanWorkoutDetailViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("trainingplan_user_workout_simple"));
  buildView();
  initialize();
  styleUI();
  localizeUI();
}

// Fills the texts and the icon from the training day. Missing data gives empty texts, which
// updatePanelHeight then takes into account.
void VXUserPlanWorkoutDetailViewController::initialize() {
  const auto day = dayWorkout(trainingDay);
  workout = day.workout;
  category = day.category;
  auto first = workout ? workout->firstWorkoutItem() : nullptr;
  // The pace line comes from the first step alone, which is enough for a workout of one step.
  // Without a constraint the line stays empty.
  auto constraint = first ? first->anyConstraint() : nullptr;
  // An accomplished workout can still be read here but no longer selected.
  if (day.planWorkout && day.planWorkout->alreadyAccomplished())
    if (auto b = startButton.lock())
      b->setHidden(true);
  iconLoader_ = VXTrainingPlanShowCategoryIcon(category, 86, iconImageView);
  if (auto l = workoutTitleLabel.lock())
    l->setText(workout ? VXWorkoutTitleWithIntensity(*workout) : std::string());
  if (auto l = paceLabel.lock())
    l->setText(constraint ? VXWorkoutItemConstraintDescriptionString(*constraint) : std::string());
  if (auto l = descriptionLabel.lock())
    l->setText(workout ? VXWorkoutDescriptionText(*workout).value_or("") : std::string());
}

// The panel is sized here because the wrapping width is known only after layout, and it is
// measured again whenever the width changes.
void VXUserPlanWorkoutDetailViewController::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  updatePanelHeight();
}

// The panel grows with the description; without a pace text the description moves up.
void VXUserPlanWorkoutDetailViewController::updatePanelHeight() {
  auto description = descriptionLabel.lock();
  auto pace = paceLabel.lock();
  auto panelHeight = descriptionViewHeightConstraint.lock();
  auto labelHeight = descriptionLabelHeightConstraint.lock();
  if (!description || !pace || !panelHeight || !labelHeight || !descriptionTop_)
    return;
  // The 30 points are the 15-point leading and trailing distances of the description.
  const double width = view()->bounds().size.width - 30;
  const float h = static_cast<float>(
      planTextHeight(description->text(), VXStyleSheet::globalStyleSheet()->fontBodyText(), width));
  // The empty pace line gives its 22 points back, so the description starts at 48 instead of 70.
  const double offset = kDescriptionTop - (pace->text().empty() ? pace->frame().size.height : 0);
  const double padding = VXStyleSheet::globalStyleSheet()->minimumPadding().value_or(10);
  // Constants are written only when they differ. This runs inside the layout callback, and writing
  // them each time could request another pass without end.
  if (descriptionTop_->constant() != offset)
    descriptionTop_->setConstant(offset);
  if (labelHeight->constant() != h)
    labelHeight->setConstant(h);
  // With a text 40 high and a padding of 10 the panel becomes 120 high, or 98 without a pace line.
  const double total = static_cast<double>(h + static_cast<float>(offset)) + padding;
  if (panelHeight->constant() != total)
    panelHeight->setConstant(total);
}

void VXUserPlanWorkoutDetailViewController::styleUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  view()->setBackgroundColor(sheet->bgColorMain());
  if (auto b = startButton.lock())
    styleStartButton(*b);
  if (auto l = workoutTitleLabel.lock())
    setStyleSheetFont(*l, VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanTitleFont));
  if (auto l = paceLabel.lock())
    setStyleSheetFont(*l, VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanSubtitleFont));
  // Must be the same font that updatePanelHeight measures with, or the label's height would not
  // suit its text.
  if (auto l = descriptionLabel.lock())
    setStyleSheetFont(*l, sheet->fontBodyText());
  if (auto l = repetitionsLabel.lock())
    l->setHidden(true);
  if (auto panel = descriptionView.lock()) {
    panel->setBackgroundColor(sheet->tableBgColor());
    // The cast also accepts classes derived from VXHairlineView, so the name check limits the
    // styling to views that report exactly this class.
    for (const auto& sub : panel->subviews())
      if (auto line = std::dynamic_pointer_cast<VXHairlineView>(sub);
          line && line->className() == "VXHairlineView") {
        line->setHairlineColor(sheet->tableCellSeparatorColor());
        line->setDisableOriginAdjustment(true);
      }
  }
}

// The title is that of the plan workout, whereas the label in the panel uses the title of the
// workout itself.
void VXUserPlanWorkoutDetailViewController::localizeUI() {
  const auto day = dayWorkout(trainingDay);
  setTitle(day.planWorkout ? VXTrainingPlanWorkoutTitle(*day.planWorkout) : std::string());
  if (auto b = startButton.lock())
    b->setTitle(VXTrainingLocalized("Select this training"), platform::ui::kControlStateNormal);
}

// Without a workout there is nothing to select, and a tap has no effect.
void VXUserPlanWorkoutDetailViewController::startButtonTapped() {
  if (workout)
    startWorkout(*this, *workout, contextType);
}

// Several-step workout: cells.

VXTrainingPlanWorkoutIntervalDetailsCell::VXTrainingPlanWorkoutIntervalDetailsCell(
    platform::ui::TableViewCellStyle style,
    std::string reuseIdentifier)
    : platform::ui::TableViewCell(style, std::move(reuseIdentifier)) {
  // Only the icon gets its frame here. The labels are created without one and are placed in
  // layoutSubviews, where the width is known.
  auto content = contentView();
  auto icon =
      std::make_shared<platform::ui::ImageView>(Rect(15, 15, kDetailsIconSize, kDetailsIconSize));
  icon->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  content->addSubview(icon);
  iconImageView = icon;
  auto title = std::make_shared<platform::ui::Label>();
  auto duration = std::make_shared<platform::ui::Label>();
  auto description = std::make_shared<platform::ui::Label>();
  // Zero lines means no limit, which lets the description wrap to the height measured for it.
  description->setNumberOfLines(0);
  for (auto& l : {title, duration, description})
    content->addSubview(l);
  workoutTypeLabel = title;
  overallDurationLabel = duration;
  descriptionLabel = description;
  auto sheet = VXStyleSheet::globalStyleSheet();
  setBackgroundColor(sheet->tableBgColor());
  setStyleSheetFont(*title, VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanTitleFont));
  setStyleSheetFont(*duration,
                    VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanSubtitleFont));
  setStyleSheetFont(*description, sheet->fontBodyText());
}

// Places the labels beside the icon, using the description height stored by updateWithIconImage.
void VXTrainingPlanWorkoutIntervalDetailsCell::layoutSubviews() {
  platform::ui::TableViewCell::layoutSubviews();
  const double w = contentView()->bounds().size.width;
  const double left = 15 + kDetailsIconSize + 7;
  // A frame is set only when it changes, so repeated layout passes cause no needless work.
  auto place = [](const std::weak_ptr<platform::ui::Label>& weak, const Rect& r) {
    if (auto l = weak.lock(); l && l->frame() != r)
      l->setFrame(r);
  };
  // The row is the description's height plus 55 and the padding: the text starts at 52.
  place(workoutTypeLabel, Rect(left, 8, w - left - 15, 22));
  place(overallDurationLabel, Rect(left, 30, w - left - 15, 20));
  // The width has to be the one the text was measured with. For a content width of 320 that is 320
  // - 82 = 238, with no right margin taken off, unlike the two labels above.
  place(descriptionLabel, Rect(left, 52, w - left, descriptionHeight));
}

// Also called a second time for the same row when the category image arrives, so it replaces all
// contents and can be repeated freely.
void VXTrainingPlanWorkoutIntervalDetailsCell::updateWithIconImage(
    std::shared_ptr<const platform::graphics::Image> icon,
    const std::string& title,
    const std::string& subtitle,
    const std::string& description) {
  if (auto v = iconImageView.lock())
    v->setImage(std::move(icon));
  if (auto l = workoutTypeLabel.lock())
    l->setText(title);
  if (auto l = overallDurationLabel.lock())
    l->setText(subtitle);
  if (auto l = descriptionLabel.lock()) {
    l->setText(description);
    // The height is taken at the current content width and kept for layoutSubviews, which does not
    // measure again.
    const double width = contentView()->bounds().size.width - (15 + kDetailsIconSize + 7);
    descriptionHeight = l->sizeThatFits({width, 1e9}).height;
  }
  setNeedsLayout();
}

VXTrainingPlanWorkoutIntervalVisualizationCell::VXTrainingPlanWorkoutIntervalVisualizationCell(
    platform::ui::TableViewCellStyle style,
    std::string reuseIdentifier)
    : platform::ui::TableViewCell(style, std::move(reuseIdentifier)) {}

// Shows the workout's steps as bars through an embedded view controller, which the cell makes once
// and keeps while it is reused.
void VXTrainingPlanWorkoutIntervalVisualizationCell::setWorkout(
    const std::shared_ptr<VXDatabaseWorkout>& w) {
  // A null workout or one of another type changes nothing, so a new cell stays empty.
  if (!w || w->workoutType() != VXWorkoutTypeInterval)
    return;
  if (!visualizationController) {
    visualizationController = std::make_shared<VXIntervalWorkoutVisualizationViewController>();
    auto v = visualizationController->view();
    // The view starts at the cell's bounds and follows them through both flexible dimensions, so
    // no layoutSubviews is needed here.
    v->setFrame(bounds());
    v->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                           platform::ui::kAutoresizingFlexibleHeight);
    visualizationController->setSelectable(false);
    visualizationController->setUsePaceBoundsFromSettings(true);
    addSubview(v);
  }
  workout = w;
  // Set on every call, outside the creation block, so a reused cell shows the steps of its current
  // workout.
  visualizationController->setWorkoutItems(w->workoutItems());
}

VXTrainingPlanWorkoutIntervalItemCell::VXTrainingPlanWorkoutIntervalItemCell(
    platform::ui::TableViewCellStyle style,
    std::string reuseIdentifier)
    : platform::ui::TableViewCell(style, std::move(reuseIdentifier)) {
  auto content = contentView();
  // Adds a label, stores it in the weak outlet and returns the strong pointer for the setup below;
  // the content view keeps it alive.
  auto make = [&](std::weak_ptr<platform::ui::Label>& outlet) {
    auto l = std::make_shared<platform::ui::Label>();
    content->addSubview(l);
    outlet = l;
    return l;
  };
  auto repetition = make(repetitionLabel);
  auto duration = make(durationLabel);
  auto intensity = make(intensityLabel);
  auto description = make(descriptionLabel);
  // The two texts on the right may wrap; the repetition and duration labels keep to one line of
  // fixed height.
  description->setNumberOfLines(0);
  intensity->setNumberOfLines(0);
  auto line = std::make_shared<VXHairlineView>();
  content->addSubview(line);
  topHairlineView = line;
  auto sheet = VXStyleSheet::globalStyleSheet();
  setBackgroundColor(sheet->tableBgColor());
  line->setHairlineColor(sheet->tableCellSeparatorColor());
  setStyleSheetFont(*repetition,
                    VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanSubtitleFont));
  setStyleSheetFont(*duration,
                    VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanDescriptionFont));
  setStyleSheetFont(*intensity,
                    VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanDescriptionFont));
  setStyleSheetFont(*description,
                    VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanSmallDetailFont));
}

// Lays out three columns: repetitions from 15 to 55, duration from 55 to 130, and the texts from
// 135 on. Both texts are measured on each pass because their heights depend on the width.
void VXTrainingPlanWorkoutIntervalItemCell::layoutSubviews() {
  platform::ui::TableViewCell::layoutSubviews();
  const double w = contentView()->bounds().size.width;
  const double top = referenceTopSpace;
  auto place = [](const std::weak_ptr<platform::ui::Label>& weak, const Rect& r) {
    if (auto l = weak.lock(); l && l->frame() != r)
      l->setFrame(r);
  };
  // Repetitions and duration on the left; intensity and its advice in the 150 points less.
  const double textLeft = 135;
  // Starting at 135 and 150 narrower than the cell, the text ends 15 before the right edge: 135 to
  // 305 in a width of 320. The lower bound keeps narrow cells from getting a negative width.
  const double textWidth = std::max(0.0, w - 150);
  auto intensity = intensityLabel.lock();
  auto description = descriptionLabel.lock();
  const double h1 = intensity ? intensity->sizeThatFits({textWidth, 1e9}).height : 0;
  const double h2 = description ? description->sizeThatFits({textWidth, 1e9}).height : 0;
  place(repetitionLabel, Rect(15, top, 40, 20));
  place(durationLabel, Rect(55, top, 75, 20));
  place(intensityLabel, Rect(textLeft, top, textWidth, std::max(20.0, h1)));
  // The intensity takes at least 20 points, like the labels on its left. With a top of 10 and text
  // heights of 18 and 14, it spans 10 to 30 and the description 32 to 46.
  place(descriptionLabel, Rect(textLeft, top + std::max(20.0, h1) + 2, textWidth, h2));
  if (auto line = topHairlineView.lock(); line && line->frame() != Rect(15, 0, w - 15, 1))
    line->setFrame(Rect(15, 0, w - 15, 1));
}

void VXTrainingPlanWorkoutIntervalItemCell::updateWithCellData(
    const VXWorkoutIntervalItemCellData& data) {
  if (auto l = repetitionLabel.lock())
    l->setText(data.repeatCountString);
  if (auto l = durationLabel.lock())
    l->setText(data.durationString);
  if (auto l = intensityLabel.lock())
    l->setText(data.intensityString);
  if (auto l = descriptionLabel.lock())
    l->setText(data.descriptionString);
  if (auto line = std::dynamic_pointer_cast<VXHairlineView>(topHairlineView.lock()))
    line->setDisableOriginAdjustment(true);
  // The first step of a group gets 10 points above it and later steps none, which brings a group
  // together. The row heights differ by the same 10 points.
  referenceTopSpace = data.isAdditionalCell ? 0 : 10;
  setNeedsLayout();
}

void VXTrainingPlanWorkoutIntervalItemCell::showSeparator() {
  if (auto line = topHairlineView.lock())
    line->setHidden(false);
}

void VXTrainingPlanWorkoutIntervalItemCell::hideSeparator() {
  if (auto line = topHairlineView.lock())
    line->setHidden(true);
}

// Several-step workout: screen.

void VXUserPlanWorkoutIntervalDetailViewController::viewDidLoad() {
  // Sets up in a strict order: cell classes, button, data, style, and last the data source and
  // delegate that let the table ask for rows.
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("trainingplan_user_workout_interval"));
  auto root = view();
  auto table = VXTrainingAddTable(*root, platform::ui::TableViewStyle::Plain);
  setTableView(table);
  table->registerClassForCellReuseIdentifier<VXTrainingPlanWorkoutIntervalDetailsCell>(
      VXTrainingPlanWorkoutIntervalDetailsCell::kReuseIdentifier);
  table->registerClassForCellReuseIdentifier<VXTrainingPlanWorkoutIntervalVisualizationCell>(
      VXTrainingPlanWorkoutIntervalVisualizationCell::kReuseIdentifier);
  table->registerClassForCellReuseIdentifier<VXTrainingPlanWorkoutIntervalItemCell>(
      VXTrainingPlanWorkoutIntervalItemCell::kReuseIdentifier);
  std::weak_ptr<VXUserPlanWorkoutIntervalDetailViewController> weak =
      sharedAs<VXUserPlanWorkoutIntervalDetailViewController>();
  startButton = makeStartButton(*root, [weak] {
    if (auto s = weak.lock())
      s->startButtonTapped();
  });
  initialize();
  auto sheet = VXStyleSheet::globalStyleSheet();
  table->setBackgroundColor(sheet->bgColorMain());
  table->setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
  // Leaves 50 points free below the last row, where the button lies over the table.
  table->setContentInset(platform::graphics::EdgeInsets{0, 0, kStartButtonHeight, 0});
  if (auto b = startButton.lock()) {
    styleStartButton(*b);
    b->setTitle(VXTrainingLocalized("Select this training"), platform::ui::kControlStateNormal);
  }
  const auto day = dayWorkout(trainingDay);
  setTitle(day.planWorkout ? VXTrainingPlanWorkoutTitle(*day.planWorkout) : std::string());
  table->setDataSource(weak);
  table->setDelegate(weak);
}

// Turns the workout into texts once, so that the cells and the height calculation work from the
// same prepared rows.
void VXUserPlanWorkoutIntervalDetailViewController::initialize() {
  const auto day = dayWorkout(trainingDay);
  if (day.planWorkout && day.planWorkout->alreadyAccomplished())
    if (auto b = startButton.lock())
      b->setHidden(true);
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  VXDurationFormatter formatter(1, metric);
  // A distance step shows its distance; the value of a duration step is milliseconds.
  VXDistanceFormatter distanceFormatter(1, metric, true);
  workout = day.workout;
  category = day.category;
  // Cleared before the early return, so a second run neither doubles the rows nor leaves those of
  // an earlier workout.
  intervalCells.clear();
  const auto seconds = [](double ms) {
    return platform::Value(static_cast<std::int64_t>(ms) / 1000);
  };
  // Built even without a workout, in which case the formatter gets 0 seconds. A total of 5430500
  // milliseconds is passed as 5430.
  workoutDuration =
      VXTrainingLocalized("Overall duration") + ": " +
      formatter.stringForObjectValue(seconds(workout ? workout->totalDuration() : 0)).value_or("");
  if (!workout)
    return;
  // Flattens the groups into one list. A group with steps A and B repeated three times, followed
  // by a single C, becomes the rows "3x" A, A's partner B without a count, and C with its own
  // count.
  for (const auto& group : foldedWorkoutItemGroups(*workout))
    for (size_t i = 0; i < group.size(); ++i) {
      const auto& step = group[i];
      VXWorkoutIntervalItemCellData data;
      data.isFirstCell = i == 0;
      data.isAdditionalCell = !data.isFirstCell;
      data.repeatCountString =
          data.isFirstCell ? std::to_string(step->groupRepeatCount()) + "x" : std::string();
      const double value = step->value().value_or(0);
      data.durationString =
          (step->itemType() == 1 ? formatter.stringForObjectValue(seconds(value))
                                 : distanceFormatter.stringForObjectValue(platform::Value(value)))
              .value_or("");
      data.intensityString = VXWorkoutItemIntensityString(*step);
      data.descriptionString = VXWorkoutItemDescriptionString(*step);
      intervalCells.push_back(std::move(data));
    }
}

// Section 2 has a row per prepared step, possibly none; the other two sections have one row each.
int VXUserPlanWorkoutIntervalDetailViewController::tableViewNumberOfRowsInSection(
    platform::ui::TableView&,
    int section) {
  return section == 2 ? static_cast<int>(intervalCells.size()) : 1;
}

std::shared_ptr<platform::ui::TableViewCell>
VXUserPlanWorkoutIntervalDetailViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& indexPath) {
  std::shared_ptr<platform::ui::TableViewCell> result;
  if (indexPath.section == 0) {
    auto cell = std::dynamic_pointer_cast<VXTrainingPlanWorkoutIntervalDetailsCell>(
        table.dequeueReusableCellWithIdentifier(
            VXTrainingPlanWorkoutIntervalDetailsCell::kReuseIdentifier, indexPath));
    if (cell) {
      const std::string title = workout ? VXWorkoutTitle(*workout) : std::string();
      const std::string description =
          workout ? VXWorkoutDescriptionText(*workout).value_or("") : std::string();
      // True only for the first details cell of this screen, which makes it the one place where
      // the image load starts.
      if (!iconImage) {
        iconImage = defaultPlanIcon();
        cell->updateWithIconImage(iconImage, title, workoutDuration, description);
        if (category) {
          std::weak_ptr<VXUserPlanWorkoutIntervalDetailViewController> weak =
              sharedAs<VXUserPlanWorkoutIntervalDetailViewController>();
          // The cell is held weakly, as it may be gone by the time the image arrives. The texts
          // are copied into the callback so they can be set again with the image.
          std::weak_ptr<VXTrainingPlanWorkoutIntervalDetailsCell> weakCell = cell;
          iconLoader_ = VXTrainingPlanCategoryImages::loadImageWithSize86(
              *category, VXNewResourceRequesterToken(),
              [weak, weakCell, title,
               description](std::shared_ptr<platform::graphics::Image> image) {
                auto self = weak.lock();
                auto c = weakCell.lock();
                if (!self || !image)
                  return;
                // Stored on the controller before the cell is updated, so a details cell made
                // later begins with the loaded image.
                self->iconImage = image;
                if (c)
                  c->updateWithIconImage(image, title, self->workoutDuration, description);
              });
        }
      } else {
        cell->updateWithIconImage(iconImage, title, workoutDuration, description);
      }
    }
    result = cell;
  } else if (indexPath.section == 1) {
    auto cell = std::dynamic_pointer_cast<VXTrainingPlanWorkoutIntervalVisualizationCell>(
        table.dequeueReusableCellWithIdentifier(
            VXTrainingPlanWorkoutIntervalVisualizationCell::kReuseIdentifier, indexPath));
    if (cell)
      cell->setWorkout(workout);
    result = cell;
  } else if (indexPath.row >= 0 && indexPath.row < static_cast<int>(intervalCells.size())) {
    auto cell = std::dynamic_pointer_cast<VXTrainingPlanWorkoutIntervalItemCell>(
        table.dequeueReusableCellWithIdentifier(
            VXTrainingPlanWorkoutIntervalItemCell::kReuseIdentifier, indexPath));
    if (cell) {
      const auto& data = intervalCells[static_cast<size_t>(indexPath.row)];
      cell->updateWithCellData(data);
      // For rows A, B and C, with C opening a second group, only C shows a line: A is the top row
      // and B continues a group.
      if (data.isFirstCell && indexPath.row != 0)
        cell->showSeparator();
      else
        cell->hideSeparator();
    }
    result = cell;
  }
  if (!result)
    result = std::make_shared<platform::ui::TableViewCell>();
  result->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
  return result;
}

std::optional<double>
VXUserPlanWorkoutIntervalDetailViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& indexPath) {
  const double width = table.bounds().size.width;
  const double padding = VXStyleSheet::globalStyleSheet()->minimumPadding().value_or(10);
  if (indexPath.section == 0) {
    // The width matches the label in the details cell. The 55 added next covers the text's start
    // at 52 and leaves 3 points besides the padding, so a text of 40 and a padding of 10 give 105.
    const float h = static_cast<float>(
        planTextHeight(workout ? VXWorkoutDescriptionText(*workout).value_or("") : std::string(),
                       VXStyleSheet::globalStyleSheet()->fontBodyText(), width - 82));
    return static_cast<double>(h) + 55 + padding;
  }
  if (indexPath.section == 1)
    return 20;
  // The same range check as for the cells, since the row is used as an index into intervalCells.
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(intervalCells.size()))
    return 0;
  const auto& data = intervalCells[static_cast<size_t>(indexPath.row)];
  if (data.descriptionString.empty())
    return data.isAdditionalCell ? 25 : 35;
  const float h1 = static_cast<float>(planTextHeight(
      data.intensityString, VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanDescriptionFont),
      width - 150));
  const float h2 = static_cast<float>(planTextHeight(
      data.descriptionString,
      VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanSmallDetailFont), width - 150));
  // For texts of 36 and 28 a first step gets 86 points. Its cell uses 10 + 36 + 2 + 28 = 76 of
  // them, leaving 10 below the text; a later step loses only the top 10.
  const float height = h1 + 20 + h2 + 2;
  return static_cast<double>(data.isAdditionalCell ? height - 10 : height);
}

std::optional<double>
VXUserPlanWorkoutIntervalDetailViewController::tableViewHeightForHeaderInSection(
    platform::ui::TableView&,
    int section) {
  // Section 1 alone has a caption and needs the extra height. The header view repeats these
  // numbers for its own frame.
  return section == 1 ? 35 : 15;
}

std::shared_ptr<View>
VXUserPlanWorkoutIntervalDetailViewController::tableViewViewForHeaderInSection(
    platform::ui::TableView& table,
    int section) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const double w = table.bounds().size.width;
  const double h = section == 1 ? 35 : 15;
  auto header = std::make_shared<View>(Rect(0, 0, w, h));
  if (section == 1) {
    auto label =
        std::make_shared<platform::ui::Label>(Rect(sheet->minimumPadding().value_or(10), 0, w, 35));
    setStyleSheetFont(*label, sheet->tableHeaderFont());
    label->setText(platform::text::uppercased(VXTrainingLocalized("Training Details")));
    header->addSubview(label);
  }
  // The table's own separators are off, so section edges are drawn by this line and the one in the
  // footer.
  auto line = std::make_shared<View>(Rect(0, section == 1 ? 34 : 14, w, 1));
  line->setBackgroundColor(sheet->tableCellSeparatorColor());
  header->addSubview(line);
  return header;
}

std::shared_ptr<View>
VXUserPlanWorkoutIntervalDetailViewController::tableViewViewForFooterInSection(
    platform::ui::TableView& table,
    int) {
  auto line = std::make_shared<View>(Rect(0, 0, table.bounds().size.width, 1));
  line->setBackgroundColor(VXStyleSheet::globalStyleSheet()->tableCellSeparatorColor());
  return line;
}

// Uses the single-step screen's static method, so both screens notify and navigate in the same
// way.
void VXUserPlanWorkoutIntervalDetailViewController::startButtonTapped() {
  if (workout)
    VXUserPlanWorkoutDetailViewController::startWorkout(*this, *workout, contextType);
}
