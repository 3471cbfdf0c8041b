#pragma once

#include <functional>
#include <memory>

#include "platform/ui/bar_items.h"
#include "platform/ui/lists/table_view.h"

class VXLoginController;
class VXProfileFormModel;
class VXProfileFormPhoto;
class VXProfileFormPickers;

// Sends the profile form's user to the login coordinator: Join registers it, Save updates the
// stored user, Close and Log out leave. While the coordinator works the loading overlay covers
// the form and holds further taps back. Leaving with a field that fails its check sends the
// rest and says which change was dropped.
class VXProfileFormSubmission : public std::enable_shared_from_this<VXProfileFormSubmission> {
 public:
  VXProfileFormSubmission(std::shared_ptr<VXProfileFormModel> model,
                          std::shared_ptr<VXProfileFormPickers> pickers);

  std::shared_ptr<VXLoginController> loginController() const { return loginController_.lock(); }
  void setLoginController(std::weak_ptr<VXLoginController> c) { loginController_ = std::move(c); }
  // The rows that show the checks, the overlay and the bar whose back button it hides.
  void setUp(std::weak_ptr<platform::ui::TableView> table,
             std::weak_ptr<platform::ui::View> loadingView,
             std::weak_ptr<platform::ui::NavigationItem> navigationItem,
             std::shared_ptr<VXProfileFormPhoto> photo);

  // Runs the model's checks and tells the coordinator whether the password policy failed;
  // failed rows are redrawn with their marks.
  bool checkInput();
  bool isLoadingViewVisible() const;
  void showLoadingView();
  void hideLoadingView();
  void onJoin();
  // withSender: the Save button, which keeps a form that fails on screen. Without it the form
  // is being left.
  void onSave(bool withSender);
  void onClose();
  void onLogout();

  // Before Join or Save: the form closes its wheels and keyboard.
  std::function<void()> willSend;

 private:
  std::shared_ptr<VXProfileFormModel> model_;
  std::shared_ptr<VXProfileFormPickers> pickers_;
  std::shared_ptr<VXProfileFormPhoto> photo_;
  std::weak_ptr<VXLoginController> loginController_;
  std::weak_ptr<platform::ui::TableView> table_;
  std::weak_ptr<platform::ui::View> loadingView_;
  std::weak_ptr<platform::ui::NavigationItem> navigationItem_;
};
