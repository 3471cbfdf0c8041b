#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/text_field.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

// Testers point the app at another API server and web portal. A typed address is stored when
// Return is pressed and it is an acceptable server address; the app asks for a restart.
class VXSettingsDebugViewController : public VXKestravonBaseViewController,
                                      public platform::ui::TableViewDataSource,
                                      public platform::ui::TableViewDelegate,
                                      public platform::ui::TextFieldDelegate {
 public:
  static constexpr const char* kSceneName = "VXSettingsDebugViewController";
  static constexpr const char* kCellIdentifier = "kDebugCellIdentifier";
  std::string className() const override { return "VXSettingsDebugViewController"; }
  ~VXSettingsDebugViewController() override;

  // The prototype cell: a label (tag 2) over a text field (tag 1).
  static void registerCellNib();

  void viewDidLoad() override;

  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override;

  bool textFieldShouldReturn(platform::ui::TextField& field) override;

 private:
  void initializeUI();
  void styleUI();
  void registerNotifications();
};
