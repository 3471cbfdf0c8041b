/*
 * Stacks a statistics view over a title line, on a blur and closed by a hairline. The constructor
 * builds the views, layoutSubviews places them from the current bounds, and applyStyle adds the
 * blur, fonts and colours in a separate step. Titles are set directly or inside a cross-fade, and
 * the title's position can be converted for a caller that tracks what lies beneath it.
 */
#include "src/screens/history/vx_history_section_header_view.h"

#include "src/screens/history/vx_history_parts.h"
#include "src/screens/history/vx_history_statistics.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Color;
using platform::graphics::Rect;

VXHistorySectionHeaderView::VXHistorySectionHeaderView(const Rect& frame) : View(frame) {
  blurWrapper_ = std::make_shared<platform::ui::View>(bounds());
  statistics_ = std::make_shared<VXHistoryStatisticsView>(Rect(0, 0, frame.width(), kSumsHeight));
  // Called once the view is owned by a shared pointer, because initialize hands out pointers to
  // the view itself as delegate and event target.
  statistics_->initialize();
  dateLabel_ = std::make_shared<platform::ui::Label>();
  countLabel_ = std::make_shared<platform::ui::Label>();
  countLabel_->setTextAlignment(platform::ui::TextAlignment::Right);
  hairline_ = std::make_shared<VXHairlineView>();
  // Added first so that it lies behind everything else.
  addSubview(blurWrapper_);
  addSubview(statistics_);
  addSubview(dateLabel_);
  addSubview(countLabel_);
  addSubview(hairline_);
}

void VXHistorySectionHeaderView::layoutSubviews() {
  View::layoutSubviews();
  const Rect b = bounds();
  auto place = [](platform::ui::View& v, Rect r) {
    // A frame that is already right is not set again, so a repeated layout pass does not touch the
    // subviews.
    if (v.frame() != r)
      v.setFrame(r);
  };
  place(*blurWrapper_, b);
  place(*statistics_, Rect(0, 0, b.width(), kSumsHeight));
  // At width 375 the date runs from 10 to 197.5 and the count from 177.5 to 365. Each keeps 10
  // points from its edge, and the boxes share 20 points in the middle.
  place(*dateLabel_, Rect(10, kSumsHeight, b.width() / 2, b.height() - kSumsHeight));
  place(*countLabel_,
        Rect(b.width() / 2 - 10, kSumsHeight, b.width() / 2, b.height() - kSumsHeight));
  place(*hairline_, Rect(0, b.height() - 1, b.width(), 1));
}

void VXHistorySectionHeaderView::applyStyle() {
  // The static blur of current systems.
  statistics_->setBackgroundColor(Color::clearColor());
  blurWrapper_->setBackgroundColor(Color::clearColor());
  auto blur = std::make_shared<VXBlurView>(blurWrapper_->bounds());
  // The blur follows its wrapper's size through this mask, as layoutSubviews places only the
  // wrapper.
  blur->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                            platform::ui::kAutoresizingFlexibleHeight);
  blurWrapper_->addSubview(blur);
  auto sheet = VXStyleSheet::globalStyleSheet();
  // Without a sheet the blur is in place, but fonts and hairline colour stay at their defaults.
  if (!sheet)
    return;
  setStyleSheetFont(*dateLabel_,
                    sheet->fontWithSize(VXFontSizeSmall, VXFontWeightMedium,
                                        historySheetColor(sheet->tintColor(), Color::blueColor())));
  setStyleSheetFont(*countLabel_, sheet->fontSubline());
  hairline_->setBackgroundColor(sheet->tableCellSeparatorColor());
}

void VXHistorySectionHeaderView::setTitles(const std::string& date, const std::string& count) {
  dateLabel_->setText(date);
  countLabel_->setText(count);
}

void VXHistorySectionHeaderView::crossFadeTitles(std::function<void()> update) {
  // The animation blocks hold the labels themselves and not the header, so they stay valid if the
  // header goes away midway.
  auto date = dateLabel_;
  auto count = countLabel_;
  platform::ui::View::animateWithDuration(
      0.25,
      [date, count] {
        date->setAlpha(0);
        count->setAlpha(0);
      },
      [date, count, update = std::move(update)](bool) {
        // Runs while the labels are transparent, so the change of text is not seen. The finished
        // flag is ignored: an interrupted fade still updates the titles and brings them back.
        if (update)
          update();
        platform::ui::View::animateWithDuration(0.25, [date, count] {
          date->setAlpha(1);
          count->setAlpha(1);
        });
      });
}

platform::graphics::Point VXHistorySectionHeaderView::titlePointInView(
    const platform::ui::View* view) const {
  // The frame is in this view's coordinates, so the header must have been laid out. At height 161
  // the label is 30 high and the point is (10, 146) before conversion.
  const Rect label = dateLabel_->frame();
  return convertPointToView({label.minX(), label.midY()}, view);
}
