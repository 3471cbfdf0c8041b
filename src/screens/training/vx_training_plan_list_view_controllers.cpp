/*
 * Runs the list of training plans and the detail screen of one user plan, and registers the
 * storyboard that joins them to the shop and workout screens. The list shows what the plan module
 * has stored, asks the module to sync and rebuilds itself when the sync notifications arrive. A
 * tap parks the chosen object in a member and performs a segue, during which prepareForSegue hands
 * the object to the next screen. The detail screen needs its plan before its view loads, because
 * viewDidLoad derives the weeks and the statistics from it.
 */
#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/coredata/fetched_results_controller.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/text.h"
#include "platform/graphics/text.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/screens/training/vx_training_layout.h"
#include "src/screens/training/vx_training_navigation.h"
#include "src/screens/training/vx_training_notifications.h"
#include "src/screens/training/vx_training_plan_screens.h"
#include "src/screens/training/vx_training_texts.h"
#include "src/shell/vx_app_sections.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/controllers/vx_placeholder_screens.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/vx_user_module.h"
#include "src/workouts/vx_training_plan_category_images.h"
#include "src/workouts/vx_training_plan_module.h"
#include "src/workouts/vx_workout_helper.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::View;

namespace {

// Seven days of 86400 seconds. The week dates in the section headers are computed with these fixed
// lengths.
constexpr double kSecondsPerWeek = 604800;
constexpr double kSecondsPerDay = 86400;
// Leaves room for the overview cell's fixed layout, whose lowest labels end at 70 + 18 = 88.
constexpr double kStatisticsRowHeight = 95;
constexpr double kWeekHeaderHeight = 35;
constexpr double kWeekLabelWidth = 150;
constexpr double kWeekLabelInset = 12;
// The y at which both labels of a week header end. Their tops are derived from it, so two fonts of
// different height still share a lower edge.
constexpr double kWeekLabelBottom = 27;
constexpr double kListIconSize = 30;
constexpr double kLoadingBarHeight = 44;

// An empty text is measured as a single space, so a header whose dates are unknown still gets a
// label one line high instead of one without height.
double lineHeight(const std::string& text, const std::optional<VXStyleSheetFont>& font) {
  platform::graphics::TextAttributes attributes;
  if (font)
    attributes.font = font->font();
  return platform::graphics::sizeWithAttributes(text.empty() ? " " : text, attributes).height;
}

// A missing date gives an empty text. Callers that join two dates keep their dash even if one end
// is unknown.
std::string shortDate(const std::optional<platform::Date>& date) {
  if (!date)
    return {};
  platform::DateFormatter formatter;
  formatter.setDateStyle(platform::DateFormatter::Style::Short);
  formatter.setTimeStyle(platform::DateFormatter::Style::None);
  return formatter.stringFromDate(*date);
}

// Falls back to grey when the style sheet has no such colour, so the icon is still drawn.
std::shared_ptr<const platform::graphics::Image> tinted(const std::string& name,
                                                        const std::optional<Color>& color) {
  return imageNamed(name, color.value_or(Color::grayColor()));
}

// The parent's subview list owns the label. That is why the cells can keep the result as a weak
// reference and lock it again later.
std::shared_ptr<platform::ui::Label> addLabel(View& parent) {
  auto l = std::make_shared<platform::ui::Label>();
  parent.addSubview(l);
  return l;
}

// Leaves a label alone if it is gone or already in place, so repeated layout passes don't set the
// same frame again.
void place(const std::weak_ptr<platform::ui::Label>& weak, const Rect& r) {
  if (auto l = weak.lock(); l && l->frame() != r)
    l->setFrame(r);
}

// The identifier has to be one that VXRegisterTrainingPlanScreens adds to the plan storyboard.
// Both callers clear their remembered selection as soon as this returns, so prepareForSegue must
// have run by then.
void performPlanSegue(platform::ui::ViewController& source,
                      const std::shared_ptr<platform::ui::ViewController>& self,
                      const std::string& identifier) {
  (void)VXTrainingPerformSegue(source, self, kVXTrainingPlanStoryboardName, identifier, self);
}

}  // namespace

// Sorts a day into exactly one class. Completion is tested first, so a day trained late counts as
// completed, not missed. A day without a scheduled date can't be missed and stays remaining. For a
// day stored at Monday noon, Monday 18:00 still gives remaining and Tuesday 00:01 gives missed.
VXTrainingDayClass VXClassifyTrainingDay(const VXDatabaseTrainingPlanDay& day, platform::Date now) {
  if (day.accomplishedAt())
    return VXTrainingDayClass::Completed;
  // A day is missed once it has passed: on its own day (stored at noon) the user can still train.
  if (auto scheduled = day.scheduledAt();
      scheduled && *scheduled < now &&
      !platform::Calendar::current().isDateInSameDay(*scheduled, now))
    return VXTrainingDayClass::Missed;
  return VXTrainingDayClass::Remaining;
}

// A plan stored without training days has no progress to show: 0 rather than a division by 0.
float VXTrainingPlanProgress(int remainingDays, std::int64_t sumTrainingDays) {
  if (sumTrainingDays <= 0)
    return 0;
  // The share of days no longer ahead, so missed days advance it just as completed ones do. With 5
  // of 20 days remaining it is 1 − 5/20 = 0.75.
  const float fraction =
      1.0f - static_cast<float>(remainingDays) / static_cast<float>(sumTrainingDays);
  // The sum is a stored number and may disagree with the days counted. Six remaining days against
  // a sum of five would give −0.2, which becomes 0.
  return std::clamp(fraction, 0.0f, 1.0f);
}

// Statistics cells.

VXUserPlanDetailStatisticsOverviewCell::VXUserPlanDetailStatisticsOverviewCell(
    platform::ui::TableViewCellStyle style,
    std::string reuseIdentifier)
    : platform::ui::TableViewCell(style, std::move(reuseIdentifier)) {
  // The content view owns the subviews created here and the members refer to them weakly. The
  // lock() calls further down in this constructor therefore succeed while the content view holds
  // the labels.
  auto content = contentView();
  auto icon = std::make_shared<platform::ui::ImageView>(Rect(15, 17, 60, 60));
  icon->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  content->addSubview(icon);
  iconImageView = icon;
  titleLabel = addLabel(*content);
  dateLabel = addLabel(*content);
  remainingLabel = addLabel(*content);
  auto percent = addLabel(*content);
  percent->setTextAlignment(platform::ui::TextAlignment::Right);
  percentLabel = percent;
  auto background = std::make_shared<View>();
  auto bar = std::make_shared<View>();
  // The bar is a child of the track, so layoutSubviews gives its frame in the track's coordinates,
  // starting at 0, 0.
  background->addSubview(bar);
  content->addSubview(background);
  progressBackgroundView = background;
  progressView = bar;
  auto sheet = VXStyleSheet::globalStyleSheet();
  setBackgroundColor(sheet->tableBgColor());
  setStyleSheetFont(*titleLabel.lock(),
                    VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanTitleFont));
  setStyleSheetFont(*dateLabel.lock(),
                    VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanSubtitleFont));
  setStyleSheetFont(*percent,
                    VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanDescriptionFont));
  setStyleSheetFont(*remainingLabel.lock(),
                    VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanDescriptionFont));
  background->setBackgroundColor(sheet->bgColorMain());
  bar->setBackgroundColor(sheet->colorGreenLight());
  setSeparatorInset(platform::graphics::EdgeInsets{0, sheet->minimumPadding().value_or(10), 0, 0});
}

