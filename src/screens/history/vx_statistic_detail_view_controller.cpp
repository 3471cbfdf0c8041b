/*
 * Shows one page of activity statistics for a week, month, year or all time, comparing the
 * previous period with the current one. reloadData() has the helper compute the items on a
 * background queue and applyRows() puts them in the table on the main queue, with a spinner in
 * between. Requests are numbered so that a late result cannot replace a newer one. The last item
 * is the activity count: it appears in the header and not as a row. The page reloads when the
 * helper announces new values, and it can draw its table as an image for sharing.
 */
#include "src/screens/history/vx_statistic_detail_view_controller.h"

#include <algorithm>
#include <cstdio>

#include "platform/foundation/calendar.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/notification_center.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui/nib_registry.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/screens/history/cells/vx_history_texts.h"
#include "src/screens/history/vx_statistic_table_view_cell.h"
#include "src/screens/history/vx_statistics_helper.h"
#include "src/sharing/controllers/vx_share_controllers.h"
#include "src/sharing/core/vx_share_handler.h"
#include "src/sharing/core/vx_share_parameter.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/slidingtab/vx_sliding_tab.h"
#include "src/uikit/slidingtab/vx_sliding_tab_view_controller.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::Label;
using platform::ui::TableView;

// --- page -------------------------------------------------------------------------------------

std::shared_ptr<VXStatisticDetailViewController>
VXStatisticDetailViewController::initWithStatisticPeriod(unsigned period) {
  // The period picks the header texts: 0 is weeks, 1 months, 2 years and 3 all time, the one
  // without a second column.
  auto page = std::make_shared<VXStatisticDetailViewController>();
  page->period_ = period;
  page->helper_ = VXStatisticsHelper::sharedInstance();
  return page;
}

VXStatisticDetailViewController::VXStatisticDetailViewController() = default;

VXStatisticDetailViewController::~VXStatisticDetailViewController() {
  // The observer is registered under this pointer, so it has to be removed before the address
  // becomes invalid.
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void VXStatisticDetailViewController::loadView() {
  // The nibs must be registered before loadNib() looks one up by name.
  registerStatisticsNibs(kNibName);
  auto contents = platform::ui::NibRegistry::shared().loadNib(kNibName, shared_from_this());
  setView(contents->view);
  table_ = std::make_shared<TableView>(view()->bounds());
  activityIndicator_ = std::make_shared<platform::ui::ActivityIndicatorView>(
      platform::ui::ActivityIndicatorViewStyle::Gray);
  loadingLabel_ = std::make_shared<Label>();
  loadingLabel_->setTextAlignment(platform::ui::TextAlignment::Center);
  // The table goes in first, so the spinner and the loading text lie above it.
  view()->addSubview(table_);
  view()->addSubview(activityIndicator_);
  view()->addSubview(loadingLabel_);
}

void VXStatisticDetailViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  // Comes before the first load, because the table needs its nibs and data source by the time rows
  // arrive.
  setupUI();
  reloadData();
  std::weak_ptr<VXStatisticDetailViewController> weak = sharedAs<VXStatisticDetailViewController>();
  // Added after the first load has started. If new values are announced while that load runs, a
  // second request starts and replaces it.
  platform::NotificationCenter::defaultCenter().addObserver(
      this, kNotifyStatisticsHelperNewValuesAvailable, nullptr,
      [weak](const platform::Notification&) {
        if (auto self = weak.lock())
          self->reloadData();
      });
}

void VXStatisticDetailViewController::setupUI() {
  table_->registerNibForCellReuseIdentifier(VXStatisticTableViewCell::kNibName,
                                            VXStatisticTableViewCell::kReuseIdentifier);
  table_->registerNibForHeaderFooterViewReuseIdentifier(
      VXStatisticTableHeaderView::kNibName, VXStatisticTableHeaderView::kReuseIdentifier);
  table_->setDataSource(sharedAs<VXStatisticDetailViewController>());
  table_->setDelegate(sharedAs<VXStatisticDetailViewController>());
  table_->setRowHeight(52);
  table_->setTableFooterView(std::make_shared<platform::ui::View>(Rect(0, 0, 0, 0.01)));
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (sheet) {
    view()->setBackgroundColor(sheet->bgColorMain());
    table_->setSeparatorColor(sheet->tableCellSeparatorColor().value_or(Color::lightGrayColor()));
    if (auto kestravon = std::dynamic_pointer_cast<VXKestravonStyleSheet>(sheet))
      setStyleSheetFont(*loadingLabel_, kestravon->trainingPlanTitleFont());
  }
  // Clear, so that the page's own background shows through the table.
  table_->setBackgroundColor(Color::clearColor());
  loadingLabel_->setText(historyLocalized("Loading Statistics..."));
}

