/*
 * Builds, lays out and colours the rows and the header of the statistics table, in code instead of
 * from nib files. registerStatisticsNibs puts builder functions into the shared registry; a
 * builder creates the view, adds its subviews to the content view and links them to weak members.
 * From then on the setters store a value and call updateUI, which applies fonts and colours from
 * the global style sheet, while layoutSubviews derives the frames from the current width. Both
 * views have a one-column mode, in which the second column is emptied or hidden.
 */
#include "src/screens/history/vx_statistic_table_view_cell.h"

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

namespace {

// Colours in the style sheet are optional, so the caller names the one to use when the sheet has
// none.
Color statisticsColor(const std::optional<Color>& c, const Color& fallback) {
  return c.value_or(fallback);
}

// Takes the codes made by compareWhole and compareFloat: 1 gives a green, 2 a red. Without a style
// sheet the result is dark gray whatever the code.
Color comparisonColor(std::int64_t comparison) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (!sheet)
    return Color::darkGrayColor();
  switch (comparison) {
    case 1:
      // The palette's green is too light for text on the table.
      return VXStyleReadableShade(statisticsColor(sheet->colorGreen(), Color::greenColor()),
                                  statisticsColor(sheet->tableBgColor(), Color::whiteColor()));
    case 2:
      return statisticsColor(sheet->colorRed(), Color::redColor());
    // Code 0 (equal) ends here, and so does an unknown code, for instance one read from an
    // archive, which is not range-checked.
    default:
      return statisticsColor(sheet->colorGreyDark(), Color::darkGrayColor());
  }
}

platform::ui::NibContents buildStatisticCell(const std::shared_ptr<platform::Object>&) {
  auto cell = std::make_shared<VXStatisticTableViewCell>(
      platform::ui::TableViewCellStyle::Default, VXStatisticTableViewCell::kReuseIdentifier);
  // Only a starting size: layoutSubviews works from the content view's real bounds.
  cell->setFrame(Rect(0, 0, 375, 52));
  auto icon = std::make_shared<platform::ui::ImageView>();
  // Center keeps the icon at its own size in the middle of its column instead of stretching it.
  icon->setContentMode(platform::ui::ContentMode::Center);
  auto first = std::make_shared<Label>();
  auto second = std::make_shared<Label>();
  auto separator = std::make_shared<platform::ui::View>();
  // The list type is spelled out because the four pointers have different types, from which no
  // common element type could be deduced.
  for (const auto& v :
       std::initializer_list<std::shared_ptr<platform::ui::View>>{icon, first, second, separator})
    cell->contentView()->addSubview(v);
  // These members are weak, so the views live on after this function only because the content view
  // holds them; adding them as subviews must not be dropped.
  cell->iconImageView = icon;
  cell->firstColumnValueLabel = first;
  cell->secondColumnValueLabel = second;
  cell->separatorView = separator;
  platform::ui::NibContents contents;
  contents.view = cell;
  contents.topLevelObjects = {cell};
  return contents;
}

platform::ui::NibContents buildStatisticHeader(const std::shared_ptr<platform::Object>&) {
  auto header =
      std::make_shared<VXStatisticTableHeaderView>(VXStatisticTableHeaderView::kReuseIdentifier);
  header->setFrame(Rect(0, 0, 375, 52));
  auto bg = std::make_shared<platform::ui::View>();
  auto firstPeriod = std::make_shared<Label>();
  auto secondPeriod = std::make_shared<Label>();
  auto firstCount = std::make_shared<Label>();
  auto secondCount = std::make_shared<Label>();
  // Added before the labels so that it lies behind them; added later it would cover their texts.
  header->contentView()->addSubview(bg);
  for (const auto& l : {firstPeriod, secondPeriod, firstCount, secondCount})
    header->contentView()->addSubview(l);
  header->bgView = bg;
  header->firstColumnPeriodLabel = firstPeriod;
  header->secondColumnPeriodLabel = secondPeriod;
  header->firstColumnActivitiesLabel = firstCount;
  header->secondColumnActivitiesLabel = secondCount;
  platform::ui::NibContents contents;
  contents.view = header;
  contents.topLevelObjects = {header};
  return contents;
}

