/*
 * Draws the picker for live values: a fixed headline over a grid that scrolls sideways, one cell
 * per catalogue entry. The view is assembled in code through the nib registry, then given the
 * catalogue, which it serves to the grid as data source and delegate. Item sizes follow from the
 * picker's size and the number of entries, and are worked out again when either changes. A tap
 * goes to the stats controller first; the picker then centres the entry and reloads the cells,
 * which take their look from each entry's selected flag.
 */
#include "src/screens/activity/vx_available_session_stats_view.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/screens/activity/vx_session_stats_controller.h"
#include "src/screens/common/vx_activity_style.h"
#include "src/screens/common/vx_activity_texts.h"
#include "src/uikit/image/vx_image_view_overlay.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::IndexPath;
using platform::ui::View;

namespace {

// Layout and item sizing both take this height off the picker, so the grid and its cells agree on
// the space left.
constexpr double kPickerHeadlineHeight = 36;

// Stands in for a nib file: it creates the views, assigns the outlets and only then calls
// awakeFromNib, which dereferences them without checks.
platform::ui::NibContents buildAvailableSessionStatsNib(const std::shared_ptr<platform::Object>&) {
  auto picker = std::make_shared<VXAvailableSessionStatsView>(Rect(0, 0, 320, 220));
  picker->headlineView = std::make_shared<View>(Rect());
  picker->headlineLabel = std::make_shared<platform::ui::Label>(Rect());
  picker->headlineLabel->setTextAlignment(platform::graphics::TextAlignment::Center);
  picker->headlineHairlineView = std::make_shared<VXHairlineView>(Rect());
  picker->headlineView->addSubview(picker->headlineLabel);
  picker->headlineView->addSubview(picker->headlineHairlineView);
  picker->collectionViewLayout = std::make_shared<platform::ui::CollectionViewFlowLayout>();
  picker->collectionViewLayout->setScrollDirection(
      platform::ui::CollectionViewScrollDirection::Horizontal);
  // With no spacing, the item size alone decides how many rows and columns fit; the cells'
  // hairlines separate them.
  picker->collectionViewLayout->setMinimumLineSpacing(0);
  picker->collectionViewLayout->setMinimumInteritemSpacing(0);
  picker->availableSessionStatsCollectionView =
      std::make_shared<platform::ui::CollectionView>(Rect(), picker->collectionViewLayout);
  picker->addSubview(picker->availableSessionStatsCollectionView);
  // Added after the grid so that the headline is drawn above it.
  picker->addSubview(picker->headlineView);
  picker->awakeFromNib();
  platform::ui::NibContents contents;
  contents.view = picker;
  contents.outlets = {
      {"headlineView", picker->headlineView},
      {"availableSessionStatsCollectionView", picker->availableSessionStatsCollectionView}};
  return contents;
}

}  // namespace

// Starts at 91 by 90, the column width and tall-screen row height that gridSizeFor aims for; the
// grid's item size replaces this. Font and text colour are not set here but in setSelected.
VXSessionStatsSettingsCollectionViewCell::VXSessionStatsSettingsCollectionViewCell()
    : CollectionViewCell(Rect(0, 0, 91, 90)) {
  iconImageView = std::make_shared<platform::ui::ImageView>(Rect(0, 0, 25, 25));
  iconImageView->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  titleLabel = std::make_shared<platform::ui::Label>(Rect());
  titleLabel->setTextAlignment(platform::graphics::TextAlignment::Center);
  // A long title shrinks to as little as 70 percent of its font size before it is cut off.
  titleLabel->setAdjustsFontSizeToFitWidth(true);
  titleLabel->setMinimumScaleFactor(0.7);
  trailingHairlineView = std::make_shared<VXHairlineView>(Rect());
  bottomHairlineView = std::make_shared<VXHairlineView>(Rect());
  for (auto v :
       {std::shared_ptr<View>(iconImageView), std::shared_ptr<View>(titleLabel),
        std::shared_ptr<View>(trailingHairlineView), std::shared_ptr<View>(bottomHairlineView)})
    contentView()->addSubview(v);
  const Color line = activityColor(activitySheet()->colorBlack()).withAlphaComponent(0.05);
  trailingHairlineView->setBackgroundColor(line);
  bottomHairlineView->setBackgroundColor(line);
}

void VXSessionStatsSettingsCollectionViewCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  const Size size = bounds().size;
  const double titleH = titleLabel->font().lineHeight();
  const double icon = 25;
  // Centres the icon, a gap of 6 and the title as one block. With a height of 90 and a title line
  // of 15, top is (90 - 25 - 6 - 15) / 2 = 22 and the title starts at 53.
  const double top = std::round((size.height - icon - 6 - titleH) / 2);
  iconImageView->setFrame(Rect(std::round((size.width - icon) / 2), top, icon, icon));
  titleLabel->setFrame(Rect(4, top + icon + 6, size.width - 8, titleH));
  // Lines only on the right and bottom edges give neighbouring cells one shared line instead of
  // two.
  trailingHairlineView->setFrame(Rect(size.width - 1, 0, 1, size.height));
  bottomHairlineView->setFrame(Rect(0, size.height - 1, size.width, 1));
}

