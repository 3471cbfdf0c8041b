/*
 * Fills the live pace table with one row per split, with bars on a common scale. Notifications and
 * layout passes lead to updateSplits, which reads the calculator and hands its splits to
 * updateSplitsWith; that method recomputes the scale, builds new row data and passes it to the
 * table as an animated batch or a reload. Between rebuilds updateCurrentSplit changes only the top
 * row, in place. The paths share tableData_, finishedSplits_ and maxPace_, so the scale has to be
 * settled before any row's percentage is taken. Cells are reused, so each is filled first and then
 * coloured by markCell.
 */
#include "src/screens/activity/vx_live_pace_table_view_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/screen.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/metrics/splits/vx_split_calculator.h"
#include "src/metrics/splits/vx_split_calculator_model.h"
#include "src/metrics/splits/vx_split_calculator_module.h"
#include "src/metrics/splits/vx_split_item.h"
#include "src/screens/common/vx_activity_style.h"
#include "src/session/vx_session_constants.h"
#include "src/session/vx_session_module.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using namespace platform::ui;

namespace {

// A pace equal to the scale's maximum fills this share of the track. On a 288 wide track that is
// 230.4, and the rest is headroom for a live split slower than every finished one.
constexpr double kPaceBarMaxToFull = 0.8;
// With one split the maximum is its own pace, widened, so that its bar does not look like an
// extreme.
constexpr float kPaceFirstSplitWidening = 2.0f;
// Until a first split is finished, the live row is left alone up to and including this distance.
constexpr double kPaceLiveRowDistance = 100;
// The same 32 that layoutSubviews reserves for the number column left of the track.
constexpr double kPaceMarkerOffset = 32;
constexpr const char* kPaceCellIdentifier = "VXLivePaceTableCell";

std::shared_ptr<VXKestravonStyleSheet> paceSheet() {
  return activityAppSheet();
}

// The icons sit on the light end of the track, where white would not show.
Color speedIconColor() {
  return activityColor(activitySheet()->colorGreyDark(), Color::darkGrayColor());
}

}  // namespace

// The cell.

VXLivePaceTableCell::VXLivePaceTableCell(TableViewCellStyle style, const std::string& identifier)
    : TableViewCell(style, identifier) {
  // The cell's own fields are weak pointers, so these views live on through the content view's
  // tree, not through the cell's members.
  auto& content = *contentView();
  auto distance = std::make_shared<Label>();
  auto pace = std::make_shared<Label>();
  auto track = std::make_shared<View>();
  auto bar = std::make_shared<View>();
  auto speed = std::make_shared<ImageView>();
  speed->setContentMode(ContentMode::ScaleAspectFit);
  // The track goes in first, so the labels and the icon added after it are drawn above the bar.
  content.addSubview(track);
  track->addSubview(bar);
  content.addSubview(distance);
  content.addSubview(pace);
  content.addSubview(speed);
  distanceLabel = distance;
  durationLabel = pace;
  durationPercentBackgroundView = track;
  durationPercentView = bar;
  speedImageView = speed;
  auto sheet = activitySheet();
  auto app = paceSheet();
  const Color barBg =
      activityColor(app ? app->paceTableBarBgColor() : std::nullopt, Color::whiteColor());
  track->setBackgroundColor(barBg);
  bar->setBackgroundColor(activityColor(sheet->tintColor()));
  for (auto* label : {distance.get(), pace.get()}) {
    label->setBackgroundColor(Color::clearColor());
    if (app)
      setStyleSheetFont(*label, app->paceTablePaceFont());
  }
  distance->setTextAlignment(TextAlignment::Center);
  setSelectionStyle(TableViewCellSelectionStyle::None);
  setBackgroundColor(activityColor(sheet->bgColorMain(), Color::whiteColor()));
  // Gives a new cell the plain text colours and hides the icon, so it starts in the same state as
  // a reused one.
  unmarkCell();
}

void VXLivePaceTableCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const auto b = contentView()->bounds();
  const double h = b.size.height;
  // Number column, then the bar track with the pace over it, the speed icon at the end.
  auto track = durationPercentBackgroundView.lock();
  // A 320 by 31 cell gets a track of 288 by 27. The lower bound keeps the width from going
  // negative in a cell narrower than the number column.
  track->setFrame(Rect(32, 2, std::max(0.0, b.size.width - 32), h - 4));
  distanceLabel.lock()->setFrame(Rect(0, 0, 32, h));
  durationLabel.lock()->setFrame(Rect(40, 0, 120, h));
  speedImageView.lock()->setFrame(Rect(b.size.width - 30, (h - 20) / 2, 20, 20));
  // The bar's width derives from the track's, which has just changed, so the stored percentage is
  // applied again.
  setDurationPercent(durationPercent_);
}