void VXStatisticDetailViewController::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  const Rect b = view()->bounds();
  // Everything starts below topInset_. With an inset of 64 and a width of 375, the spinner sits at
  // x 177.5 and y 124 and the text at y 152; max() keeps the table's height from going negative.
  const Rect tableFrame(0, topInset_, b.width(), std::max(0.0, b.height() - topInset_));
  if (table_->frame() != tableFrame)
    table_->setFrame(tableFrame);
  const Rect spinner(b.width() / 2 - 10, topInset_ + 60, 20, 20);
  if (activityIndicator_->frame() != spinner)
    activityIndicator_->setFrame(spinner);
  const Rect label(10, topInset_ + 88, b.width() - 20, 24);
  if (loadingLabel_->frame() != label)
    loadingLabel_->setFrame(label);
}

// Before the view is loaded the value is just stored, since the first layout reads it anyway.
void VXStatisticDetailViewController::setTopConstraintConstant(double inset) {
  if (topInset_ == inset)
    return;
  topInset_ = inset;
  if (isViewLoaded())
    view()->setNeedsLayout();
}

// Hides the table and shows the spinner until the rows of the newest request arrive. It changes
// views directly, so it belongs on the main queue.
void VXStatisticDetailViewController::reloadData() {
  ++loading_;
  table_->setHidden(true);
  activityIndicator_->setHidden(false);
  loadingLabel_->setHidden(false);
  activityIndicator_->startAnimating();
  // The number goes along with the work and is compared in applyRows(). If requests 7 and 8
  // overlap, the rows of 7 are dropped whichever finishes first.
  const std::uint64_t request = ++requested_;
  std::weak_ptr<VXStatisticDetailViewController> weak = sharedAs<VXStatisticDetailViewController>();
  auto helper = helper_ ? helper_ : VXStatisticsHelper::sharedInstance();
  // Copied along with the helper, so the background block does not read the page's fields, and the
  // weak reference lets the page go while the work runs.
  const unsigned period = period_;
  platform::DispatchQueue::global()->async([weak, helper, period, request] {
    auto rows = helper->calculateStatisticsForPeriod(period);
    // The rows reach the page on the main queue only, where the table reads them.
    platform::DispatchQueue::main()->async([weak, request, rows = std::move(rows)]() mutable {
      if (auto self = weak.lock())
        self->applyRows(request, std::move(rows));
    });
  });
}

void VXStatisticDetailViewController::applyRows(
    std::uint64_t request,
    std::vector<std::shared_ptr<VXStatisticItem>> rows) {
  // Counted down before the check below, so an outdated result is taken off as well.
  --loading_;
  if (request != requested_)
    return;  // a later computation was asked for: its rows win
  // From here the views change together; an outdated result has returned above and leaves the
  // spinner running for the newer one.
  items_ = std::move(rows);
  table_->setHidden(false);
  activityIndicator_->setHidden(true);
  loadingLabel_->setHidden(true);
  activityIndicator_->stopAnimating();
  table_->reloadData();
}

int VXStatisticDetailViewController::tableViewNumberOfRowsInSection(TableView&, int) {
  // The last item is the count for the header, so 6 items give 5 rows. The empty case is separate
  // because it would give -1.
  return items_.empty() ? 0 : static_cast<int>(items_.size()) - 1;
}

std::shared_ptr<platform::ui::TableViewCell>
VXStatisticDetailViewController::tableViewCellForRowAtIndexPath(TableView& table,
                                                                const IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<VXStatisticTableViewCell>(
      table.dequeueReusableCellWithIdentifier(VXStatisticTableViewCell::kReuseIdentifier, path));
  // The table needs some cell for the row, so an empty one stands in when the expected type is not
  // there.
  if (!cell)
    return std::make_shared<platform::ui::TableViewCell>();
  const int rows = tableViewNumberOfRowsInSection(table, 0);
  // All time has no earlier period to compare with.
  cell->setOneColumnOnly(period_ == 3);
  if (path.row < static_cast<int>(items_.size()))
    cell->setStatisticItem(items_[path.row]);
  // The last row's separator runs the full width, while the others start after the icon column.
  cell->setSeparatorInset(platform::ui::EdgeInsets{
      0, path.row + 1 == rows ? 0.0 : VXStatisticTableViewCell::kIconColumnWidth, 0, 0});
  return cell;
}

