/*
 * Draws, lays out and tracks taps for the bars at the top and bottom of a screen. A value is
 * looked up on the bar first, then in the proxies of its kind merged from the nearest container
 * outwards, then in a built-in default. Layout must run before drawing: it creates the background
 * views and stores how far the background reaches up, which drawing reads back. A subclass
 * supplies drawn items with their frames, and the shared code uses that one list for hit testing
 * and for describing items. A press is kept from touch down to lift, and the action runs last.
 * Live bars are also kept in a global list, so a change to an item can mark them all.
 */
#include "platform/ui/navigation_bar.h"

#include <algorithm>

#include "platform/foundation/bundle.h"
#include "platform/graphics/image_context.h"
#include "platform/ui/controls/bar_button_items.h"
#include "platform/ui/navigation_bar_title.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {
namespace {

// Copies a value only into an empty slot, so whichever source is merged first wins.
template <typename T>
void fill(std::optional<T>& into, const std::optional<T>& from) {
  if (!into && from)
    into = from;
}

// Call from the most to the least specific source. noBarTint works as a set value: if a near proxy
// has it and a farther one has a red tint, the red is skipped and the result has no tint. If one
// proxy has both, its tint is taken first and its noBarTint is then ignored. Title attributes move
// as a whole, so a font from one proxy is never combined with a colour from another.
void merge(BarAppearance& into, const BarAppearance& from) {
  if (!into.noBarTint)
    fill(into.barTintColor, from.barTintColor);
  if (!into.barTintColor && from.noBarTint)
    into.noBarTint = true;
  fill(into.tintColor, from.tintColor);
  fill(into.titleTextAttributes, from.titleTextAttributes);
  fill(into.translucent, from.translucent);
  if (!into.backIndicatorImage)
    into.backIndicatorImage = from.backIndicatorImage;
  if (!into.backgroundImage)
    into.backgroundImage = from.backgroundImage;
  if (!into.shadowImage)
    into.shadowImage = from.shadowImage;
}

// The phone dims a bar item under a finger to about a fifth.
constexpr double kPressedItemAlpha = 0.2;

// Holds plain pointers without owning the bars; Registration adds and removes them. The vector is
// never destroyed, so a bar destroyed late can still erase itself.
std::vector<Bar*>& liveBars() {
  static auto* bars = new std::vector<Bar*>();  // bars may die during exit
  return *bars;
}

}  // namespace

// Marks every live bar, whether or not it shows the changed item. Both marks are needed: layout
// places custom views, drawing paints the other items.
void detail::barItemsChanged() {
  for (Bar* bar : liveBars()) {
    bar->setNeedsLayout();
    bar->setNeedsDisplay();
  }
}

// Runs while the Bar is still being constructed, so it may only store the pointer; a virtual call
// here would not reach the subclass.
Bar::Registration::Registration(Bar* b) : bar(b) {
  liveBars().push_back(bar);
}

Bar::Registration::~Registration() {
  std::erase(liveBars(), bar);
}

// Works the result out afresh on each call, so a changed proxy counts from the next call. The walk
// starts at the superview, so the bar's own class name is not matched. At each level the view's
// class is tried before its controller and that controller's parents. A controller met again
// higher up changes nothing, because its values are already filled in.
BarAppearance AppearanceProxies::resolve(const View& bar) const {
  BarAppearance out;
  if (!contained_.empty()) {
    for (const View* v = bar.superview(); v; v = v->superview()) {
      if (auto it = contained_.find(v->className()); it != contained_.end())
        merge(out, it->second);
      if (auto* c = v->viewController()) {
        for (ViewController* p = c; p; p = p->parentViewController())
          if (auto it = contained_.find(p->className()); it != contained_.end())
            merge(out, it->second);
      }
    }
  }
  merge(out, general_);
  return out;
}

// The fallback near-white also serves a bar whose proxies resolved to noBarTint, since that leaves
// the colour empty.
Color Bar::barTintColor() const {
  if (barTint_)
    return *barTint_;
  return resolved().barTintColor.value_or(Color::white(0.97));
}

