#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/object.h"
#include "platform/ui/controls/text_view.h"
#include "platform/ui/layout/layout_constraint.h"

class VXShareControllerBase;
class VXTextView;

// The share screen's message field: its hint with the pencil, the message kept in the share
// parameter as the user types, Return ending the editing, and the field's height following its
// text.
class VXShareMessageField : public platform::Object, public platform::ui::TextViewDelegate {
 public:
  struct Hooks {
    // The user starts to edit: whatever points elsewhere steps aside.
    std::function<void()> editingStarts;
    // The field's height changed: the screen lays itself out again.
    std::function<void()> heightChanged;
  };

  VXShareMessageField(std::weak_ptr<VXShareControllerBase> controller,
                      std::weak_ptr<VXTextView> field,
                      std::weak_ptr<platform::ui::LayoutConstraint> height,
                      Hooks hooks);

  // Styles the field with the app's body font and the content's hint, and serves it.
  void attach();
  // Shows the content's own message and keeps it as the user's.
  void showMessage(const std::string& message);
  // Fits the field's height to its text.
  void fitHeight();

  bool textViewShouldBeginEditing(platform::ui::TextView&) override;
  void textViewDidBeginEditing(platform::ui::TextView&) override;
  bool textViewShouldChangeTextInRange(platform::ui::TextView&,
                                       platform::ui::TextRange,
                                       const std::string& text) override;
  void textViewDidChange(platform::ui::TextView&) override;

 private:
  std::weak_ptr<VXShareControllerBase> controller_;
  std::weak_ptr<VXTextView> field_;
  std::weak_ptr<platform::ui::LayoutConstraint> height_;
  Hooks hooks_;
};
