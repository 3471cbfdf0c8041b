/*
 * Builds a bar that shows one item in full, with icon and title, and the others as icon cells, and
 * swaps two of them on a tap. The item list is not reordered by a swap: the tag of a view is the
 * index of the item it shows, and a swap exchanges tags, icons and the title. reloadItemViews
 * discards the item views and builds them anew with item 0 in the main place; new items and a new
 * separator colour both go through it. The fades share one helper, whose completion starts the
 * second half of a swap.
 */
#include "src/screens/sessiondetail/vx_accordion_view.h"

#include <algorithm>
#include <cmath>

#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::View;

// The block captures the views by value, so their shared pointers keep them alive for as long as
// the animation holds the block. The completion may be empty, and it is tested because calling an
// empty std::function throws.
void fadeAccordionContent(std::vector<std::shared_ptr<View>> views,
                          double alpha,
                          float duration,
                          VXFadeCompletion completion) {
  View::animateWithDuration(
      duration,
      [views, alpha] {
        for (auto& v : views)
          v->setAlpha(alpha);
      },
      [completion = std::move(completion)](bool finished) {
        if (completion)
          completion(finished);
      });
}

// Icon cell.

VXAccordionIconView::VXAccordionIconView(const Rect& frame)
    : View(frame),
      iconView_(std::make_shared<platform::ui::ImageView>(
          Rect(0, 0, frame.size.width, frame.size.height))),
      separatorView_(
          std::make_shared<VXHairlineView>(Rect(frame.size.width - 1, 0, 1, frame.size.height))) {
  iconView_->setContentMode(platform::ui::ContentMode::Center);
  iconView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                 platform::ui::kAutoresizingFlexibleHeight);
  addSubview(iconView_);
  // A flexible left margin with a fixed width keeps the line on the right edge when the cell is
  // resized.
  separatorView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleLeftMargin |
                                      platform::ui::kAutoresizingFlexibleHeight);
  addSubview(separatorView_);
}

void VXAccordionIconView::setIcon(VXAccordionImage icon) {
  // The copy has to come first, because the move on the next line leaves the parameter empty.
  icon_ = icon;
  iconView_->setImage(std::move(icon));
}

void VXAccordionIconView::setSeparatorColor(std::optional<Color> color) {
  separatorView_->setBackgroundColor(color);
}

void VXAccordionIconView::setSeparatorHidden(bool hidden) {
  separatorView_->setHidden(hidden);
}

void VXAccordionIconView::fadeContentInWithDuration(float duration, VXFadeCompletion completion) {
  fadeAccordionContent({iconView_}, 1, duration, std::move(completion));
}

void VXAccordionIconView::fadeContentOutWithDuration(float duration, VXFadeCompletion completion) {
  fadeAccordionContent({iconView_}, 0, duration, std::move(completion));
}

// Main item.

VXAccordionIconTitleView::VXAccordionIconTitleView(const Rect& frame) : View(frame) {
  initializeSeparatorView();
  initializeIconView();
  initializeTitleLabel();
}

void VXAccordionIconTitleView::initializeSeparatorView() {
  const Rect b = bounds();
  separatorView_ = std::make_shared<VXHairlineView>(Rect(b.size.width - 1, 0, 1, b.size.height));
  separatorView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleLeftMargin |
                                      platform::ui::kAutoresizingFlexibleHeight);
  addSubview(separatorView_);
}

void VXAccordionIconTitleView::initializeIconView() {
  iconView_ = std::make_shared<platform::ui::ImageView>();
  iconView_->setContentMode(platform::ui::ContentMode::Center);
  // The separator is already a subview at this point, so index 0 places the icon beneath it.
  insertSubviewAtIndex(iconView_, 0);
}

void VXAccordionIconTitleView::initializeTitleLabel() {
  titleLabel_ = std::make_shared<platform::ui::Label>();
  titleLabel_->setTextColor(Color::blackColor());
  addSubview(titleLabel_);
}

// The icon 12 points from the left edge, the title 8 points after it and at least
// 10 points from the right edge, both centred vertically.
void VXAccordionIconTitleView::layoutSubviews() {
  View::layoutSubviews();
  const Rect b = bounds();
  const platform::graphics::Size icon = iconView_->intrinsicContentSize();
  // Clamping at 0 keeps a negative intrinsic size out of the frame. An icon without width still
  // leaves the title a valid start at 12 + 0 + 8 = 20.
  const double iw = std::max(0.0, icon.width), ih = std::max(0.0, icon.height);
  // Rounding keeps the origin on whole points: a 19-point icon in a 44-point bar gives 12.5, which
  // becomes 13.
  const Rect iconFrame(12, std::round((b.size.height - ih) / 2), iw, ih);
  // The frame is written only if it differs, so a layout pass with unchanged sizes leaves the icon
  // alone. The title below follows the same rule.
  if (iconView_->frame() != iconFrame)
    iconView_->setFrame(iconFrame);
  const platform::graphics::Size text = titleLabel_->intrinsicContentSize();
  const double x = iconFrame.origin.x + iw + 8;
  // With a 20-point icon, x is 40. In a 200-point view that leaves 150 points, so a 180-point text
  // is cut to 150 and a 90-point text keeps its 90. The outer max gives width 0 when the view is
  // too narrow for any title.
  const double w = std::max(0.0, std::min(text.width, b.size.width - 10 - x));
  const Rect titleFrame(x, std::round((b.size.height - text.height) / 2), w, text.height);
  if (titleLabel_->frame() != titleFrame)
    titleLabel_->setFrame(titleFrame);
}

