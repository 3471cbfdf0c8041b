// The profile form's field errors and checks, and joining, saving, closing and logging out.

#include "src/screens/login/vx_profile_form.h"

#include <algorithm>

#include "platform/foundation/dispatch_queue.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/controls/bar_button_items.h"
#include "platform/ui/navigation_controller.h"
#include "src/screens/login/vx_login_tools.h"
#include "src/screens/login/vx_profile_form_parts.h"
#include "src/screens/login/vx_terms_of_service_view_controller.h"
#include "src/user/login/vx_login_controller.h"
#include "src/user/vx_login_data_validator.h"

using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::ui::TableViewScrollPosition;

// --- errors --------------------------------------------------------------------------------

std::optional<std::string> VXLoginRegisterViewController::errorMessageForErrorItem(int item) {
  // The error number is the index into this table, so the order of the texts must stay in step
  // with the VXRegisterError values: item 4, for example, yields the text about passwords that
  // don't match.
  static const char* const kMessages[] = {
      "Please provide your first name!",
      "Please provide your last name!",
      "Uh-oh! We don't recognize that e-mail. Please enter your e-mail address again.",
      "Oops! That password is too short. Please create a longer password!",
      "Uh oh, the passwords entered don't match.",
      "Sorry, it seems you're too young to use Kestravon! Please return later!",
  };
  // The bound 5 is the last index of the table and has to grow with it. An item such as 6 or -1
  // yields nullopt, on which onErrorButtonTapped opens no bubble and onSave adds no line to its
  // alert.
  if (item < 0 || item > 5)
    return std::nullopt;
  return profileText(kMessages[item]);
}

bool VXLoginRegisterViewController::hasError(int item) const {
  return std::find(errorsArray_.begin(), errorsArray_.end(), item) != errorsArray_.end();
}

// Keeps an item in the list at most once, so repeated runs of checkInput don't pile up duplicates.
// Items stay in the order they were added, which is also the order of the lines in onSave's alert.
void VXLoginRegisterViewController::addError(int item) {
  if (!hasError(item))
    errorsArray_.push_back(item);
}

// The pointer doubles as the sign that a bubble is up, so it is cleared along with the dismissal.
// showErrorMessageOnButton opens nothing while it is set.
void VXLoginRegisterViewController::dismissBubble() {
  if (displayedErrorMessage_)
    displayedErrorMessage_->dismissAnimated(true);
  displayedErrorMessage_.reset();
}

// Closes the open bubble whichever error it belongs to, even when the item is not in the list.
void VXLoginRegisterViewController::removeError(int item) {
  dismissBubble();
  errorsArray_.erase(std::remove(errorsArray_.begin(), errorsArray_.end(), item),
                     errorsArray_.end());
}

std::shared_ptr<platform::ui::Button> VXLoginRegisterViewController::errorButtonForErrorItem(
    int item) {
  auto button = std::make_shared<platform::ui::Button>(Rect(0, 0, 44, 44));
  button->setImage(Image::imageNamed("ic_exclamation_mark_multi"),
                   platform::ui::kControlStateNormal);
  // The tag carries the error number to onErrorButtonTapped, which receives nothing but the
  // button.
  button->setTag(item);
  // The action lives as long as the button, so it holds the form weakly and does nothing once the
  // form is gone.
  std::weak_ptr<VXLoginRegisterViewController> weak = weakSelf();
  button->addTarget(
      [weak](platform::ui::Control& sender, auto) {
        if (auto self = weak.lock())
          self->onErrorButtonTapped(static_cast<platform::ui::Button&>(sender));
      },
      platform::ui::kControlEventTouchUpInside);
  return button;
}

