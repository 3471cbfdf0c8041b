#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/ui/types.h"

namespace platform::ui {

class View;
class BarButtonItem;

namespace detail {
// Has every bar draw and lay out its items again: a bar shows what its items hold now.
void barItemsChanged();
}  // namespace detail

// A property of a bar item that bars draw: it reads as the value it holds, and giving it another
// value has the bars showing it drawn again, so no screen has to ask for that.
template <typename T>
class BarItemValue {
 public:
  BarItemValue() = default;
  BarItemValue(T value) : value_(std::move(value)) {}
  BarItemValue(const BarItemValue&) = default;
  BarItemValue& operator=(const BarItemValue& other) { return *this = other.value_; }
  BarItemValue& operator=(T value) {
    if (value_ == value)
      return *this;
    value_ = std::move(value);
    detail::barItemsChanged();
    return *this;
  }

  const T& value() const { return value_; }
  operator const T&() const { return value_; }
  // Pointer-like values (a view, an image, an optional colour) are reached through.
  const T& operator->() const requires requires(const T& t) { t.operator->(); }
  { return value_; }
  const T* operator->() const requires(!requires(const T& t) { t.operator->(); }) {
    return &value_;
  }
  decltype(auto) operator*() const requires requires(const T& t) { *t; }
  { return *value_; }
  template <typename U>
  auto value_or(U&& fallback) const requires requires(const T& t) {
    t.value_or(std::forward<U>(fallback));
  }
  { return value_.value_or(std::forward<U>(fallback)); }
  explicit operator bool() const
      requires(!std::is_same_v<T, bool> && requires(const T& t) { static_cast<bool>(t); }) {
    return static_cast<bool>(value_);
  }
  // Texts and lists read as they are, and change only through the calls below.
  bool empty() const requires requires(const T& t) { t.empty(); }
  { return value_.empty(); }
  auto size() const requires requires(const T& t) { t.size(); }
  { return value_.size(); }
  auto begin() const requires requires(const T& t) { t.begin(); }
  { return value_.begin(); }
  auto end() const requires requires(const T& t) { t.end(); }
  { return value_.end(); }
  const auto& front() const requires requires(const T& t) { t.front(); }
  { return value_.front(); }
  const auto& back() const requires requires(const T& t) { t.back(); }
  { return value_.back(); }
  const auto& operator[](size_t i) const requires requires(const T& t) { t[i]; }
  { return value_[i]; }
  void clear() requires requires(T& t) { t.clear(); }
  {
    if (value_.empty())
      return;
    value_.clear();
    detail::barItemsChanged();
  }
  template <typename U>
  void push_back(U&& element) requires requires(T& t) {
    t.push_back(std::forward<U>(element));
  }
  {
    value_.push_back(std::forward<U>(element));
    detail::barItemsChanged();
  }

  friend bool operator==(const BarItemValue& a, const BarItemValue& b) {
    return a.value_ == b.value_;
  }
  friend bool operator==(const BarItemValue& a, const T& b) { return a.value_ == b; }
  template <typename Stream>
  friend Stream& operator<<(Stream& out, const BarItemValue& v) requires
      requires(Stream& s, const T& t) {
    s << t;
  }
  {
    out << v.value_;
    return out;
  }

 private:
  T value_{};
};

enum class BarButtonItemStyle { Plain, Bordered, Done };

// A button of a navigation bar or toolbar: title or image or custom view, and an action.
class BarButtonItem : public Object {
 public:
  using Action = std::function<void(BarButtonItem&)>;
  BarButtonItem() = default;
  BarButtonItem(std::string title, BarButtonItemStyle style, Action action = {})
      : title(std::move(title)), style(style), action(std::move(action)) {}
  static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);

  BarItemValue<std::string> title;
  BarItemValue<std::shared_ptr<const Image>> image;
  BarItemValue<BarButtonItemStyle> style = BarButtonItemStyle::Plain;
  BarItemValue<std::shared_ptr<View>> customView;
  Action action;
  BarItemValue<bool> enabled = true;
  BarItemValue<std::optional<Color>> tintColor;
  int tag = 0;
  BarItemValue<double> width = 0.0;
  // Said for a pictured item (and found by in window tests); the title stands for worded ones.
  std::string accessibilityLabel;
  // Runs the action as a tap would.
  void sendAction() {
    if (enabled && action)
      action(*this);
  }
};

using BarButtonItemPtr = std::shared_ptr<BarButtonItem>;

// What a controller shows in a navigation bar while it is on top; a change is drawn at once.
class NavigationItem : public Object {
 public:
  explicit NavigationItem(std::string title = {}) : title(std::move(title)) {}
  BarItemValue<std::string> title;
  BarItemValue<std::string> prompt;
  BarItemValue<std::shared_ptr<View>> titleView;
  BarItemValue<std::vector<BarButtonItemPtr>> leftBarButtonItems;
  BarItemValue<std::vector<BarButtonItemPtr>> rightBarButtonItems;
  // The item that goes back to this controller from the one pushed above it.
  BarItemValue<BarButtonItemPtr> backBarButtonItem;
  BarItemValue<bool> hidesBackButton = false;
  BarItemValue<bool> leftItemsSupplementBackButton = false;

  BarButtonItemPtr leftBarButtonItem() const {
    return leftBarButtonItems.empty() ? nullptr : leftBarButtonItems.front();
  }
  void setLeftBarButtonItem(BarButtonItemPtr item) {
    leftBarButtonItems =
        item ? std::vector<BarButtonItemPtr>{std::move(item)} : std::vector<BarButtonItemPtr>{};
  }
  BarButtonItemPtr rightBarButtonItem() const {
    return rightBarButtonItems.empty() ? nullptr : rightBarButtonItems.front();
  }
  void setRightBarButtonItem(BarButtonItemPtr item) {
    rightBarButtonItems =
        item ? std::vector<BarButtonItemPtr>{std::move(item)} : std::vector<BarButtonItemPtr>{};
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
