/*
 * Shows alerts and action sheets, each in a window of its own at alert level, and builds the view
 * of an alert controller from the same layout. AlertView and ActionSheet collect buttons and hand
 * their texts to Dialog::present, which builds the content and enters the dialog in a shared list.
 * A button tap goes through tapButtonAtIndex to the clicked, willDismiss and didDismiss hooks,
 * which inform the delegate. AlertController uses only the layout; its taps dismiss the controller
 * and then run the action's handler.
 */
#include "platform/ui/controls/alert_view.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/run_loop.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/window.h"

namespace platform::ui {
namespace {

// The entries are strong references, so a dialog its caller has let go of stays alive until it is
// dismissed.
std::vector<std::shared_ptr<Dialog>>& shown() {
  static auto* list = new std::vector<std::shared_ptr<Dialog>>();  // outlives exit
  return *list;
}

constexpr double kButtonHeight = 44;
constexpr double kMargin = 16;

// Input of layoutDialog. Both indices point into buttons, with -1 for none.
struct DialogContent {
  std::string title, message;
  std::vector<std::shared_ptr<TextField>> fields;
  std::vector<std::string> buttons;
  int cancelIndex = -1;
  int destructiveIndex = -1;
  bool sheet = false;
};

std::shared_ptr<View> separator(const Rect& frame) {
  auto line = std::make_shared<View>(frame);
  line->setBackgroundColor(Color::white(0.8));
  return line;
}

// Lays the system dialog's texts, fields and buttons into `box` (as wide as it will be shown);
// returns the height they take. A tap on button i calls tap(i).
double layoutDialog(View& box, const DialogContent& c, const std::function<void(int)>& tap) {
  const double width = box.bounds().size.width;
  // Running top edge of the next element; it starts at the upper padding.
  double y = c.sheet ? 14 : 20;
  // Adds one centred text and moves y below it. An empty text takes no space; a measured height of
  // 20.3 takes 21 points plus a gap of 4.
  auto text = [&](const std::string& t, const Font& font, const Color& color) {
    if (t.empty())
      return;
    auto label = std::make_shared<Label>(Rect(kMargin, y, width - 2 * kMargin, 0));
    label->setText(t);
    label->setFont(font);
    label->setTextColor(color);
    label->setTextAlignment(TextAlignment::Center);
    label->setNumberOfLines(0);
    // The tall limit lets a long text wrap to its full height at the fixed width.
    const Size size = label->sizeThatFits(Size{width - 2 * kMargin, 10000});
    label->setFrame(Rect(kMargin, y, width - 2 * kMargin, std::ceil(size.height)));
    box.addSubview(label);
    y += std::ceil(size.height) + 4;
  };
  // A sheet shows its title only; c.message is not drawn.
  if (c.sheet) {
    text(c.title, Font::systemFontOfSize(13), Color::white(0.55));
  } else {
    text(c.title, Font::boldSystemFontOfSize(17), Color::blackColor());
    text(c.message, Font::systemFontOfSize(13), Color::blackColor());
  }
  for (const auto& field : c.fields) {
    field->setFrame(Rect(kMargin, y + 8, width - 2 * kMargin, 25));
    box.addSubview(field);
    // 8 points of gap and 25 of field.
    y += 33;
  }
  // Adds padding only if something was placed above the buttons; otherwise they start at the very
  // top. An alert with one field and no texts gives 20 + 33 + 12 = 65.
  y = y > (c.sheet ? 14 : 20) ? y + 12 : 0;

  // Two alert buttons side by side, the cancel button left; else one per row, the cancel
  // button last.
  std::vector<int> order;
  // order holds indices into c.buttons in drawing order, so positions on screen can differ from
  // the indices reported to tap.
  for (int i = 0; i < static_cast<int>(c.buttons.size()); ++i)
    if (i != c.cancelIndex)
      order.push_back(i);
  if (c.cancelIndex >= 0 && c.cancelIndex < static_cast<int>(c.buttons.size()))
    order.push_back(c.cancelIndex);
  const bool sideBySide = !c.sheet && order.size() == 2;
  // With Cancel at 0 and OK at 1 the order so far is {1, 0}; the swap puts Cancel on the left.
  if (sideBySide)
    std::swap(order[0], order[1]);
  const double buttonWidth = sideBySide ? width / 2 : width;
  for (size_t k = 0; k < order.size(); ++k) {
    const int index = order[k];
    const double x = sideBySide ? k * buttonWidth : 0;
    const double top = sideBySide ? y : y + k * kButtonHeight;
    // The first row needs no line when it sits at the top edge. The right one of two side-by-side
    // buttons gets a vertical line, every other button a horizontal one.
    if (top > 0 || x > 0)
      box.addSubview(
          separator(x > 0 ? Rect(x, top, 0.5, kButtonHeight) : Rect(0, top, width, 0.5)));
    auto button = std::make_shared<Button>(Rect(x, top, buttonWidth, kButtonHeight));
    button->setTitle(c.buttons[index], kControlStateNormal);
    button->setTitleColor(
        index == c.destructiveIndex ? Color::rgba(1, 0.23, 0.19) : box.tintColor(),
        kControlStateNormal);
    button->titleLabel()->setFont(index == c.cancelIndex ? Font::boldSystemFontOfSize(17)
                                                         : Font::systemFontOfSize(17));
    // Captures the button's own index, not its row k, so the callback is independent of the
    // drawing order.
    button->addTarget([tap, index](Control&, const Event*) { tap(index); },
                      kControlEventTouchUpInside);
    box.addSubview(button);
  }
  // Side-by-side buttons take one row; three stacked ones take 3 * 44 = 132.
  return y + (sideBySide ? 1 : static_cast<double>(order.size())) * kButtonHeight;
}

}  // namespace

int Dialog::addButtonWithTitle(const std::string& title) {
  buttons_.push_back(title);
  // The index of the new button, which callers keep as its identity.
  return numberOfButtons() - 1;
}

std::string Dialog::buttonTitleAtIndex(int index) const {
  // An index out of range gives an empty string.
  return index >= 0 && index < numberOfButtons() ? buttons_[index] : std::string();
}

std::vector<std::shared_ptr<Dialog>> Dialog::visibleDialogs() {
  // Returns a copy, so a caller can dismiss dialogs while walking the result.
  return shown();
}

void Dialog::present(const std::string& title,
                     const std::string& message,
                     const std::vector<std::shared_ptr<TextField>>& fields,
                     int destructiveIndex,
                     bool sheet) {
  // window_ doubles as the mark of being shown; presenting again while it is set does nothing.
  if (window_)
    return;
  window_ = std::make_shared<Window>();
  window_->setWindowLevel(kWindowLevelAlert);
  window_->setBackgroundColor(Color::white(0, 0.4));
  title_ = title;
  message_ = message;
  fields_ = fields;
  destructiveIndex_ = destructiveIndex;
  sheet_ = sheet;
  // Needs the window for its bounds and the texts and fields stored above, so it comes after them.
  build();
  setBackgroundColor(Color::white(0.97));
  layer()->setCornerRadius(sheet ? 13 : 7);
  layer()->setMasksToBounds(true);
  window_->addSubview(sharedView());
  window_->setHidden(false);
  shown().push_back(sharedAs<Dialog>());
}

void Dialog::showTexts(const std::string& title, const std::string& message) {
  // Before presenting there is nothing to rebuild; present receives the current texts later.
  if (!window_ || (title == title_ && message == message_))
    return;
  title_ = title;
  message_ = message;
  // A field being typed in keeps the keyboard through the new layout.
  std::shared_ptr<TextField> editing;
  // Looked up before build(), which takes every field out of the dialog and adds it again.
  for (const auto& f : fields_)
    if (f->isFirstResponder())
      editing = f;
  build();
  if (editing)
    editing->becomeFirstResponder();
}

// Lays the content out from scratch, so it serves both the first showing and a change of texts.
// The width is set first because layoutDialog reads it from the bounds; the height is known only
// afterwards and fixes the final position.
void Dialog::build() {
  const Rect b = window_->bounds();
  const double width = sheet_ ? b.size.width - 16 : 270;
  setFrame(Rect(0, 0, width, 0));
  // Iterates over a copy, since removing a child changes the list of subviews.
  for (const auto& child : std::vector<std::shared_ptr<View>>(subviews()))
    child->removeFromSuperview();
  // The dialog owns its buttons and they own this closure; a strong reference would form a cycle
  // and keep the dialog alive.
  std::weak_ptr<Dialog> weak = sharedAs<Dialog>();
  const double h = layoutDialog(
      *this, {title_, message_, fields_, buttons_, cancelIndex_, destructiveIndex_, sheet_},
      [weak](int index) {
        if (auto self = weak.lock())
          self->tapButtonAtIndex(index);
      });
  // A sheet keeps 8 points from the sides and bottom, an alert is centred. In a 320 by 568 window
  // a sheet 132 high is 304 wide with its top at 428; an alert starts at x = 160 - 135 = 25.
  setFrame(sheet_ ? Rect(8, b.size.height - h - 8, width, h)
                  : Rect(b.midX() - width / 2, b.midY() - h / 2, width, h));
}

void Dialog::tapButtonAtIndex(int index) {
  if (!window_ || index < 0 || index >= numberOfButtons())
    return;
  auto self = sharedAs<Dialog>();
  // The hook may dismiss the dialog itself. window_ is then null and the call below returns at
  // once, so the dismissal is not reported twice.
  clicked(index);
  dismissWithClickedButtonIndex(index, true);
}

void Dialog::dismissWithClickedButtonIndex(int index, bool) {
  if (!window_)
    return;
  // Keeps the dialog alive to the end of the method, as the list entry erased below may be the
  // last other reference.
  auto self = sharedAs<Dialog>();
  willDismiss(index);
  removeFromSuperview();
  window_->setHidden(true);
  // A tap on a button dismisses from inside the window's touch handling: the window goes once
  // that is done.
  RunLoop::main().post([gone = std::move(window_)] {});
  // Moving window_ out left it null, so didDismiss may present the dialog again. The entry has to
  // go before that call, or the erase would also take the one the new presentation adds.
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
  // The cancel button is added first: with "Cancel" and "OK" they become 0 and 1.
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

// Skips the cancel button wherever it stands; -1 means there is no other button.
int AlertView::firstOtherButtonIndex() const {
  for (int i = 0; i < numberOfButtons(); ++i)
    if (i != cancelIndex_)
      return i;
  return -1;
}

void AlertView::setAlertViewStyle(AlertViewStyle s) {
  style_ = s;
  // Choosing a style replaces the fields, so text already typed into them is dropped.
  fields_.clear();
  int count = s == AlertViewStyle::Default ? 0 : s == AlertViewStyle::LoginAndPasswordInput ? 2 : 1;
  for (int i = 0; i < count; ++i) {
    auto f = std::make_shared<TextField>(Rect(0, 0, 240, 25));
    f->setBorderStyle(TextBorderStyle::Line);
    // Of the two login fields only the second, the password, hides its text.
    bool secure = s == AlertViewStyle::SecureTextInput ||
                  (s == AlertViewStyle::LoginAndPasswordInput && i == 1);
    f->setSecureTextEntry(secure);
    fields_.push_back(f);
  }
}

std::shared_ptr<TextField> AlertView::textFieldAtIndex(int index) const {
  return index >= 0 && index < static_cast<int>(fields_.size()) ? fields_[index] : nullptr;
}

void AlertView::setTitle(std::string t) {
  if (title_ == t)
    return;
  title_ = std::move(t);
  // Dialog compares with the texts it last displayed, kept apart from the ones set here, so it
  // still sees the change.
  showTexts(title_, message_);
}

void AlertView::setMessage(std::string m) {
  if (message_ == m)
    return;
  message_ = std::move(m);
  showTexts(title_, message_);
}

// Returns without waiting for a tap; the choice arrives through the delegate. The delegate is
// fetched anew for each call because it is held weakly and may go away in between.
void AlertView::show() {
  auto self = sharedAs<AlertView>();
  if (auto d = delegate())
    d->willPresentAlertView(*this);
  present(title_, message_, fields_, -1, false);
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
  // Done after the delegate was told and while the fields are still in the window.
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
  // The order of adding sets the indices: "Delete", "Copy" and "Cancel" become 0, 1 and 2, with
  // cancel last, unlike in an alert.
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
  // Reached when the sheet has only cancel and destructive buttons, or none.
  return -1;
}

// The view is not used, as the sheet opens in its own window. The delegate is held strongly across
// both calls, so it cannot disappear between them.
void ActionSheet::showInView(View*) {
  auto self = sharedAs<ActionSheet>();
  auto d = delegate_.lock();
  if (d)
    d->willPresentActionSheet(*this);
  present(title_, "", {}, destructiveIndex_, true);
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
  // Runs once, right here, before the field is placed in any view.
  if (configure)
    configure(*f);
  fields_.push_back(f);
}

// Builds the view from the actions and fields present at this moment; an action added later gets
// no button in it.
void AlertController::loadView() {
  const bool sheet = style_ == AlertControllerStyle::ActionSheet;
  auto v = std::make_shared<View>(Rect(0, 0, 270, 0));
  DialogContent content{title_, sheet ? std::string() : message_, fields_, {}, -1, -1, sheet};
  for (size_t i = 0; i < actions_.size(); ++i) {
    content.buttons.push_back(actions_[i].title);
    // Only one index of each kind is kept, so the last cancel or destructive action counts and an
    // earlier one is laid out as an ordinary button.
    if (actions_[i].style == AlertActionStyle::Cancel)
      content.cancelIndex = static_cast<int>(i);
    else if (actions_[i].style == AlertActionStyle::Destructive)
      content.destructiveIndex = static_cast<int>(i);
  }
  // The controller holds the view and so the button closures; a weak reference avoids a cycle.
  std::weak_ptr<AlertController> weak = sharedAs<AlertController>();
  const double h = layoutDialog(*v, content, [weak](int index) {
    if (auto self = weak.lock())
      self->tapActionAtIndex(static_cast<size_t>(index));
  });
  // The width must match the one used for layout; only the height is new.
  v->setFrame(Rect(0, 0, 270, h));
  v->setBackgroundColor(Color::white(0.97));
  setView(v);
}

void AlertController::tapActionAtIndex(size_t index) {
  if (index >= actions_.size() || !actions_[index].enabled)
    return;
  auto self = sharedAs<AlertController>();
  // Copied into the completion, so the handler can run even if the controller is gone by then.
  AlertAction action = actions_[index];
  dismissViewControllerAnimated(false, [action] {
    if (action.handler)
      action.handler(action);
  });
}

// Acts like a tap on the first enabled cancel action. Without one the dialog stays up, yet the
// escape is still reported as handled.
bool AlertController::accessibilityPerformEscape() {
  for (size_t i = 0; i < actions_.size(); ++i) {
    if (actions_[i].style == AlertActionStyle::Cancel && actions_[i].enabled) {
      tapActionAtIndex(i);
      break;
    }
  }
  return true;
}

}  // namespace platform::ui