void VXLoginRegisterViewController::showErrorMessageOnButton(
    const std::shared_ptr<platform::ui::Button>& button) {
  std::weak_ptr<VXLoginRegisterViewController> weak = weakSelf();
  std::weak_ptr<platform::ui::Button> weakButton = button;
  // Opens the bubble by simulating a tap, so it takes the same path as a real one. The conditions
  // are tested when the delay ends, not when it starts: if two buttons are scheduled together, the
  // first opens its bubble and the second finds one already up. A button that has left the window
  // by then is skipped, as there is nothing to point at.
  platform::DispatchQueue::main()->after(0.2, [weak, weakButton] {
    auto self = weak.lock();
    auto b = weakButton.lock();
    if (self && b && !self->displayedErrorMessage_ && b->window())
      b->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  });
}

void VXLoginRegisterViewController::onErrorButtonTapped(platform::ui::Button& button) {
  dismissBubble();
  auto message = errorMessageForErrorItem(button.tag());
  auto table = tableView.lock();
  if (!message || !table)
    return;
  auto bubble = std::make_shared<VXPopTipView>(*message);
  bubble->setBackgroundColor(Color::white(0, static_cast<float>(0.8)));
  bubble->setTextColor(Color::whiteColor());
  bubble->setHas3DStyle(false);
  bubble->setDelegate(
      std::static_pointer_cast<VXPopTipViewDelegate>(sharedAs<VXLoginRegisterViewController>()));
  // The centre is converted to the coordinates of the form's view, so the test below measures how
  // far down the screen the button is. At 120 the bubble is told to point down, which puts it
  // above the button; at 60 there is little room above and the bubble keeps its own choice.
  auto centre = button.convertPointToView(
      {button.bounds().width() / 2, button.bounds().height() / 2}, view().get());
  if (centre.y > 80)
    bubble->setPreferredPointDirection(VXPopTipView::PointDirection::Down);
  bubble->presentPointingAtView(button, *table, true);
  displayedErrorMessage_ = bubble;
}

// The bubble is already going away, so only the pointer is dropped. If it stayed set, later errors
// would no longer open their bubbles by themselves.
void VXLoginRegisterViewController::popTipViewWasDismissedByUser(VXPopTipView&) {
  displayedErrorMessage_.reset();
}

// Adds the errors it finds but removes none, so an error recorded earlier still makes the result
// false until removeError takes it out. It also has side effects: it tells the login controller
// about the password policy and reloads the table when there are errors. transientUser_ must be
// set.
bool VXLoginRegisterViewController::checkInput() {
  auto& u = *transientUser_;
  if (!VXLoginDataValidator::isFirstNameValid(u.firstName()))
    addError(VXRegisterErrorFirstName);
  if (!VXLoginDataValidator::isLastNameValid(u.lastName()))
    addError(VXRegisterErrorLastName);
  // The address and the password can be typed only while registering; elsewhere a stored value
  // the checks reject would block every save without a row to explain it.
  if (registerMode_ == VXLoginRegisterModeRegistration) {
    if (!VXLoginDataValidator::isEmailValid(u.email()))
      addError(VXRegisterErrorEmail);
    if (u.isEmailUser() && !VXLoginDataValidator::isPasswordValid(u.password()))
      addError(VXRegisterErrorPassword);
  }
  auto c = loginController();
  // Without a repeated password there is nothing to compare, and the policy flag is reset. With
  // one, equality is not enough: two identical passwords that the validator rejects still count as
  // a failure.
  if (repeatedPassword_) {
    const bool same = VXLoginDataValidator::isPasswordValid(*repeatedPassword_) &&
                      *repeatedPassword_ == u.password();
    if (!same)
      addError(VXRegisterErrorPasswordRepeat);
    if (c)
      c->setPasswordPolicyFailed(!same);
  } else if (c) {
    c->setPasswordPolicyFailed(false);
  }
  if (!VXLoginDataValidator::isBirthdayValid(u.birthday()))
    addError(VXRegisterErrorBirthday);
  // The reload rebuilds the rows so that they can show the errors just recorded.
  if (!errorsArray_.empty())
    if (auto table = tableView.lock())
      table->reloadData();
  return errorsArray_.empty();
}