// Fills the cell from the plan and from figures the controller has already computed. The cell
// classifies no days itself, so the overview and the day counts rest on the same calculation.
void VXUserPlanDetailStatisticsOverviewCell::updateWithTrainingPlan(
    const VXDatabaseUserTrainingPlan& plan,
    int remainingDays,
    float fraction) {
  // Storing the returned loader replaces the one from the cell's previous use. The size of 60
  // matches the icon view's side set in the constructor.
  iconLoader_ = VXTrainingPlanShowCategoryIcon(plan.category(), 60, iconImageView);
  if (auto l = titleLabel.lock())
    l->setText(VXTrainingPlanWeeksText(plan.sumTrainingWeeks(), plan.sumTrainingDays()));
  if (auto l = dateLabel.lock())
    l->setText(shortDate(plan.beginDate()) + " - " + shortDate(plan.endDate()));
  if (auto l = remainingLabel.lock())
    l->setText(VXTrainingLocalized("Remaining Trainings") + ": " + std::to_string(remainingDays));
  // Rounded to the nearest whole percent, so 0.756 reads 76% and 0.996 already reads 100%.
  if (auto l = percentLabel.lock())
    l->setText(std::to_string(std::lround(static_cast<double>(fraction) * 100)) + "%");
  // The bar's width depends on both the fraction and the cell's width, so the fraction is kept
  // here and applied in layoutSubviews. Without the layout request below, a reused cell could keep
  // the bar of its earlier content.
  progressPercentage = fraction;
  setNeedsLayout();
}

void VXUserPlanDetailStatisticsOverviewCell::layoutSubviews() {
  platform::ui::TableViewCell::layoutSubviews();
  const double w = contentView()->bounds().size.width;
  const double left = 90;
  place(titleLabel, Rect(left, 12, w - left - 15, 22));
  place(dateLabel, Rect(left, 34, w - left - 15, 18));
  place(remainingLabel, Rect(left, 70, w - left - 70, 18));
  place(percentLabel, Rect(w - 15 - 60, 70, 60, 18));
  auto background = progressBackgroundView.lock();
  auto bar = progressView.lock();
  if (!background || !bar)
    return;
  // A content width of 375 gives a track of 375 − 90 − 15 = 270 points. Below 105 the difference
  // would turn negative, so the width stops at 0.
  const Rect track(left, 58, std::max(0.0, w - left - 15), 8);
  if (background->frame() != track)
    background->setFrame(track);
  // The bar is the track shortened by the share still ahead.
  const double W = track.size.width;
  // For a track of 270 and a progress of 0.75 this is 270 − (270 − 202.5) = 202.5. Progress lies
  // between 0 and 1 when it comes from VXTrainingPlanProgress, so the bar stays within its track.
  const Rect filled(0, 0, W - (W - W * progressPercentage), track.size.height);
  if (bar->frame() != filled)
    bar->setFrame(filled);
}

VXUserPlanDetailStatisticsDaysCell::VXUserPlanDetailStatisticsDaysCell(
    platform::ui::TableViewCellStyle style,
    std::string reuseIdentifier)
    : platform::ui::TableViewCell(style, std::move(reuseIdentifier)) {
  auto content = contentView();
  auto completedImage = std::make_shared<platform::ui::ImageView>();
  auto missedImage = std::make_shared<platform::ui::ImageView>();
  content->addSubview(completedImage);
  content->addSubview(missedImage);
  completedImageView = completedImage;
  missedImageView = missedImage;
  completedLabel = addLabel(*content);
  completedValueLabel = addLabel(*content);
  missedLabel = addLabel(*content);
  missedValueLabel = addLabel(*content);
  auto sheet = VXStyleSheet::globalStyleSheet();
  setBackgroundColor(sheet->tableBgColor());
  // The list copies the weak references, not the labels, so the font still reaches the labels in
  // the content view.
  for (auto& weak : {completedLabel, missedLabel})
    setStyleSheetFont(*weak.lock(),
                      VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanSmallDetailFont));
  for (auto& weak : {completedValueLabel, missedValueLabel})
    setStyleSheetFont(*weak.lock(),
                      VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanDescriptionFont));
}

// The plan itself is not read: both counts arrive from the controller's calculateStatistics.
void VXUserPlanDetailStatisticsDaysCell::updateWithTrainingPlan(const VXDatabaseUserTrainingPlan&,
                                                                int completed,
                                                                int missed) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (auto v = completedImageView.lock())
    v->setImage(tinted("ic_checkmark", sheet->colorGreenLight()));
  if (auto l = completedLabel.lock())
    l->setText(VXTrainingLocalized("Completed"));
  if (auto l = completedValueLabel.lock())
    l->setText(std::to_string(completed));
  if (auto v = missedImageView.lock())
    v->setImage(tinted("ic_exclamation_mark", sheet->colorRed()));
  if (auto l = missedLabel.lock())
    l->setText(VXTrainingLocalized("Missed"));
  if (auto l = missedValueLabel.lock())
    l->setText(std::to_string(missed));
  setNeedsLayout();
}

void VXUserPlanDetailStatisticsDaysCell::layoutSubviews() {
  platform::ui::TableViewCell::layoutSubviews();
  const double w = contentView()->bounds().size.width;
  const double h = contentView()->bounds().size.height;
  const double half = w / 2;
  // Lays out two equal halves, completed on the left and missed on the right. At a width of 320
  // the icons start at 15 and 175, and the values at 105 and 265, ending 15 points before the end
  // of their half.
  for (int i = 0; i < 2; ++i) {
    const double x = half * i + 15;
    auto image = i ? missedImageView.lock() : completedImageView.lock();
    const Rect iconFrame(x, (h - 20) / 2, 20, 20);
    if (image && image->frame() != iconFrame)
      image->setFrame(iconFrame);
    place(i ? missedLabel : completedLabel, Rect(x + 28, (h - 20) / 2, half - 28 - 60, 20));
    place(i ? missedValueLabel : completedValueLabel,
          Rect(half * (i + 1) - 15 - 40, (h - 20) / 2, 40, 20));
  }
  for (auto& weak : {completedValueLabel, missedValueLabel})
    if (auto l = weak.lock())
      l->setTextAlignment(platform::ui::TextAlignment::Right);
}

// Plan detail.

void VXUserPlanDetailViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("trainingplan_user_overview"));
  setLocalyticsScreenName(std::string("Training Plans - Plan Details"));
  auto root = view();
  auto table = VXTrainingAddTable(*root, platform::ui::TableViewStyle::Plain);
  table->setTableFooterView(std::make_shared<View>());
  // The base class gets the table through setTableView; methods here such as scrollToLastActiveDay
  // fetch it back with tableView().
  setTableView(table);
  VXLabelCell::registerCells(*table);
  table->registerClassForCellReuseIdentifier<VXUserPlanDetailStatisticsOverviewCell>(
      VXUserPlanDetailStatisticsOverviewCell::kReuseIdentifier);
  table->registerClassForCellReuseIdentifier<VXUserPlanDetailStatisticsDaysCell>(
      VXUserPlanDetailStatisticsDaysCell::kReuseIdentifier);
  // The weeks and the statistics are ready before the table gets its data source further down, so
  // its first questions are answered from complete data. Both are computed here once, so a plan
  // assigned after the view has loaded would not show up in them.
  if (trainingPlan)
    planWeeks = fetchWeeksFromTrainingDays(*trainingPlan);
  calculateStatistics();
  table->setBackgroundColor(VXStyleSheet::globalStyleSheet()->bgColorMain());
  setTitle(trainingPlan ? trainingPlan->name() : std::string());
  VXTrainingSetLocalizedBackItem(*this);
  // The screen holds the table through its view, so the table is given a weak reference back; a
  // strong one would form a cycle and keep both alive.
  std::weak_ptr<VXUserPlanDetailViewController> weak = sharedAs<VXUserPlanDetailViewController>();
  table->setDataSource(weak);
  table->setDelegate(weak);
}