void VXAccordionIconTitleView::setSeparatorHidden(bool hidden) {
  separatorHidden_ = hidden;
  separatorView_->setHidden(hidden);
}

void VXAccordionIconTitleView::setIcon(VXAccordionImage icon) {
  icon_ = icon;
  iconView_->setImage(std::move(icon));
  // The title starts after the icon, so a new icon width moves the title as well and both need a
  // new layout.
  setNeedsLayout();
}

void VXAccordionIconTitleView::setTitle(std::string title) {
  title_ = title;
  titleLabel_->setText(std::move(title));
  setNeedsLayout();
}

void VXAccordionIconTitleView::setTitleFont(std::optional<VXStyleSheetFont> font) {
  titleFont_ = font;
  setStyleSheetFont(*titleLabel_, font);
  setNeedsLayout();
}

void VXAccordionIconTitleView::setSeparatorColor(std::optional<Color> color) {
  separatorColor_ = color;
  separatorView_->setBackgroundColor(color);
}

void VXAccordionIconTitleView::fadeContentInWithDuration(float duration,
                                                         VXFadeCompletion completion) {
  fadeAccordionContent({iconView_, titleLabel_}, 1, duration, std::move(completion));
}

void VXAccordionIconTitleView::fadeContentOutWithDuration(float duration,
                                                          VXFadeCompletion completion) {
  fadeAccordionContent({iconView_, titleLabel_}, 0, duration, std::move(completion));
}

// The bar.

VXAccordionView::VXAccordionView(const Rect& frame)
    : View(frame), separatorColor_(Color::blackColor()) {
  setBackgroundColor(Color::clearColor());
  const Rect b = bounds();
  blurView_ = std::make_shared<VXBlurView>(b);
  blurView_->setBackgroundColor(Color::clearColor());
  blurView_->setBlurTintColor(Color::clearColor());
  blurView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                 platform::ui::kAutoresizingFlexibleHeight);
  // The order of adding is the drawing order: blur at the back, then the item container, then the
  // horizontal lines on top.
  addSubview(blurView_);
  itemViewContainer_ = std::make_shared<View>(b);
  itemViewContainer_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                          platform::ui::kAutoresizingFlexibleHeight);
  addSubview(itemViewContainer_);
  initializeHorizontalSeparators();
  // datasource_ is still empty here, so the call returns before sharedAs and asks for no shared
  // pointer to an object under construction.
  reloadItemViews();
}

void VXAccordionView::initializeHorizontalSeparators() {
  const Rect b = bounds();
  topSeparator_ = std::make_shared<VXHairlineView>(Rect(0, 0, b.size.width, 1));
  topSeparator_->setDisableOriginAdjustment(true);
  topSeparator_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                     platform::ui::kAutoresizingFlexibleBottomMargin);
  bottomSeparator_ = std::make_shared<VXHairlineView>(Rect(0, b.size.height - 1, b.size.width, 1));
  bottomSeparator_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                        platform::ui::kAutoresizingFlexibleTopMargin);
  for (auto& line : {topSeparator_, bottomSeparator_}) {
    line->setBackgroundColor(separatorColor_);
    addSubview(line);
  }
}

void VXAccordionView::setDatasource(std::vector<std::shared_ptr<VXAccordionItem>> items) {
  datasource_ = std::move(items);
  reloadItemViews();
}

void VXAccordionView::setSeparatorColor(Color color) {
  separatorColor_ = color;
  // The reload below touches only the item views, so the two horizontal lines are recoloured by
  // hand. The reload also puts item 0 back in the main place, undoing earlier swaps.
  topSeparator_->setBackgroundColor(color);
  bottomSeparator_->setBackgroundColor(color);
  reloadItemViews();
}

