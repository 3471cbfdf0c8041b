/*
 * Draws a row of equal slots and turns taps into selections. Items hold weak references to the
 * bars showing them, so a changed title, image, badge or enabled state asks each live bar for a
 * redraw. One touch runs through pressed_: its start records the item, its end compares that with
 * the item under the finger, then selects and tells the delegate. Selecting from code goes through
 * setSelectedItem alone, which redraws without the delegate hearing of it.
 */
#include "platform/ui/tab_bar.h"

#include <algorithm>

#include "platform/graphics/context.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/path.h"
#include "platform/graphics/text.h"

namespace platform::ui {
namespace {

// In a bar 49 points high the image box spans 4 to 34 and the title ends at 47, so a title up to
// 13 points high stays clear of the image.
constexpr double kItemImageSide = 30;
constexpr double kItemImageTop = 4;
constexpr double kItemTitleFontSize = 10;
constexpr double kItemTitleBottom = 2;
constexpr double kBadgeHeight = 18;

}  // namespace

// --- TabBarItem ---

void TabBarItem::setTitle(std::string t) {
  if (title_ == t)
    return;
  title_ = std::move(t);
  changed();
}

void TabBarItem::setImage(std::shared_ptr<const Image> i) {
  if (image_ == i)
    return;
  image_ = std::move(i);
  changed();
}

void TabBarItem::setSelectedImage(std::shared_ptr<const Image> i) {
  if (selected_ == i)
    return;
  selected_ = std::move(i);
  changed();
}

void TabBarItem::setBadgeValue(std::string b) {
  if (badge_ == b)
    return;
  badge_ = std::move(b);
  changed();
}

void TabBarItem::setEnabled(bool e) {
  if (enabled_ == e)
    return;
  enabled_ = e;
  changed();
}

// Expired bars are dropped here, and a bar already listed is not added twice, so giving a bar the
// same items again does not grow the list.
void TabBarItem::addBar(const std::shared_ptr<View>& bar) {
  std::erase_if(bars_, [](const std::weak_ptr<View>& w) { return w.expired(); });
  for (auto& w : bars_)
    if (w.lock() == bar)
      return;
  bars_.push_back(bar);
}

void TabBarItem::changed() {
  auto bars = bars_;  // a redraw may change the list
  for (auto& w : bars)
    if (auto bar = w.lock())
      bar->setNeedsDisplay();
}

// --- TabBar ---

TabBar::TabBar() : TabBar(Rect()) {}

TabBar::TabBar(const Rect& frame) : Bar(frame) {
  setMultipleTouchEnabled(false);
}

TabBar::~TabBar() = default;

AppearanceProxies& TabBar::appearanceProxies() {
  static AppearanceProxies p;
  return p;
}

void TabBar::setItems(std::vector<std::shared_ptr<TabBarItem>> items, bool) {
  items_ = std::move(items);
  // Items can refer to the bar only weakly, so registration is skipped when no shared_ptr owns it,
  // as during construction.
  auto self = weak_from_this().lock();
  for (auto& item : items_)
    if (item && self)
      item->addBar(sharedView());
  if (selected_ && std::find(items_.begin(), items_.end(), selected_) == items_.end())
    selected_.reset();
  // Forgets a touch in progress: lifting the finger after the items were replaced selects nothing,
  // even if the same item is still there.
  pressed_.reset();
  setNeedsDisplay();
}

void TabBar::setSelectedItem(const std::shared_ptr<TabBarItem>& item) {
  if (item && std::find(items_.begin(), items_.end(), item) == items_.end())
    return;
  if (selected_ == item)
    return;
  selected_ = item;
  setNeedsDisplay();
}

Color TabBar::selectedImageTintColor() const {
  if (selectedTint_)
    return *selectedTint_;
  return itemTintColor();
}

void TabBar::setSelectedImageTintColor(std::optional<Color> c) {
  if (selectedTint_ == c)
    return;
  selectedTint_ = c;
  setNeedsDisplay();
}

Color TabBar::unselectedItemColor() {
  return Color::white(146 / 255.0);
}

// Slots split the width evenly and count null entries too. With 4 items in 320 points, w is 80 and
// index 2 covers 160 to 240. An index past the end gives an empty Rect, and the check for no items
// also keeps the division from having a zero divisor.
Rect TabBar::itemFrame(size_t index) const {
  Rect b = bounds();
  if (items_.empty() || index >= items_.size())
    return Rect();
  double w = b.width() / static_cast<double>(items_.size());
  return Rect(b.minX() + w * static_cast<double>(index), b.minY(), w, b.height());
}

std::shared_ptr<TabBarItem> TabBar::itemAtPoint(Point p) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (itemFrame(i).contains(p))
      return items_[i];
  return nullptr;
}