void Bar::setBarTintColor(std::optional<Color> c) {
  if (barTint_ == c)
    return;
  barTint_ = c;
  // Shown now rather than at the next layout, so that a change in an animation block fades.
  if (hairlineView_ && !backgroundImage()) {
    const Color fill = backgroundColorShown();
    setBackgroundColor(fill);
    extensionView_->setBackgroundColor(fill);
  }
  setNeedsLayout();
}

// A bar with neither its own nor a proxy tint uses the tintColor() it has as a view.
Color Bar::itemTintColor() const {
  if (tint_)
    return *tint_;
  if (auto t = resolved().tintColor)
    return *t;
  return tintColor();
}

void Bar::setItemTintColor(std::optional<Color> c) {
  if (tint_ == c)
    return;
  tint_ = c;
  setNeedsDisplay();
}

bool Bar::isTranslucent() const {
  if (translucent_)
    return *translucent_;
  return resolved().translucent.value_or(true);
}

// An unset value differs from both true and false, so setting true on a bar that is translucent by
// default still stores it, and the proxies no longer decide.
void Bar::setTranslucent(bool t) {
  if (translucent_ == t)
    return;
  translucent_ = t;
  setNeedsLayout();
  // Containers lay their content out anew under (or below) the bar.
  if (superview())
    superview()->setNeedsLayout();
}

// Null means unset: clearing the bar's own image brings back the proxy's image, if there is one.
std::shared_ptr<const Image> Bar::backgroundImage() const {
  return background_ ? background_ : resolved().backgroundImage;
}

void Bar::setBackgroundImage(std::shared_ptr<const Image> i) {
  if (background_ == i)
    return;
  background_ = std::move(i);
  setNeedsLayout();
}

std::shared_ptr<const Image> Bar::shadowImage() const {
  return shadow_ ? shadow_ : resolved().shadowImage;
}

void Bar::setShadowImage(std::shared_ptr<const Image> i) {
  if (shadow_ == i)
    return;
  shadow_ = std::move(i);
  setNeedsLayout();
}

// The factor scales the tint's own alpha: an opaque tint shows at 0.92, one at 0.5 shows at 0.46.
Color Bar::backgroundColorShown() const {
  Color c = barTintColor();
  // Without the phone's blur a lighter see-through keeps content under the bar legible.
  return isTranslucent() ? c.withAlphaComponent(c.alpha() * 0.92) : c;
}

namespace {

// The part of a bar's background above the bar: the tint, or the top of the
// background image laid over bar and extension together.
class BarExtensionView : public View {
 public:
  BarExtensionView() { setUserInteractionEnabled(false); }
  // fullHeight is the extension and the bar together. With an extension of 20 and a bar of 44 the
  // image is drawn 64 high from the top of this view, whose 20 points cover its upper part;
  // drawBackground places the same image for the rest.
  void setImage(std::shared_ptr<const Image> image, double fullHeight) {
    if (image_ == image && fullHeight_ == fullHeight)
      return;
    image_ = std::move(image);
    fullHeight_ = fullHeight;
    setNeedsDisplay();
  }
  void drawRect(const Rect&) override {
    auto ctx = graphics::currentContext();
    if (ctx && image_)
      image_->drawInRect(*ctx, Rect(0, 0, bounds().width(), fullHeight_));
  }

 private:
  std::shared_ptr<const Image> image_;
  double fullHeight_ = 0;
};

}  // namespace

