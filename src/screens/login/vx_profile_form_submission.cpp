/*
 * Takes the user from the model through its checks to the login controller. onJoin and onSave both
 * stop while the loading view is visible, call willSend and then run checkInput; onJoin may open
 * the birthday wheel first, and onSave may send a user with some fields restored. Controller,
 * table, loading view and navigation item are held weakly and locked at each use. The controller's
 * completions also hold this object weakly, so an answer that comes after the form has closed is
 * ignored.
 */
#include "src/screens/login/vx_profile_form_submission.h"

#include "platform/ui/controls/alert_view.h"
#include "src/screens/login/vx_login_tools.h"
#include "src/screens/login/vx_profile_form_model.h"
#include "src/screens/login/vx_profile_form_parts.h"
#include "src/screens/login/vx_profile_form_photo.h"
#include "src/screens/login/vx_profile_form_pickers.h"
#include "src/user/login/vx_login_controller.h"

using platform::graphics::Image;
using platform::ui::TableViewScrollPosition;

VXProfileFormSubmission::VXProfileFormSubmission(std::shared_ptr<VXProfileFormModel> model,
                                                 std::shared_ptr<VXProfileFormPickers> pickers)
    : model_(std::move(model)), pickers_(std::move(pickers)) {}

void VXProfileFormSubmission::setUp(std::weak_ptr<platform::ui::TableView> table,
                                    std::weak_ptr<platform::ui::View> loadingView,
                                    std::weak_ptr<platform::ui::NavigationItem> navigationItem,
                                    std::shared_ptr<VXProfileFormPhoto> photo) {
  table_ = std::move(table);
  loadingView_ = std::move(loadingView);
  navigationItem_ = std::move(navigationItem);
  photo_ = std::move(photo);
}

bool VXProfileFormSubmission::checkInput() {
  const bool passed = model_->checkInput();
  // Passed on after success as well as failure, so a corrected password clears the controller's
  // earlier flag.
  if (auto c = loginController())
    c->setPasswordPolicyFailed(model_->passwordPolicyFailed());
  if (!passed)
    if (auto table = table_.lock())
      table->reloadData();
  return passed;
}

bool VXProfileFormSubmission::isLoadingViewVisible() const {
  auto v = loadingView_.lock();
  // A loading view that no longer exists counts as not visible, so it does not block Join or Save.
  return v && !v->isHidden();
}

void VXProfileFormSubmission::showLoadingView() {
  if (auto v = loadingView_.lock())
    v->setHidden(false);
  // Back is hidden along with the form, so the user can't step away through the bar while a
  // request runs.
  if (auto item = navigationItem_.lock())
    item->hidesBackButton = true;
}

void VXProfileFormSubmission::hideLoadingView() {
  if (auto v = loadingView_.lock())
    v->setHidden(true);
  if (auto item = navigationItem_.lock())
    item->hidesBackButton = false;
}

void VXProfileFormSubmission::onJoin() {
  if (isLoadingViewVisible())
    return;
  if (willSend)
    willSend();
  // The preset birthday only says where the wheels start: a user who has not seen them yet is
  // asked for the date before the age is judged.
  if (model_->needsBirthdayAsked()) {
    if (auto table = table_.lock())
      table->selectRowAtIndexPath(*model_->indexPathForItem(VXRegisterItemBirthday), true,
                                  TableViewScrollPosition::None);
    pickers_->showForItem(VXRegisterItemBirthday);
    return;
  }
  if (!checkInput())
    return;
  showLoadingView();
  auto c = loginController();
  if (!c)
    return;
  std::weak_ptr<VXProfileFormSubmission> weak = weak_from_this();
  // The picture goes along whether or not it was changed, unlike in onSave, which sends it only
  // when didChange is set.
  auto image = photo_ ? std::const_pointer_cast<Image>(photo_->image()) : nullptr;
  c->registerWithUserInfo(model_->transientUser(), image,
                          [weak](const std::optional<std::string>& message) {
                            auto self = weak.lock();
                            if (!self)
                              return;
                            // No message means no alert; the loading view is lifted in either
                            // case.
                            if (message)
                              VXLoginTools::showAlertWithTitle(*message);
                            self->hideLoadingView();
                          });
}

void VXProfileFormSubmission::onSave(bool withSender) {
  if (isLoadingViewVisible())
    return;
  if (willSend)
    willSend();
  auto sent = model_->transientUser();
  // The checks run even when the form is being left, because their result decides which fields are
  // restored.
  if (!checkInput()) {
    // The Save button stays on the form, whose rows now show what is wrong.
    if (withSender)
      return;
    // Leaving the form: what passes its check is sent, a field that fails keeps its stored
    // value, and the user learns which of the changes was dropped.
    sent = model_->userWithFailedFieldsRestored();
    // Without a restored user there is nothing to send, and leaving ends here without an alert.
    if (!sent)
      return;
    if (auto message = model_->droppedChangesMessage(); !message.empty())
      platform::ui::AlertView::create(profileText("Some changes were not saved"), message, {},
                                      VXLoginTools::localized("OK", "OK"))
          ->show();
  }
  // Only the Save button covers the form; when the form is being left, the update runs without the
  // loading view.
  if (withSender)
    showLoadingView();
  // Applied to the user actually sent, which after failed checks is the restored one and not the
  // model's current user.
  model_->fillRequiredDefaults(*sent);
  auto c = loginController();
  if (!c)
    return;
  std::weak_ptr<VXProfileFormSubmission> weak = weak_from_this();
  if (photo_ && photo_->didChange()) {
    photo_->setDidChange(false);
    c->updateUserData(sent, std::const_pointer_cast<Image>(photo_->image()), [weak] {
      if (auto self = weak.lock()) {
        self->hideLoadingView();
        self->photo_->setDidChange(true);
      }
    });
  } else {
    c->updateUserData(sent, nullptr, [weak] {
      if (auto self = weak.lock())
        self->hideLoadingView();
    });
  }
}

void VXProfileFormSubmission::onClose() {
  if (auto c = loginController())
    c->saveLoggedInUserAndInformStrategy();
}

void VXProfileFormSubmission::onLogout() {
  if (auto c = loginController()) {
    // The anonymous login follows the logout, so the app goes on with an anonymous user rather
    // than with none.
    c->logout();
    c->loginAnonymous();
  }
}
