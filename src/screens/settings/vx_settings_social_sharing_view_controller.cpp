/*
 * Lets the user connect Facebook and Twitter and choose whether the share view opens by itself
 * after an activity. A connect button, or a permission granted earlier, starts a login that is
 * kept alive in a list outside the screen. Its result comes back on the main queue to a handler
 * that knows the screen only weakly, so tokens are stored and notifications posted even after the
 * screen has closed. The connected flags and user names set there decide how a network's row is
 * drawn, so each change is followed by a reload of that row.
 */
#include "src/screens/settings/vx_settings_social_sharing_view_controller.h"

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/log.h"
#include "platform/ui/layout/layout_constraint.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/screens/settings/vx_settings_notifications.h"
#include "src/sharing/social/vxs_facebook_kit.h"
#include "src/sharing/social/vxs_social_settings.h"
#include "src/sharing/vx_social_login.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_layout_helpers.h"
#include "src/user/vx_user_module.h"

#include <algorithm>
#include <cmath>

using platform::graphics::AttributedString;
using platform::graphics::Font;
using platform::graphics::TextAttributes;
using platform::ui::IndexPath;

namespace {

// Logins run until their handler ran; the screen may be gone by then.
std::vector<std::shared_ptr<VXSLogin>>& runningLogins() {
  // Shared by every instance of the screen and not locked: entries are added when a login starts
  // and removed on the main queue, so logins should be started on the main thread too.
  static std::vector<std::shared_ptr<VXSLogin>> logins;
  return logins;
}

void forgetLogin(const VXSLogin* login) {
  auto& logins = runningLogins();
  // Compares addresses without dereferencing the pointer; a login that isn't listed changes
  // nothing.
  std::erase_if(logins, [login](const auto& l) { return l.get() == login; });
}

std::shared_ptr<VXDatabaseUser> currentUser() {
  auto module = VXUserModule::sharedModule();
  return module ? module->currentUser() : nullptr;
}

// An empty string overwrites the stored token, which is how a refused access clears it. Without a
// current user nothing is kept, and a failed save is logged but not reported to the caller.
void storeFacebookToken(const std::string& token) {
  auto user = currentUser();
  if (!user)
    return;
  user->setFacebookAccessToken(token);
  if (auto saved = user->save(); !saved)
    platform::logWarning("Cannot keep the Facebook token: " + saved.error().localizedDescription());
}

// Only a refused access makes the stored token worthless; other failures (no network, no
// account set up) keep it for the next try.
bool accessWasRefused(const std::optional<platform::Error>& error) {
  // Domain and code are both checked, since the same code number can mean something else in
  // another domain.
  return error && error->domain == VXSErrorDomain && error->code == VXSErrorNoAccess;
}

// Starts the login of the network; the handler runs on the main queue.
void startLogin(
    int type,
    std::function<void(int, std::optional<VXSAccount>, std::optional<platform::Error>)> handler) {
  auto login = VXSLogin::loginToSocialCommunityWithType(type);
  // When no login can be made the handler isn't called, so the row keeps its present state.
  if (!login) {
    platform::logInfo("The social login is not available");
    return;
  }
  // The local pointer ends with this function, so the list is what keeps the login alive until its
  // answer arrives.
  runningLogins().push_back(login);
  // The handler gets a bare address as key. A shared pointer captured in a handler that the login
  // itself holds could keep the login alive for good.
  const VXSLogin* key = login.get();
  login->loginWithCompletionHandler([handler, key](int status,
                                                   const std::optional<VXSAccount>& account,
                                                   const std::optional<platform::Error>& error) {
    // The values are copied because the references may not outlive this callback. The hop to the
    // main queue also means the login isn't released from inside its own callback.
    platform::DispatchQueue::main()->async([handler, key, status, account, error] {
      handler(status, account, error);
      forgetLogin(key);
    });
  });
}

}  // namespace

// The table comes first because styleUI works on it, and initialize must precede the UI steps
// because it creates the row models. The table is served last, when the rows are complete.
void VXSettingsSocialSharingViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("settings_social_sharing"));
  setTableView(VXMakeSettingsTable(*view()));
  initialize();
  initializeUI();
  styleUI();
  localizeUI();
  VXSettingsServeTable(*tableView(), sharedAs<VXSettingsSocialSharingViewController>());
}