// Call this from layoutSubviews. The first call creates the two views at indexes 0 and 1, behind
// the bar's other subviews; later calls only update them.
void Bar::layoutBackground(double extendUp, bool hairlineAtBottom) {
  if (!hairlineView_) {
    extensionView_ = std::make_shared<BarExtensionView>();
    hairlineView_ = std::make_shared<View>();
    hairlineView_->setUserInteractionEnabled(false);
    insertSubviewAtIndex(extensionView_, 0);
    insertSubviewAtIndex(hairlineView_, 1);
  }
  Rect b = bounds();
  auto image = backgroundImage();
  std::optional<Color> fill;
  if (!image)
    fill = backgroundColorShown();
  // The bar paints its share of the image offset by extendUp_, so a new reach needs a repaint just
  // as a new image does.
  if (image && (extendUp != extendUp_ || image != laidOutImage_))
    setNeedsDisplay();
  laidOutImage_ = image;
  extendUp_ = extendUp;
  // Empty when there is an image, so that no tint shows through the image's clear parts.
  setBackgroundColor(fill);
  extensionView_->setFrame(Rect(b.minX(), b.minY() - extendUp, b.width(), extendUp));
  extensionView_->setBackgroundColor(fill);
  // The cast holds because extensionView_ is only ever assigned the BarExtensionView made above.
  static_cast<BarExtensionView&>(*extensionView_).setImage(image, extendUp + b.height());
  // The phone's hairline: half a point of faint black just outside the bar.
  auto shadow = shadowImage();
  // A shadow image replaces the hairline and sets its height; one of zero height leaves no line at
  // all.
  double h = shadow ? shadow->size().height : 0.5;
  hairlineView_->setFrame(Rect(b.minX(), hairlineAtBottom ? b.maxY() : b.minY() - h, b.width(), h));
  // Without a shadow this passes null, which drops an earlier image before the plain colour is
  // set.
  hairlineView_->layer()->setContents(shadow);
  hairlineView_->setBackgroundColor(shadow ? std::nullopt
                                           : std::optional<Color>(Color::white(0, 0.3)));
}

// Uses the reach stored by the last layout. With a reach of 20 and a bar 44 high, the image starts
// at -20 and is 64 high, in line with the part the extension view draws.
void Bar::drawBackground(graphics::Context& ctx) const {
  if (auto image = backgroundImage()) {
    Rect b = bounds();
    image->drawInRect(ctx, Rect(b.minX(), b.minY() - extendUp_, b.width(), b.height() + extendUp_));
  }
}

graphics::TextAttributes Bar::itemTextAttributes(const Color& color) {
  graphics::TextAttributes attrs;
  attrs.font = graphics::Font::systemFontOfSize(17);
  attrs.foregroundColor = color;
  return attrs;
}

void Bar::drawTemplateImage(graphics::Context& ctx,
                            const Image& image,
                            const Rect& r,
                            const Color& color) {
  ctx.saveGState();
  // Masks lie the way a y-up context expects; flip the rectangle onto itself.
  ctx.translateCTM(0, r.minY() + r.maxY());
  // Together with the translation this maps y to minY + maxY - y. For a rectangle from 10 to 30,
  // 10 becomes 30 and 30 becomes 10, so it covers the same place upside down. The translation has
  // to come first, or the rectangle lands elsewhere.
  ctx.scaleCTM(1, -1);
  ctx.setFillColor(color);
  ctx.fillMask(r, image, graphics::MaskMode::Alpha);
  ctx.restoreGState();
}

// The accessibility label wins over the title, and the system item's name is used only when both
// are empty.
std::vector<Bar::ShownItem> Bar::shownItems() const {
  std::vector<ShownItem> out;
  for (auto& [item, frame] : drawnItemFrames()) {
    std::string label = !item->accessibilityLabel.empty() ? item->accessibilityLabel
                        : !std::string(item->title).empty() ? std::string(item->title)
                                                            : systemItemName(*item);
    out.push_back({std::move(label), frame, item->enabled});
  }
  return out;
}

void Bar::drawButtonItem(graphics::Context& ctx,
                         const BarButtonItem& item,
                         const Rect& frame) const {
  if (item.customView)
    return;
  Color color = item.tintColor.value_or(itemTintColor());
  // Disabled is tested before pressed, so the two never multiply. Both scale the colour's own
  // alpha: a tint at 0.5 becomes 0.175 disabled and 0.1 pressed.
  if (!item.enabled)
    color = color.withAlphaComponent(color.alpha() * 0.35);
  else if (pressedInside_ && pressed_.get() == &item)
    color = color.withAlphaComponent(color.alpha() * kPressedItemAlpha);
  if (!item.title.empty()) {
    auto attrs = itemTextAttributes(color);
    if (item.style == BarButtonItemStyle::Done)
      attrs.font = graphics::Font::boldSystemFontOfSize(17);
    // Measured after the bold font is chosen, so the centring fits the text as drawn.
    Size s = graphics::sizeWithAttributes(item.title, attrs);
    graphics::drawAtPoint(ctx, item.title,
                          Point{frame.midX() - s.width / 2, frame.midY() - s.height / 2}, attrs);
  } else if (item.image) {
    Size s = item.image->size();
    drawTemplateImage(
        ctx, *item.image,
        Rect(frame.midX() - s.width / 2, frame.midY() - s.height / 2, s.width, s.height), color);
  } else {
    drawSystemItemGlyph(ctx, item, frame, color);
  }
}

