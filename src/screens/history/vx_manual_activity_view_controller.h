/*
 * Declares the manual entry screen and the delegate that receives its finished session. The screen
 * is its own table data source and delegate and also listens to the value pickers and the sport
 * type chooser. The entry lives in the form, the row layout in the picker rows and the display
 * texts in the values object, so the screen itself keeps mainly views and state flags. Some
 * members are filled by create(), others by loadView() or viewDidLoad(), which decides when an
 * accessor may be used.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/coredata/managed_object_context.h"
#include "platform/ui/bar_items.h"
#include "platform/ui/controls/date_picker.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/lists/table_view.h"
#include "src/screens/common/vx_sport_type_chooser_view_controller.h"
#include "src/screens/history/vx_manual_activity_form.h"
#include "src/screens/history/vx_manual_activity_picker_rows.h"
#include "src/screens/history/vx_manual_activity_values.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"
#include "src/uikit/pickers/vx_base_picker_view.h"

class VXDatabaseSession;
class VXManualActivityViewController;

// Takes over after Next. The screen holds it weakly, so its owner has to keep it alive.
class VXManualActivityViewControllerDelegate {
 public:
  virtual ~VXManualActivityViewControllerDelegate() = default;
  // Called after the form has found no problem with the entry. The screen does not close itself
  // afterwards; that is left to the receiver.
  virtual void manualActivityChooserDidFinishWithSession(
      VXManualActivityViewController& screen,
      const std::shared_ptr<VXDatabaseSession>& session) = 0;
};

// Enters an activity that was not recorded: sport type, duration, distance, calories and
// start. The session lives in a child context of its own until the after-session screen stores
// it, so no other save in the app stores a half-entered activity; Cancel drops it.
class VXManualActivityViewController : public VXKestravonBaseViewController,
                                       public platform::ui::TableViewDataSource,
                                       public platform::ui::TableViewDelegate,
                                       public VXBasePickerViewDelegate,
                                       public VXSportTypeChooserViewControllerDelegate {
 public:
  static constexpr const char* kNibName = "VXManualActivityViewController";
  // Sizes at rest: the table starts at 125 + 12 = 137. While the chooser is open, sportTypeHeight_
  // and sportTypeGap_ hold other values.
  static constexpr double kSportTypeViewHeight = 125;
  static constexpr double kSportTypeViewGap = 12;
  using Tag = VXManualActivityValues::Tag;
  using enum VXManualActivityValues::Tag;

  // Sets up the new session (a child context of the main one).
  static std::shared_ptr<VXManualActivityViewController> create();
  // Public because std::make_shared needs it, but it sets up neither rows nor session; create()
  // does.
  VXManualActivityViewController();
  ~VXManualActivityViewController() override;
  std::string className() const override { return "VXManualActivityViewController"; }

  std::weak_ptr<VXManualActivityViewControllerDelegate> delegate;
  // The entered values; nullptr when the store was not set up.
  std::shared_ptr<VXDatabaseSession> actSession() const;
  // Dereferences form_ unchecked, so call it only when actSession() is not null.
  VXManualActivityForm& form() const { return *form_; }
  const VXManualActivityPickerRows& pickerRows() const { return *pickerRows_; }
  // Null until loadView() has run, like the label and the strip below.
  std::shared_ptr<platform::ui::TableView> tableView() const override { return table_; }
  const std::shared_ptr<platform::ui::Label>& sportTypeLabel() const { return sportTypeLabel_; }
  const std::shared_ptr<platform::ui::View>& sportTypeView() const { return sportTypeView_; }
  const std::shared_ptr<VXSportTypeChooserViewController>& sportTypeChooser() const {
    return sportTypeChooser_;
  }
  const std::shared_ptr<platform::ui::BarButtonItem>& nextButtonItem() const {
    return nextButtonItem_;
  }
  // The height the layout aims for, which changes at once when the chooser opens or closes, while
  // the view is still moving.
  double sportTypeViewHeight() const { return sportTypeHeight_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  void cancelManualActivityCreation();
  void showAfterSessionScreen();
  void sportTypeViewClicked();
  void hideSportTypeChooserViewController();
  // The text the value row of a tag shows.
  std::string valueTextForTag(long tag);

  // Table.
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(
      platform::ui::TableView&,
      const platform::ui::IndexPath& p) override {
    // Picker rows and value rows differ in kind, so the object that knows which is which gives the
    // height.
    return pickerRows_->heightForRow(p.row);
  }
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&, int) override {
    return 0;
  }
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& path) override;
  bool tableViewCanEditRowAtIndexPath(platform::ui::TableView&,
                                      const platform::ui::IndexPath&) override {
    return false;
  }
  void pickerViewDidChangeCurrentValue(VXBasePickerView& picker,
                                       double value,
                                       int component) override;
  void sportTypeChooserViewControllerDidCloseWithSelectedSportType(
      VXSportTypeChooserViewController& chooser,
      std::int64_t sportType) override;

 private:
  // Needs pickerRows_ to be set; false means there is no form.
  bool setUpSession();
  void updateSportTypeView();
  void refreshNavigationBar();
  void reloadRowWithTag(long tag);
  std::shared_ptr<platform::ui::BarButtonItem> cancelItem();

  // Owns the unsaved entry. Rolling it back discards the entry without touching the main context.
  std::shared_ptr<platform::coredata::ManagedObjectContext> context_;
  // Null if the setup failed, which is why methods test it before use.
  std::unique_ptr<VXManualActivityForm> form_;
  std::shared_ptr<platform::ui::TableView> table_;
  std::shared_ptr<platform::ui::View> sportTypeView_;
  std::shared_ptr<platform::ui::ImageView> sportTypeImage_;
  std::shared_ptr<platform::ui::Label> sportTypeLabel_;
  std::shared_ptr<platform::ui::View> sportTypeBorder_;
  // Kept so that it can be switched off while the chooser covers the strip.
  std::shared_ptr<platform::ui::TapGestureRecognizer> sportTypeTap_;
  // Set from the tap until the closing fade has ended, and so also the sign that a chooser is on
  // screen.
  std::shared_ptr<VXSportTypeChooserViewController> sportTypeChooser_;
  std::shared_ptr<platform::ui::BarButtonItem> nextButtonItem_;
  // The left button found when the view was loaded, put back after the chooser.
  std::shared_ptr<platform::ui::BarButtonItem> dismissViewControllerButtonItem_;
  std::unique_ptr<VXManualActivityValues> values_;
  std::shared_ptr<VXManualActivityPickerRows> pickerRows_;
  // Read by viewDidLayoutSubviews(); a change shows after the next layout.
  double sportTypeHeight_ = kSportTypeViewHeight;
  double sportTypeGap_ = kSportTypeViewGap;
  // Tells the destructor to leave the context alone, because the session has been passed to the
  // delegate.
  bool handedOn_ = false;
  // Makes a second cancel do nothing, so observers are notified once.
  bool cancelled_ = false;
};