// Turns a share of the scale into a bar width, cut off at the end of the track. On a 288 wide
// track 0.5 gives 115.2, and 1.25 or more gives 288. Before the first layout the track has no
// width and the bar is empty; the percentage is kept so that layoutSubviews can apply it later.
void VXLivePaceTableCell::setDurationPercent(float percent) {
  durationPercent_ = percent;
  auto track = durationPercentBackgroundView.lock();
  const double full = track ? track->bounds().size.width : 0;
  barWidth_ = std::min(full, full * kPaceBarMaxToFull * percent);
  if (auto bar = durationPercentView.lock())
    bar->setFrame(Rect(0, 0, std::max(0.0, barWidth_), track ? track->bounds().size.height : 0));
}

void VXLivePaceTableCell::updateWithCellData(const VXLivePaceCellData& data) {
  auto distance = distanceLabel.lock();
  auto pace = durationLabel.lock();
  // A reused cell may still hold a split's texts and bar, so a placeholder has to clear them.
  if (data.isPlaceholderCell) {
    distance->setText("");
    pace->setText("");
    setDurationPercent(0);
    return;
  }
  distance->setText(data.distanceString);
  pace->setText(data.paceString);
  // 1 / 0.8 is 1.25, the share at which the bar reaches the end of the track. Capping here also
  // keeps the stored percentage within that limit.
  const float limited = std::min(data.durationPercent, static_cast<float>(1 / kPaceBarMaxToFull));
  // Only the split in progress grows while it is being watched; the other rows jump straight to
  // their width, also when a cell is reused for another split.
  if (data.isActiveCell) {
    View::animateWithDuration(0.25, [this, limited] { setDurationPercent(limited); });
  } else {
    setDurationPercent(limited);
  }
}

// Colours the top row and hides the icon, which a reused cell may still show from a finished
// split.
void VXLivePaceTableCell::markAsActive() {
  auto sheet = activitySheet();
  auto app = paceSheet();
  const Color tint = activityColor(sheet->tintColor());
  durationPercentView.lock()->setBackgroundColor(tint);
  distanceLabel.lock()->setTextColor(tint);
  if (app)
    if (auto font = app->paceTableActualPaceFont())
      for (auto* l : {distanceLabel.lock().get(), durationLabel.lock().get()})
        l->setFont(font->font());
  durationLabel.lock()->setTextColor(activityColor(sheet->colorWhite(), Color::whiteColor()));
  speedImageView.lock()->setHidden(true);
}

// Builds on markAsActive for fonts, text colours and the icon, then replaces the bar colour. The
// call has to come first, since it sets the bar to the tint.
void VXLivePaceTableCell::markAsActiveForBeneathAverage(bool beneath) {
  markAsActive();
  auto sheet = activitySheet();
  durationPercentView.lock()->setBackgroundColor(
      beneath ? VXStyleColorGreenDark() : activityColor(sheet->colorRed(), Color::redColor()));
}

// Takes back what the mark methods changed: bar colour, number colour, fonts and icon. markCell
// calls it before it marks a finished split, because a cell may come from any other row.
void VXLivePaceTableCell::unmarkCell() {
  auto sheet = activitySheet();
  auto app = paceSheet();
  durationPercentView.lock()->setBackgroundColor(activityColor(sheet->tintColor()));
  distanceLabel.lock()->setTextColor(activityColor(sheet->colorGreyDark(), Color::darkGrayColor()));
  if (app)
    if (auto font = app->paceTablePaceFont())
      for (auto* l : {distanceLabel.lock().get(), durationLabel.lock().get()})
        l->setFont(font->font());
  // The pace sits on the bar: white reads on every bar colour.
  durationLabel.lock()->setTextColor(activityColor(sheet->colorWhite(), Color::whiteColor()));
  speedImageView.lock()->setHidden(true);
}

// Call it after unmarkCell, which hides the icon again.
void VXLivePaceTableCell::markAsFastestCell() {
  auto image = speedImageView.lock();
  image->setImage(imageNamed("ic_rabbit", speedIconColor()));
  image->setHidden(false);
}

void VXLivePaceTableCell::markAsSlowestCell() {
  auto image = speedImageView.lock();
  image->setImage(imageNamed("ic_turtle", speedIconColor()));
  image->setHidden(false);
}