// Applies the full style on every call, even when the state is unchanged, because a new or reused
// cell gets its font and colours from here.
void VXSessionStatsSettingsCollectionViewCell::setSelected(bool selected) {
  CollectionViewCell::setSelected(selected);
  auto sheet = activitySheet();
  setStyleSheetFont(*titleLabel, sheet->fontSubline());
  titleLabel->setTextColor(activityColor(selected ? sheet->colorGreyDark() : sheet->colorGrey()));
  setBackgroundColor(selected ? activityColor(sheet->colorWhite()).withAlphaComponent(0.25)
                              : activityColor(sheet->bgColorMain()));
}

void VXAvailableSessionStatsView::registerNib() {
  auto& registry = platform::ui::NibRegistry::shared();
  // loadFromNib registers on each call, so a name already known is left alone.
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildAvailableSessionStatsNib);
}

std::shared_ptr<VXAvailableSessionStatsView> VXAvailableSessionStatsView::loadFromNib() {
  registerNib();
  auto contents = platform::ui::NibRegistry::shared().loadNib(kNibName);
  // Null when the nib cannot be loaded or its view has another type, so callers must check.
  return contents ? std::dynamic_pointer_cast<VXAvailableSessionStatsView>(contents->view)
                  : nullptr;
}

VXAvailableSessionStatsView::VXAvailableSessionStatsView(const Rect& frame) : View(frame) {}

void VXAvailableSessionStatsView::awakeFromNib() {
  auto& grid = *availableSessionStatsCollectionView;
  grid.registerClassForCellWithReuseIdentifier<VXSessionStatsSettingsCollectionViewCell>(
      VXSessionStatsSettingsCollectionViewCell::kIdentifier);
  grid.setScrollEnabled(true);
  grid.setPagingEnabled(false);
  grid.setShowsHorizontalScrollIndicator(false);
  auto sheet = activitySheet();
  // The app's own sheet may be missing; the headline then falls back to the shared sheet's colour
  // and font.
  auto app = activityAppSheet();
  headlineView->setOpaque(true);
  headlineView->setBackgroundColor(
      activityColor(app ? app->configureMainHeadlineBgColor() : sheet->bgColorMain()));
  setStyleSheetFont(*headlineLabel, app ? app->configureMainHeadlineFont() : sheet->fontSubline());
  headlineHairlineView->setBackgroundColor(sheet->tableCellSeparatorColor());
  grid.setOpaque(true);
  grid.setBackgroundColor(activityColor(sheet->bgColorMain()));
  headlineLabel->setText(activityLocalized("Select a value to display"));
}

void VXAvailableSessionStatsView::layoutSubviews() {
  View::layoutSubviews();
  const Size size = bounds().size;
  headlineView->setFrame(
      Rect(0, headlineView->frame().origin.y, size.width, kPickerHeadlineHeight));
  headlineLabel->setFrame(Rect(8, 0, size.width - 16, kPickerHeadlineHeight));
  headlineHairlineView->setFrame(Rect(0, kPickerHeadlineHeight - 1, size.width, 1));
  // A picker shorter than the headline, say 30 high, gives the grid a height of 0 instead of -6.
  const double gridHeight = std::max(0.0, size.height - kPickerHeadlineHeight);
  availableSessionStatsCollectionView->setFrame(
      Rect(0, kPickerHeadlineHeight + availableSessionStatsCollectionView->frame().origin.y * 0,
           size.width, gridHeight));
  // Sizing again only when the picker's size changed keeps a layout pass from asking for
  // another.
  if (size != lastLaidOutSize_) {
    // Stored before sizing, so a layout pass triggered by setItemSizes finds the size unchanged
    // and stops.
    lastLaidOutSize_ = size;
    setItemSizes();
  }
}

VXAvailableSessionStatsView::GridSize VXAvailableSessionStatsView::gridSizeFor(double width,
                                                                               double height,
                                                                               size_t entries,
                                                                               bool tallScreen) {
  const double base = tallScreen ? 90 : 65;
  // A picker too small for half a row or half a column still shows one.
  const long rows = std::max(1L, std::lround(height / base));
  double columns = std::floor(width / 91);
  if (static_cast<double>(rows) * columns < static_cast<double>(entries))
    columns = static_cast<double>(std::lround(width / 91)) - 0.5;
  // A width of 60 rounds to one column and yields 0.5, and an empty catalogue in a width of 45
  // yields 0; the floor of 1 also prevents a division by zero.
  columns = std::max(1.0, columns);
  GridSize grid;
  grid.rows = rows;
  grid.columns = columns;
  // Truncating keeps the rows within the height: three rows in 184 are 61 each, 183 together.
  grid.itemSize = Size(std::max(1.0, std::trunc(width / columns)),
                       std::max(1.0, std::trunc(height / static_cast<double>(rows))));
  return grid;
}