// The screen's nib is an empty view with a starting size and no subviews.
platform::ui::NibContents buildPlainScreen(const std::shared_ptr<platform::Object>&) {
  platform::ui::NibContents contents;
  contents.view = std::make_shared<platform::ui::View>(Rect(0, 0, 375, 603));
  return contents;
}

// Columns of a page: icon, previous value, current value.
constexpr double kIconColumn = VXStatisticTableViewCell::kIconColumnWidth;

}  // namespace

// Can be called again, by several screens: a name that already has a builder keeps it, so the cell
// and header are registered once and just the new screen name is added.
void registerStatisticsNibs(const char* screenNibName) {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(VXStatisticTableViewCell::kNibName))
    registry.registerNib(VXStatisticTableViewCell::kNibName, buildStatisticCell);
  if (!registry.hasNib(VXStatisticTableHeaderView::kNibName))
    registry.registerNib(VXStatisticTableHeaderView::kNibName, buildStatisticHeader);
  if (!registry.hasNib(screenNibName))
    registry.registerNib(screenNibName, buildPlainScreen);
}

// --- cell -------------------------------------------------------------------------------------

void VXStatisticTableViewCell::awakeFromNib() {
  TableViewCell::awakeFromNib();
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (!sheet)
    return;
  setBackgroundColor(sheet->cardBgColor());
  contentView()->setBackgroundColor(sheet->cardBgColor());
  // The first column's font is set once here because its grey does not depend on the item; the
  // second column's colour follows the comparison and is set in updateUI.
  if (auto l = firstColumnValueLabel.lock())
    setStyleSheetFont(
        *l, sheet->fontWithSize(VXFontSizeMedium, VXFontWeightMedium,
                                statisticsColor(sheet->colorGreyDark(), Color::darkGrayColor())));
  setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
}

void VXStatisticTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const Rect b = contentView()->bounds();
  // At a width of 375 a column is (375 - 85) / 2 = 145. The first value then spans 85 to 220 and
  // the second 230 to 365, the 10 taken off being the gap after each.
  const double column = (b.width() - kIconColumn) / 2;
  // Skips a view that is gone and leaves an unchanged frame alone, so repeated layout passes do no
  // needless work.
  auto place = [](const auto& weak, Rect r) {
    if (auto v = weak.lock())
      if (v->frame() != r)
        v->setFrame(r);
  };
  place(iconImageView, Rect(0, 0, kIconColumn, b.height()));
  place(firstColumnValueLabel, Rect(kIconColumn, 0, column - 10, b.height()));
  place(secondColumnValueLabel, Rect(kIconColumn + column, 0, column - 10, b.height()));
}

// A null item is allowed: updateUI then clears the texts and the icon, so a reused cell shows
// nothing of its former row.
void VXStatisticTableViewCell::setStatisticItem(std::shared_ptr<VXStatisticItem> item) {
  item_ = std::move(item);
  updateUI();
}

// May come before or after setStatisticItem, since both store their value and redraw from the
// whole stored state.
void VXStatisticTableViewCell::setOneColumnOnly(bool one) {
  oneColumnOnly_ = one;
  updateUI();
}

void VXStatisticTableViewCell::updateUI() {
  auto first = firstColumnValueLabel.lock();
  auto second = secondColumnValueLabel.lock();
  // Without both labels nothing is drawn, but the item and the mode are already stored for the
  // next call.
  if (!first || !second)
    return;
  auto sheet = VXStyleSheet::globalStyleSheet();
  // The single column shows the current value, not the old one, and the second text is emptied so
  // that a reused cell does not keep it.
  if (oneColumnOnly_) {
    first->setText(item_ && item_->currentValue ? *item_->currentValue : "");
    second->setText("");
  } else {
    first->setText(item_ && item_->oldValue ? *item_->oldValue : "");
    second->setText(item_ && item_->currentValue ? *item_->currentValue : "");
    // Set on each update, because a reused cell would otherwise keep the colour of the row it
    // showed before.
    if (sheet)
      setStyleSheetFont(
          *second, sheet->fontWithSize(VXFontSizeMedium, VXFontWeightMedium,
                                       comparisonColor(item_ ? item_->statisticComparison : 0)));
  }
  // The image is set even when it is null, which removes the old icon from a reused cell. The
  // sessions row, for one, has no icon name.
  if (auto icon = iconImageView.lock()) {
    std::shared_ptr<const platform::graphics::Image> image;
    if (item_ && item_->iconName && sheet)
      image = imageNamed(*item_->iconName,
                         statisticsColor(sheet->colorGreyDark(), Color::darkGrayColor()));
    icon->setImage(image);
  }
}