// The controller.

std::size_t VXLivePaceTableViewController::placeholderRowsForHeight(double height) {
  // The insets above and below hold no rows. A height of 300 gives (300 - 100) / 31 = 6.45, cut to
  // 6 whole rows.
  const double rows = (height - kInset - kInset) / kRowHeight;
  // A view lower than the two insets gives a negative number, which must not be converted to an
  // unsigned type.
  return rows > 0 ? static_cast<std::size_t>(rows) : 0;
}

VXLivePaceTableViewController::VXLivePaceTableViewController() {
  paceFormatter_ =
      std::make_shared<VXPaceFormatter>(0, VXSettings::settings()->get(settings::isMetric));
  auto& center = platform::NotificationCenter::defaultCenter();
  // Registers one handler and keeps its token, since the token is what ties the observation to
  // this controller.
  auto on =
      [&](const char* name,
          std::function<void(VXLivePaceTableViewController&, const platform::Notification&)> f) {
        observers_.push_back(
            center.addObserver(name, nullptr, [this, f](const platform::Notification& n) {
              // The tokens end with the controller, so the raw pointer never outlives it.
              f(*this, n);
            }));
      };
  // Stopping and resetting clear the splits and the scale, while a resumed old session already has
  // splits to read.
  on(kNotifySessionDidStop, [](auto& self, auto&) { self.resetPaceTable(); });
  on(kNotifySessionDidReset, [](auto& self, auto&) { self.resetPaceTable(); });
  on(kNotifySessionDidResumeOld, [](auto& self, auto&) { self.updateSplits(); });
  on(kSplitCalculatorNewSplitAvailable, [](auto& self, const platform::Notification& n) {
    auto module = VXSplitCalculatorModule::sharedModule();
    auto calculator = module ? module->calculator() : nullptr;
    // New splits are announced with the model as the sender, so the comparison is with the model.
    // Notifications from another calculator's model are ignored.
    if (calculator && n.object && n.object.get() == calculator->model().get())
      self.updateSplits();
  });
  on(kSplitCalculatorCurrentSplitUpdated, [](auto& self, const platform::Notification& n) {
    auto module = VXSplitCalculatorModule::sharedModule();
    auto calculator = module ? module->calculator() : nullptr;
    // Here the sender is the calculator itself, not its model.
    if (calculator && n.object.get() == calculator.get())
      self.updateCurrentSplit(calculator->currentSplitItem());
  });
}

VXLivePaceTableViewController::~VXLivePaceTableViewController() {
  observers_.clear();
}

void VXLivePaceTableViewController::loadView() {
  auto root = std::make_shared<View>(Rect(0, 0, 320, 300));
  paceTableView = std::make_shared<TableView>(root->bounds());
  paceTableView->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  root->addSubview(paceTableView);
  // Added after the table, so the one point wide line is drawn over the rows.
  avgPaceIndicatorView = std::make_shared<View>(Rect(0, 0, 1, 300));
  // Touches on the line go through to the table beneath, which can still be scrolled there.
  avgPaceIndicatorView->setUserInteractionEnabled(false);
  root->addSubview(avgPaceIndicatorView);
  setView(root);
}

void VXLivePaceTableViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  auto self = sharedAs<VXLivePaceTableViewController>();
  // The data source has to be set before updateSplits below, because updateSplitsWith leaves a
  // table without one untouched.
  paceTableView->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
  paceTableView->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
  paceTableView->registerCellFactory(kPaceCellIdentifier, [](const std::string& id) {
    return std::make_shared<VXLivePaceTableCell>(TableViewCellStyle::Default, id);
  });
  paceTableView->setRowHeight(kRowHeight);
  paceTableView->setSectionHeaderHeight(0);
  auto sheet = activitySheet();
  paceTableView->setBackgroundColor(activityColor(sheet->bgColorMain(), Color::whiteColor()));
  paceTableView->setSeparatorStyle(TableViewCellSeparatorStyle::None);
  // These are the two insets that placeholderRowsForHeight subtracts; change them together.
  paceTableView->setContentInset(platform::graphics::EdgeInsets(kInset, 0, kInset, 0));
  avgPaceIndicatorView->setBackgroundColor(
      activityColor(sheet->colorGreyDark(), Color::darkGrayColor()));
  // Clears the splits and the scale and moves the average line out of sight, then builds the first
  // rows from whatever the calculator holds already.
  resetPaceTable();
  updateSplits();
}