void VXLoginRegisterViewController::resetView() {
  hideAllPickersIncludingReload(true);
  if (auto table = tableView.lock())
    table->reloadData();
  resignFirstResponders();
}

// The loading view also serves as the busy flag that keeps onJoin and onSave from starting a
// second request. A view that no longer exists counts as not visible.
bool VXLoginRegisterViewController::isLoadingViewVisible() const {
  auto v = loadingViewContainer.lock();
  return v && !v->isHidden();
}

// The back button goes away with it so that the user can't leave that way during a request.
// hideLoadingView undoes both.
void VXLoginRegisterViewController::showLoadingView() {
  if (auto v = loadingViewContainer.lock())
    v->setHidden(false);
  navigationItem()->hidesBackButton = true;
}

void VXLoginRegisterViewController::hideLoadingView() {
  if (auto v = loadingViewContainer.lock())
    v->setHidden(true);
  navigationItem()->hidesBackButton = false;
}

void VXLoginRegisterViewController::onJoin() {
  if (isLoadingViewVisible())
    return;
  resetView();
  // The preset birthday only says where the wheels start: a user who has not seen them yet is
  // asked for the date before the age is judged.
  if (auto row = indexPathForRegisterItem(VXRegisterItemBirthday);
      row && !birthdayAsked_ &&
      !VXLoginDataValidator::isBirthdayValid(transientUser_->birthday())) {
    if (auto table = tableView.lock())
      table->selectRowAtIndexPath(*row, true, TableViewScrollPosition::None);
    // Returns before checkInput, so no birthday error is recorded yet and the user has to join
    // again after seeing the wheels. A form without a birthday row never gets here, because the
    // row lookup comes back empty.
    showDatePickerAnimated(true);
    return;
  }
  if (!checkInput())
    return;
  showLoadingView();
  auto c = loginController();
  if (!c)
    return;
  std::weak_ptr<VXLoginRegisterViewController> weak = weakSelf();
  std::shared_ptr<Image> image;
  if (currentUserImage_)
    image = std::const_pointer_cast<Image>(currentUserImage_);
  // A message means the registration failed and is shown as an alert; without one there is no
  // alert. The loading view is hidden in both cases, so the user can try again.
  c->registerWithUserInfo(transientUser_, image, [weak](const std::optional<std::string>& message) {
    auto self = weak.lock();
    if (!self)
      return;
    if (message)
      VXLoginTools::showAlertWithTitle(*message);
    self->hideLoadingView();
  });
}

void VXLoginRegisterViewController::onSave(bool withSender) {
  if (isLoadingViewVisible())
    return;
  resetView();
  // This is the form's own user, not a copy. The defaults filled in below therefore land in the
  // form too, unless failed checks replace it with the copy.
  auto sent = transientUser_;
  if (!checkInput()) {
    // The Save button stays on the form, whose rows now show what is wrong.
    if (withSender)
      return;
    // Leaving the form: what passes its check is sent, a field that fails keeps its stored
    // value, and the user learns which of the changes was dropped.
    sent = userWithFailedFieldsRestored();
    if (!sent)
      return;
    std::string message;
    // Only failures the user caused are reported. If the first name and the birthday both fail but
    // only the name was edited, the alert has one line, about the name.
    for (int item : errorsArray_)
      if (failedFieldWasChanged(item))
        if (auto text = errorMessageForErrorItem(item))
          message += (message.empty() ? "" : "\n") + *text;
    if (!message.empty())
      platform::ui::AlertView::create(profileText("Some changes were not saved"), message, {},
                                      VXLoginTools::localized("OK", "OK"))
          ->show();
  }
  if (withSender)
    showLoadingView();
  // Writes the value or its default back, so a listed field the user never touched is sent with
  // the default instead of staying empty.
  for (const auto& key : additionalInfo_) {
    if (key == kVXLoginAdditionalInfoHeight)
      sent->setHeightInCm(sent->heightInCmOrDefault());
    else if (key == kVXLoginAdditionalInfoWeight)
      sent->setWeightInKg(sent->weightInKgOrDefault());
    else if (key == kVXLoginAdditionalInfoActivityLevel)
      sent->setActivityLevel(sent->activityLevelOrDefault());
  }
  auto c = loginController();
  if (!c)
    return;
  std::weak_ptr<VXLoginRegisterViewController> weak = weakSelf();
  if (userImageDidChange_) {
    userImageDidChange_ = false;
    c->updateUserData(sent, std::const_pointer_cast<Image>(currentUserImage_), [weak] {
      if (auto self = weak.lock()) {
        self->hideLoadingView();
        self->userImageDidChange_ = true;
      }
    });
  } else {
    // With an unchanged photo the image argument is null and only the data is passed on.
    c->updateUserData(sent, nullptr, [weak] {
      if (auto self = weak.lock())
        self->hideLoadingView();
    });
  }
}