namespace {

bool nearFrame(const Rect& frame, Point p) {
  // The same slack as controls: a finger may wander a little off the item.
  return frame.insetBy(-70, -70).contains(p);
}

}  // namespace

// Only the first touch counts, and the first enabled item containing it wins. The frame is stored
// with the item, so later moves are judged against where the item was at touch down, even if the
// bar is laid out again. A touch on no enabled item goes to View.
void Bar::touchesBegan(const TouchSet& touches, const Event* event) {
  if (touches.empty())
    return;
  Point p = touches.front()->locationInView(this);
  for (auto& [item, frame] : drawnItemFrames()) {
    if (item->enabled && frame.contains(p)) {
      pressed_ = item;
      pressedFrame_ = frame;
      pressedInside_ = true;
      setNeedsDisplay();
      return;
    }
  }
  View::touchesBegan(touches, event);
}

// Leaving the slack area only removes the highlight. pressed_ stays, so a finger that comes back
// lights the item up again.
void Bar::touchesMoved(const TouchSet& touches, const Event* event) {
  if (!pressed_) {
    View::touchesMoved(touches, event);
    return;
  }
  if (touches.empty())
    return;
  bool inside = nearFrame(pressedFrame_, touches.front()->locationInView(this));
  if (inside != pressedInside_) {
    pressedInside_ = inside;
    setNeedsDisplay();
  }
}

void Bar::touchesEnded(const TouchSet& touches, const Event* event) {
  if (!pressed_) {
    View::touchesEnded(touches, event);
    return;
  }
  // The press is cleared before the action runs, so an action that changes the bar finds no press
  // left over. The local pointer keeps the item alive through the call even if the action replaces
  // the bar's items.
  auto item = std::move(pressed_);
  pressed_.reset();
  pressedInside_ = false;
  setNeedsDisplay();
  // Judged by where the finger lifts, not by pressedInside_, so a last jump without a move event
  // still counts correctly. The slack is 70 points on each side: an item spanning x 8 to 60
  // accepts a lift from -62 to 130.
  if (!touches.empty() && nearFrame(pressedFrame_, touches.front()->locationInView(this)))
    itemTapped(*item);
}

// Drops the press without running the action.
void Bar::touchesCancelled(const TouchSet& touches, const Event* event) {
  if (!pressed_) {
    View::touchesCancelled(touches, event);
    return;
  }
  pressed_.reset();
  pressedInside_ = false;
  setNeedsDisplay();
}

// --- NavigationBar ---

AppearanceProxies& NavigationBar::appearanceProxies() {
  // Shared by all navigation bars. Writing to it marks no bar, so a visible bar shows the change
  // when it is next laid out or drawn.
  static AppearanceProxies p;
  return p;
}

// The bar's own attributes replace the proxy's as a whole. If they hold just a colour, the font
// becomes bold 17, not the proxy's font.
graphics::TextAttributes NavigationBar::titleTextAttributes() const {
  graphics::TextAttributes a;
  if (titleAttrs_)
    a = *titleAttrs_;
  else if (auto r = resolved().titleTextAttributes)
    a = *r;
  if (!a.font)
    a.font = graphics::Font::boldSystemFontOfSize(17);
  return a;
}

std::shared_ptr<const Image> NavigationBar::backIndicatorImage() const {
  return backIndicator_ ? backIndicator_ : resolved().backIndicatorImage;
}

void NavigationBar::setItems(std::vector<std::shared_ptr<NavigationItem>> items) {
  // Compares pointers, so the same items with changed contents count as equal and mark nothing
  // here.
  if (items_ == items)
    return;
  items_ = std::move(items);
  setNeedsLayout();
  setNeedsDisplay();
}

