/*
 * Keeps one label per tag and flows the labels into lines from left to right. New tags or a new
 * font rebuild the labels, since their sizes change, while colours are set on the existing ones.
 * arrange() serves both placing and measuring, so sizeThatFits() follows the same wrapping as the
 * real layout.
 */
#include "src/uikit/readymade/vx_tag_list_view.h"

#include <algorithm>

#include "platform/graphics/text.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;

VXTagListView::VXTagListView(const Rect& frame)
    : View(frame),
      labelBackgroundColor_(Color::grayColor()),
      textColor_(Color::whiteColor()),
      font_(platform::graphics::Font::systemFontOfSize(13)) {
  setBackgroundColor(Color::clearColor());
}

void VXTagListView::setTags(std::vector<std::string> tags) {
  tags.erase(std::remove(tags.begin(), tags.end(), std::string()), tags.end());
  tags_ = std::move(tags);
  rebuild();
}

void VXTagListView::setLabelBackgroundColor(const Color& c) {
  labelBackgroundColor_ = c;
  for (auto& label : labels_)
    label->setBackgroundColor(c);
}

void VXTagListView::setTextColor(const Color& c) {
  textColor_ = c;
  for (auto& label : labels_)
    label->setTextColor(c);
}

void VXTagListView::setFont(const platform::graphics::Font& f) {
  font_ = f;
  rebuild();
}

// labels_ and tags_ must keep the same order and length, because arrange() measures tags_[i] to
// place labels_[i].
void VXTagListView::rebuild() {
  for (auto& label : labels_)
    label->removeFromSuperview();
  labels_.clear();
  for (auto& text : tags_) {
    auto label = std::make_shared<platform::ui::Label>();
    label->setText(text);
    label->setFont(font_);
    label->setTextColor(textColor_);
    label->setBackgroundColor(labelBackgroundColor_);
    label->setTextAlignment(platform::graphics::TextAlignment::Center);
    label->layer()->setCornerRadius(4);
    label->setClipsToBounds(true);
    addSubview(label);
    labels_.push_back(label);
  }
  fittedSize_ = arrange(bounds().width(), true);
}

Size VXTagListView::arrange(double width, bool apply) const {
  double x = 0, y = 0, lineHeight = 0, widest = 0;
  for (size_t i = 0; i < labels_.size(); ++i) {
    Size text = platform::graphics::sizeWithFont(tags_[i], font_);
    double w = std::ceil(text.width) + 2 * kHorizontalPadding;
    double h = std::ceil(text.height) + 2 * kVerticalPadding;
    // A tag wider than the view gets a line of its own, cut to the width.
    if (width > 0)
      w = std::min(w, width);
    // In a width of 100, tags 40 and 50 wide share a line, ending at 96; a third of 30 would start
    // at 102 and wraps. Checking x > 0 stops the first tag from leaving an empty line above it.
    if (x > 0 && x + w > width) {
      x = 0;
      y += lineHeight + kSpacing;
      lineHeight = 0;
    }
    if (apply)
      labels_[i]->setFrame(Rect(x, y, w, h));
    // Taken before the spacing is added, so the space after a line's last tag does not count.
    widest = std::max(widest, x + w);
    lineHeight = std::max(lineHeight, h);
    x += w + kSpacing;
  }
  if (labels_.empty())
    return {};
  return {widest, y + lineHeight};
}

Size VXTagListView::sizeThatFits(Size size) const {
  // Without a usable width the current one is used, and no label moves.
  return arrange(size.width > 0 ? size.width : bounds().width(), false);
}

void VXTagListView::setFrame(const Rect& r) {
  View::setFrame(r);
  fittedSize_ = arrange(bounds().width(), true);
}

void VXTagListView::layoutSubviews() {
  View::layoutSubviews();
  fittedSize_ = arrange(bounds().width(), true);
}
