#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/bar_items.h"
#include "platform/ui/navigation_bar.h"

namespace platform::ui {

class TabBar;

class TabBarDelegate {
 public:
  virtual ~TabBarDelegate() = default;
  // The user chose an item (not called for selections made in code).
  virtual void tabBarDidSelectItem(TabBar& tabBar, TabBarItem& item) {}
};

// A bar of items along the bottom, in equal slots: each item's image (drawn in
// the item colour through its shape) over its title, a red badge at the image's
// corner. The selected item shows its selected image in the tint colour, the
// others grey. A tap on an enabled item selects it and tells the delegate.
class TabBar : public Bar {
 public:
  static constexpr double kHeight = 49;

  TabBar();
  explicit TabBar(const Rect& frame);
  ~TabBar() override;

  static AppearanceProxies& appearanceProxies();
  static BarAppearance& appearance() { return appearanceProxies().appearance(); }
  static BarAppearance& appearanceWhenContainedIn(const std::string& className) {
    return appearanceProxies().appearanceWhenContainedIn(className);
  }

  const std::vector<std::shared_ptr<TabBarItem>>& items() const { return items_; }
  // The selection stays when its item is among the new ones.
  void setItems(std::vector<std::shared_ptr<TabBarItem>> items, bool animated = false);
  std::shared_ptr<TabBarItem> selectedItem() const { return selected_; }
  // nullptr selects nothing; an item not in the bar is ignored.
  void setSelectedItem(const std::shared_ptr<TabBarItem>& item);
  // The colour of the selected item; the tint colour when not set.
  Color selectedImageTintColor() const;
  void setSelectedImageTintColor(std::optional<Color> c);
  // The colour of the other items.
  static Color unselectedItemColor();
  void setDelegate(std::weak_ptr<TabBarDelegate> d) { delegate_ = std::move(d); }
  std::shared_ptr<TabBarDelegate> delegate() const { return delegate_.lock(); }

  // The slot of item i, and the item under a point (nullptr between or outside).
  Rect itemFrame(size_t index) const;
  std::shared_ptr<TabBarItem> itemAtPoint(Point p) const;

  Size sizeThatFits(Size size) const override { return Size{size.width, kHeight}; }
  void layoutSubviews() override;
  void drawRect(const Rect& rect) override;
  void tintColorDidChange() override { setNeedsDisplay(); }
  void touchesBegan(const TouchSet& touches, const Event* event) override;
  void touchesEnded(const TouchSet& touches, const Event* event) override;
  void touchesCancelled(const TouchSet& touches, const Event* event) override;

 protected:
  const AppearanceProxies& proxies() const override { return appearanceProxies(); }

 private:
  void drawItem(graphics::Context& ctx, const TabBarItem& item, const Rect& slot) const;
  std::vector<std::shared_ptr<TabBarItem>> items_;
  std::shared_ptr<TabBarItem> selected_;
  std::shared_ptr<TabBarItem> pressed_;
  std::optional<Color> selectedTint_;
  std::weak_ptr<TabBarDelegate> delegate_;
};

}  // namespace platform::ui