std::shared_ptr<NavigationItem> NavigationBar::topItem() const {
  return items_.empty() ? nullptr : items_.back();
}

// The item just below the top: for A, B, C it is B. Null with fewer than two items.
std::shared_ptr<NavigationItem> NavigationBar::backItem() const {
  return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
}

std::string NavigationBar::backButtonTitle() const {
  auto back = backItem();
  if (!back)
    return {};
  // A back item decides the title even when its own title is empty; that gives a back button with
  // only an arrow.
  if (back->backBarButtonItem)
    return back->backBarButtonItem->title;
  if (!back->title.empty())
    return back->title;
  // The system's own word, in the user's language as the app's strings give it.
  auto bundle = Bundle::mainBundle();
  return bundle ? bundle->localizedStringForKey("Back") : std::string("Back");
}

std::optional<Rect> NavigationBar::backButtonFrame() const {
  auto top = topItem();
  // backItem() is tested first because it proves there are two items, so top is not null in the
  // tests after it.
  if (!backItem() || top->hidesBackButton ||
      (!top->leftBarButtonItems.empty() && !top->leftItemsSupplementBackButton))
    return std::nullopt;
  double width = 0;
  if (auto arrow = backIndicatorImage())
    width = arrow->size().width;
  // The gap of 4 is added only between an arrow and a title. An arrow 12 wide and a title 40 wide
  // give 56, so the button spans x 8 to 64.
  if (std::string t = backButtonTitle(); !t.empty())
    width += (width > 0 ? 4 : 0) +
             graphics::sizeWithAttributes(t, itemTextAttributes(itemTintColor())).width;
  if (width <= 0)
    return std::nullopt;
  Rect b = bounds();
  return Rect(8, b.minY(), width, b.height());
}

// The back button is recognised by address, since backButton_ is a placeholder with no action set
// here. When a back action is set it has full charge: this bar's items are left alone, so the
// action must update them.
void NavigationBar::itemTapped(BarButtonItem& item) {
  if (&item != backButton_.get())
    return Bar::itemTapped(item);
  if (backAction_)
    return backAction_();
  if (items_.size() >= 2)
    setItems({items_.begin(), items_.end() - 1});
}

Size NavigationBar::sizeThatFits(Size size) const {
  return Size{size.width, 44};
}

void NavigationBar::setTopAttachedHeight(double h) {
  if (topAttached_ == h)
    return;
  topAttached_ = h;
  setNeedsLayout();
}

std::vector<Bar::ShownItem> NavigationBar::shownItems() const {
  auto out = Bar::shownItems();
  // The back button stands for the item below; it shows that item's back title, or says what
  // its back item is labelled when that shows no title (an arrow only).
  if (auto back = backButtonFrame(); back && !out.empty()) {
    auto below = backItem();
    std::string title = backButtonTitle();
    if (title.empty() && below && below->backBarButtonItem)
      title = below->backBarButtonItem->accessibilityLabel;
    // The front entry is the back button, because drawnItemFrames puts it first whenever
    // backButtonFrame has a value.
    out.front().label = title;
  }
  return out;
}

std::vector<std::pair<BarButtonItemPtr, Rect>> NavigationBar::buttonItemFrames() const {
  std::vector<std::pair<BarButtonItemPtr, Rect>> frames;
  auto top = topItem();
  if (!top)
    return frames;
  Rect b = bounds();
  // No value means the item is skipped and takes neither width nor gap. A custom view keeps its
  // current size unless the item sets a positive width.
  auto size = [&](const BarButtonItem& item) -> std::optional<Size> {
    if (item.customView) {
      Size s = item.customView->bounds().size;
      if (item.width > 0)
        s.width = item.width;
      return s;
    }
    if (item.title.empty() && !item.image && !hasSystemGlyph(item))
      return std::nullopt;
    return Size{barItemWidth(item), b.height()};
  };
  // Title, image and glyph items take the bar's height, so a tap anywhere above them counts.
  auto frame = [&](const BarButtonItem& item, double x, Size s) {
    return item.customView ? Rect(x, b.midY() - s.height / 2, s.width, s.height)
                           : Rect(x, b.minY(), s.width, b.height());
  };
  // Left items that supplement the back button follow it.
  auto back = backButtonFrame();
  // After a back button ending at 64, the first left item starts at 72; if it is 30 wide, the next
  // starts at 110.
  double x = back ? back->maxX() + 8 : 8;
  for (auto& item : top->leftBarButtonItems) {
    auto s = item ? size(*item) : std::nullopt;
    if (!s)
      continue;
    frames.emplace_back(item, frame(*item, x, *s));
    x += s->width + 8;
  }
  // Runs inwards from the trailing edge, so the first right item is the outermost. In a bar 320
  // wide, a first item 30 wide spans 282 to 312 and the next one ends at 274.
  x = b.maxX() - 8;
  for (auto& item : top->rightBarButtonItems) {
    auto s = item ? size(*item) : std::nullopt;
    if (!s)
      continue;
    x -= s->width;
    frames.emplace_back(item, frame(*item, x, *s));
    x -= 8;
  }
  return frames;
}

