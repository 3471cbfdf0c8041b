#include "platform/ui/controls/alert_view.h"

#include <algorithm>

#include "platform/ui/window.h"

namespace platform::ui {
namespace {

std::vector<std::shared_ptr<Dialog>>& shown() {
  static auto* list = new std::vector<std::shared_ptr<Dialog>>();  // outlives exit
  return *list;
}

}  // namespace

int Dialog::addButtonWithTitle(const std::string& title) {
  buttons_.push_back(title);
  return numberOfButtons() - 1;
}

std::string Dialog::buttonTitleAtIndex(int index) const {
  return index >= 0 && index < numberOfButtons() ? buttons_[index] : std::string();
}

std::vector<std::shared_ptr<Dialog>> Dialog::visibleDialogs() {
  return shown();
}

void Dialog::present() {
  if (window_)
    return;
  window_ = std::make_shared<Window>();
  window_->setWindowLevel(kWindowLevelAlert);
  window_->setBackgroundColor(Color::white(0, 0.4));
  Rect b = window_->bounds();
  double h = 60 + 44.0 * std::max(1, numberOfButtons());
  setFrame(Rect(b.midX() - 135, b.midY() - h / 2, 270, h));
  setBackgroundColor(Color::white(0.97));
  layer()->setCornerRadius(7);
  window_->addSubview(sharedView());
  window_->setHidden(false);
  shown().push_back(sharedAs<Dialog>());
}

void Dialog::tapButtonAtIndex(int index) {
  if (!window_ || index < 0 || index >= numberOfButtons())
    return;
  auto self = sharedAs<Dialog>();
  clicked(index);
  dismissWithClickedButtonIndex(index, true);
}

void Dialog::dismissWithClickedButtonIndex(int index, bool) {
  if (!window_)
    return;
  auto self = sharedAs<Dialog>();
  willDismiss(index);
  removeFromSuperview();
  window_->setHidden(true);
  window_.reset();
  std::erase(shown(), self);
  didDismiss(index);
}

// --- AlertView ---

AlertView::AlertView(std::string title,
                     std::string message,
                     std::weak_ptr<AlertViewDelegate> delegate,
                     std::optional<std::string> cancelButtonTitle,
                     std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)), delegate_(std::move(delegate)) {
  if (cancelButtonTitle)
    cancelIndex_ = addButtonWithTitle(*cancelButtonTitle);
  for (auto& t : otherButtonTitles)
    addButtonWithTitle(t);
}

std::shared_ptr<AlertView> AlertView::create(std::string title,
                                             std::string message,
                                             std::weak_ptr<AlertViewDelegate> delegate,
                                             std::optional<std::string> cancelButtonTitle,
                                             std::vector<std::string> otherButtonTitles) {
  return std::make_shared<AlertView>(std::move(title), std::move(message), std::move(delegate),
                                     std::move(cancelButtonTitle), std::move(otherButtonTitles));
}

int AlertView::firstOtherButtonIndex() const {
  for (int i = 0; i < numberOfButtons(); ++i)
    if (i != cancelIndex_)
      return i;
  return -1;
}

void AlertView::setAlertViewStyle(AlertViewStyle s) {
  style_ = s;
  fields_.clear();
  int count = s == AlertViewStyle::Default ? 0 : s == AlertViewStyle::LoginAndPasswordInput ? 2 : 1;
  for (int i = 0; i < count; ++i) {
    auto f = std::make_shared<TextField>(Rect(0, 0, 240, 25));
    f->setBorderStyle(TextBorderStyle::Line);
    bool secure = s == AlertViewStyle::SecureTextInput ||
                  (s == AlertViewStyle::LoginAndPasswordInput && i == 1);
    f->setSecureTextEntry(secure);
    fields_.push_back(f);
  }
}

std::shared_ptr<TextField> AlertView::textFieldAtIndex(int index) const {
  return index >= 0 && index < static_cast<int>(fields_.size()) ? fields_[index] : nullptr;
}

void AlertView::show() {
  auto self = sharedAs<AlertView>();
  if (auto d = delegate())
    d->willPresentAlertView(*this);
  present();
  double y = 50;
  for (auto& f : fields_) {
    f->setFrame(Rect(15, y, 240, 25));
    addSubview(f);
    y += 30;
  }
  if (auto d = delegate())
    d->didPresentAlertView(*this);
}

