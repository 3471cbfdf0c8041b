#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/ui/lists/table_view.h"
#include "src/screens/login/vx_profile_form_model.h"
#include "src/uikit/controllers/vx_view_controller.h"
#include "src/user/login/vx_login_screens.h"

class VXLoginController;
class VXProfileFormDataSource;
class VXProfileFormErrorBubbles;
class VXProfileFormFooter;
class VXProfileFormKeyboardInsets;
class VXProfileFormPhoto;
class VXProfileFormPickers;
class VXProfileFormSubmission;
class VXProfileHealthImport;

inline constexpr const char* kNotifyRegisterViewControllerDidAppear =
    "kNotifyRegisterViewControllerDidAppear";

// The one profile screen: registration (mode 0), the data still required after a login (1) and
// the profile (2). Its model holds the values and their checks, its data source the rows, its
// photo the picture, its submission sends the model's user to the login coordinator on Join or
// Save; the screen shows the wheels and the keyboard and moves between the rows.
class VXLoginRegisterViewController : public VXViewController,
                                      public VXLoginRegisterForm,
                                      public platform::ui::TableViewDelegate {
 public:
  static constexpr const char* kNibName = "VXLoginRegisterViewController";
  VXLoginRegisterViewController();
  ~VXLoginRegisterViewController() override;
  std::string className() const override { return "VXLoginRegisterViewController"; }
  bool isDrawerEnabled() const override { return true; }

  // VXLoginRegisterForm.
  std::shared_ptr<platform::ui::ViewController> viewController() override {
    return sharedController();
  }
  void setUser(std::shared_ptr<VXDatabaseUser> user) override { model_->setUser(std::move(user)); }
  void setAdditionalInfo(std::vector<std::string> keys) override {
    model_->setAdditionalInfo(std::move(keys));
  }
  void setLoginController(std::weak_ptr<VXLoginController> c) override;
  void setRegisterMode(int mode) override { model_->setRegisterMode(mode); }
  void setShowTermsOfService(bool show) override { showTermsOfService_ = show; }
  void setCustomLeftBarButtonItem(std::shared_ptr<platform::ui::BarButtonItem> item) override {
    customLeftBarButtonItem_ = std::move(item);
  }
  void setCustomInfoView(std::shared_ptr<platform::ui::View> view) override {
    customInfoView_ = std::move(view);
  }

  // Collaborators (the data source, the bubbles and the photo exist once the view loaded).
  const VXProfileFormModel& model() const { return *model_; }
  const std::shared_ptr<VXProfileFormDataSource>& dataSource() const { return dataSource_; }
  const std::shared_ptr<VXProfileFormErrorBubbles>& errorBubbles() const { return bubbles_; }
  const std::shared_ptr<VXProfileFormPhoto>& photo() const { return photo_; }
  const std::shared_ptr<VXProfileHealthImport>& healthImport() const { return health_; }
  const std::shared_ptr<VXProfileFormPickers>& pickers() const { return pickers_; }
  const std::unique_ptr<VXProfileFormKeyboardInsets>& keyboardInsets() const { return keyboard_; }
  const std::unique_ptr<VXProfileFormFooter>& footer() const { return footer_; }
  const std::shared_ptr<VXProfileFormSubmission>& submission() const { return submission_; }

  // Screen events.
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override;
  // Tab from a row's field selects the next row as Return does, without its checks.
  bool focusNextField() override;

  // Footer buttons.
  void onTermsOfServiceButton();
  void healthKitButtonTapped();

  // Editing.
  void selectNextFieldFromCurrent(int item);
  void onTap(platform::graphics::Point inTable);

  // Table.
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&,
                                                          int section) override;
  std::shared_ptr<platform::ui::View> tableViewViewForHeaderInSection(platform::ui::TableView&,
                                                                      int section) override;
  std::optional<platform::ui::IndexPath> tableViewWillSelectRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& path) override;

  // Outlets.
  std::weak_ptr<platform::ui::TableView> tableView;
  std::weak_ptr<platform::ui::View> loadingViewContainer;

 private:
  std::shared_ptr<VXLoginController> loginController() const;
  std::weak_ptr<VXLoginRegisterViewController> weakSelf() {
    return sharedAs<VXLoginRegisterViewController>();
  }
  int loginControllerMode() const;
  void initializeUI();
  void makeCollaborators();
  void setupNavigationBar();
  void setupFooter();
  void updateLeftNavigationBarButtonItem();
  void reloadPathForRegisterItem(int item);
  // Shows a value the health import put into the model.
  void healthValueImported(int item);
  void reloadItem(int item);
  void resetView();
  void resignFirstResponders();

  std::shared_ptr<VXProfileFormModel> model_;
  std::shared_ptr<VXProfileHealthImport> health_;
  std::shared_ptr<VXProfileFormErrorBubbles> bubbles_;
  std::shared_ptr<VXProfileFormDataSource> dataSource_;
  std::shared_ptr<VXProfileFormPhoto> photo_;
  std::shared_ptr<VXProfileFormPickers> pickers_;
  std::unique_ptr<VXProfileFormKeyboardInsets> keyboard_;
  std::unique_ptr<VXProfileFormFooter> footer_;
  std::shared_ptr<VXProfileFormSubmission> submission_;
  bool showTermsOfService_ = false;
  std::shared_ptr<platform::ui::BarButtonItem> customLeftBarButtonItem_;
  std::shared_ptr<platform::ui::View> customInfoView_;
  std::vector<platform::ObserverToken> observers_;
};

// The form as the coordinator makes it.
std::shared_ptr<VXLoginRegisterForm> VXMakeProfileForm();
