#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/text.h"
#include "platform/ui/bar_items.h"
#include "platform/ui/view.h"

namespace platform::ui {

// Appearance values of a bar kind; unset values fall through to the next proxy.
struct BarAppearance {
  std::optional<Color> barTintColor;
  std::optional<Color> tintColor;
  std::optional<graphics::TextAttributes> titleTextAttributes;
  std::shared_ptr<const Image> backIndicatorImage;
  std::shared_ptr<const Image> backgroundImage;
  std::shared_ptr<const Image> shadowImage;
  std::optional<bool> translucent;
  // Set on a contained proxy: bars there have no bar tint of their own (the
  // plain default), whatever a less specific proxy says.
  bool noBarTint = false;
};

// The appearance proxies of one bar kind: a general one and ones that apply only
// inside a container of a class (matched against the class names of the bar's
// superviews and their controllers, nearest first).
class AppearanceProxies {
 public:
  BarAppearance& appearance() { return general_; }
  BarAppearance& appearanceWhenContainedIn(const std::string& containerClassName) {
    return contained_[containerClassName];
  }
  // The values for a bar, contained ones first.
  BarAppearance resolve(const View& bar) const;
  void reset() {
    general_ = {};
    contained_.clear();
  }

 private:
  BarAppearance general_;
  std::map<std::string, BarAppearance> contained_;
};

// A bar: own values first, then the appearance proxies of its kind. Its
// background is the background image, else the bar tint (let through a little
// when the bar is translucent); it can reach above the bar (behind the status
// bar) on a view of its own, and a hairline runs along the edge facing the content.
class Bar : public View {
 public:
  using View::View;
  Color barTintColor() const;
  void setBarTintColor(std::optional<Color> c);
  std::optional<Color> ownTintColor() const { return tint_; }
  // The tint of the bar's items.
  Color itemTintColor() const;
  void setItemTintColor(std::optional<Color> c);
  bool isTranslucent() const;
  void setTranslucent(bool t);
  std::shared_ptr<const Image> backgroundImage() const;
  void setBackgroundImage(std::shared_ptr<const Image> i);
  std::shared_ptr<const Image> shadowImage() const;
  void setShadowImage(std::shared_ptr<const Image> i);
  // The colour the background shows: the bar tint, slightly see-through when translucent.
  Color backgroundColorShown() const;

  // Title, image and system items take taps: the item under a finger that comes
  // down on it is shown pressed (dimmed) while the finger stays near it, and its
  // action runs when the finger lifts there. Custom views take their own touches.
  BarButtonItemPtr highlightedItem() const { return pressedInside_ ? pressed_ : nullptr; }
  bool handlesTouches() const override { return true; }
  // The items the bar draws itself as a user finds them: label, frame (bounds), enabled.
  struct ShownItem {
    std::string label;
    Rect frame;
    bool enabled = true;
  };
  virtual std::vector<ShownItem> shownItems() const;
  void touchesBegan(const TouchSet& touches, const Event* event) override;
  void touchesMoved(const TouchSet& touches, const Event* event) override;
  void touchesEnded(const TouchSet& touches, const Event* event) override;
  void touchesCancelled(const TouchSet& touches, const Event* event) override;

 protected:
  virtual const AppearanceProxies& proxies() const = 0;
  // The items the bar draws itself (no custom view, no space), with their frames.
  virtual std::vector<std::pair<BarButtonItemPtr, Rect>> drawnItemFrames() const { return {}; }
  // A tap lifted on a drawn item.
  virtual void itemTapped(BarButtonItem& item) { item.sendAction(); }
  BarAppearance resolved() const { return proxies().resolve(*this); }
  // Lays out the background: it reaches `extendUp` points above the bar; the
  // hairline runs along the bottom edge (or the top one).
  void layoutBackground(double extendUp, bool hairlineAtBottom);
  // Draws the background image (the tint is the layer's background colour).
  void drawBackground(graphics::Context& ctx) const;
  // Draws a title, image or system item centred in its frame: the title in the item
  // font (bold in the done style), the image through its shape (a template), a system
  // item's glyph, all in the item's tint or the bar's, faded when the item is disabled
  // or pressed. Custom views draw themselves.
  void drawButtonItem(graphics::Context& ctx, const BarButtonItem& item, const Rect& frame) const;
  static graphics::TextAttributes itemTextAttributes(const Color& color);
  // An image drawn through its shape in one colour, as the phone draws bar items.
  static void drawTemplateImage(graphics::Context& ctx,
                                const Image& image,
                                const Rect& r,
                                const Color& color);
  // Bars are told of changes of the items they show.
  struct Registration {
    explicit Registration(Bar* bar);
    ~Registration();
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    Bar* bar;
  };
  bool isBackgroundView(const View* v) const {
    return v == extensionView_.get() || v == hairlineView_.get();
  }
  std::optional<Color> barTint_;
  std::optional<Color> tint_;
  std::optional<bool> translucent_;
  std::shared_ptr<const Image> background_;
  std::shared_ptr<const Image> shadow_;

