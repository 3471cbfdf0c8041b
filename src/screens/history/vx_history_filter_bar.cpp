/*
 * Runs the segmented bar that selects the history's filter: its colours, titles, and sliding in
 * and out. Showing or hiding only changes bottom_ and asks the root view for a layout; the
 * position itself comes from frameIn, which the layout has to apply.
 */
#include "src/screens/history/vx_history_filter_bar.h"

#include "src/screens/history/cells/vx_history_texts.h"
#include "src/screens/history/vx_history_list_model.h"
#include "src/screens/history/vx_history_parts.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Color;
using platform::graphics::Rect;

VXHistoryFilterBar::VXHistoryFilterBar(double width)
    : view_(std::make_shared<VXHistorySegmentView>(Rect(0, 0, width, kHeight))) {
  view_->initializeUI();
  view_->setHidden(true);
}

void VXHistoryFilterBar::style(std::int64_t filterType,
                               std::weak_ptr<VXHistorySegmentViewDelegate> delegate) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color tint =
      historySheetColor(sheet ? sheet->tintColor() : std::nullopt, Color::blueColor());
  view_->setSeparatorColor(historySheetColor(
      sheet ? sheet->tableCellSeparatorColor() : std::nullopt, Color::lightGrayColor()));
  view_->setSelectedColor(tint);
  view_->setSelectedTextColor(Color::whiteColor());
  view_->setTextColor(tint);
  view_->setSelectedIndex(
      static_cast<int>(VXHistoryListModel::indexForHistoryFilterType(filterType)));
  view_->setDelegate(std::move(delegate));
}

void VXHistoryFilterBar::localize() {
  // Titles follow the button tags, which start at 1: tag 1 is "Week" and tag 4 is "All".
  static constexpr const char* kTitles[] = {"Week", "Month", "Year", "All"};
  for (int tag = 1; tag <= 4; ++tag)
    if (auto button = view_->buttonWithTag(tag))
      button->setTitle(historyLocalized(kTitles[tag - 1]), platform::ui::kControlStateNormal);
}

void VXHistoryFilterBar::show(bool show, const std::shared_ptr<platform::ui::View>& root) {
  // Set before the animation, because the layout inside it has to find the new offset.
  bottom_ = show ? kShownBottom : kHiddenBottom;
  auto relayout = [root] {
    root->setNeedsLayout();
    root->layoutIfNeeded();
  };
  if (show && view_->isHidden()) {
    view_->setHidden(false);
    platform::ui::View::animateWithDuration(0.3, relayout);
  } else if (!show && !view_->isHidden()) {
    // The bar is hidden only once the slide has ended; hiding it earlier would make it vanish at
    // once.
    platform::ui::View::animateWithDuration(0.3, relayout,
                                            [view = view_](bool) { view->setHidden(true); });
  }
}

Rect VXHistoryFilterBar::frameIn(const Rect& bounds) const {
  // bottom_ counts from the lower edge: 0 puts the bar just below the bounds, and -kHeight would
  // make it end flush with them.
  return Rect(0, bounds.height() + bottom_, bounds.width(), kHeight);
}