void VXSettingsSocialSharingViewController::initialize() {
  facebookConnectCell = VXSettingsCell::initWithType(6);
  twitterConnectCell = VXSettingsCell::initWithType(6);
  autoShareCell = VXSettingsCell::initWithType(3);
  // This order is relied on elsewhere: in section 0, row 0 is Facebook and row 1 is Twitter, both
  // when a cell is built and when reloadRow is called.
  tableCells = {{facebookConnectCell, twitterConnectCell}, {autoShareCell}};
  auto settings = VXSettings::settings();
  // A permission granted earlier starts the login without a tap, to set the connected flag and
  // fetch the name for this screen. The answer is queued on the main queue, so it is handled after
  // viewDidLoad has finished.
  if (settings->get(settings::facebookReadPermissionGranted))
    onConnectWithFacebookButtonPressed();
  if (settings->get(settings::twitterPermissionGranted))
    onConnectWithTwitterButtonPressed();
}

void VXSettingsSocialSharingViewController::initializeUI() {
  autoShareCell->switchOn = VXSettings::settings()->get(settings::showShareViewAutomatically);
  facebookConnectCell->imageName = std::string("img_settings_facebook");
  twitterConnectCell->imageName = std::string("img_settings_twitter");
}

void VXSettingsSocialSharingViewController::styleUI() {
  styleTableView();
  const double padding = VXStyleSheet::globalStyleSheet()->minimumPadding().value_or(12);
  // Starts the separator where the titles begin, past the 50-wide icon: with a padding of 12 that
  // is 2 * 12 + 50 = 74.
  tableView()->setSeparatorInset(platform::graphics::EdgeInsets{0, 2 * padding + 50, 0, 0});
}

void VXSettingsSocialSharingViewController::localizeUI() {
  setTitle(VXSettingsLocalized("Social Sharing"));
  facebookConnectCell->title = VXSettingsLocalized("Facebook");
  twitterConnectCell->title = VXSettingsLocalized("Twitter");
  autoShareCell->title = VXSettingsLocalized("Open share view automatically after activity");
}

int VXSettingsSocialSharingViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return static_cast<int>(tableCells.size());
}

int VXSettingsSocialSharingViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&,
                                                                          int section) {
  return VXSettingsRowCount(tableCells, section);
}

std::optional<double> VXSettingsSocialSharingViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&,
    const IndexPath& indexPath) {
  // The network rows are taller to hold the 50-point icon and, once connected, a second line with
  // the name.
  if (indexPath.section == 0)
    return 60;
  return VXStyleSheet::globalStyleSheet()->tableCellHeight().value_or(45);
}

std::optional<double> VXSettingsSocialSharingViewController::tableViewHeightForHeaderInSection(
    platform::ui::TableView&,
    int section) {
  return VXSettingsHeaderHeight(section);
}