// Starts from zero, so it can be repeated without adding up old counts.
void VXUserPlanDetailViewController::calculateStatistics() {
  completedDays = missedDays = remainingDays = 0;
  // One point in time serves the whole loop. Reading the clock per day could classify days on
  // either side of midnight by different dates.
  const auto now = platform::Date::now();
  if (trainingPlan)
    for (const auto& day : trainingPlan->trainingDays()) {
      switch (VXClassifyTrainingDay(*day, now)) {
        case VXTrainingDayClass::Completed:
          ++completedDays;
          break;
        case VXTrainingDayClass::Missed:
          ++missedDays;
          break;
        case VXTrainingDayClass::Remaining:
          ++remainingDays;
          break;
      }
    }
  // The divisor is the number of days stored with the plan, not the number counted above. With 12
  // days completed, 3 missed, 5 remaining and a stored sum of 20, the progress is 0.75.
  progressPercentage =
      VXTrainingPlanProgress(remainingDays, trainingPlan ? trainingPlan->sumTrainingDays() : 0);
}

void VXUserPlanDetailViewController::viewDidAppear(bool animated) {
  VXKestravonBaseViewController::viewDidAppear(animated);
  if (!trainingPlan)
    return;
  // Scrolls only in a plan that is still running: not accomplished, and valid beyond now. A
  // finished or expired plan opens at its statistics, as does one without an end of validity.
  if (!trainingPlan->accomplishedAt() && trainingPlan->validTo() &&
      *trainingPlan->validTo() > platform::Date::now())
    scrollToLastActiveDay();
  // Posted on each appearance with a plan, whether or not the table was scrolled, and carries the
  // plan's reference id.
  notifications::postNotificationName(kNotifyTrainigPlanUserDetailViewedWithObject,
                                      platform::Value(trainingPlan->referenceId()));
}

// Finds the last day, in list order, that is completed or missed. It relies on the weeks and the
// days within them being in training order, as a later match overwrites an earlier one. A plan in
// which nothing is completed or missed yet gives no result, and the list then stays at its top.
std::optional<IndexPath> VXUserPlanDetailViewController::lastActiveDayIndexPath() const {
  if (!planWeeks)
    return std::nullopt;
  std::optional<IndexPath> target;
  const auto now = platform::Date::now();
  const auto& sections = planWeeks->sections();
  for (size_t s = 0; s < sections.size(); ++s)
    for (size_t r = 0; r < sections[s].objects.size(); ++r) {
      auto day = std::dynamic_pointer_cast<VXDatabaseTrainingPlanDay>(sections[s].objects[r]);
      // Section 0 of the table belongs to the statistics, so weeks are shifted by one: the third
      // day of the second week has the indexes 2 and 1 here and becomes row 2 in section 2.
      if (day && VXClassifyTrainingDay(*day, now) != VXTrainingDayClass::Remaining)
        target = IndexPath::forRow(static_cast<int>(r), static_cast<int>(s) + 1);
    }
  return target;
}

void VXUserPlanDetailViewController::scrollToLastActiveDay() {
  auto target = lastActiveDayIndexPath();
  auto table = tableView();
  if (!target || !table)
    return;
  // The table has to know its current rows before it is asked to scroll to one of them, hence the
  // reload first.
  table->reloadData();
  table->scrollToRowAtIndexPath(*target, platform::ui::TableViewScrollPosition::Middle, true);
}

// Calendar weekdays count from 1 while the symbols are indexed from 0, so weekday 2 picks symbol
// 1. A weekday outside the list gives an empty text instead of a read past its end.
std::string VXUserPlanDetailViewController::weekdayStringForDate(platform::Date date) {
  platform::DateFormatter formatter;
  const auto symbols = formatter.shortWeekdaySymbols();
  const auto weekday =
      platform::Calendar::current().components(platform::kCalendarUnitWeekday, date).weekday;
  if (weekday < 1 || weekday > static_cast<std::int64_t>(symbols.size()))
    return {};
  return symbols[static_cast<size_t>(weekday - 1)];
}

// Maps a table position to a training day, taking off the statistics section: section 1 is the
// first week. Returns null for the statistics, for a position outside the data and for an object
// of another type, so callers must check the result.
std::shared_ptr<VXDatabaseTrainingPlanDay> VXUserPlanDetailViewController::dayAtIndexPath(
    const IndexPath& p) const {
  // Negative values are turned away before the casts below, which would turn them into huge
  // unsigned indexes.
  if (!planWeeks || p.section < 1 || p.row < 0)
    return nullptr;
  const auto& sections = planWeeks->sections();
  const size_t s = static_cast<size_t>(p.section - 1);
  if (s >= sections.size() || static_cast<size_t>(p.row) >= sections[s].objects.size())
    return nullptr;
  return std::dynamic_pointer_cast<VXDatabaseTrainingPlanDay>(
      sections[s].objects[static_cast<size_t>(p.row)]);
}

int VXUserPlanDetailViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  // The statistics section is present even without weeks, so the count is at least 1.
  return (planWeeks ? static_cast<int>(planWeeks->sections().size()) : 0) + 1;
}

int VXUserPlanDetailViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&,
                                                                   int section) {
  // The overview row and the row with the completed and missed days.
  if (section == 0)
    return 2;
  if (!planWeeks || section - 1 >= static_cast<int>(planWeeks->sections().size()))
    return 0;
  return static_cast<int>(
      planWeeks->sections()[static_cast<size_t>(section - 1)].numberOfObjects());
}

