/*
 * Declares the screen where the user picks Facebook friends to invite, together with the table
 * cell that draws one friend. A caller builds the picker with its texts and account, then shows it
 * through one of the static functions, which put a Facebook login in front when one is needed. The
 * screen acts as data source and delegate of its own table, and as delegate of the invite dialog
 * and of its alerts, so their answers all come back to the same object. The friends, the
 * recipients and the access token are the state these steps share.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/controls/alert_view.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/lists/table_view.h"
#include "platform/ui/navigation_bar.h"
#include "src/sharing/invite/vxs_facebook_friend.h"
#include "src/sharing/invite/vxs_invite_dialog_view_controller.h"
#include "src/sharing/vx_social_login.h"

namespace platform::social {
// Forward declarations are enough for this class and the two below, because they are held only
// through shared_ptr, which can be destroyed without the complete type.
class SocialRequest;
}
class VXActivityOverlayView;
class VXImageLoader;

// A friend's row: photo (a circle), name and the tick.
class VXSInviteFriendsPickerCell : public platform::ui::TableViewCell {
 public:
  // This string is not the same as className(), so code that registers or dequeues the cell has to
  // take it from here.
  static const char* identifier() { return "VXSFriendsPickerCell"; }
  VXSInviteFriendsPickerCell();
  std::string className() const override { return "VXSInviteFriendsPickerCell"; }
  void setChecked(bool checked);
  bool checked() const { return checked_; }
  // The placeholder until the picture at the address arrives (nothing loads without one).
  void setPhotWithURL(const std::string& url,
                      std::shared_ptr<const platform::graphics::Image> placeholder);
  // A table hands one cell to several friends in turn, so nothing of the previous row, such as its
  // tick or a picture still on its way, may carry over.
  void prepareForReuse() override;
  void layoutSubviews() override;

  std::shared_ptr<platform::ui::Label> nameLabel;
  std::shared_ptr<platform::ui::ImageView> photoImageView;
  std::shared_ptr<platform::ui::ImageView> selectionIndicatorView;

 private:
  bool checked_ = false;
  std::shared_ptr<VXImageLoader> loader_;
  std::uint64_t requester_ = 0;
};

// Lets the user tick Facebook friends (iOS users first, each group by last name) and hands at
// most 25 of them to Facebook's app-request dialog.
class VXSInviteFriendsPickerViewController : public platform::ui::ViewController,
                                             public platform::ui::TableViewDataSource,
                                             public platform::ui::TableViewDelegate,
                                             public VXSInviteDialogDelegate,
                                             public platform::ui::AlertViewDelegate {
 public:
  static constexpr const char* kStoryboardName = "Invite";
  static constexpr int kMaximumRecipients = 25;
  // How many pages of friends one load follows at most.
  static constexpr int kMaximumPages = 50;
  // Both alerts report to the one alertViewClickedButtonAtIndex, where the tag is what tells them
  // apart; the two values must stay different.
  static constexpr int kLimitAlertTag = 1;
  static constexpr int kSkipAlertTag = 2;

  std::string className() const override { return "VXSInviteFriendsPickerViewController"; }

  // The storyboard's picker with its texts and the account's token.
  static std::shared_ptr<VXSInviteFriendsPickerViewController> initWithTitle(
      const std::string& title,
      const std::string& message,
      const std::string& hint,
      const std::string& skipDialogTitle,
      const std::string& skipDialogMessage,
      const std::optional<VXSAccount>& account);
  static void showFacebookLoginIfNeededAndPushViewController(
      const std::shared_ptr<VXSInviteFriendsPickerViewController>& picker,
      platform::ui::NavigationController& navigation,
      bool animated);
  static void showFacebookLoginIfNeededAndPresentViewController(
      const std::shared_ptr<VXSInviteFriendsPickerViewController>& picker,
      platform::ui::ViewController& presenting,
      bool animated,
      std::function<void()> completion);
  void showFacebookLoginIfNeededWithCompletion(std::function<void()> completion);
  // The completion has no error argument, so a caller gets a list of friends and no reason when
  // that list is empty.
  void requestFacebookFriends(
      std::function<void(std::vector<std::shared_ptr<VXSFacebookFriend>>)> completion);

  void invitePressed();
  void skipPressed();
  void tickFriendAtRow(int row);

  // The storyboard's outlets.
  std::weak_ptr<platform::ui::TableView> tableView;
  // The outlets are weak because the view hierarchy owns the views. Lock each one before use and
  // expect null while the view is not loaded.
  std::weak_ptr<platform::ui::Button> inviteButton;
  std::weak_ptr<platform::ui::Label> invitationHintLabel;
  std::weak_ptr<platform::ui::NavigationBar> customNavigationBar;
  std::weak_ptr<platform::ui::LayoutConstraint> tableViewTopConstraint,
      inviteButtonBottomConstraint;
  // Held strongly, unlike the outlets above, so these two items stay alive even when no bar is
  // showing them.
  std::shared_ptr<platform::ui::NavigationItem> titleNavigationItem;
  std::shared_ptr<platform::ui::BarButtonItem> skipButton;

  std::string title;
  std::string message;
  std::string hint;
  std::string skipDialogTitle;
  std::string skipDialogMessage;
  std::vector<std::shared_ptr<VXSFacebookFriend>> friends;
  // Both lists hold shared pointers, so one friend object can stand in both without being copied.
  std::vector<std::shared_ptr<VXSFacebookFriend>> recipients;
  std::string appId;
  std::string accessToken;
  // These accessors return references to the members themselves, so the value seen can change or
  // become null later; copy the shared_ptr to keep the object.
  const std::shared_ptr<VXSInviteDialogViewController>& presentedDialog() const { return dialog_; }
  const std::shared_ptr<platform::ui::AlertView>& shownAlert() const { return alert_; }
  const std::shared_ptr<VXActivityOverlayView>& activityIndicator() const { return activity_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& path) override;
  void tableViewWillDisplayCellForRowAtIndexPath(platform::ui::TableView&,
                                                 platform::ui::TableViewCell& cell,
                                                 const platform::ui::IndexPath&) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                        const platform::ui::IndexPath& path) override;

  void inviteDialogDidFinish(VXSInviteDialogViewController& dialog) override;
  void inviteDialogDidCancel(VXSInviteDialogViewController& dialog) override;
  void inviteDialogDidFail(VXSInviteDialogViewController& dialog) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int buttonIndex) override;

 private:
  using FriendsCompletion = std::function<void(std::vector<std::shared_ptr<VXSFacebookFriend>>)>;
  void updateInviteButton();
  void openDialog();
  // The friends gathered so far travel by value from page to page along with the page number, so a
  // load in progress needs no list in the members, and the completion goes with them to the last
  // page.
  void loadPage(const platform::URL& url,
                std::vector<std::shared_ptr<VXSFacebookFriend>> loaded,
                int page,
                FriendsCompletion completion);
  // Takes the same kind of completion as loadPage, so the original caller can still be answered
  // after a detour through a new login.
  void relogin(FriendsCompletion completion);
  // A Facebook login; its token (renewed when asked, or when the login gave none) becomes
  // accessToken before done runs.
  void facebookLogin(bool renew, std::function<void()> done);
  // An owning pointer of the derived type, for handing this object to others as a delegate or to a
  // callback; it requires that a shared_ptr already owns the picker.
  std::shared_ptr<VXSInviteFriendsPickerViewController> self() {
    return sharedAs<VXSInviteFriendsPickerViewController>();
  }

  // The request and the login are held here so that they outlive the call that starts them.
  std::shared_ptr<platform::social::SocialRequest> friendRequest_;
  std::shared_ptr<VXSLogin> login_;
  std::shared_ptr<VXSInviteDialogViewController> dialog_;
  std::shared_ptr<platform::ui::AlertView> alert_;
  std::shared_ptr<VXActivityOverlayView> activity_;
  bool reloginUsed_ = false;
};

// Registers the storyboard "Invite" (picker and dialog).
void VXRegisterInviteStoryboard();