// Adapts the number of placeholder rows to the view's height. It runs on every layout pass, so it
// does work only when the row count changed, no rows exist yet, or splits remain although no
// session is active.
void VXLivePaceTableViewController::viewDidLayoutSubviews() {
  VXKestravonBaseViewController::viewDidLayoutSubviews();
  const auto rows = placeholderRowsForHeight(view()->bounds().size.height);
  auto module = VXSessionModule::sharedModule();
  const bool active = module && module->sessionIsActive();
  // Nothing changed: a layout pass must not rebuild and re-dirty the table.
  if (rows == placeholders_ && !tableData_.empty() && (active || finishedSplits_.empty()))
    return;
  // Stored before updateSplits, which pads the table up to this count.
  placeholders_ = rows;
  if (!active)
    resetPaceTable();
  updateSplits();
}

// Forgets the splits and the scale but leaves tableData_ as it is, so the rows on screen change
// only with the next updateSplits.
void VXLivePaceTableViewController::resetPaceTable() {
  finishedSplits_.clear();
  minPace_ = maxPace_ = avgPace_ = 0;
  // One screen width to the right puts the line past the edge until an average exists.
  avgPaceLeadingSpace = platform::ui::Screen::mainScreen().bounds().size.width;
  avgPaceTopSpace = 0;
  if (avgPaceIndicatorView)
    avgPaceIndicatorView->setFrame(
        Rect(avgPaceLeadingSpace, 0, 1, avgPaceIndicatorView->bounds().size.height));
}

// A pace the formatter has no text for becomes an empty string.
std::string VXLivePaceTableViewController::formatPace(float pace) {
  return paceFormatter_->stringForObjectValue(platform::Value(pace)).value_or("");
}

// Sets the scale for the bars from the finished splits. With none, the maximum is left alone, so
// the provisional scale from updateCurrentSplit survives a rebuild. With one split of pace 300 the
// maximum is 2 * 300 * 0.8 = 480, so its bar covers 300 / 480 * 0.8, half of the track. With 300
// and 360 the average is 330 and the maximum 360.
void VXLivePaceTableViewController::calculatePaces() {
  const auto n = finishedSplits_.size();
  float sum = 0;
  for (const auto& s : finishedSplits_)
    sum += s->pace;
  avgPace_ = n ? sum / static_cast<float>(n) : 0;
  if (n == 1) {
    maxPace_ =
        kPaceFirstSplitWidening * finishedSplits_[0]->pace * static_cast<float>(kPaceBarMaxToFull);
  } else if (n >= 2) {
    minPace_ = finishedSplits_[0]->pace;
    maxPace_ = finishedSplits_[0]->pace;
    for (const auto& s : finishedSplits_) {
      minPace_ = std::min(minPace_, s->pace);
      maxPace_ = std::max(maxPace_, s->pace);
    }
    // markCell compares these texts with each row's text, so they have to come from the same
    // formatter.
    minPaceString_ = formatPace(minPace_);
    maxFinishedPaceString_ = formatPace(maxPace_);
  }
}

// Without a module, calculator or model the list is empty, and the rebuild still yields the live
// row and the placeholders.
void VXLivePaceTableViewController::updateSplits() {
  auto module = VXSplitCalculatorModule::sharedModule();
  auto calculator = module ? module->calculator() : nullptr;
  std::vector<std::shared_ptr<VXSplitItem>> splits;
  std::shared_ptr<VXSplitItem> current;
  if (calculator) {
    if (auto model = calculator->model())
      splits = model->splitItems;
    current = calculator->currentSplitItem();
  }
  updateSplitsWith(splits, current);
}