std::shared_ptr<platform::ui::TableViewCell>
VXUserPlanDetailViewController::tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                               const IndexPath& indexPath) {
  // The statistics rows are built from figures held by the controller. Without a plan the cells
  // are returned unfilled.
  if (indexPath.section == 0) {
    std::shared_ptr<platform::ui::TableViewCell> cell;
    if (indexPath.row == 0) {
      auto overview = std::dynamic_pointer_cast<VXUserPlanDetailStatisticsOverviewCell>(
          table.dequeueReusableCellWithIdentifier(
              VXUserPlanDetailStatisticsOverviewCell::kReuseIdentifier, indexPath));
      if (overview && trainingPlan)
        overview->updateWithTrainingPlan(*trainingPlan, remainingDays, progressPercentage);
      cell = overview;
    } else {
      auto days = std::dynamic_pointer_cast<VXUserPlanDetailStatisticsDaysCell>(
          table.dequeueReusableCellWithIdentifier(
              VXUserPlanDetailStatisticsDaysCell::kReuseIdentifier, indexPath));
      if (days && trainingPlan)
        days->updateWithTrainingPlan(*trainingPlan, completedDays, missedDays);
      cell = days;
    }
    // The table needs a cell in return, so a plain one stands in if the dequeued cell was not of
    // the expected type.
    if (!cell)
      cell = std::make_shared<platform::ui::TableViewCell>();
    // Matches tableViewDidSelectRowAtIndexPath, which ignores taps in this section.
    cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
    return cell;
  }
  auto day = dayAtIndexPath(indexPath);
  auto cell = std::dynamic_pointer_cast<VXLabelCell>(
      table.dequeueReusableCellWithIdentifier("VXLabelCell", indexPath));
  if (!cell || !day)
    return cell ? cell : std::make_shared<platform::ui::TableViewCell>();
  VXSettingsCell model(0);
  const auto workouts = day->workouts();
  const std::string name = workouts.empty() ? std::string() : workouts.front()->name();
  const auto scheduled = day->scheduledAt();
  // Only the weekday is put in capitals. A run planned for a Monday reads, for instance, "MON:
  // Easy Run (Day 3)"; a day without a workout keeps the punctuation around an empty name.
  model.title =
      platform::text::uppercased(scheduled ? weekdayStringForDate(*scheduled) : std::string()) +
      ": " + name + " (" + VXTrainingLocalized("Day") + " " +
      std::to_string(day->trainingDayNumber()) + ")";
  auto sheet = VXStyleSheet::globalStyleSheet();
  // Classified again with the current time instead of taken from the counts, so a day that has
  // passed since the screen loaded gets its missed mark when its cell is next built. A remaining
  // day is given no image.
  switch (VXClassifyTrainingDay(*day, platform::Date::now())) {
    case VXTrainingDayClass::Completed:
      model.image = tinted("ic_checkmark", sheet->colorGreenLight());
      break;
    case VXTrainingDayClass::Missed:
      model.image = tinted("ic_exclamation_mark", sheet->colorRed());
      break;
    case VXTrainingDayClass::Remaining:
      break;
  }
  model.showDisclosureIcon = true;
  if (auto title = cell->titleLabel())
    setStyleSheetFont(*title, VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanTitleFont));
  cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::Default);
  cell->updateWithModel(model);
  return cell;
}

std::optional<double> VXUserPlanDetailViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&,
    const IndexPath& indexPath) {
  // Only the overview row has the tall fixed height. The row with the day counts and the training
  // days share the style sheet's cell height, or 45 if it sets none.
  if (indexPath.section == 0 && indexPath.row == 0)
    return kStatisticsRowHeight;
  return VXStyleSheet::globalStyleSheet()->tableCellHeight().value_or(45);
}

std::optional<double> VXUserPlanDetailViewController::tableViewHeightForHeaderInSection(
    platform::ui::TableView&,
    int section) {
  // The statistics have no header view, so their 15 points are just a gap above the first row.
  return section == 0 ? 15 : kWeekHeaderHeight;
}

// Each week is headed by its own number and dates, so a plan with a week without training days
// lists every day under the week it lies in.
std::int64_t VXUserPlanDetailViewController::weekNumberForSection(int section) const {
  // The first day speaks for its section. If a plan has days in weeks 1 and 3 only, section 2 is
  // headed as week 3. Without a day, or with a week number of 0 or less, the section index itself
  // is used.
  auto day = dayAtIndexPath(IndexPath::forRow(0, section));
  return day && day->weekNumber() > 0 ? day->weekNumber() : section;
}

std::string VXUserPlanDetailViewController::weekTextForSection(int section) const {
  return platform::text::uppercased(VXTrainingLocalized("Week") + " " +
                                    std::to_string(weekNumberForSection(section)));
}

// Week n runs from (n − 1) whole weeks after the plan's begin to its seventh day.
std::string VXUserPlanDetailViewController::weekDatesTextForSection(int section) const {
  auto begin = trainingPlan ? trainingPlan->beginDate() : std::nullopt;
  if (!begin)
    return {};
  const auto week = static_cast<double>(weekNumberForSection(section));
  // For week 3 this is two whole weeks, 1209600 seconds, after the plan's begin.
  const platform::Date start(begin->timeIntervalSince1970() + (week - 1) * kSecondsPerWeek);
  // Six days after the start, so both dates belong to the week: a week that begins on a Monday
  // ends on the Sunday.
  const platform::Date end(start.timeIntervalSince1970() + kSecondsPerWeek - kSecondsPerDay);
  return shortDate(start) + " - " + shortDate(end);
}

std::shared_ptr<View> VXUserPlanDetailViewController::tableViewViewForHeaderInSection(
    platform::ui::TableView& table,
    int section) {
  // No view for the statistics; tableViewHeightForHeaderInSection still reserves a small gap
  // there.
  if (section == 0)
    return nullptr;
  auto sheet = VXStyleSheet::globalStyleSheet();
  const double w = table.bounds().size.width;
  auto header = std::make_shared<View>(Rect(0, 0, w, kWeekHeaderHeight));
  const auto weekText = weekTextForSection(section);
  const auto dateText = weekDatesTextForSection(section);
  const auto weekFont = sheet->tableHeaderFont();
  const auto dateFont = VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanSmallDetailFont);
  // Heights come from the texts as drawn in their own fonts. A text 17 points high starts at 27 −
  // 17 = 10, so both labels end at 27 whatever their fonts.
  const double weekHeight = lineHeight(weekText, weekFont);
  const double dateHeight = lineHeight(dateText, dateFont);
  auto week = std::make_shared<platform::ui::Label>(
      Rect(kWeekLabelInset, kWeekLabelBottom - weekHeight, kWeekLabelWidth, weekHeight));
  setStyleSheetFont(*week, weekFont);
  week->setText(weekText);
  auto dates = std::make_shared<platform::ui::Label>(Rect(w - kWeekLabelInset - kWeekLabelWidth,
                                                          kWeekLabelBottom - dateHeight,
                                                          kWeekLabelWidth, dateHeight));
  setStyleSheetFont(*dates, dateFont);
  dates->setTextAlignment(platform::ui::TextAlignment::Right);
  dates->setText(dateText);
  header->addSubview(week);
  header->addSubview(dates);
  return header;
}

void VXUserPlanDetailViewController::tableViewDidSelectRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& indexPath) {
  // The statistics rows lead nowhere.
  if (indexPath.section == 0)
    return;
  auto day = dayAtIndexPath(indexPath);
  const auto workouts =
      day ? day->workouts() : std::vector<std::shared_ptr<VXDatabaseTrainingPlanWorkout>>{};
  auto workout = workouts.empty() ? nullptr : workouts.front()->workout();
  if (!workout) {
    // A day whose workout did not arrive has nothing to open.
    table.deselectRowAtIndexPath(indexPath, true);
    return;
  }
  const auto groups = foldedWorkoutItemGroups(*workout);
  // One group holding one item counts as a simple workout and opens the plain detail screen. Two
  // groups, one group of two items or no groups at all open the interval screen.
  const bool single = groups.size() == 1 && groups.front().size() == 1;
  // Remembered before the segue starts, because prepareForSegue reads it while performPlanSegue is
  // running. It is cleared right afterwards, so a later segue can't pick up an old day.
  selectedDay_ = day;
  performPlanSegue(*this, sharedAs<VXUserPlanDetailViewController>(),
                   single ? "OpenUserPlanWorkoutDetail" : "OpenUserPlanWorkoutIntervalDetail");
  selectedDay_.reset();
}