std::shared_ptr<platform::ui::TableViewCell>
VXSettingsSocialSharingViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& indexPath) {
  auto model = VXSettingsRowAt(tableCells, indexPath);
  if (!model)
    return std::make_shared<platform::ui::TableViewCell>();
  std::weak_ptr<VXSettingsSocialSharingViewController> weak =
      sharedAs<VXSettingsSocialSharingViewController>();
  // Type 3 is the switch row; the models of type 6 continue below as button rows.
  if (model->type == 3) {
    auto cell = std::dynamic_pointer_cast<VXLabelSwitchCell>(
        table.dequeueReusableCellWithIdentifier("VXLabelSwitchCell", indexPath));
    if (!cell)
      return std::make_shared<platform::ui::TableViewCell>();
    cell->updateWithModel(*model);
    if (auto title = cell->titleLabel())
      title->setNumberOfLines(2);
    // The long title wraps before the switch instead of running under it.
    if (auto toggle = cell->enabledSwitch.lock())
      vxSetConstant(cell->titleLabelRightPaddingConstraint, toggle->sizeThatFits({0, 0}).width + 8);
    if (auto toggle = cell->enabledSwitch.lock()) {
      // Kept as a member so the switch of the current cell can be reached outside this method.
      autoShareSwitch = toggle;
      VXSettingsOnValueChanged(*toggle, sharedAs<VXSettingsSocialSharingViewController>(),
                               &VXSettingsSocialSharingViewController::switchValueChanged);
    }
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<VXLabelButtonCell>(
      table.dequeueReusableCellWithIdentifier("VXLabelButtonCell", indexPath));
  if (!cell)
    return std::make_shared<platform::ui::TableViewCell>();
  cell->updateWithModel(*model);
  cell->setIconSize(50);
  const bool facebook = indexPath.row == 0;
  auto button = cell->button.lock();
  if (button) {
    button->setTitle(VXSettingsLocalized("Connect"), platform::ui::kControlStateNormal);
    // The nib's button is sized for the English title; the translated one must fit too.
    const double width = std::max(60.0, std::ceil(button->sizeThatFits({1e6, 30}).width) + 16);
    // Only the button's own fixed width is changed, the constraint without a second item. A title
    // 71.3 wide gives 72 + 16 = 88, while one 30 wide would give 46 and gets the minimum of 60.
    for (const auto& constraint : platform::ui::constraints(*cell->contentView()))
      if (constraint->firstItem() == button.get() && !constraint->secondItem() &&
          constraint->firstAttribute() == platform::ui::LayoutAttribute::Width)
        constraint->setConstant(width);
    // A reused cell may still carry the action of the other network.
    button->removeAllTargets();
    // The weak reference keeps the button, which the screen's table holds, from owning the screen
    // in turn.
    button->addTarget(
        [weak, facebook](auto&, auto*) {
          auto self = weak.lock();
          if (!self)
            return;
          if (facebook)
            self->onConnectWithFacebookButtonPressed();
          else
            self->onConnectWithTwitterButtonPressed();
        },
        platform::ui::kControlEventTouchUpInside);
  }
  const bool connected = facebook ? isFacebookConnected : isTwitterConnected;
  std::optional<std::string> name = facebook ? facebookUsername : twitterUsername;
  // If the network gave no name, or an empty one, the app user's full name stands in. With no
  // current user either, the second line stays empty.
  if (!name || name->empty())
    if (auto user = currentUser())
      name = user->fullname();
  // Set in both directions, because a reused cell may come from a row with the other state.
  if (button)
    button->setHidden(connected);
  if (auto title = cell->titleLabel()) {
    if (connected) {
      // Reads the title that updateWithModel has just put in, to reuse it as the first line above
      // the smaller grey name.
      const std::string heading = title->text();
      TextAttributes headingAttributes;
      headingAttributes.font = Font::systemFontOfSize(14);
      headingAttributes.foregroundColor = title->textColor();
      AttributedString text(heading, headingAttributes);
      TextAttributes nameAttributes;
      nameAttributes.font = Font::systemFontOfSize(11);
      nameAttributes.foregroundColor = VXStyleSheet::globalStyleSheet()->colorGrey();
      text.append(AttributedString("\n" + name.value_or(""), nameAttributes));
      title->setAttributedText(text);
      title->setNumberOfLines(0);
    } else {
      // Undoes what a connected row may have left in a reused cell: the attributed text goes
      // first, then the plain title and the single line are restored.
      title->setAttributedText(std::nullopt);
      title->setText(model->title.value_or(""));
      title->setNumberOfLines(1);
    }
  }
  return cell;
}

// Finds the model through the switch's position in the table and does nothing if the row can't be
// found.
void VXSettingsSocialSharingViewController::switchValueChanged(platform::ui::Switch& toggle) {
  auto table = tableView();
  auto indexPath = table ? VXSettingsIndexPathOfControl(*table, toggle) : std::nullopt;
  auto model = indexPath ? VXSettingsRowAt(tableCells, *indexPath) : nullptr;
  if (!model)
    return;
  // Flips the model instead of reading the switch, so model and switch must agree beforehand. The
  // model starts from the stored setting and is changed here alone, together with the store.
  model->switchOn = !model->switchOn;
  VXSettings::settings()->set(settings::showShareViewAutomatically, model->switchOn);
}

// Works on section 0, so the row number is that of a network: 0 for Facebook, 1 for Twitter.
// Before the table exists it does nothing.
void VXSettingsSocialSharingViewController::reloadRow(int row) {
  if (auto table = tableView())
    table->reloadRowsAtIndexPaths({IndexPath::forRow(row, 0)},
                                  platform::ui::TableViewRowAnimation::None);
}

void VXSettingsSocialSharingViewController::onConnectWithFacebookButtonPressed() {
  // A connected network isn't logged in again; the flag is set once a login has succeeded.
  if (isFacebookConnected)
    return;
  std::weak_ptr<VXSettingsSocialSharingViewController> weak =
      sharedAs<VXSettingsSocialSharingViewController>();
  startLogin(VXSSocialCommunityTypeFacebook, [weak](int status, std::optional<VXSAccount> account,
                                                    std::optional<platform::Error> error) {
    facebookLoginEnded(weak, status, account, error);
  });
}

void VXSettingsSocialSharingViewController::onConnectWithTwitterButtonPressed() {
  if (isTwitterConnected)
    return;
  std::weak_ptr<VXSettingsSocialSharingViewController> weak =
      sharedAs<VXSettingsSocialSharingViewController>();
  // The error is dropped here because, unlike for Facebook, no token is stored that a refusal
  // would have to clear.
  startLogin(VXSSocialCommunityTypeTwitter,
             [weak](int status, std::optional<VXSAccount> account, std::optional<platform::Error>) {
               twitterLoginEnded(weak, status, account);
             });
}

// Takes the screen as a weak pointer so that it can finish without it: the token is stored and the
// notification posted either way, and just the flag, name and row depend on the screen.
void VXSettingsSocialSharingViewController::facebookLoginEnded(
    std::weak_ptr<VXSettingsSocialSharingViewController> weak,
    int status,
    const std::optional<VXSAccount>& account,
    const std::optional<platform::Error>& error) {
  if (status == VXSLoginStatusSucceeded) {
    // A success without account data stores an empty token, replacing an earlier one.
    storeFacebookToken(account ? account->oauthToken : std::string());
    if (auto self = weak.lock())
      self->isFacebookConnected = true;
    auto kit = VXSFacebookKit::shared();
    // Runs when the profile request ends, well or not. An error or a missing name leaves the user
    // name unset, and the row then shows the app user's full name. The notification follows in
    // both cases, after the row has been refreshed.
    auto done = [weak](const platform::Value& result, const std::optional<platform::Error>& e) {
      if (auto self = weak.lock()) {
        self->facebookUsername = std::nullopt;
        if (!e && result["name"].isString())
          self->facebookUsername = result["name"].stringValue();
        self->reloadRow(0);
      }
      notifications::postNotificationName(kNotifySettingsSocialAccountConnected);
    };
    // Without the kit the same closure is called directly with an error, so the row is still
    // redrawn and the notification still sent.
    if (kit)
      kit->startGraphRequest("me", platform::Value(), "GET", done);
    else
      done(platform::Value(), platform::Error("com.kestravon.settings", 1, "no Facebook kit"));
    return;
  }
  // Status 3 is treated like a failure. Any status besides these and success leaves flag, token
  // and row untouched.
  if (status == VXSLoginStatusFailed || status == 3) {
    if (accessWasRefused(error))
      storeFacebookToken(std::string());
    if (auto self = weak.lock()) {
      self->isFacebookConnected = false;
      self->reloadRow(0);
    }
  }
}

void VXSettingsSocialSharingViewController::twitterLoginEnded(
    std::weak_ptr<VXSettingsSocialSharingViewController> weak,
    int status,
    const std::optional<VXSAccount>& account) {
  // Locked once for the whole method, so the screen can't vanish between setting the flag and
  // reloading the row.
  auto self = weak.lock();
  if (status == VXSLoginStatusSucceeded) {
    if (self) {
      self->isTwitterConnected = true;
      // The name is shown as a handle: "runner" becomes "@runner".
      self->twitterUsername = "@" + (account ? account->username : std::string());
    }
    notifications::postNotificationNameOnMainThread(kNotifySettingsSocialAccountConnected);
  } else if (status == VXSLoginStatusFailed || status == 3) {
    if (self)
      self->isTwitterConnected = false;
  }
  // The Twitter row is redrawn whatever the status, unlike Facebook's, which is left alone for
  // statuses its handler doesn't treat.
  if (self)
    self->reloadRow(1);
}
