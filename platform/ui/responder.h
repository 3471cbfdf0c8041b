#pragma once

#include <memory>

#include "platform/foundation/object.h"
#include "platform/ui/event.h"

namespace platform::ui {

// An object in the responder chain: touches it does not handle go to its next
// responder (a view's controller or superview, a controller's view's superview,
// the window, the application).
class Responder : public Object {
 public:
  ~Responder() override;
  virtual Responder* nextResponder() const { return nullptr; }

  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool canResignFirstResponder() const { return true; }
  // The previous first responder resigns first; false when either refuses.
  virtual bool becomeFirstResponder();
  virtual bool resignFirstResponder();
  bool isFirstResponder() const;
  // Takes text (a text field or view): the keyboard shows while it is first responder.
  virtual bool isTextInput() const { return false; }
  static Responder* currentFirstResponder();

  // The defaults pass the touches up the chain.
  virtual void touchesBegan(const TouchSet& touches, const Event* event);
  virtual void touchesMoved(const TouchSet& touches, const Event* event);
  virtual void touchesEnded(const TouchSet& touches, const Event* event);
  virtual void touchesCancelled(const TouchSet& touches, const Event* event);
  // True for a responder that handles touches itself (a subclass overriding the touch methods):
  // its view takes the touches that land on it even when it is clear.
  virtual bool handlesTouches() const { return false; }
  // What the desktop's Escape key asks of the screen: one step back, the way its Back or Cancel
  // would go. True when the responder dealt with it (also by deciding that nothing may happen,
  // where the screen offers no way back); false passes it on.
  virtual bool accessibilityPerformEscape() { return false; }
  // What the desktop's Tab key asks of the first responder and the responders after it: move on
  // to the next field the way the screen's own next key does, sending nothing. True when dealt
  // with; false lets Tab go to the next text field in reading order.
  virtual bool focusNextField() { return false; }
  // Keyboard input mapped by the host (text typed, return, backspace).
  virtual void insertText(const std::string& text);
  virtual void deleteBackward();
  // The select-all key (Ctrl+A): a text input selects its whole text; false when nothing did.
  virtual bool selectAll() { return false; }
};

}  // namespace platform::ui