void TabBar::layoutSubviews() {
  Bar::layoutSubviews();
  layoutBackground(0, false);
}

void TabBar::drawItem(graphics::Context& ctx, const TabBarItem& item, const Rect& slot) const {
  // Selection is decided by identity, so two items with equal titles and images are still told
  // apart.
  bool selected = selected_.get() == &item;
  Color color = selected ? selectedImageTintColor() : unselectedItemColor();
  if (!item.isEnabled())
    color = color.withAlphaComponent(color.alpha() * 0.5);
  auto image = selected ? item.selectedImage() : item.image();
  // This full box stands in when there is no image, because the badge below is placed from
  // imageRect either way.
  Rect imageRect(slot.midX() - kItemImageSide / 2, slot.minY() + kItemImageTop, kItemImageSide,
                 kItemImageSide);
  if (image) {
    Size s = image->size();
    // Larger images are capped at the box, smaller ones keep their size and are centred in it. In
    // a slot from 0 to 80 with its top at 0, a 20 x 24 image lands at x 30, y 4 + (30 - 24) / 2 =
    // 7, and its badge starts at x 50 - 6 = 44.
    s.width = std::min(s.width, kItemImageSide);
    s.height = std::min(s.height, kItemImageSide);
    imageRect =
        Rect(slot.midX() - s.width / 2,
             slot.minY() + kItemImageTop + (kItemImageSide - s.height) / 2, s.width, s.height);
    drawTemplateImage(ctx, *image, imageRect, color);
  }
  if (!item.title().empty()) {
    graphics::TextAttributes attrs;
    attrs.font = graphics::Font::systemFontOfSize(kItemTitleFontSize);
    attrs.foregroundColor = color;
    Size ts = graphics::sizeWithAttributes(item.title(), attrs);
    graphics::drawAtPoint(
        ctx, item.title(),
        Point{slot.midX() - ts.width / 2, slot.maxY() - kItemTitleBottom - ts.height}, attrs);
  }
  if (!item.badgeValue().empty()) {
    graphics::TextAttributes attrs;
    attrs.font = graphics::Font::systemFontOfSize(13);
    attrs.foregroundColor = Color::whiteColor();
    Size ts = graphics::sizeWithAttributes(item.badgeValue(), attrs);
    // The minimum width equals the height, so short text gets a circle: text 7 wide gives max(18,
    // 17) = 18, text 20 wide gives a pill of 30.
    double w = std::max(kBadgeHeight, ts.width + 10);
    Rect badge(imageRect.maxX() - 6, slot.minY() + 2, w, kBadgeHeight);
    ctx.setFillColor(Color::rgba(1, 59 / 255.0, 48 / 255.0));
    ctx.fill(graphics::Path::withRoundedRect(badge, kBadgeHeight / 2));
    graphics::drawAtPoint(ctx, item.badgeValue(),
                          Point{badge.midX() - ts.width / 2, badge.midY() - ts.height / 2}, attrs);
  }
}

void TabBar::drawRect(const Rect&) {
  auto ctx = graphics::currentContext();
  if (!ctx)
    return;
  drawBackground(*ctx);
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i])
      drawItem(*ctx, *items_[i], itemFrame(i));
}

void TabBar::touchesBegan(const TouchSet& touches, const Event*) {
  if (touches.empty())
    return;
  auto item = itemAtPoint(touches.front()->locationInView(this));
  // Starting on a disabled item or outside the slots leaves pressed_ null, which makes
  // touchesEnded do nothing.
  pressed_ = item && item->isEnabled() ? item : nullptr;
}

void TabBar::touchesEnded(const TouchSet& touches, const Event*) {
  // The local reference keeps the item alive through the delegate call, which may replace the
  // bar's items.
  auto pressed = std::move(pressed_);
  pressed_.reset();
  if (!pressed || touches.empty() || itemAtPoint(touches.front()->locationInView(this)) != pressed)
    return;
  auto keep = sharedView();  // the delegate may let the bar go
  // The selection changes first, so the delegate already sees the new selectedItem(). It is also
  // told when the tapped item was selected before, since the early return in setSelectedItem does
  // not stop the call below.
  setSelectedItem(pressed);
  if (auto d = delegate())
    d->tabBarDidSelectItem(*this, *pressed);
}

void TabBar::touchesCancelled(const TouchSet&, const Event*) {
  pressed_.reset();
}

}  // namespace platform::ui