void VXUserPlanDetailViewController::prepareForSegue(platform::ui::StoryboardSegue& segue,
                                                     const std::shared_ptr<platform::Object>&) {
  // Has to run in either case, since it also clears the row's highlight. The row it returns serves
  // only as a fallback.
  auto selected = VXTrainingDeselectSelectedRow(tableView());
  // The remembered day takes precedence; a segue started without one uses the row that was
  // selected. If neither exists the day is null, and the destination receives that null.
  auto day = selectedDay_ ? selectedDay_ : (selected ? dayAtIndexPath(*selected) : nullptr);
  if (segue.identifier() == "OpenUserPlanWorkoutDetail") {
    if (auto d = std::dynamic_pointer_cast<VXUserPlanWorkoutDetailViewController>(
            segue.destinationViewController())) {
      d->trainingDay = day;
      // Carries the context on, so the next screen knows whether the plan was opened from the app
      // section or from elsewhere.
      d->contextType = contextType;
    }
  } else if (segue.identifier() == "OpenUserPlanWorkoutIntervalDetail") {
    if (auto d = std::dynamic_pointer_cast<VXUserPlanWorkoutIntervalDetailViewController>(
            segue.destinationViewController())) {
      d->trainingDay = day;
      d->contextType = contextType;
    }
  }
}

// Plan list.

VXTrainingPlansViewController::~VXTrainingPlansViewController() {
  // observe() registers its handlers under this pointer, so they have to be removed under the same
  // pointer before the object goes.
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  // The image callbacks hold the screen weakly and would do nothing by now; cancelling ends the
  // loading nobody waits for.
  cancelAllImageLoaders();
}

void VXTrainingPlansViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("trainingplan_overview"));
  setLocalyticsScreenName(std::string("Training Plans"));
  auto root = view();
  const double w = root->bounds().size.width;
  auto table = VXTrainingAddTable(*root, platform::ui::TableViewStyle::Plain);
  table->setTableFooterView(std::make_shared<View>());
  setTableView(table);
  auto placeholder = std::make_shared<View>(root->bounds());
  placeholder->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                   platform::ui::kAutoresizingFlexibleHeight);
  placeholder->setHidden(true);
  // Inserted at the very back and hidden, so the table covers it. showEmptyTableViewController
  // brings it forward when there is something to say.
  root->insertSubviewAtIndex(placeholder, 0);
  noTrainingPlanPlaceholderContainerView = placeholder;
  // The loading bar hangs above the screen until a sync starts.
  auto bar = std::make_shared<View>();
  // Its position comes from the constraints below; constraints translated from the autoresizing
  // mask would conflict with them.
  bar->setTranslatesAutoresizingMaskIntoConstraints(false);
  root->addSubview(bar);
  using platform::ui::LayoutAttribute;
  using platform::ui::LayoutConstraint;
  using platform::ui::LayoutRelation;
  // Builds an equality with multiplier 1. The height has no second item, so there the constant
  // alone is the value.
  auto make = [](View* a, LayoutAttribute aa, View* b, LayoutAttribute ba, double c) {
    return LayoutConstraint::constraintWithItem(a, aa, LayoutRelation::Equal, b, ba, 1, c);
  };
  // Kept apart from the others because showing and hiding the bar works by changing this
  // constraint's constant.
  auto top = make(bar.get(), LayoutAttribute::Top, root.get(), LayoutAttribute::Top, 0);
  LayoutConstraint::activateConstraints(
      {top, make(bar.get(), LayoutAttribute::Leading, root.get(), LayoutAttribute::Leading, 0),
       make(bar.get(), LayoutAttribute::Trailing, root.get(), LayoutAttribute::Trailing, 0),
       make(bar.get(), LayoutAttribute::Height, nullptr, LayoutAttribute::NotAnAttribute,
            kLoadingBarHeight)});
  auto spinner = std::make_shared<platform::ui::ActivityIndicatorView>(
      platform::ui::ActivityIndicatorViewStyle::Gray);
  // Centred in the bar's height: (44 − 20) / 2 = 12.
  spinner->setFrame(Rect(15, (kLoadingBarHeight - 20) / 2, 20, 20));
  bar->addSubview(spinner);
  auto label = std::make_shared<platform::ui::Label>(Rect(45, 0, w - 60, kLoadingBarHeight));
  label->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  bar->addSubview(label);
  loadingContainerView = bar;
  loadingIndicatorView = spinner;
  loadingLabel = label;
  loadingContainerTopConstraint = top;

  // initialize
  tableData.clear();
  sectionTitles.clear();
  imageLoaders.clear();
  syncFinished = false;
  VXLabelCell::registerCells(*table);
  // Must come before requestTrainingPlans at the end of this method, or the notice that a sync
  // begins could pass before there is an observer for it.
  registerNotifications();
  spinner->stopAnimating();
  top->setConstant(kLoadingBarHiddenTop);
  std::weak_ptr<VXTrainingPlansViewController> weak = sharedAs<VXTrainingPlansViewController>();
  table->setDataSource(weak);
  table->setDelegate(weak);
  // A logged-in user sees the stored plans at once, before a sync has answered. Otherwise the list
  // stays empty for now and only the placeholders are checked; the shop categories follow when the
  // catalogue sync finishes.
  auto users = VXUserModule::sharedModule();
  if (users && users->isCurrentUserLoggedIn())
    fetchTableDataFromDatabase();
  else
    showErrorViewsIfNeeded();

  // styleUI
  auto sheet = VXStyleSheet::globalStyleSheet();
  table->setBackgroundColor(sheet->bgColorMain());
  // Only the app section has the drawer button. The handler holds the screen weakly, since the
  // screen owns the button and a strong reference would form a cycle.
  if (contextType_ == 0) {
    VXTrainingShowDrawerButton(*this, [weak] {
      if (auto s = weak.lock())
        s->drawerButtonTapped();
    });
  }
  bar->setBackgroundColor(sheet->bgColorMain());
  setStyleSheetFont(*label, VXTrainingPlanFont(&VXKestravonStyleSheet::trainingPlanTitleFont));
  // localizeUI
  setTitle(VXTrainingLocalized("Training Plans"));
  VXTrainingSetLocalizedBackItem(*this);
  label->setText(VXTrainingLocalized("Loading Training Plans..."));
  // Comes last, so the handlers set off by a sync find the table, the bar and its constraint in
  // place.
  requestTrainingPlans();
}

// Ties a notification to a member function for as long as the screen lives. It needs the object to
// be owned by a shared pointer already, so it can't be called from the constructor.
void VXTrainingPlansViewController::observe(const char* name,
                                            void (VXTrainingPlansViewController::*handler)()) {
  std::weak_ptr<VXTrainingPlansViewController> weak = sharedAs<VXTrainingPlansViewController>();
  notifications::addObserver(this, name, [weak, handler](const platform::Notification&) {
    // The screen is locked when the handler really runs, not when the notification arrives. If it
    // goes away while the call waits in the main queue, the call does nothing.
    auto run = [weak, handler] {
      if (auto self = weak.lock())
        ((*self).*handler)();
    };
    // The deferred user-plan start comes from the plan module's queue.
    if (platform::isMainThread())
      run();
    else
      platform::DispatchQueue::main()->async(run);
  });
}

// Both syncs share the handlers for beginning and failing. Finishing is handled apart, because the
// catalogue's answer ends the wait only for a user who is not logged in.
void VXTrainingPlansViewController::registerNotifications() {
  using Self = VXTrainingPlansViewController;
  observe(kNotifyVXTrainingPlanModuleShopTrainingPlanSyncWillBegin, &Self::syncWillBegin);
  observe(kNotifyVXTrainingPlanModuleUserTrainingPlanSyncWillBegin, &Self::syncWillBegin);
  observe(kNotifyVXTrainingPlanModuleShopTrainingPlanSyncDidFail, &Self::syncDidFail);
  observe(kNotifyVXTrainingPlanModuleUserTrainingPlanSyncDidFail, &Self::syncDidFail);
  observe(kNotifyVXTrainingPlanModuleShopTrainingPlanSyncDidFinish, &Self::shopPlansSyncDidFinish);
  observe(kNotifyVXTrainingPlanModuleUserTrainingPlanSyncDidFinish, &Self::userPlansSyncDidFinish);
}

