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

// A controller's entry in a tab bar.
class TabBarItem : public Object {
 public:
  TabBarItem(std::string title = {}, std::shared_ptr<const Image> image = {}, int tag = 0)
      : title(std::move(title)), image(std::move(image)), tag(tag) {}
  std::string title;
  std::shared_ptr<const Image> image;
  std::shared_ptr<const Image> selectedImage;
  int tag = 0;
  std::string badgeValue;
};

}  // namespace platform::ui