void VXAvailableSessionStatsView::setItemSizes() {
  const double width = bounds().size.width;
  const double height = bounds().size.height - kPickerHeadlineHeight;
  // Before the first layout there is no usable area, so the item size stays as it was until
  // layoutSubviews calls again.
  if (width <= 0 || height <= 0)
    return;
  // From 568 points of screen height a row aims for 90 points, below that for 65.
  const bool tall = platform::ui::Screen::mainScreen().bounds().size.height >= 568;
  const auto grid = gridSizeFor(width, height, availableSessionStats_.size(), tall);
  if (collectionViewLayout->itemSize() != grid.itemSize)
    collectionViewLayout->setItemSize(grid.itemSize);
  // New item sizes move every entry, so the focused one is brought back to the centre.
  if (focusedIndex_)
    availableSessionStatsCollectionView->scrollToItemAtIndexPath(
        *focusedIndex_, platform::ui::kCollectionViewScrollPositionCenteredHorizontally, true);
}

void VXAvailableSessionStatsView::setupWithAvailableSessionStats(const VXSessionStatMap& stats) {
  // The map is copied but its entries are pointers, so a selected flag changed on a shared entry
  // shows at the next reload.
  availableSessionStats_ = stats;
  // The picker owns the grid, so the grid is given only a weak pointer back.
  std::weak_ptr<VXAvailableSessionStatsView> weak =
      std::static_pointer_cast<VXAvailableSessionStatsView>(sharedView());
  availableSessionStatsCollectionView->setDataSource(weak);
  availableSessionStatsCollectionView->setDelegate(weak);
  setItemSizes();
  availableSessionStatsCollectionView->reloadData();
}

// Expects the item number of a catalogue entry. It is remembered so that a later resize can centre
// the same entry again.
void VXAvailableSessionStatsView::updateCollectionViewWithIndex(std::int64_t index) {
  focusedIndex_ = IndexPath::forItem(static_cast<int>(index), 0);
  availableSessionStatsCollectionView->scrollToItemAtIndexPath(
      *focusedIndex_, platform::ui::kCollectionViewScrollPositionCenteredHorizontally, true);
  availableSessionStatsCollectionView->reloadData();
}

int VXAvailableSessionStatsView::collectionViewNumberOfItemsInSection(platform::ui::CollectionView&,
                                                                      int) {
  // Cells look up their entry by item number, so the map's keys must run from 0 without gaps: five
  // entries need keys 0 to 4.
  return static_cast<int>(availableSessionStats_.size());
}

std::shared_ptr<platform::ui::CollectionViewCell>
VXAvailableSessionStatsView::collectionViewCellForItemAtIndexPath(
    platform::ui::CollectionView& view,
    const IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<VXSessionStatsSettingsCollectionViewCell>(
      view.dequeueReusableCellWithReuseIdentifierForIndexPath(
          VXSessionStatsSettingsCollectionViewCell::kIdentifier, path));
  auto it = availableSessionStats_.find(path.item());
  if (!cell || it == availableSessionStats_.end())
    return cell;
  const auto& stat = *it->second;
  // The look follows the entry's own flag, not the grid's selection, so it survives reloads and
  // cell reuse.
  cell->setSelected(stat.selected);
  const std::string title = stat.shortTitle.value_or(stat.title);
  if (cell->titleLabel->text() != title)
    cell->titleLabel->setText(title);
  auto sheet = activitySheet();
  if (stat.selected)
    setImageNamed(*cell->iconImageView, stat.iconName, activityColor(sheet->tintColor()));
  else
    setImageNamed(*cell->iconImageView, stat.iconName, activityColor(sheet->colorGrey()), false);
  return cell;
}

void VXAvailableSessionStatsView::collectionViewDidSelectItemAtIndexPath(
    platform::ui::CollectionView&,
    const IndexPath& path) {
  auto it = availableSessionStats_.find(path.item());
  if (it == availableSessionStats_.end())
    return;
  // The controller acts before the reload below, so the cells are redrawn with the flags it leaves
  // behind. Without a controller a tap only moves the focus.
  if (statController_)
    statController_->replaceSelectedVisibleSessionStatWithSessionStat(it->second);
  updateCollectionViewWithIndex(path.item());
}