// The back button must come first: shownItems relabels the front entry, and touchesBegan takes the
// first match.
std::vector<std::pair<BarButtonItemPtr, Rect>> NavigationBar::drawnItemFrames() const {
  auto frames = buttonItemFrames();
  std::erase_if(frames, [](const auto& f) { return f.first->customView != nullptr; });
  if (auto back = backButtonFrame())
    frames.insert(frames.begin(), {backButton_, *back});
  return frames;
}

void NavigationBar::layoutSubviews() {
  // Must come first: it creates the background views that isBackgroundView recognises below, and
  // so keeps them from being removed.
  layoutBackground(topAttached_, true);
  // The title view and custom item views are laid out in the bar: title centred
  // clear of the items, item views where their items go.
  std::vector<std::pair<std::shared_ptr<View>, Rect>> placed;
  if (auto top = topItem()) {
    // The frame always has a value here, because there is a top item with a title view.
    if (top->titleView)
      placed.emplace_back(top->titleView, *navigationBarTitleFrame(*this));
    for (auto& [item, frame] : buttonItemFrames())
      if (item->customView)
        placed.emplace_back(item->customView, frame);
  }
  // Views that stay are left in place: taking one out and back in re-tints it, and
  // a re-tinted control marks the bar for layout again, so the bar would never settle.
  for (auto& s : std::vector<std::shared_ptr<View>>(subviews())) {
    // The loop runs over a copy of the subviews, since removing one changes the bar's own list.
    bool stays =
        std::any_of(placed.begin(), placed.end(), [&](const auto& p) { return p.first == s; });
    // Any other subview is taken out, so a view added to the bar directly lasts only until the
    // next layout.
    if (!stays && !isBackgroundView(s.get()))
      s->removeFromSuperview();
  }
  for (auto& [view, frame] : placed) {
    view->setFrame(frame);
    if (view->superview() != this)
      addSubview(view);
  }
}

void NavigationBar::drawRect(const Rect&) {
  auto ctx = graphics::currentContext();
  if (!ctx)
    return;
  Rect b = bounds();
  drawBackground(*ctx);
  auto top = topItem();
  if (!top)
    return;
  if (!top->titleView && !top->title.empty()) {
    auto attrs = titleTextAttributes();
    graphics::ParagraphStyle para;
    para.alignment = graphics::TextAlignment::Center;
    para.lineBreakMode = LineBreakMode::TruncateTail;
    attrs.paragraphStyle = para;
    // A non-empty title guarantees a frame. The frame may be narrower than the text, and the tail
    // is then cut.
    graphics::drawInRect(*ctx, top->title, *navigationBarTitleFrame(*this), attrs);
  }
  if (auto back = backButtonFrame()) {
    // Pressed, it dims as the other items do.
    double alpha = highlightedItem() == backButton_ ? kPressedItemAlpha : 1;
    Color color = itemTintColor();
    auto itemAttrs = itemTextAttributes(color.withAlphaComponent(color.alpha() * alpha));
    double x = back->minX();
    if (auto arrow = backIndicatorImage()) {
      Size s = arrow->size();
      // Unlike item images, the arrow keeps its own colours, so the press dims it through the
      // drawing alpha and not through the tint.
      arrow->drawInRect(*ctx, Rect(x, b.midY() - s.height / 2, s.width, s.height),
                        graphics::BlendMode::Normal, alpha);
      // The same gap as in backButtonFrame; change both together, or the title leaves its tap
      // area.
      x += s.width + 4;
    }
    std::string t = backButtonTitle();
    if (!t.empty()) {
      Size s = graphics::sizeWithAttributes(t, itemAttrs);
      graphics::drawAtPoint(*ctx, t, Point{x, b.midY() - s.height / 2}, itemAttrs);
    }
  }
  // The back button is in this list for taps but is already drawn above, so it is skipped.
  for (auto& [item, frame] : drawnItemFrames())
    if (item != backButton_)
      drawButtonItem(*ctx, *item, frame);
}

