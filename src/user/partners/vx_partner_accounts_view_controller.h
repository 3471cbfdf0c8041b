#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/value.h"
#include "platform/ui/control.h"
#include "platform/ui/lists/table_view.h"
#include "platform/ui/view_controller.h"
#include "src/user/partners/vx_partner_account.h"

// Posted (no object) when a partner account asks for a login first; the settings open it.
inline constexpr const char* kNotifyVXPartnerAccountsVCLoginRequest =
    "kNotifyVXPartnerAccountsVCLoginRequest";
// Posted (no object) after an account was connected or disconnected.
inline constexpr const char* kNotifyVXPartnerAccountsVCConnectionChanged =
    "kNotifyVXPartnerAccountsVCConnectionChanged";

// "Partner Accounts": one section of two rows per account, a title row with the partner's
// logo, brand and a connect button or switch, and a detail row with the state, a description
// and an optional support link. It runs the accounts' blocks and shows what they report.
class VXPartnerAccountsViewController : public platform::ui::ViewController,
                                        public platform::ui::TableViewDataSource,
                                        public platform::ui::TableViewDelegate,
                                        public VXPartnerAccountsDelegate {
 public:
  static constexpr const char* kNibName = "VXPartnerAccountsViewController";
  static constexpr double kTitleRowHeight = 46;
  static constexpr double kDetailRowHeight = 90;
  static constexpr double kDetailRowWithSupportHeight = 130;

  static std::shared_ptr<VXPartnerAccountsViewController> create();
  VXPartnerAccountsViewController();
  ~VXPartnerAccountsViewController() override;
  std::string className() const override { return "VXPartnerAccountsViewController"; }

  std::weak_ptr<platform::ui::TableView> tableView;

  const std::vector<std::shared_ptr<VXPartnerAccount>>& partnerAccounts() const {
    return partnerAccounts_;
  }
  // Taken only when every element is a partner account; does not reload the table.
  void setPartnerAccounts(const std::vector<std::shared_ptr<platform::Object>>& accounts);
  void updateTableView();

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override;

  int numberOfSectionsInTableView(platform::ui::TableView&) override;
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(
      platform::ui::TableView&,
      const platform::ui::IndexPath& path) override;

  void connectButtonTapped(platform::ui::Control& sender);
  void connectSwitchTapped(platform::ui::Control& sender);
  void onSupportButtonTapped(platform::ui::Control& sender);

  void partnerAccountConnectedSuccessful(VXPartnerAccount& account, bool successful) override;
  void partnerAccountDisconnectedSuccessful(VXPartnerAccount& account, bool successful) override;

  static VXPartnerAccountConnectionState stateOf(const VXPartnerAccount& account);

 private:
  std::shared_ptr<VXPartnerAccount> accountForControl(platform::ui::Control& sender,
                                                      std::optional<int>* row = nullptr);
  void fillTitleCell(const std::shared_ptr<platform::ui::TableViewCell>& cell,
                     VXPartnerAccount& account,
                     VXPartnerAccountConnectionState state);
  void fillDetailCell(const std::shared_ptr<platform::ui::TableViewCell>& cell,
                      VXPartnerAccount& account,
                      VXPartnerAccountConnectionState state);
  void showAlert(const std::string& title, const std::string& message, const std::string& button);
  void requestMe();

  std::vector<std::shared_ptr<VXPartnerAccount>> partnerAccounts_;
  std::vector<platform::ObserverToken> observers_;
};