// --- header -----------------------------------------------------------------------------------

void VXStatisticTableHeaderView::awakeFromNib() {
  TableViewHeaderFooterView::awakeFromNib();
  // The header starts out neutral, with two columns and code 0, until the setters say otherwise.
  comparison_ = 0;
  oneColumnOnly_ = false;
  updateUI();
}

void VXStatisticTableHeaderView::layoutSubviews() {
  TableViewHeaderFooterView::layoutSubviews();
  const Rect b = contentView()->bounds();
  const double column = (b.width() - kIconColumn) / 2;
  auto place = [](const auto& weak, Rect r) {
    if (auto v = weak.lock())
      if (v->frame() != r)
        v->setFrame(r);
  };
  place(bgView, b);
  place(firstColumnPeriodLabel, Rect(kIconColumn, 6, column - 10, 22));
  // The width comes from updateUI. In one-column mode it is 198, so at 375 the label runs from 85
  // to 283, past the second column's start at 230; that column's labels are hidden then.
  place(firstColumnActivitiesLabel, Rect(kIconColumn, 27, firstCountWidth_, 18));
  place(secondColumnPeriodLabel, Rect(kIconColumn + column, 6, column - 10, 22));
  place(secondColumnActivitiesLabel, Rect(kIconColumn + column, 27, column - 10, 18));
}

void VXStatisticTableHeaderView::setOneColumnOnly(bool one) {
  oneColumnOnly_ = one;
  updateUI();
}

void VXStatisticTableHeaderView::setStatisticComparison(std::int64_t comparison) {
  comparison_ = comparison;
  updateUI();
}

// Sets fonts, colours, visibility and the first count's width, but no texts: whoever fills the
// header must set those on the labels.
void VXStatisticTableHeaderView::updateUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  // Reset before the addition below, so repeated calls give 90 + 108 = 198 and do not keep
  // growing.
  firstCountWidth_ = 90;
  const Color dark = sheet ? statisticsColor(sheet->colorGreyDark(), Color::darkGrayColor())
                           : Color::darkGrayColor();
  if (oneColumnOnly_) {
    firstCountWidth_ += 108;
  } else if (sheet) {
    if (auto l = firstColumnPeriodLabel.lock())
      setStyleSheetFont(*l, sheet->fontWithSize(VXFontSizeLarge, VXFontWeightMedium, dark));
    if (auto l = firstColumnActivitiesLabel.lock())
      setStyleSheetFont(*l, sheet->fontWithSize(VXFontSizeSmall, VXFontWeightRegular, dark));
  }
  // Only the second activity count takes this colour; the period names and the first count stay
  // grey.
  const Color comparison = comparisonColor(comparison_);
  if (sheet)
    if (auto l = secondColumnPeriodLabel.lock())
      setStyleSheetFont(*l, sheet->fontWithSize(VXFontSizeLarge, VXFontWeightMedium, dark));
  if (auto l = secondColumnPeriodLabel.lock())
    l->setHidden(oneColumnOnly_);
  if (auto l = secondColumnActivitiesLabel.lock()) {
    l->setHidden(oneColumnOnly_);
    if (!oneColumnOnly_ && sheet)
      setStyleSheetFont(*l, sheet->fontWithSize(VXFontSizeSmall, VXFontWeightRegular, comparison));
  }
  // The two-column branch above was passed over in this mode, so the first column gets its fonts
  // here.
  if (oneColumnOnly_ && sheet) {
    if (auto l = firstColumnPeriodLabel.lock())
      setStyleSheetFont(*l, sheet->fontWithSize(VXFontSizeLarge, VXFontWeightMedium, dark));
    if (auto l = firstColumnActivitiesLabel.lock())
      setStyleSheetFont(*l, sheet->fontWithSize(VXFontSizeSmall, VXFontWeightRegular, dark));
  }
  // The new width has no effect until layoutSubviews runs, so a layout pass is asked for.
  setNeedsLayout();
}