// Builds a complete new row list, then works out from the old and new lists whether the table can
// animate the difference. The row data objects are new each time; only the split items are shared
// with the calculator.
void VXLivePaceTableViewController::updateSplitsWith(
    const std::vector<std::shared_ptr<VXSplitItem>>& splits,
    const std::shared_ptr<VXSplitItem>& current) {
  // The calculator lists the oldest split first, the table shows the newest first.
  std::vector<std::shared_ptr<VXSplitItem>> finished(splits.rbegin(), splits.rend());
  // Copies taken before the members are overwritten; the batch check below needs both.
  const auto oldRows = tableData_;
  const auto oldFinished = finishedSplits_;
  finishedSplits_ = finished;
  // Has to run before the rows are built, since each row's percentage is divided by maxPace_.
  calculatePaces();

  std::vector<std::shared_ptr<VXLivePaceCellData>> rows;
  auto row = [&](const std::shared_ptr<VXSplitItem>& item, std::size_t number, bool active) {
    auto data = std::make_shared<VXLivePaceCellData>();
    data->splitItem = item;
    data->distanceString = std::to_string(number);
    const float pace = item ? item->pace : 0;
    data->durationPercent = calculatePercentForDuration(pace);
    data->paceString = formatPace(pace);
    data->isActiveCell = active;
    return data;
  };
  // Numbers count down from the top: with three finished splits the live row is 4 and the rows
  // below it are 3, 2 and 1.
  rows.push_back(row(current, finished.size() + 1, true));
  for (std::size_t i = 0; i < finished.size(); ++i)
    rows.push_back(row(finished[i], finished.size() - i, false));
  std::size_t newPlaceholders = 0;
  // Empty rows fill the list up to placeholders_; once there are enough splits none are added.
  while (rows.size() < placeholders_) {
    auto data = std::make_shared<VXLivePaceCellData>();
    data->isPlaceholderCell = true;
    rows.push_back(data);
    ++newPlaceholders;
  }

  // An animated batch only when the new rows are the old ones with new splits on top and fewer
  // (or as many) placeholders below; any other shape (the first build during a session, a
  // taller view, a list that changed under us) is a reload.
  bool batch = false;
  std::size_t added = 0, removed = 0;
  // Example with six rows: one live, one finished and four placeholders become one live, two
  // finished and three placeholders. Then added is 1, removed is 1, and 6 + 1 - 1 matches the new
  // count.
  if (!oldRows.empty() && finished.size() > oldFinished.size()) {
    added = finished.size() - oldFinished.size();
    // The 1 is the live row.
    const std::size_t oldPlaceholders = oldRows.size() - oldFinished.size() - 1;
    // Compares pointers, so the old splits must be the very same objects, in the same order, below
    // the new ones.
    const bool sameTail =
        std::equal(oldFinished.begin(), oldFinished.end(), finished.begin() + added);
    if (sameTail && oldPlaceholders >= newPlaceholders) {
      removed = oldPlaceholders - newPlaceholders;
      batch = oldRows.size() + added - removed == rows.size();
    }
  }
  // Replaced before the table is told, because the table asks this list for its row count and
  // cells during the update.
  tableData_ = rows;
  lastRebuildWasBatch_ = false;
  if (paceTableView && paceTableView->dataSource()) {
    if (batch) {
      // Deletions are numbered in the old list and taken from its end, insertions in the new list
      // from the top. In the example above row 5 goes and row 0 comes.
      std::vector<IndexPath> deleted, inserted;
      for (std::size_t i = 0; i < removed; ++i)
        deleted.push_back(IndexPath{0, static_cast<int>(oldRows.size() - 1 - i)});
      for (std::size_t i = 0; i < added; ++i)
        inserted.push_back(IndexPath{0, static_cast<int>(i)});
      paceTableView->beginUpdates();
      (void)paceTableView->deleteRowsAtIndexPaths(deleted, TableViewRowAnimation::Fade);
      (void)paceTableView->insertRowsAtIndexPaths(inserted, TableViewRowAnimation::Fade);
      lastRebuildWasBatch_ = paceTableView->endUpdates().ok();
      if (lastRebuildWasBatch_) {
        // Rows that moved down show other splits now: draw the visible ones again.
        for (const auto& p : paceTableView->indexPathsForVisibleRows())
          if (auto cell = std::dynamic_pointer_cast<VXLivePaceTableCell>(
                  paceTableView->cellForRowAtIndexPath(p))) {
            const auto& data = *tableData_[static_cast<std::size_t>(p.row)];
            cell->updateWithCellData(data);
            markCell(*cell, static_cast<std::size_t>(p.row),
                     data.splitItem ? data.splitItem->pace : 0);
          }
      }
    } else {
      paceTableView->reloadData();
    }
  }
  // Last, because it needs the new average and the table's new content height.
  updateAverageIndicator();
}