// Offline this sends nothing, so no sync notification follows from it and the loading bar stays
// hidden. The catalogue is requested for everybody, the user's own plans only after a login.
void VXTrainingPlansViewController::requestTrainingPlans() {
  auto reachability = VXInternetReachabilityModule::sharedModule();
  if (!reachability || !reachability->isInternetReachable())
    return;
  auto module = VXTrainingPlanModule::sharedModule();
  if (!module)
    return;
  module->requestShopTrainingPlans();
  auto users = VXUserModule::sharedModule();
  if (users && users->isCurrentUserLoggedIn())
    module->requestUserTrainingPlans();
}

// Rebuilds the rows and titles from the stored data, then reloads the table and checks the
// placeholders. It makes no network request for plans, so the sync handlers can call it freely.
void VXTrainingPlansViewController::fetchTableDataFromDatabase() {
  tableData.clear();
  sectionTitles.clear();
  // The index into these lists matches the titles below; a new list needs its title at the same
  // place.
  std::vector<std::shared_ptr<platform::Object>> lists[4];
  auto module = VXTrainingPlanModule::sharedModule();
  auto users = VXUserModule::sharedModule();
  auto append = [](std::vector<std::shared_ptr<platform::Object>>& to, const auto& from) {
    for (const auto& o : from)
      to.push_back(o);
  };
  if (module && users && users->isCurrentUserLoggedIn()) {
    append(lists[0], module->findAllActiveTrainingPlans());
    append(lists[1], module->findAllAccomplishedTrainingPlans());
    append(lists[2], module->findAllExpiredTrainingPlans());
  }
  // The shop's categories belong to the app section alone. A screen opened in another context
  // lists only the user's plans.
  if (module && contextType_ == 0)
    append(lists[3], module->findAllShopCategories());
  static const char* titles[] = {"Active", "Accomplished", "Expired", "Shop"};
  // Empty lists get no section, so a section number is a position among the filled ones. With no
  // active plans but accomplished ones and a shop, section 0 is "Accomplished" and section 1 is
  // "Shop". Rows and title are added together to keep both vectors in step.
  for (int i = 0; i < 4; ++i)
    if (!lists[i].empty()) {
      tableData.push_back(lists[i]);
      sectionTitles.push_back(VXTrainingLocalized(titles[i]));
    }
  // Comes before the reload, which builds cells and starts new loaders in the same map. The other
  // way round, those new loaders could be cancelled.
  cancelAllImageLoaders();
  if (auto table = tableView())
    table->reloadData();
  showErrorViewsIfNeeded();
}

void VXTrainingPlansViewController::cancelAllImageLoaders() {
  // The map is taken over before the loop because a loader's callback may erase from imageLoaders;
  // the loop then runs over a map no callback touches.
  auto loaders = std::move(imageLoaders);
  // A moved-from map is valid but its content is not specified, so it is emptied explicitly.
  imageLoaders.clear();
  for (auto& [id, loader] : loaders)
    if (loader)
      loader->cancel();
}

void VXTrainingPlansViewController::syncWillBegin() {
  showLoadingIndicator();
}

// Serves a failure of either sync. Rows already shown stay, as nothing is fetched again; the flags
// matter for an empty list, which can now say that loading failed.
void VXTrainingPlansViewController::syncDidFail() {
  syncFinished = true;
  catalogueAnswered_ = true;
  catalogueFailed_ = true;
  hideLoadingIndicatorAnimated(true);
  showErrorViewsIfNeeded();
}

void VXTrainingPlansViewController::shopPlansSyncDidFinish() {
  // The flags are set before the fetch, because the fetch ends in showErrorViewsIfNeeded, which
  // reads them.
  catalogueAnswered_ = true;
  catalogueFailed_ = false;
  fetchTableDataFromDatabase();
  auto users = VXUserModule::sharedModule();
  // For a logged-in user the bar stays up until userPlansSyncDidFinish or a failure. Without a
  // login no user plans are requested, so the wait ends here.
  if (!users || !users->isCurrentUserLoggedIn()) {
    syncFinished = true;
    hideLoadingIndicatorAnimated(true);
  }
}

void VXTrainingPlansViewController::userPlansSyncDidFinish() {
  // Set before the fetch, so its placeholder check already sees the sync as finished.
  syncFinished = true;
  fetchTableDataFromDatabase();
  hideLoadingIndicatorAnimated(true);
}

void VXTrainingPlansViewController::showLoadingIndicator() {
  // Two syncs may announce themselves one after the other; the second notice finds the bar shown
  // and changes nothing.
  if (loadingIndicatorShown)
    return;
  loadingIndicatorShown = true;
  if (auto spinner = loadingIndicatorView.lock())
    spinner->startAnimating();
  if (auto top = loadingContainerTopConstraint.lock())
    top->setConstant(0);
  // Applies the new constant at once, so the bar appears without an animation.
  view()->layoutIfNeeded();
}

void VXTrainingPlansViewController::hideLoadingIndicatorAnimated(bool animated) {
  if (!loadingIndicatorShown)
    return;
  loadingIndicatorShown = false;
  // Changing the constant moves nothing until the next layout. The layout inside the animation
  // block below is what turns the change into a slide.
  if (auto top = loadingContainerTopConstraint.lock())
    top->setConstant(kLoadingBarHiddenTop);
  std::weak_ptr<platform::ui::ActivityIndicatorView> spinner = loadingIndicatorView;
  if (!animated) {
    // Without animation the layout runs here and the spinner stops immediately.
    view()->layoutIfNeeded();
    if (auto s = spinner.lock())
      s->stopAnimating();
    return;
  }
  std::weak_ptr<View> root = view();
  View::animateWithDuration(
      0.25,
      [root] {
        if (auto r = root.lock())
          r->layoutIfNeeded();
      },
      [spinner](bool) {
        // The spinner stops only once the slide of a quarter second is over, so it keeps turning
        // while the bar is still visible.
        if (auto s = spinner.lock())
          s->stopAnimating();
      });
}

void VXTrainingPlansViewController::showErrorViewsIfNeeded() {
  auto reachability = VXInternetReachabilityModule::sharedModule();
  // Reachability decides which placeholder is updated: the one for an empty list when online, the
  // one for a missing connection otherwise.
  if (reachability && reachability->isInternetReachable()) {
    syncFinished = true;
    showEmptyTableViewController();
  } else {
    showNetworkUnavailableViewController();
  }
}

bool VXTrainingPlansViewController::shouldShowEmptyTableViewController() const {
  // In this context the list holds the user's plans alone, so it waits for the sync flag rather
  // than for the catalogue.
  if (contextType_ == 1)
    return syncFinished && tableData.empty();
  // The app section lists the catalogue: an empty list says why once the catalogue answered.
  return catalogueAnswered_ && tableData.empty();
}