bool VXLoginRegisterViewController::failedFieldWasChanged(int item) const {
  if (!transientUser_ || !user_)
    return false;
  switch (item) {
    case VXRegisterErrorFirstName:
      return transientUser_->firstName() != user_->firstName();
    case VXRegisterErrorLastName:
      return transientUser_->lastName() != user_->lastName();
    case VXRegisterErrorEmail:
      return transientUser_->email() != user_->email();
    case VXRegisterErrorBirthday:
      return transientUser_->birthday() != user_->birthday();
    // The password errors have no stored value to compare with here, so they count as changed.
    default:
      return true;
  }
}

// A copy of the edited user whose fields that fail their checks hold the stored values again.
std::shared_ptr<VXDatabaseUser> VXLoginRegisterViewController::userWithFailedFieldsRestored()
    const {
  if (!transientUser_ || !user_)
    return nullptr;
  // Restoring on a copy leaves what the user typed in the form untouched.
  auto copy = transientUser_->transientCopy();
  for (int item : errorsArray_) {
    if (item == VXRegisterErrorFirstName)
      copy->setFirstName(user_->firstName());
    else if (item == VXRegisterErrorLastName)
      copy->setLastName(user_->lastName());
    else if (item == VXRegisterErrorEmail)
      copy->setEmail(user_->email());
    else if (item == VXRegisterErrorBirthday)
      copy->setBirthday(user_->birthday());
  }
  return copy;
}

void VXLoginRegisterViewController::onClose() {
  if (auto c = loginController())
    c->saveLoggedInUserAndInformStrategy();
}

void VXLoginRegisterViewController::onLogout() {
  if (auto c = loginController()) {
    // The order matters: the current user is logged out first, then an anonymous login takes its
    // place.
    c->logout();
    c->loginAnonymous();
  }
}

void VXLoginRegisterViewController::updateLeftNavigationBarButtonItem() {
  if (registerMode_ != VXLoginRegisterModeEdit || loginControllerMode() != 0 ||
      customLeftBarButtonItem_)
    return;
  std::weak_ptr<VXLoginRegisterViewController> weak = weakSelf();
  // Save is offered only while every check passes, otherwise Close. As checkInput records errors
  // and reloads the table, updating the button can also change what the rows show.
  if (checkInput())
    navigationItem()->setLeftBarButtonItem(std::make_shared<platform::ui::SystemBarButtonItem>(
        platform::ui::BarButtonSystemItem::Save, [weak](auto&) {
          if (auto self = weak.lock())
            self->onSave(true);
        }));
  else
    navigationItem()->setLeftBarButtonItem(std::make_shared<platform::ui::BarButtonItem>(
        profileText("Close"), platform::ui::BarButtonItemStyle::Plain, [weak](auto&) {
          if (auto self = weak.lock())
            self->onClose();
        }));
}

void VXLoginRegisterViewController::onTermsOfServiceButton() {
  hideAllPickersIncludingReload(true);
  resignFirstResponders();
  presentViewController(std::make_shared<platform::ui::NavigationController>(
                            std::make_shared<VXTermsOfServiceViewController>()),
                        true);
}