void VXAccordionView::reloadItemViews() {
  // The loop runs over a copy of the list, because removing a view changes the container's own
  // list during the iteration.
  for (auto sub : std::vector<std::shared_ptr<View>>(itemViewContainer_->subviews()))
    sub->removeFromSuperview();
  // Both fields are reset before the check for an empty list, so that mainItem() is null when
  // there is nothing to show and the flag cannot stay set from a swap of discarded views.
  mainItem_.reset();
  animationInProgress_ = false;
  const int n = static_cast<int>(datasource_.size());
  // An empty list leaves the bar empty: there is no item 0 to show.
  if (n == 0)
    return;
  const double h = bounds().size.height;
  double x = itemViewContainer_->bounds().size.width;
  std::weak_ptr<VXAccordionView> weakSelf = sharedAs<VXAccordionView>();
  // Cells are placed from the right edge inwards, last item first. With four items in a 320-point
  // bar, items 3, 2 and 1 start at 275, 230 and 185, and the main item gets the remaining 185
  // points. A single item skips the loop and takes the full width.
  for (int i = n - 1; i >= 1; --i) {
    x -= kIconCellWidth;
    auto cell = std::make_shared<VXAccordionIconView>(Rect(x, 0, kIconCellWidth, h));
    cell->setIcon(datasource_[i]->icon);
    cell->setSeparatorColor(separatorColor_);
    // The last item's cell ends at the edge of the bar, where a dividing line would separate
    // nothing.
    cell->setSeparatorHidden(i == n - 1);
    cell->setTag(i);
    // The handler holds the bar weakly. The bar owns the container and through it the cells, so a
    // strong capture would close an ownership cycle.
    cell->addGestureRecognizer(
        std::make_shared<platform::ui::TapGestureRecognizer>([weakSelf](auto& recognizer) {
          if (auto self = weakSelf.lock())
            self->itemTapped(recognizer);
        }));
    itemViewContainer_->addSubview(cell);
  }
  auto main = std::make_shared<VXAccordionIconTitleView>(Rect(0, 0, x, h));
  main->setIcon(datasource_[0]->icon);
  main->setTitle(datasource_[0]->title);
  // The strip is blurred over the map: the dark grey reads on any map under it.
  main->setTitleFont(VXStyleSheet::globalStyleSheet()->fontWithSize(
      3, 2,
      VXStyleSheet::globalStyleSheet()->fontColorGreyDark().value_or(Color::darkGrayColor())));
  main->setTag(0);
  main->setSeparatorColor(separatorColor_);
  mainItem_ = main;
  itemViewContainer_->addSubview(main);
}

void VXAccordionView::itemTapped(platform::ui::GestureRecognizer& recognizer) {
  // A recognizer without a view, or on a view other than an icon cell, gives null here and the tap
  // is dropped.
  auto cell = std::dynamic_pointer_cast<VXAccordionIconView>(
      recognizer.view() ? recognizer.view()->sharedView() : nullptr);
  if (!cell || !mainItem_ || animationInProgress_)
    return;
  const int cellTag = cell->tag(), mainTag = mainItem_->tag();
  // The tags are used as indices into datasource_ below, so both are checked against its current
  // size.
  if (cellTag < 0 || mainTag < 0 || cellTag >= static_cast<int>(datasource_.size()) ||
      mainTag >= static_cast<int>(datasource_.size()))
    return;
  // The flag is set only after the last early return; set sooner, a rejected tap would leave it on
  // and block later taps.
  animationInProgress_ = true;
  // Holding the two items themselves, not their indices, lets the completion finish the swap even
  // if datasource_ has been replaced in the meantime.
  auto tapped = datasource_[cellTag];
  auto shown = datasource_[mainTag];
  auto main = mainItem_;
  std::weak_ptr<VXAccordionView> weakSelf = sharedAs<VXAccordionView>();
  // Both fade-outs last equally long, but only the main item's carries the completion, so the swap
  // runs once per tap.
  cell->fadeContentOutWithDuration(0.3f);
  main->fadeContentOutWithDuration(0.3f,
                                   [weakSelf, main, cell, tapped, shown, cellTag, mainTag](bool) {
                                     main->setIcon(tapped->icon);
                                     main->setTitle(tapped->title);
                                     // If the main item has tag 0 and the tapped cell tag 2, they
                                     // end up as 2 and 0. A second tap on the same cell therefore
                                     // swaps them back.
                                     main->setTag(cellTag);
                                     main->fadeContentInWithDuration(0.2f);
                                     cell->setIcon(shown->icon);
                                     cell->setTag(mainTag);
                                     cell->fadeContentInWithDuration(0.2f);
                                     // The views are kept alive by the capture, but the bar may be
                                     // gone by now, so its flag is touched only after a successful
                                     // lock.
                                     if (auto self = weakSelf.lock())
                                       self->animationInProgress_ = false;
                                   });
}

std::vector<std::shared_ptr<VXAccordionIconView>> VXAccordionView::iconCells() const {
  std::vector<std::shared_ptr<VXAccordionIconView>> out;
  for (const auto& sub : itemViewContainer_->subviews())
    if (auto cell = std::dynamic_pointer_cast<VXAccordionIconView>(sub))
      out.push_back(cell);
  // Subviews are in the order they were added, right to left, so sorting by x is what yields left
  // to right. The cast above has already left out the main item.
  std::sort(out.begin(), out.end(),
            [](const auto& a, const auto& b) { return a->frame().origin.x < b->frame().origin.x; });
  return out;
}
