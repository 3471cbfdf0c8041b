#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/text_field.h"
#include "platform/ui/view.h"

namespace platform::ui {

class SearchBar;

// Optional methods; the defaults behave as not implemented (allow everything).
class SearchBarDelegate {
 public:
  virtual ~SearchBarDelegate() = default;
  virtual bool searchBarShouldBeginEditing(SearchBar&) { return true; }
  virtual void searchBarTextDidBeginEditing(SearchBar&) {}
  virtual bool searchBarShouldEndEditing(SearchBar&) { return true; }
  virtual void searchBarTextDidEndEditing(SearchBar&) {}
  virtual bool searchBarShouldChangeTextInRange(SearchBar&,
                                                TextRange,
                                                const std::string& replacement) {
    return true;
  }
  virtual void searchBarTextDidChange(SearchBar&, const std::string& searchText) {}
  virtual void searchBarSearchButtonClicked(SearchBar&) {}
  virtual void searchBarCancelButtonClicked(SearchBar&) {}
};

// A search field in a bar, with an optional Cancel button at its right. Taking and
// leaving first responder ask should-begin/should-end and tell did-begin/did-end;
// typing asks should-change and tells text-did-change; the return key is the search
// button (editing goes on); the Cancel button tells cancel-clicked. Programmatic text
// changes tell nobody.
class SearchBar : public View {
 public:
  SearchBar();
  explicit SearchBar(const Rect& frame);
  ~SearchBar() override;

  const std::string& text() const { return field_->text(); }
  void setText(std::string text);
  const std::string& placeholder() const { return field_->placeholder(); }
  void setPlaceholder(std::string p);
  bool showsCancelButton() const { return showsCancel_; }
  void setShowsCancelButton(bool shows, bool animated = false);
  std::optional<Color> barTintColor() const { return barTint_; }
  void setBarTintColor(std::optional<Color> c);
  void setKeyboardType(KeyboardType t) { field_->setKeyboardType(t); }
  void setReturnKeyType(ReturnKeyType t) { field_->setReturnKeyType(t); }

  void setDelegate(std::weak_ptr<SearchBarDelegate> d) { delegate_ = std::move(d); }
  std::shared_ptr<SearchBarDelegate> delegate() const { return delegate_.lock(); }

  // The parts, for styling and for tests that tap them.
  const std::shared_ptr<TextField>& searchField() const { return field_; }
  const std::shared_ptr<Button>& cancelButton() const { return cancel_; }

  // First responder is the search field's.
  bool canBecomeFirstResponder() const override { return true; }
  bool becomeFirstResponder() override { return field_->becomeFirstResponder(); }
  bool resignFirstResponder() override { return field_->resignFirstResponder(); }
  bool isEditing() const { return field_->isEditing(); }

  Size sizeThatFits(Size size) const override { return Size{size.width, 44}; }
  Size intrinsicContentSize() const override { return Size{kViewNoIntrinsicMetric, 44}; }
  void layoutSubviews() override;
  void drawRect(const Rect& rect) override;

 private:
  class FieldDelegate;
  void setUp();

  std::shared_ptr<TextField> field_;
  std::shared_ptr<Button> cancel_;
  std::shared_ptr<FieldDelegate> fieldDelegate_;
  std::weak_ptr<SearchBarDelegate> delegate_;
  std::optional<Color> barTint_;
  bool showsCancel_ = false;
};

}  // namespace platform::ui