 private:
  std::shared_ptr<View> extensionView_;
  std::shared_ptr<View> hairlineView_;
  double extendUp_ = 0;
  std::shared_ptr<const Image> laidOutImage_;
  BarButtonItemPtr pressed_;
  Rect pressedFrame_;
  bool pressedInside_ = false;
  Registration registration_{this};
};

// The bar over a navigation controller's content: title (or title view) of the
// top item, its bar button items and a back item.
class NavigationBar : public Bar {
 public:
  using Bar::Bar;
  static AppearanceProxies& appearanceProxies();
  static BarAppearance& appearance() { return appearanceProxies().appearance(); }
  static BarAppearance& appearanceWhenContainedIn(const std::string& className) {
    return appearanceProxies().appearanceWhenContainedIn(className);
  }

  graphics::TextAttributes titleTextAttributes() const;
  void setTitleTextAttributes(std::optional<graphics::TextAttributes> a) { titleAttrs_ = a; }
  std::shared_ptr<const Image> backIndicatorImage() const;
  void setBackIndicatorImage(std::shared_ptr<const Image> i) { backIndicator_ = std::move(i); }

  const std::vector<std::shared_ptr<NavigationItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<NavigationItem>> items);
  std::shared_ptr<NavigationItem> topItem() const;
  std::shared_ptr<NavigationItem> backItem() const;
  // The title shown on the back button: the back item's back button title, else its title.
  std::string backButtonTitle() const;
  // Where the back button is while it shows (there is a back item, the top item
  // neither hides it nor replaces it by left items): the arrow and the back title
  // from the leading edge, as tall as the bar. It takes taps like the other items.
  std::optional<Rect> backButtonFrame() const;
  // What a tap on the back button does; a navigation controller pops. A bar on its
  // own drops its top item.
  void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }

  // The height above the bar its background covers: the status bar's when the bar
  // sits under it at the top of the screen (set by the navigation controller).
  double topAttachedHeight() const { return topAttached_; }
  void setTopAttachedHeight(double h);

  Size sizeThatFits(Size size) const override;
  void drawRect(const Rect& rect) override;
  void layoutSubviews() override;
  void tintColorDidChange() override { setNeedsDisplay(); }

  // Where the top item's bar button items go, 8 points apart: left ones from the
  // leading edge, right ones from the trailing edge, each as wide as its custom
  // view, title, image or system glyph (or its own width when set); items with
  // none of these (spaces included) take no room.
  std::vector<std::pair<BarButtonItemPtr, Rect>> buttonItemFrames() const;
  std::vector<ShownItem> shownItems() const override;

 protected:
  const AppearanceProxies& proxies() const override { return appearanceProxies(); }
  std::vector<std::pair<BarButtonItemPtr, Rect>> drawnItemFrames() const override;
  void itemTapped(BarButtonItem& item) override;

 private:
  // Stands for the back button while it is pressed; drawn as arrow and title.
  BarButtonItemPtr backButton_ = std::make_shared<BarButtonItem>();
  std::function<void()> backAction_;
  double topAttached_ = 0;
  std::optional<graphics::TextAttributes> titleAttrs_;
  std::shared_ptr<const Image> backIndicator_;
  std::vector<std::shared_ptr<NavigationItem>> items_;
};

// A bar of button items along the bottom.
class Toolbar : public Bar {
 public:
  using Bar::Bar;
  static AppearanceProxies& appearanceProxies();
  static BarAppearance& appearance() { return appearanceProxies().appearance(); }
  static BarAppearance& appearanceWhenContainedIn(const std::string& className) {
    return appearanceProxies().appearanceWhenContainedIn(className);
  }
  const std::vector<BarButtonItemPtr>& items() const { return items_; }
  void setItems(std::vector<BarButtonItemPtr> items) {
    if (items_ == items)
      return;
    items_ = std::move(items);
    setNeedsDisplay();
    setNeedsLayout();
  }
  Size sizeThatFits(Size size) const override { return Size{size.width, 44}; }
  void drawRect(const Rect& rect) override;
  void layoutSubviews() override;
  void tintColorDidChange() override { setNeedsDisplay(); }

 protected:
  const AppearanceProxies& proxies() const override { return appearanceProxies(); }
  std::vector<std::pair<BarButtonItemPtr, Rect>> drawnItemFrames() const override;

 private:
  std::vector<BarButtonItemPtr> items_;
};

}  // namespace platform::ui
