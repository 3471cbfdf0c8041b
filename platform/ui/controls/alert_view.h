#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/controls/text_field.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

class ActionSheet;
class AlertView;
class Window;

// A system dialog's buttons and its showing in a window of alert level. A user's
// tap reports clicked, then will-dismiss and did-dismiss; a programmatic dismiss
// reports only the last two.
class Dialog : public View {
 public:
  int addButtonWithTitle(const std::string& title);
  std::string buttonTitleAtIndex(int index) const;
  int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
  int cancelButtonIndex() const { return cancelIndex_; }
  void setCancelButtonIndex(int index) { cancelIndex_ = index; }
  bool isVisible() const { return window_ != nullptr; }
  // What a tap on a button does.
  void tapButtonAtIndex(int index);
  void dismissWithClickedButtonIndex(int index, bool animated);
  // Dialogs on screen now, oldest first.
  static std::vector<std::shared_ptr<Dialog>> visibleDialogs();

 protected:
  Dialog() : View(Rect(0, 0, 270, 0)) {}
  // Shows the dialog with its texts, fields and buttons: centred, or as a sheet from the bottom.
  void present(const std::string& title,
               const std::string& message,
               const std::vector<std::shared_ptr<TextField>>& fields,
               int destructiveIndex,
               bool sheet);
  // A dialog already shown takes new texts as they stand (laid out again); else nothing.
  void showTexts(const std::string& title, const std::string& message);
  virtual void clicked(int index) = 0;
  virtual void willDismiss(int index) = 0;
  virtual void didDismiss(int index) = 0;
  std::vector<std::string> buttons_;
  int cancelIndex_ = -1;

 private:
  // Lays out the dialog's texts, fields and buttons in its window.
  void build();
  std::shared_ptr<Window> window_;
  std::string title_, message_;
  std::vector<std::shared_ptr<TextField>> fields_;
  int destructiveIndex_ = -1;
  bool sheet_ = false;
};

class AlertViewDelegate {
 public:
  virtual ~AlertViewDelegate() = default;
  virtual void alertViewClickedButtonAtIndex(AlertView&, int buttonIndex) {}
  virtual void willPresentAlertView(AlertView&) {}
  virtual void didPresentAlertView(AlertView&) {}
  virtual void alertViewWillDismissWithButtonIndex(AlertView&, int buttonIndex) {}
  virtual void alertViewDidDismissWithButtonIndex(AlertView&, int buttonIndex) {}
  virtual bool alertViewShouldEnableFirstOtherButton(AlertView&) { return true; }
};

enum class AlertViewStyle { Default, SecureTextInput, PlainTextInput, LoginAndPasswordInput };

// The centred alert: title, message, the cancel button first, then the others.
class AlertView : public Dialog {
 public:
  AlertView(std::string title,
            std::string message,
            std::weak_ptr<AlertViewDelegate> delegate = {},
            std::optional<std::string> cancelButtonTitle = std::nullopt,
            std::vector<std::string> otherButtonTitles = {});
  static std::shared_ptr<AlertView> create(std::string title,
                                           std::string message,
                                           std::weak_ptr<AlertViewDelegate> delegate = {},
                                           std::optional<std::string> cancelButtonTitle = {},
                                           std::vector<std::string> otherButtonTitles = {});

  const std::string& title() const { return title_; }
  // An alert already shown takes the new title or message as it stands.
  void setTitle(std::string t);
  const std::string& message() const { return message_; }
  void setMessage(std::string m);
  void setDelegate(std::weak_ptr<AlertViewDelegate> d) { delegate_ = std::move(d); }
  std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
  // -1 without other buttons.
  int firstOtherButtonIndex() const;
  AlertViewStyle alertViewStyle() const { return style_; }
  void setAlertViewStyle(AlertViewStyle s);
  // The text fields of the input styles (nullptr beyond them).
  std::shared_ptr<TextField> textFieldAtIndex(int index) const;
  // Runs the present callbacks and shows the alert.
  void show();