// Sets the texts for the current state. It is used both for a new placeholder and for one already
// on screen, whose reason may have changed since.
void VXTrainingPlansViewController::describeEmptyPlaceholder(VXEmptyTableViewController& empty) {
  if (contextType_ == 1) {
    empty.setTitleText(VXTrainingLocalized("Plan for success"));
    empty.setDescriptionText(VXTrainingLocalized(
        "You've got the will, we've got the way. Get training plans & surpass goals!"));
    return;
  }
  empty.setTitleText(VXTrainingLocalized("No training plans yet"));
  empty.setDescriptionText(
      catalogueFailed_
          ? VXTrainingLocalized("The training plans could not be loaded. Please try again later.")
          : VXTrainingLocalized(
                "There are no training plans to show right now. Please check back later."));
}

// Brings the placeholder in line with the present state: it is created, given new texts or taken
// away. Calling it again in an unchanged state creates no second one.
void VXTrainingPlansViewController::showEmptyTableViewController() {
  auto container = noTrainingPlanPlaceholderContainerView.lock();
  auto root = view();
  const bool should = shouldShowEmptyTableViewController();
  if (should && !emptyTableViewController && container) {
    auto empty = std::make_shared<VXEmptyTableViewController>();
    // The child is added before its view goes into the container and told of the move afterwards,
    // the order that view controller containment expects.
    addChildViewController(empty);
    auto emptyView = empty->view();
    auto sheet = VXStyleSheet::globalStyleSheet();
    empty->setPlaceholderImage(platform::graphics::Image::imageNamed("img_trainingplan_noactive"));
    describeEmptyPlaceholder(*empty);
    // The description wraps within the placeholder's margins of 20 points.
    if (auto l = empty->descriptionLabel()) {
      l->setNumberOfLines(0);
      l->setPreferredMaxLayoutWidth(container->bounds().size.width - 40);
    }
    // The way to the plans leads to the app section: there it would lead back to itself.
    if (contextType_ == 1) {
      empty->setActionButtonTitle(VXTrainingLocalized("Get a Training Plan"));
      std::weak_ptr<VXTrainingPlansViewController> weak = sharedAs<VXTrainingPlansViewController>();
      // The action holds the screen weakly. The screen owns the placeholder and its button, so a
      // strong reference would form a cycle.
      empty->addTargetToActionButton(this, [weak] {
        if (auto s = weak.lock())
          s->emtpyTableActionButtonPressed();
      });
    }
    VXTrainingAddFillingSubview(*container, emptyView);
    empty->didMoveToParentViewController(this);
    container->layoutIfNeeded();
    // The container was inserted behind the table and hidden, so it must be both raised and shown.
    root->bringSubviewToFront(container.get());
    container->setHidden(false);
    emptyTableViewController = empty;
  } else if (should && emptyTableViewController) {
    // Still empty, maybe for another reason: a failed sync, then one with nothing in it.
    describeEmptyPlaceholder(*emptyTableViewController);
  } else if (!should && emptyTableViewController) {
    // Undoes the steps above. The container goes back behind the table and is hidden again, so it
    // can't cover the rows that have arrived.
    VXTrainingRemoveChild(*emptyTableViewController);
    if (container) {
      root->sendSubviewToBack(container.get());
      container->setHidden(true);
    }
    emptyTableViewController.reset();
  }
}

bool VXTrainingPlansViewController::shouldShowNetworkUnavailableViewController() const {
  // With rows to show, the stored data is worth more than a notice about the connection. An
  // empty-list placeholder already on screen also keeps this one from being added over it.
  return tableData.empty() && !emptyTableViewController;
}

void VXTrainingPlansViewController::showNetworkUnavailableViewController() {
  auto root = view();
  const bool should = shouldShowNetworkUnavailableViewController();
  if (should && !networkUnavailableViewController) {
    auto offline = std::make_shared<VXNetworkUnavailableViewController>();
    addChildViewController(offline);
    auto offlineView = offline->view();
    // This view goes straight into the root view, above the table, and not into the placeholder
    // container.
    offlineView->setFrame(root->bounds());
    offlineView->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                     platform::ui::kAutoresizingFlexibleHeight);
    root->addSubview(offlineView);
    offline->didMoveToParentViewController(this);
    networkUnavailableViewController = offline;
  } else if (!should && networkUnavailableViewController) {
    VXTrainingRemoveChild(*networkUnavailableViewController);
    if (auto container = noTrainingPlanPlaceholderContainerView.lock()) {
      root->sendSubviewToBack(container.get());
      container->setHidden(true);
    }
    networkUnavailableViewController.reset();
  }
}

// Switches to the app section first, then unwinds this navigation stack and asks the session setup
// to close. The button's handler holds a strong reference during the call, so the screen outlives
// being popped.
void VXTrainingPlansViewController::emtpyTableActionButtonPressed() {
  VXTrainingNavigation::openSection(VXAppSectionTrainingPlans);
  // A screen outside a navigation controller skips the pop; the notification is sent all the same.
  if (auto* navigation = navigationController())
    navigation->popToRootViewControllerAnimated(false);
  notifications::postNotificationName(kNotifyDismissSessionSetup);
}

void VXTrainingPlansViewController::drawerButtonTapped() {
  VXTrainingNavigation::openDrawerMenu();
}

// Finds the plan or category behind a row. A position outside the data gives null, and negative
// values are refused before the unsigned casts.
std::shared_ptr<platform::Object> VXTrainingPlansViewController::rowObject(
    const IndexPath& p) const {
  if (p.section < 0 || p.section >= static_cast<int>(tableData.size()) || p.row < 0)
    return nullptr;
  const auto& rows = tableData[static_cast<size_t>(p.section)];
  return static_cast<size_t>(p.row) < rows.size() ? rows[static_cast<size_t>(p.row)] : nullptr;
}

int VXTrainingPlansViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return static_cast<int>(tableData.size());
}

int VXTrainingPlansViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&,
                                                                  int section) {
  if (section < 0 || section >= static_cast<int>(tableData.size()))
    return 0;
  return static_cast<int>(tableData[static_cast<size_t>(section)].size());
}

std::optional<std::string> VXTrainingPlansViewController::tableViewTitleForHeaderInSection(
    platform::ui::TableView&,
    int section) {
  // The titles run parallel to tableData, since fetchTableDataFromDatabase adds to both together.
  if (section < 0 || section >= static_cast<int>(sectionTitles.size()))
    return std::nullopt;
  return sectionTitles[static_cast<size_t>(section)];
}

std::optional<double> VXTrainingPlansViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&,
    const IndexPath&) {
  return VXStyleSheet::globalStyleSheet()->tableCellHeight().value_or(45);
}

