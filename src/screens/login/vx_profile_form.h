/*
 * Declares the controller of a profile form, the numbers that name its rows and errors, and the
 * functions for creating it and asking about health import. A creator hands over user, mode, keys
 * and coordinator through the VXLoginRegisterForm setters, which only store them. Loading the view
 * then derives the transient user and the item numbers per section. The table, cell, picker, photo
 * and health methods share that state, so the setters have to be called before the view loads.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/imagepicker/image_picker_controller.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/controls/date_picker.h"
#include "platform/ui/lists/table_view.h"
#include "src/screens/login/vx_profile_cells.h"
#include "src/uikit/controllers/vx_view_controller.h"
#include "src/uikit/pickers/vx_weight_temperature_pickers.h"
#include "src/uikit/readymade/vx_pop_tip_view.h"
#include "src/user/login/vx_login_screens.h"

namespace platform {
// Declared only, since this header uses these types just through pointers and references. Code
// that calls their methods has to include the full headers, as the form's source file does for the
// health store.
class HealthStore;
class HealthUnit;
}  // namespace platform
class VXLoginController;
class VXLoginPhotoPopover;
class VXHeightFormatter;
class VXWeightFormatter;

// Posted from viewDidAppear in registration mode only, with the form as the sender.
inline constexpr const char* kNotifyRegisterViewControllerDidAppear =
    "kNotifyRegisterViewControllerDidAppear";

// These numbers are stored as plain ints in displayedData_, and isItemWithPicker compares against
// 5, 7 and 9 directly. The row for a picker has the number after its value: 5 and 6, 7 and 8, 9
// and 10. Renumbering has to keep both in step.
enum VXRegisterItem : int {
  VXRegisterItemName = 0,
  VXRegisterItemGender = 1,
  VXRegisterItemEmail = 2,
  VXRegisterItemPassword = 3,
  VXRegisterItemPasswordRepeat = 4,
  VXRegisterItemBirthday = 5,
  VXRegisterItemBirthdayPicker = 6,
  VXRegisterItemHeight = 7,
  VXRegisterItemHeightPicker = 8,
  VXRegisterItemWeight = 9,
  VXRegisterItemWeightPicker = 10,
  VXRegisterItemCalorieInfo = 11,
  VXRegisterItemActivityLevel = 12,
  VXRegisterItemCustomInfo = 13,
};

// A numbering separate from VXRegisterItem, although both travel as int. Email, password,
// repetition and birthday match by value (2 to 5), but 0 and 1 do not: here they are first and
// last name, there the name row and the gender row. An item number therefore cannot stand in for
// an error number.
enum VXRegisterError : int {
  VXRegisterErrorFirstName = 0,
  VXRegisterErrorLastName = 1,
  VXRegisterErrorEmail = 2,
  VXRegisterErrorPassword = 3,
  VXRegisterErrorPasswordRepeat = 4,
  VXRegisterErrorBirthday = 5,
};

// The one profile screen: registration (mode 0), the data still required after a login (1) and
// the profile (2). A table of items per section edits a transient copy of the user, which goes
// back to the login coordinator on Join or Save; the stored user is never written here.
class VXLoginRegisterViewController : public VXViewController,
                                      public VXLoginRegisterForm,
                                      public platform::ui::TableViewDataSource,
                                      public platform::ui::TableViewDelegate,
                                      public VXHeightPickerDelegate,
                                      public VXBasePickerViewDelegate,
                                      public VXPopTipViewDelegate,
                                      public platform::ui::ActionSheetDelegate,
                                      public platform::imagepicker::ImagePickerControllerDelegate {
 public:
  // Serves both as the name given to the base class and as the key of the view builder in the nib
  // registry, so the two cannot drift apart.
  static constexpr const char* kNibName = "VXLoginRegisterViewController";
  VXLoginRegisterViewController();
  ~VXLoginRegisterViewController() override;
  std::string className() const override { return "VXLoginRegisterViewController"; }
  bool isDrawerEnabled() const override { return true; }

  // VXLoginRegisterForm.
  std::shared_ptr<platform::ui::ViewController> viewController() override {
    return sharedController();
  }
  // Keeps the user without copying it. The editable copy is made when the view loads, so a user
  // set after that does not reach the rows by this call alone.
  void setUser(std::shared_ptr<VXDatabaseUser> user) override { user_ = std::move(user); }
  // The order counts: setupDataSource adds the rows in the order of these keys, apart from
  // activity, which gets its own section. Registration does not read them.
  void setAdditionalInfo(std::vector<std::string> keys) override {
    additionalInfo_ = std::move(keys);
  }
  void setLoginController(std::weak_ptr<VXLoginController> c) override {
    loginController_ = std::move(c);
  }
  // Only stores the number. Title, buttons, sections and footer are chosen from it while the view
  // loads, so it has to be set before. The bar treats any value other than 0 and 1 as the profile.
  void setRegisterMode(int mode) override { registerMode_ = mode; }
  void setShowTermsOfService(bool show) override { showTermsOfService_ = show; }
  // This item does more than fill a place in the bar. Together with a coordinator mode other than
  // 0 it swaps Save for Log out, and it makes leaving the form save the data of a logged-in user.
  void setCustomLeftBarButtonItem(std::shared_ptr<platform::ui::BarButtonItem> item) override {
    customLeftBarButtonItem_ = std::move(item);
  }
  // Outside registration the view gets a section of its own at the end, and the calorie
  // explanation is left out.
  void setCustomInfoView(std::shared_ptr<platform::ui::View> view) override {
    customInfoView_ = std::move(view);
  }

  int registerMode() const { return registerMode_; }
  // Null until the view has loaded, and also afterwards if no user was set.
  const std::shared_ptr<VXDatabaseUser>& transientUser() const { return transientUser_; }
  // The outer index is the section and the inner one the row; the values are VXRegisterItem
  // numbers.
  const std::vector<std::vector<int>>& displayedData() const { return displayedData_; }
  const std::vector<int>& errorsArray() const { return errorsArray_; }
  const std::shared_ptr<VXPopTipView>& displayedErrorMessage() const {
    return displayedErrorMessage_;
  }
  const std::optional<std::string>& repeatedPassword() const { return repeatedPassword_; }
  std::shared_ptr<platform::ui::View> currentlyShownPicker() const { return currentlyShownPicker_; }
  bool userImageDidChange() const { return userImageDidChange_; }
  const std::shared_ptr<const platform::graphics::Image>& currentUserImage() const {
    return currentUserImage_;
  }
  double keyboardOverlap() const { return keyboardOverlap_; }

  // Screen events.
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override;
  // Tab from a row's field selects the next row as Return does, without its checks.
  bool focusNextField() override;

  // Items.
  std::optional<platform::ui::IndexPath> indexPathForRegisterItem(int item) const;
  int itemAt(const platform::ui::IndexPath& path) const;
  void reloadPathForRegisterItem(int item);
  void reloadItem(int item);
  void setCurrentUserImage(std::shared_ptr<const platform::graphics::Image> image);
  std::shared_ptr<const platform::graphics::Image> currentUserImageOrDefault() const;
  // Gives the item number for a key of the additional info. Callers have to check the sign, as
  // setupDataSource does: it adds only results of 0 or more.
  static int registerItemForConstant(const std::string& key);
  // The numbers are birthday, height and weight; the row for the matching picker is always one
  // higher.
  static bool isItemWithPicker(int item) { return item == 5 || item == 7 || item == 9; }
  static bool isItemEditable(int item);
  double customHeightForPickerItem(int item);
  // Has to run again whenever the user's units change, as the formatters keep the units they were
  // made with. Does nothing without a transient user.
  void resetFormatters();
  // Made on the first call, which needs transientUser_ for the weight unit; later calls return the
  // same view.
  std::shared_ptr<VXWeightPickerView> weightPickerView();

  // Checks and flows.
  static std::optional<std::string> errorMessageForErrorItem(int item);
  void addError(int item);
  void removeError(int item);
  bool hasError(int item) const;
  std::shared_ptr<platform::ui::Button> errorButtonForErrorItem(int item);
  void showErrorMessageOnButton(const std::shared_ptr<platform::ui::Button>& button);
  void onErrorButtonTapped(platform::ui::Button& button);
  bool checkInput();
  void resetView();
  void showLoadingView();
  void hideLoadingView();
  bool isLoadingViewVisible() const;
  void onJoin();
  // The Save button passes true and viewWillDisappear passes false, so the flag tells a press from
  // a save on leaving.
  void onSave(bool withSender);
  void onClose();
  void onLogout();
  void updateLeftNavigationBarButtonItem();
  void onTermsOfServiceButton();

  // Editing.
  void showPickerWithRegisterItem(int item);
  void showDatePickerAnimated(bool animated);
  void showHeightPickerAnimated(bool animated);
  void showWeightPickerAnimated(bool animated);
  // viewWillAppear calls this with true, so the form comes back on screen with its pickers closed.
  void hideAllPickersIncludingReload(bool reload);
  void birthdayPickerChanged();
  void selectNextFieldFromCurrent(int item);
  // The first row after the item's that the user edits.
  std::optional<platform::ui::IndexPath> nextEditablePath(int item) const;
  void resignFirstResponders();
  void onTap(platform::graphics::Point inTable);
  void notifyKeyboardWillShow(const platform::Notification& n);
  void notifyKeyboardWillHide(const platform::Notification& n);

  // Photo.
  void loadCurrentUserImage();
  // The name row's photo: a sheet to take or select one; on a pad it points at anchor.
  void onImageButton(const std::shared_ptr<platform::ui::View>& anchor);
  void actionSheetDidDismissWithButtonIndex(platform::ui::ActionSheet& sheet,
                                            int buttonIndex) override;
  void imagePickerControllerDidFinishPickingMediaWithInfo(
      platform::imagepicker::ImagePickerController& picker,
      const platform::Value& info) override;
  void imagePickerControllerDidCancel(platform::imagepicker::ImagePickerController&) override;
  // Puts the photo popover back at the name row after the screen turned.
  void didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation from);
  const std::shared_ptr<platform::ui::ActionSheet>& photoSheet() const { return photoSheet_; }
  // What this screen, or the container it sits in, presents.
  std::shared_ptr<platform::ui::ViewController> presentedScreen() const;
  const std::shared_ptr<VXLoginPhotoPopover>& imagePopover() const { return imagePopover_; }

  // Health import.
  void healthKitButtonTapped();
  std::shared_ptr<platform::HealthStore> healthStore();
  // Sets the store from outside, for example to supply another one than the form would use by
  // itself.
  void setHealthStore(std::shared_ptr<platform::HealthStore> store) {
    healthStore_ = std::move(store);
  }
  void updateUsersAge();
  void updateUserGender();
  void updateUsersHeight();
  void updateUsersWeight();
  // Reads the store's latest sample of the type in the unit into the form's user, then shows it.
  void updateFromHealthSample(const char* type,
                              const platform::HealthUnit& unit,
                              VXRegisterItem item,
                              std::function<void(VXDatabaseUser&, double)> apply);
  void increaseNumberOfDeniedHealthKitValues();
  unsigned numberOfRequestedHealthKitValues() const { return requestedHealthValues_; }
  unsigned numberOfDeniedHealthKitValues() const { return deniedHealthValues_; }
  // Samples beyond what a person can be are taken to the nearest limit.
  static double limitedHeightInCm(double cm);
  static double limitedWeightInKg(double kg);

  // Table.
  int numberOfSectionsInTableView(platform::ui::TableView&) override;
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& path) override;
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

  // Pickers and bubble.
  void heightPickerDidSelectHeightInCm(VXHeightPicker& picker, double cm, bool metric) override;
  void pickerViewDidChangeCurrentValue(VXBasePickerView& picker,
                                       double value,
                                       int component) override;
  void popTipViewWasDismissedByUser(VXPopTipView& view) override;

  // Outlets.
  std::weak_ptr<platform::ui::TableView> tableView;
  // Strong, unlike the table: the view builder puts the pickers and the footer in no parent view,
  // so these members are what keeps them alive while they are off screen.
  std::shared_ptr<platform::ui::DatePicker> datePicker;
  std::shared_ptr<VXHeightPicker> heightPicker;
  std::weak_ptr<platform::ui::View> loadingViewContainer;
  std::shared_ptr<platform::ui::View> tableFooterView;
  // Weak is enough, since the footer contains both buttons and the form holds the footer.
  std::weak_ptr<platform::ui::Button> termsOfServiceButton, healthKitButton;

 private:
  std::shared_ptr<VXLoginController> loginController() const { return loginController_.lock(); }
  // Meant for closures kept by controls, bar items and observers: they lock it on each call and do
  // nothing once the form is gone. The form has to be owned by a shared_ptr for this, which
  // VXMakeProfileForm sees to.
  std::weak_ptr<VXLoginRegisterViewController> weakSelf() {
    return sharedAs<VXLoginRegisterViewController>();
  }
  // Returns 0 also when the coordinator is gone, so 0 does not prove that one exists.
  int loginControllerMode() const;
  void initializeUI();
  void setupNavigationBar();
  void setupDataSource();
  void updateUI();
  void setupFooter();
  std::shared_ptr<platform::ui::TableViewCell> newCellWithCustomView(
      platform::ui::TableView& table,
      const std::shared_ptr<platform::ui::View>& custom);
  void addErrorButtonIfNecessaryToCell(VXLoginUserDataTableViewCell& cell, int item, bool forced);
  void dataCellChanged(int item, const std::string& text, bool finished, bool returned);
  void nameChanged(const std::string& first,
                   const std::string& last,
                   bool returnFirst,
                   bool returnLast);
  void dismissBubble();
  std::string heightText() const;
  std::string weightText() const;
  std::string birthdayText() const;

  std::shared_ptr<VXDatabaseUser> userWithFailedFieldsRestored() const;
  // Whether the value behind a flagged error differs from the stored one.
  bool failedFieldWasChanged(int item) const;
  // The user as handed in, the source of the transient copy.
  std::shared_ptr<VXDatabaseUser> user_;
  std::shared_ptr<VXDatabaseUser> transientUser_;
  std::vector<std::string> additionalInfo_;
  // Weak, so the form does not keep its coordinator alive; each use has to expect null.
  std::weak_ptr<VXLoginController> loginController_;
  int registerMode_ = 0;
  bool showTermsOfService_ = false;
  std::shared_ptr<platform::ui::BarButtonItem> customLeftBarButtonItem_;
  std::shared_ptr<platform::ui::View> customInfoView_;

  std::vector<std::vector<int>> displayedData_;
  std::vector<int> errorsArray_;
  std::shared_ptr<VXPopTipView> displayedErrorMessage_;
  // The repetition belongs to the form alone and not to the user. Registration sets it to the
  // copy's password when the sections are built.
  std::optional<std::string> repeatedPassword_;
  std::shared_ptr<const platform::graphics::Image> currentUserImage_;
  bool userImageDidChange_ = false;
  // The birthday picker was shown: the preset birthday has been put to the user.
  bool birthdayAsked_ = false;
  std::shared_ptr<VXWeightPickerView> weightPickerView_;
  std::shared_ptr<platform::ui::View> currentlyShownPicker_;
  // Both formatters are empty until resetFormatters has run with a transient user.
  std::shared_ptr<VXHeightFormatter> heightFormatter_;
  std::shared_ptr<VXWeightFormatter> weightFormatter_;
  // While this is true, viewDidLayoutSubviews leaves the table's top inset alone.
  bool keyboardShown_ = false;
  double keyboardOverlap_ = 0;
  // Filled in viewWillAppear and emptied in viewWillDisappear and in the destructor, so
  // notifications do not reach a form that is off screen.
  std::vector<platform::ObserverToken> observers_;
  std::shared_ptr<platform::Object> imageLoad_;
  std::shared_ptr<platform::ui::ActionSheet> photoSheet_;
  // Weak, as the anchor belongs to the view tree and may be gone before the sheet closes.
  std::weak_ptr<platform::ui::View> photoSheetAnchor_;
  // Kept so that a layout pass can see whether the popover is visible and still matches the view's
  // bounds, and put it back in place after a turn.
  std::shared_ptr<VXLoginPhotoPopover> imagePopover_;
  std::shared_ptr<platform::imagepicker::ImagePickerController> imagePicker_;
  std::shared_ptr<platform::HealthStore> healthStore_;
  unsigned requestedHealthValues_ = 0;
  unsigned deniedHealthValues_ = 0;
};

// Health data can be read here (system 8.0.1 or later with a health store).
bool VXProfileHealthImportOffered();
// The form as the coordinator makes it.
std::shared_ptr<VXLoginRegisterForm> VXMakeProfileForm();