// The frequent path: it rewrites the top row's data and its cell without touching the other rows
// or the table's structure.
void VXLivePaceTableViewController::updateCurrentSplit(
    const std::shared_ptr<VXSplitItem>& current) {
  // Before the first rebuild there is no top row to write to.
  if (tableData_.empty() || !current)
    return;
  // With no finished split a distance of exactly 100 still returns here. Once one is finished,
  // each update goes through.
  if (finishedSplits_.empty() && current->splitDistance <= kPaceLiveRowDistance)
    return;
  const float pace = current->pace;
  auto& data = *tableData_[0];
  if (data.isActiveCell) {
    // No finished split has set a scale yet, so this pace provides one: it counts as 0.5 of the
    // maximum and its bar covers 0.4 of the track. Later updates keep this maximum, so the bar
    // moves as the pace changes.
    if (maxPace_ == 0)
      maxPace_ = kPaceFirstSplitWidening * pace;
    data.splitItem = current;
  }
  data.distanceString = std::to_string(finishedSplits_.size() + 1);
  const float itemPace = data.splitItem ? data.splitItem->pace : 0;
  data.durationPercent = calculatePercentForDuration(itemPace);
  data.paceString = formatPace(itemPace);
  // Without a cell for the row only the data changes, and tableViewCellForRowAtIndexPath draws
  // from it later.
  if (auto cell = std::dynamic_pointer_cast<VXLivePaceTableCell>(
          paceTableView ? paceTableView->cellForRowAtIndexPath(IndexPath{0, 0}) : nullptr)) {
    cell->updateWithCellData(data);
    markCell(*cell, 0, pace);
  }
}

std::shared_ptr<TableViewCell> VXLivePaceTableViewController::tableViewCellForRowAtIndexPath(
    TableView& table,
    const IndexPath& p) {
  auto cell = std::dynamic_pointer_cast<VXLivePaceTableCell>(
      table.dequeueReusableCellWithIdentifier(kPaceCellIdentifier, p));
  if (!cell)
    cell = std::make_shared<VXLivePaceTableCell>(TableViewCellStyle::Default, kPaceCellIdentifier);
  const auto& data = *tableData_[static_cast<std::size_t>(p.row)];
  // Filling and marking together overwrite all that a reused cell kept from its former row.
  cell->updateWithCellData(data);
  markCell(*cell, static_cast<std::size_t>(p.row), data.splitItem ? data.splitItem->pace : 0);
  return cell;
}

// Picks the colours and icon for one row. Row 0 is the split in progress and is measured against
// the average; the rows below may be marked fastest or slowest. A smaller pace value is the faster
// one, so at or below the average is the good colour.
void VXLivePaceTableViewController::markCell(VXLivePaceTableCell& cell,
                                             std::size_t row,
                                             float pace) {
  if (row == 0) {
    if (!finishedSplits_.empty())
      cell.markAsActiveForBeneathAverage(pace <= avgPace_);
    else
      cell.markAsActive();
    return;
  }
  cell.unmarkCell();
  // A single split would be fastest and slowest at once, and the two texts are only set from two
  // splits on. Placeholders have no pace to compare.
  if (finishedSplits_.size() >= 2 && !tableData_[row]->isPlaceholderCell) {
    // Compared as shown, not as numbers: splits that read the same all get the icon. If all of
    // them read the same, the first branch wins and none is marked slowest.
    const auto text = formatPace(pace);
    if (text == minPaceString_)
      cell.markAsFastestCell();
    else if (text == maxFinishedPaceString_)
      cell.markAsSlowestCell();
  }
}

// Places the vertical line for the average pace. Without content height the table has no rows to
// draw along, so the line stays where it is.
void VXLivePaceTableViewController::updateAverageIndicator() {
  if (!avgPaceIndicatorView || !paceTableView || paceTableView->contentSize().height <= 0)
    return;
  // Zero means no finished split, so there is no average to show.
  if (avgPace_ == 0) {
    avgPaceIndicatorView->setHidden(true);
    return;
  }
  avgPaceIndicatorView->setHidden(false);
  const double full = view()->bounds().size.width;
  avgPaceLeadingSpace =
      kPaceBarMaxToFull * full * calculatePercentForDuration(avgPace_) + kPaceMarkerOffset;
  // At rest the offset is -50 because of the top inset, so the line starts at 50, where the first
  // row does. Six rows are 186 high, which fits the 250 left in a view of 300.
  avgPaceTopSpace = -paceTableView->contentOffset().y;
  // Along the rows, not past the end of the view.
  const double height = std::min(paceTableView->contentSize().height,
                                 view()->bounds().size.height - std::max(0.0, avgPaceTopSpace));
  avgPaceIndicatorView->setFrame(
      Rect(avgPaceLeadingSpace, avgPaceTopSpace, 1, std::max(0.0, height)));
  avgPaceIndicatorView->setNeedsDisplay();
}