std::shared_ptr<platform::ui::TableViewCell>
VXTrainingPlansViewController::tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                              const IndexPath& indexPath) {
  auto object = rowObject(indexPath);
  // A row holds either a user plan or a shop category, so at most one of these two casts succeeds.
  // Which one it is decides the cell type, the texts and the id below.
  auto plan = std::dynamic_pointer_cast<VXDatabaseUserTrainingPlan>(object);
  auto category = std::dynamic_pointer_cast<VXDatabaseTrainingPlanCategory>(object);
  auto sheet = VXStyleSheet::globalStyleSheet();
  // Type 2 goes with the cell that has a subline, type 0 with the plain one. The model is shared
  // because the image callback further down still needs it after this method has returned.
  auto model = VXSettingsCell::initWithType(plan ? 2 : 0);
  model->showDisclosureIcon = true;
  std::shared_ptr<VXLabelCell> cell;
  std::string objectId;
  if (plan) {
    model->title = plan->name();
    const auto now = platform::Date::now();
    // Accomplished is tested before expired, so a plan completed in time doesn't turn into an
    // expired one later. A plan that is neither shows its begin and end dates.
    if (auto accomplished = plan->accomplishedAt())
      model->sublineText = VXTrainingLocalized("Accomplished at") + ": " + shortDate(accomplished);
    else if (auto validTo = plan->validTo(); validTo && *validTo < now)
      model->sublineText = VXTrainingLocalized("Expired at") + ": " + shortDate(validTo);
    else
      model->sublineText = shortDate(plan->beginDate()) + " - " + shortDate(plan->endDate());
    cell = std::dynamic_pointer_cast<VXLabelCell>(
        table.dequeueReusableCellWithIdentifier("VXLabelSublineCell", indexPath));
    if (auto subline = std::dynamic_pointer_cast<VXLabelSublineCell>(cell))
      if (auto l = subline->sublineLabel.lock())
        setStyleSheetFont(*l, sheet->tableCellSublineFont());
    // From here on a plan is treated like a category row: its category supplies the icon.
    category = plan->category();
    // The loader is filed under the plan's own id. Two plans of the same category thus keep
    // separate entries and don't replace each other's loader.
    objectId = plan->objectId();
  } else if (category) {
    model->title = category->name();
    cell = std::dynamic_pointer_cast<VXLabelCell>(
        table.dequeueReusableCellWithIdentifier("VXLabelCell", indexPath));
    objectId = category->objectId();
  }
  if (!cell)
    return std::make_shared<platform::ui::TableViewCell>();
  // Shown until the loader delivers, and for good if there is no category or no image arrives.
  model->image = platform::graphics::Image::imageNamed("ic_trainingplan_default");
  if (category) {
    // Both references are weak, so a slow download keeps neither the screen nor the cell alive.
    std::weak_ptr<VXTrainingPlansViewController> weak = sharedAs<VXTrainingPlansViewController>();
    std::weak_ptr<VXLabelCell> weakCell = cell;
    auto loader = VXTrainingPlanCategoryImages::loadImageWithSize60(
        *category, VXNewResourceRequesterToken(),
        [weak, weakCell, model, objectId](std::shared_ptr<platform::graphics::Image> image) {
          auto self = weak.lock();
          if (!self || !image)
            return;
          model->image = image;
          if (auto c = weakCell.lock()) {
            c->updateWithModel(*model);
            c->setIconSize(kListIconSize);
          }
          // A finished loader needs no cancelling any more, so its entry is dropped.
          self->imageLoaders.erase(objectId);
        });
    // Kept in the map so that cancelAllImageLoaders can reach it. A null result has nothing to
    // cancel and gets no entry.
    if (loader)
      imageLoaders[objectId] = loader;
  }
  cell->updateWithModel(*model);
  if (auto title = cell->titleLabel())
    setStyleSheetFont(*title, sheet->tableCellLabelFont());
  // Set after updateWithModel, as in the image callback, so both ways of filling the cell end with
  // the same icon size.
  cell->setIconSize(kListIconSize);
  return cell;
}

void VXTrainingPlansViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView&,
                                                                     const IndexPath& indexPath) {
  auto object = rowObject(indexPath);
  if (!object)
    return;
  // Parked for prepareForSegue, which runs within the segue, and cleared afterwards so that a
  // later segue doesn't see it.
  selectedObject_ = object;
  performPlanSegue(*this, sharedAs<VXTrainingPlansViewController>(),
                   std::dynamic_pointer_cast<VXDatabaseUserTrainingPlan>(object)
                       ? "OpenUserPlanDetails"
                       : "OpenShopPlans");
  selectedObject_.reset();
}

void VXTrainingPlansViewController::prepareForSegue(platform::ui::StoryboardSegue& segue,
                                                    const std::shared_ptr<platform::Object>&) {
  // Clears the row's highlight as well as returning the row, so it runs even when an object was
  // parked.
  auto selected = VXTrainingDeselectSelectedRow(tableView());
  auto object = selectedObject_ ? selectedObject_ : (selected ? rowObject(*selected) : nullptr);
  if (segue.identifier() == "OpenUserPlanDetails") {
    auto detail = std::dynamic_pointer_cast<VXUserPlanDetailViewController>(
        segue.destinationViewController());
    // Plan and context are set before the detail screen's viewDidLoad reads them. If the object is
    // not a user plan the cast gives null, and the screen comes up with its statistics rows
    // unfilled.
    if (detail) {
      detail->trainingPlan = std::dynamic_pointer_cast<VXDatabaseUserTrainingPlan>(object);
      detail->contextType = contextType_;
    }
  } else if (segue.identifier() == "OpenShopPlans") {
    if (auto shop = std::dynamic_pointer_cast<VXTrainingPlanShopViewController>(
            segue.destinationViewController()))
      shop->setCategory(std::dynamic_pointer_cast<VXDatabaseTrainingPlanCategory>(object));
  }
}

// Registration.

void VXRegisterTrainingPlanScreens() {
  auto& registry = platform::ui::NibRegistry::shared();
  // Makes a second call harmless: a storyboard registered under this name stays as it is.
  if (registry.hasStoryboard(kVXTrainingPlanStoryboardName))
    return;
  using platform::ui::SegueKind;
  platform::ui::StoryboardDescription board;
  // The plan list is the scene the storyboard opens with.
  board.initialScene = VXTrainingPlansViewController::kSceneName;
  // A scene is a factory, so instantiating it gives a new controller and no state is shared
  // between two visits.
  board.scenes[VXTrainingPlansViewController::kSceneName] = [] {
    return std::make_shared<VXTrainingPlansViewController>();
  };
  board.scenes[VXUserPlanDetailViewController::kSceneName] = [] {
    return std::make_shared<VXUserPlanDetailViewController>();
  };
  board.scenes[VXUserPlanWorkoutDetailViewController::kSceneName] = [] {
    return std::make_shared<VXUserPlanWorkoutDetailViewController>();
  };
  board.scenes[VXUserPlanWorkoutIntervalDetailViewController::kSceneName] = [] {
    return std::make_shared<VXUserPlanWorkoutIntervalDetailViewController>();
  };
  board.scenes[VXTrainingPlanShopViewController::kSceneName] = [] {
    return std::make_shared<VXTrainingPlanShopViewController>();
  };
  // The segue names are compared as plain text in the two prepareForSegue methods and chosen in
  // the row selection methods. Renaming one means changing it in those places too, or the
  // destination would open without its data.
  board.segues.push_back({"OpenUserPlanDetails", VXTrainingPlansViewController::kSceneName,
                          VXUserPlanDetailViewController::kSceneName, SegueKind::Show});
  board.segues.push_back({"OpenShopPlans", VXTrainingPlansViewController::kSceneName,
                          VXTrainingPlanShopViewController::kSceneName, SegueKind::Show});
  board.segues.push_back({"OpenUserPlanWorkoutDetail", VXUserPlanDetailViewController::kSceneName,
                          VXUserPlanWorkoutDetailViewController::kSceneName, SegueKind::Show});
  board.segues.push_back(
      {"OpenUserPlanWorkoutIntervalDetail", VXUserPlanDetailViewController::kSceneName,
       VXUserPlanWorkoutIntervalDetailViewController::kSceneName, SegueKind::Show});
  // Registered as the last step, when scenes and segues are complete; the description is moved and
  // must not be used after this.
  registry.registerStoryboard(kVXTrainingPlanStoryboardName, std::move(board));
}