std::shared_ptr<platform::ui::View>
VXStatisticDetailViewController::tableViewViewForHeaderInSection(TableView& table, int) {
  auto header = std::dynamic_pointer_cast<VXStatisticTableHeaderView>(
      table.dequeueReusableHeaderFooterViewWithIdentifier(
          VXStatisticTableHeaderView::kReuseIdentifier));
  if (!header)
    return nullptr;
  // The header's labels are held weakly and may be gone, so each is tested before it is set.
  auto first = header->firstColumnPeriodLabel.lock();
  auto second = header->secondColumnPeriodLabel.lock();
  auto firstCount = header->firstColumnActivitiesLabel.lock();
  auto secondCount = header->secondColumnActivitiesLabel.lock();
  const auto calendar = platform::Calendar::current();
  const platform::Date now = platform::Date::now();
  platform::DateFormatter formatter;
  formatter.setLocale(platform::Locale::current());
  formatter.setTimeZone(calendar.timeZone());
  // The same moment one month or year earlier, or now itself if the calendar cannot work it out.
  auto back = [&](platform::CalendarUnit unit) {
    return calendar.dateByAddingUnit(unit, -1, now).value_or(now);
  };
  header->setOneColumnOnly(period_ == 3);
  switch (period_) {
    case 0:
      if (first)
        first->setText(historyLocalized("Last week"));
      if (second)
        second->setText(historyLocalized("This week"));
      break;
    case 1:
      // Gives the month's name alone: at a date in mid-March the columns read February and March
      // in the user's language.
      formatter.setDateFormat("MMMM");
      if (first)
        first->setText(formatter.stringFromDate(back(platform::kCalendarUnitMonth)));
      if (second)
        second->setText(formatter.stringFromDate(now));
      break;
    case 2:
      formatter.setDateFormat("yyyy");
      if (first)
        first->setText(formatter.stringFromDate(back(platform::kCalendarUnitYear)));
      if (second)
        second->setText(formatter.stringFromDate(now));
      break;
    // Takes period 3 and any other number. The second label is not set, as there is no second
    // period to name.
    default:
      if (first)
        first->setText(historyLocalized("All"));
      break;
  }
  // Without items, as before the first load ends, the counts and the comparison are not touched.
  if (!items_.empty()) {
    const auto& count = items_.back();
    // A missing count reads as 0. The text is compared and not a number, so exactly "1" gives the
    // singular: "1 Activity", but "0 Activities".
    auto countText = [](const std::optional<std::string>& value) {
      const std::string v = value.value_or("0");
      return historyFormat("%@ %@", {v, historyLocalized(v == "1" ? "Activity" : "Activities")});
    };
    // The single column shows the current count; with two, the older count goes left and the
    // current one right, in line with the period names above.
    if (period_ == 3) {
      if (firstCount)
        firstCount->setText(countText(count->currentValue));
    } else {
      if (firstCount)
        firstCount->setText(countText(count->oldValue));
      if (secondCount)
        secondCount->setText(countText(count->currentValue));
    }
    header->setStatisticComparison(count->statisticComparison);
  }
  if (auto bg = header->bgView.lock())
    if (auto sheet = VXStyleSheet::globalStyleSheet())
      bg->setBackgroundColor(sheet->cardBgColor());
  return header;
}

// Pictures the table for sharing and cuts off the empty part below the last row. Returns nullptr
// before the view is loaded or when no snapshot can be made.
std::shared_ptr<platform::graphics::Image> VXStatisticDetailViewController::statisticScreenshot() {
  if (!table_)
    return nullptr;
  // Brings the layout up to date, so that the picture and the content height read below agree.
  table_->layoutIfNeeded();
  auto shot = table_->snapshotImage(0);
  if (!shot)
    return nullptr;
  const double contentHeight = table_->contentSize().height;
  // Points become pixels through the scale: 400 points of content at scale 2 are 800 pixels, so a
  // picture 1200 pixels high is cut to its top 800.
  const int pixels =
      static_cast<int>(std::min<double>(shot->pixelHeight(), contentHeight * shot->scale()));
  // With no content height, or content that fills the picture, there is nothing to cut and the
  // snapshot is returned whole.
  if (pixels <= 0 || pixels >= shot->pixelHeight())
    return shot;
  platform::graphics::Bitmap cut(shot->pixelWidth(), pixels);
  for (int y = 0; y < pixels; ++y)
    for (int x = 0; x < shot->pixelWidth(); ++x)
      cut.setPixel(x, y, shot->bitmap().pixel(x, y));
  // Keeping the scale leaves the picture's width in points unchanged.
  return platform::graphics::Image::withBitmap(std::move(cut), shot->scale());
}

// --- section ----------------------------------------------------------------------------------