 protected:
  void clicked(int index) override;
  void willDismiss(int index) override;
  void didDismiss(int index) override;

 private:
  std::string title_, message_;
  std::weak_ptr<AlertViewDelegate> delegate_;
  AlertViewStyle style_ = AlertViewStyle::Default;
  std::vector<std::shared_ptr<TextField>> fields_;
};

class ActionSheetDelegate {
 public:
  virtual ~ActionSheetDelegate() = default;
  virtual void actionSheetClickedButtonAtIndex(ActionSheet&, int buttonIndex) {}
  virtual void willPresentActionSheet(ActionSheet&) {}
  virtual void didPresentActionSheet(ActionSheet&) {}
  virtual void actionSheetWillDismissWithButtonIndex(ActionSheet&, int buttonIndex) {}
  virtual void actionSheetDidDismissWithButtonIndex(ActionSheet&, int buttonIndex) {}
};

// The sheet of choices from the bottom: the destructive button first, the others,
// the cancel button last.
class ActionSheet : public Dialog {
 public:
  ActionSheet(std::string title,
              std::weak_ptr<ActionSheetDelegate> delegate = {},
              std::optional<std::string> cancelButtonTitle = std::nullopt,
              std::optional<std::string> destructiveButtonTitle = std::nullopt,
              std::vector<std::string> otherButtonTitles = {});
  static std::shared_ptr<ActionSheet> create(std::string title,
                                             std::weak_ptr<ActionSheetDelegate> delegate = {},
                                             std::optional<std::string> cancelButtonTitle = {},
                                             std::optional<std::string> destructiveButtonTitle = {},
                                             std::vector<std::string> otherButtonTitles = {});
  const std::string& title() const { return title_; }
  // A sheet already shown takes the new title as it stands.
  void setTitle(std::string t) {
    if (title_ == t)
      return;
    title_ = std::move(t);
    showTexts(title_, "");
  }
  void setDelegate(std::weak_ptr<ActionSheetDelegate> d) { delegate_ = std::move(d); }
  int destructiveButtonIndex() const { return destructiveIndex_; }
  void setDestructiveButtonIndex(int i) { destructiveIndex_ = i; }
  int firstOtherButtonIndex() const;
  void showInView(View* view);

 protected:
  void clicked(int index) override;
  void willDismiss(int index) override;
  void didDismiss(int index) override;

 private:
  std::string title_;
  std::weak_ptr<ActionSheetDelegate> delegate_;
  int destructiveIndex_ = -1;
  bool cancelPending_ = false;
};

enum class AlertActionStyle { Default, Cancel, Destructive };
enum class AlertControllerStyle { ActionSheet, Alert };

struct AlertAction {
  std::string title;
  AlertActionStyle style = AlertActionStyle::Default;
  std::function<void(const AlertAction&)> handler;
  bool enabled = true;
};

// The controller form: actions with handlers, text fields, presented modally. A tap
// dismisses the controller, then runs the action's handler.
class AlertController : public ViewController {
 public:
  AlertController(std::string title, std::string message, AlertControllerStyle style);
  static std::shared_ptr<AlertController> alertControllerWithTitle(std::string title,
                                                                   std::string message,
                                                                   AlertControllerStyle style);
  const std::string& title() const { return title_; }
  const std::string& message() const { return message_; }
  AlertControllerStyle preferredStyle() const { return style_; }
  void addAction(AlertAction action);
  const std::vector<AlertAction>& actions() const { return actions_; }
  void addTextFieldWithConfigurationHandler(std::function<void(TextField&)> configure);
  const std::vector<std::shared_ptr<TextField>>& textFields() const { return fields_; }
  // What a tap on the action does.
  void tapActionAtIndex(size_t index);
  // Escape taps the cancel action; without one the alert stays.
  bool accessibilityPerformEscape() override;
  void loadView() override;

 private:
  std::string title_, message_;
  AlertControllerStyle style_;
  std::vector<AlertAction> actions_;
  std::vector<std::shared_ptr<TextField>> fields_;
};

}  // namespace platform::ui