// --- Toolbar ---

AppearanceProxies& Toolbar::appearanceProxies() {
  static AppearanceProxies p;
  return p;
}

void Toolbar::drawRect(const Rect&) {
  auto ctx = graphics::currentContext();
  if (!ctx)
    return;
  drawBackground(*ctx);
  for (auto& [item, frame] : drawnItemFrames())
    drawButtonItem(*ctx, *item, frame);
}

std::vector<std::pair<BarButtonItemPtr, Rect>> Toolbar::drawnItemFrames() const {
  std::vector<std::pair<BarButtonItemPtr, Rect>> out;
  auto frames = toolbarItemFrames(items_, bounds());
  // Frames are matched to items by index, so filtering happens only after the pair is formed. Each
  // item is dereferenced, so items_ must hold no null.
  for (size_t i = 0; i < items_.size() && i < frames.size(); ++i)
    if (!items_[i]->customView && !isSpace(*items_[i]))
      out.emplace_back(items_[i], frames[i]);
  return out;
}

void Toolbar::layoutSubviews() {
  Bar::layoutSubviews();
  // A toolbar's background does not reach above it, and its hairline runs along the top edge,
  // facing the content.
  layoutBackground(0, false);
  layoutToolbarItems(*this);
}

namespace {

// A title `width` points wide in the room between the bar's items, 8 points clear of them.
Rect fittedTitleFrame(const NavigationBar& bar, double width, double height) {
  constexpr double kClearance = 8;
  Rect b = bar.bounds();
  double left = b.minX() + kClearance, right = b.maxX() - kClearance;
  auto items = bar.buttonItemFrames();
  // Only the frame is used below, so the back button needs no item.
  if (auto back = bar.backButtonFrame())
    items.emplace_back(nullptr, *back);
  for (const auto& [item, frame] : items) {
    // The side is decided by each frame's midpoint, not by the list it came from: a left item
    // reaching past the middle of the bar limits the title from the right.
    if (frame.midX() < b.midX())
      left = std::max(left, frame.maxX() + kClearance);
    else
      right = std::min(right, frame.minX() - kClearance);
  }
  // In a bar 320 wide with items ending at 104 and starting at 250, the room is 112 to 242. A
  // title 200 wide is cut to 130. The inner max gives zero width when the items leave no room.
  width = std::min(width, std::max(0.0, right - left));
  // Centred in the bar if possible, else moved just enough: in that room a title 100 wide would
  // start at 110 and moves to 112. The max keeps the upper limit from falling below the lower one,
  // which std::clamp requires.
  double x = std::clamp(b.midX() - width / 2, left, std::max(left, right - width));
  return Rect(x, b.midY() - height / 2, width, height);
}

}  // namespace

// Has a value exactly when the top item has a title view or a non-empty title; layoutSubviews and
// drawRect check this before they dereference it.
std::optional<Rect> navigationBarTitleFrame(const NavigationBar& bar) {
  auto top = bar.topItem();
  if (!top)
    return std::nullopt;
  if (top->titleView) {
    Size s = top->titleView->bounds().size;
    return fittedTitleFrame(bar, s.width, s.height);
  }
  if (top->title.empty())
    return std::nullopt;
  Size s = graphics::sizeWithAttributes(top->title, bar.titleTextAttributes());
  return fittedTitleFrame(bar, s.width, s.height);
}

}  // namespace platform::ui
