#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/ui/types.h"

namespace platform::ui {

class View;

enum class BarButtonItemStyle { Plain, Bordered, Done };

// A button of a navigation bar or toolbar: title or image or custom view, and an action.
class BarButtonItem : public Object {
 public:
  using Action = std::function<void(BarButtonItem&)>;
  BarButtonItem() = default;
  BarButtonItem(std::string title, BarButtonItemStyle style, Action action = {})
      : title(std::move(title)), style(style), action(std::move(action)) {}
  static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);

  std::string title;
  std::shared_ptr<const Image> image;
  BarButtonItemStyle style = BarButtonItemStyle::Plain;
  std::shared_ptr<View> customView;
  Action action;
  bool enabled = true;
  std::optional<Color> tintColor;
  int tag = 0;
  double width = 0;
  // Runs the action as a tap would.
  void sendAction() {
    if (enabled && action)
      action(*this);
  }
};

using BarButtonItemPtr = std::shared_ptr<BarButtonItem>;

// What a controller shows in a navigation bar while it is on top.
class NavigationItem : public Object {
 public:
  explicit NavigationItem(std::string title = {}) : title(std::move(title)) {}
  std::string title;
  std::string prompt;
  std::shared_ptr<View> titleView;
  std::vector<BarButtonItemPtr> leftBarButtonItems;
  std::vector<BarButtonItemPtr> rightBarButtonItems;
  // The item that goes back to this controller from the one pushed above it.
  BarButtonItemPtr backBarButtonItem;
  bool hidesBackButton = false;
  bool leftItemsSupplementBackButton = false;

  BarButtonItemPtr leftBarButtonItem() const {
    return leftBarButtonItems.empty() ? nullptr : leftBarButtonItems.front();
  }
  void setLeftBarButtonItem(BarButtonItemPtr item) {
    leftBarButtonItems.clear();
    if (item)
      leftBarButtonItems.push_back(std::move(item));
  }
  BarButtonItemPtr rightBarButtonItem() const {
    return rightBarButtonItems.empty() ? nullptr : rightBarButtonItems.front();
  }
  void setRightBarButtonItem(BarButtonItemPtr item) {
    rightBarButtonItems.clear();
    if (item)
      rightBarButtonItems.push_back(std::move(item));
  }
};

// A controller's entry in a tab bar: title, image (and the one shown while
// selected), a badge. The bars showing it redraw when it changes.
class TabBarItem : public Object {
 public:
  TabBarItem(std::string title = {}, std::shared_ptr<const Image> image = {}, int tag = 0)
      : title_(std::move(title)), image_(std::move(image)), tag_(tag) {}
  TabBarItem(std::string title,
             std::shared_ptr<const Image> image,
             std::shared_ptr<const Image> selectedImage)
      : title_(std::move(title)), image_(std::move(image)), selected_(std::move(selectedImage)) {}

  const std::string& title() const { return title_; }
  void setTitle(std::string t);
  const std::shared_ptr<const Image>& image() const { return image_; }
  void setImage(std::shared_ptr<const Image> i);
  // The image while selected; the plain image when none is set.
  std::shared_ptr<const Image> selectedImage() const { return selected_ ? selected_ : image_; }
  void setSelectedImage(std::shared_ptr<const Image> i);
  int tag() const { return tag_; }
  void setTag(int t) { tag_ = t; }
  // Shown in a red badge at the image's corner; empty for none.
  const std::string& badgeValue() const { return badge_; }
  void setBadgeValue(std::string b);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e);

  // Internal: a bar shows the item (held weakly; told of changes).
  void addBar(const std::shared_ptr<View>& bar);

 private:
  void changed();
  std::string title_;
  std::shared_ptr<const Image> image_;
  std::shared_ptr<const Image> selected_;
  int tag_ = 0;
  std::string badge_;
  bool enabled_ = true;
  std::vector<std::weak_ptr<View>> bars_;
};

}  // namespace platform::ui