void AlertView::clicked(int index) {
  if (auto d = delegate())
    d->alertViewClickedButtonAtIndex(*this, index);
}

void AlertView::willDismiss(int index) {
  if (auto d = delegate())
    d->alertViewWillDismissWithButtonIndex(*this, index);
  for (auto& f : fields_)
    f->resignFirstResponder();
}

void AlertView::didDismiss(int index) {
  if (auto d = delegate())
    d->alertViewDidDismissWithButtonIndex(*this, index);
}

// --- ActionSheet ---

ActionSheet::ActionSheet(std::string title,
                         std::weak_ptr<ActionSheetDelegate> delegate,
                         std::optional<std::string> cancelButtonTitle,
                         std::optional<std::string> destructiveButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), delegate_(std::move(delegate)) {
  if (destructiveButtonTitle)
    destructiveIndex_ = addButtonWithTitle(*destructiveButtonTitle);
  for (auto& t : otherButtonTitles)
    addButtonWithTitle(t);
  if (cancelButtonTitle)
    cancelIndex_ = addButtonWithTitle(*cancelButtonTitle);
}

std::shared_ptr<ActionSheet> ActionSheet::create(std::string title,
                                                 std::weak_ptr<ActionSheetDelegate> delegate,
                                                 std::optional<std::string> cancelButtonTitle,
                                                 std::optional<std::string> destructiveButtonTitle,
                                                 std::vector<std::string> otherButtonTitles) {
  return std::make_shared<ActionSheet>(
      std::move(title), std::move(delegate), std::move(cancelButtonTitle),
      std::move(destructiveButtonTitle), std::move(otherButtonTitles));
}

int ActionSheet::firstOtherButtonIndex() const {
  for (int i = 0; i < numberOfButtons(); ++i)
    if (i != cancelIndex_ && i != destructiveIndex_)
      return i;
  return -1;
}

void ActionSheet::showInView(View*) {
  auto self = sharedAs<ActionSheet>();
  auto d = delegate_.lock();
  if (d)
    d->willPresentActionSheet(*this);
  present();
  if (d)
    d->didPresentActionSheet(*this);
}

void ActionSheet::clicked(int index) {
  if (auto d = delegate_.lock())
    d->actionSheetClickedButtonAtIndex(*this, index);
}

void ActionSheet::willDismiss(int index) {
  if (auto d = delegate_.lock())
    d->actionSheetWillDismissWithButtonIndex(*this, index);
}

void ActionSheet::didDismiss(int index) {
  if (auto d = delegate_.lock())
    d->actionSheetDidDismissWithButtonIndex(*this, index);
}

// --- AlertController ---

AlertController::AlertController(std::string title, std::string message, AlertControllerStyle style)
    : title_(std::move(title)), message_(std::move(message)), style_(style) {}

std::shared_ptr<AlertController> AlertController::alertControllerWithTitle(
    std::string title,
    std::string message,
    AlertControllerStyle style) {
  return std::make_shared<AlertController>(std::move(title), std::move(message), style);
}

void AlertController::addAction(AlertAction action) {
  actions_.push_back(std::move(action));
}

void AlertController::addTextFieldWithConfigurationHandler(
    std::function<void(TextField&)> configure) {
  auto f = std::make_shared<TextField>(Rect(0, 0, 240, 25));
  f->setBorderStyle(TextBorderStyle::Line);
  if (configure)
    configure(*f);
  fields_.push_back(f);
}

void AlertController::loadView() {
  auto v = std::make_shared<View>(Rect(0, 0, 270, 100 + 44.0 * actions_.size()));
  v->setBackgroundColor(Color::white(0.97));
  double y = 50;
  for (auto& f : fields_) {
    f->setFrame(Rect(15, y, 240, 25));
    v->addSubview(f);
    y += 30;
  }
  setView(v);
}

void AlertController::tapActionAtIndex(size_t index) {
  if (index >= actions_.size() || !actions_[index].enabled)
    return;
  auto self = sharedAs<AlertController>();
  AlertAction action = actions_[index];
  dismissViewControllerAnimated(false, [action] {
    if (action.handler)
      action.handler(action);
  });
}

}  // namespace platform::ui
