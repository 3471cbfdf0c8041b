#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/ui/lists/table_view.h"
#include "src/sharing/screens/vx_share_cells.h"

class VXShareControllerBase;
class VXSocialLogin;

// The share screen's Facebook and Twitter rows: which networks are connected (with their account
// names), the connect flows, the share switches, and which networks get the post.
class VXShareNetworkRows : public platform::Object,
                           public platform::ui::TableViewDataSource,
                           public VXSocialMediaTableViewCellDelegate {
 public:
  struct Hooks {
    // A connect began: whatever points at the rows steps aside.
    std::function<void()> connectStarted;
    // The rows' connections or switches changed: the screen asks for the sharing choice again.
    std::function<void()> changed;
  };

  VXShareNetworkRows(std::weak_ptr<VXShareControllerBase> controller, Hooks hooks);

  // Serves `table` and connects the networks the user granted before.
  void attach(const std::shared_ptr<platform::ui::TableView>& table);
  void connectToFacebook();
  void connectToTwitter();
  // Writes to the share parameter which networks get the post.
  void storeSharingChoice();

  const std::optional<std::string>& facebookUsername() const { return facebookUsername_; }
  const std::optional<std::string>& twitterUsername() const { return twitterUsername_; }
  int rowCount() const { return rowCount_; }

  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& path) override;
  void tableViewCellRequestConnect(VXSocialMediaTableViewCell& cell, bool connected) override;
  void tableViewCellChangedSharePermission(VXSocialMediaTableViewCell& cell, bool enabled) override;

 private:
  std::shared_ptr<VXSocialLogin> makeLogin(int type) const;
  void reloadAndTell();
  void forget(const std::weak_ptr<VXSocialLogin>& login);

  std::weak_ptr<VXShareControllerBase> controller_;
  Hooks hooks_;
  std::weak_ptr<platform::ui::TableView> table_;
  std::optional<std::string> twitterUsername_, facebookUsername_;
  std::weak_ptr<VXSocialMediaTableViewCell> requestingCell_;
  int rowCount_ = 2;
  // The logins in flight: a login is kept by its caller until its handler ran.
  std::vector<std::shared_ptr<VXSocialLogin>> logins_;
};
