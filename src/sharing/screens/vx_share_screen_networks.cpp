/*
 * Fills the Facebook and Twitter rows, runs their logins and decides which network gets the post.
 * A login answers through a handler that posts to the main run loop, where the account name is
 * stored, the table reloaded and updateSharingPermissions called. That last step reads the visible
 * rows back and writes the result into the share parameter, the Share button and the height of the
 * feeling row. Pending logins are held in logins_ until they answer, and callbacks hold the screen
 * weakly, since it may close first.
 */
#include "src/sharing/screens/vx_share_view_controller.h"

// The share screen's networks: the Facebook and Twitter rows, their logins and account names,
// and which of them gets the post.

#include <vector>

#include "platform/foundation/run_loop.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "src/framework/settings/vx_settings.h"
#include "src/sharing/screens/vx_share_screen_parts.h"
#include "src/sharing/social/vxs_facebook_kit.h"
#include "src/sharing/social/vxs_logins.h"
#include "src/sharing/social/vxs_social_settings.h"
#include "src/sharing/vx_social_login.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_layout_helpers.h"

using platform::ui::IndexPath;
using platform::ui::View;

// --- Table -------------------------------------------------------------------------------

int VXShareViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, int) {
  return socialMediaOptionsCount_;
}

std::shared_ptr<platform::ui::TableViewCell> VXShareViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<VXSocialMediaTableViewCell>(
      table.dequeueReusableCellWithIdentifier(VXSocialMediaTableViewCell::kReuseIdentifier, path));
  if (!cell)
    return nullptr;
  // Row 0 is Facebook and the other row Twitter. The row number also goes into the tag, which is
  // how the cell's callbacks tell the networks apart.
  const bool facebook = path.row == 0;
  cell->setTag(path.row);
  auto s = shareSheet();
  cell->socialMediaTitleLabel->setText(facebook ? "Facebook" : "Twitter");
  if (s)
    cell->setSocialMediaImageBackgroundColor(facebook ? s->socialNetworkFacebookColor()
                                                      : s->socialNetworkTwitterColor());
  cell->setSocialMediaImage(
      imageNamed(facebook ? "ic_facebook" : "ic_twitter",
                 s ? s->colorWhite().value_or(platform::graphics::Color::whiteColor())
                   : platform::graphics::Color::whiteColor()));
  // Set on each pass, even when there is no name, because a reused cell still carries what it
  // showed before.
  cell->setSocialMediaUsername(facebook ? facebookUsername_ : twitterUsername_);
  cell->setDelegate(std::static_pointer_cast<VXSocialMediaTableViewCellDelegate>(strong()));
  return cell;
}

void VXShareViewController::tableViewCellRequestConnect(VXSocialMediaTableViewCell& cell, bool) {
  // Remembered so that connectToTwitter can tell a tap on Connect from a silent look-up of the
  // name, which does not set it.
  requestingCell_ = cell.sharedAs<VXSocialMediaTableViewCell>();
  if (cell.tag() == 0)
    connectToFacebook();
  else if (cell.tag() == 1)
    connectToTwitter();
}

void VXShareViewController::tableViewCellChangedSharePermission(VXSocialMediaTableViewCell& cell,
                                                                bool enabled) {
  // The order of these steps is free: the sharing choice is read from the row's switch, not from
  // the setting stored below.
  updateSharingPermissions();
  auto settings = VXSettings::settings();
  if (cell.tag() == 1)
    settings->set(settings::twitterShareEnabled, enabled);
  else if (cell.tag() == 0)
    settings->set(settings::facebookShareEnabled, enabled);
}

void VXShareViewController::requestTwitterUsername() {
  // Logging in is tried only where permission was given earlier, to learn the account name again.
  // Otherwise the rows are just read as they stand, and nobody is asked to log in.
  if (VXSettings::settings()->get(settings::twitterPermissionGranted))
    connectToTwitter();
  else
    updateSharingPermissions();
}

void VXShareViewController::requestFacebookUsername() {
  if (VXSettings::settings()->get(settings::facebookReadPermissionGranted))
    connectToFacebook();
  else
    updateSharingPermissions();
}

// A shared provider, when there is one, replaces the built-in login entirely: if it returns null
// there is no second try, and the callers stop.
std::shared_ptr<VXSocialLogin> VXShareViewController::makeLogin(int type) const {
  if (auto provider = VXSocialLoginProvider::sharedProvider())
    return provider->loginToSocialCommunityWithType(type);
  return VXSLogin::loginToSocialCommunityWithType(type);
}

void VXShareViewController::connectToFacebook() {
  hideConnectHint();
  auto login = makeLogin(VXSSocialCommunityTypeFacebook);
  if (!login)
    return;
  // Keeps the login alive while it works; nothing else here holds it. The handler below gets only
  // a weak pointer, so login and handler cannot keep each other alive.
  logins_.push_back(login);
  std::weak_ptr<VXShareViewController> weak = strong();
  std::weak_ptr<VXSocialLogin> weakLogin = login;
  login->loginWithCompletionHandler([weak, weakLogin](int status, const std::optional<VXSAccount>&,
                                                      const std::optional<platform::Error>&) {
    // The handler may be called away from the main thread, while logins_, the names and the table
    // belong to the main one. Only the status is needed there, so only that is copied.
    platform::RunLoop::main().post([weak, weakLogin, status] {
      auto self = weak.lock();
      if (!self)
        return;
      // Done with this login whatever the status. Null logins are never stored, so an expired weak
      // pointer matches nothing.
      std::erase_if(self->logins_, [&](const auto& l) { return l == weakLogin.lock(); });
      if (status == VXSLoginStatusSucceeded) {
        auto kit = VXSFacebookKit::shared();
        if (!kit)
          return;
        // The login itself gives no name to show, so a second request asks for the user's profile.
        kit->startGraphRequest(
            "me", platform::Value::dictionary({}), "GET",
            [weak](const platform::Value& result, const std::optional<platform::Error>& error) {
              auto screen = weak.lock();
              if (!screen)
                return;
              const auto& name = result["name"];
              // An error, or an answer whose name is not a string, clears the name instead of
              // keeping the old one.
              screen->facebookUsername_ =
                  !error && name.isString() ? std::optional(name.asString()) : std::nullopt;
              platform::RunLoop::main().post([weak] {
                auto again = weak.lock();
                if (!again)
                  return;
                // Reload before updating: updateSharingPermissions asks the rows whether they are
                // connected, and they learn the name only when filled again.
                if (auto table = again->socialMediaTableView.lock())
                  table->reloadData();
                again->updateSharingPermissions();
              });
            });
      } else if (status >= 1 && status <= 3) {
        self->facebookUsername_.reset();
      }
    });
  });
}

void VXShareViewController::connectToTwitter() {
  // Without the app's consumer key no tweet can be signed: the row stays unconnected (its
  // switch would promise a post that cannot go out), and its Connect says why.
  if (!VXSTwitterLogin::hasConsumerKey()) {
    twitterUsername_.reset();
    // The explanation appears only if the Twitter row's own Connect was the last one tapped; a
    // look-up by requestTwitterUsername alone stays quiet.
    if (auto cell = requestingCell_.lock(); cell && cell->tag() == 1)
      VXSTwitterLogin::tellSignInFailure(VXSTwitterLogin::noConsumerKeyError());
    if (auto table = socialMediaTableView.lock())
      table->reloadData();
    updateSharingPermissions();
    return;
  }
  auto login = makeLogin(VXSSocialCommunityTypeTwitter);
  if (!login)
    return;
  logins_.push_back(login);
  std::weak_ptr<VXShareViewController> weak = strong();
  std::weak_ptr<VXSocialLogin> weakLogin = login;
  login->loginWithCompletionHandler([weak, weakLogin](int status,
                                                      const std::optional<VXSAccount>& account,
                                                      const std::optional<platform::Error>&) {
    // The account store answers on its own queue: the interface waits for the main one.
    std::optional<std::string> username;
    // Copied out before posting, because the account is passed by reference and may be gone when
    // the main loop runs. A success without an account leaves the name empty.
    if (account)
      username = "@" + account->username;
    platform::RunLoop::main().post([weak, weakLogin, status, username] {
      auto self = weak.lock();
      if (!self)
        return;
      std::erase_if(self->logins_, [&](const auto& l) { return l == weakLogin.lock(); });
      if (status == VXSLoginStatusSucceeded) {
        self->twitterUsername_ = username;
        if (auto table = self->socialMediaTableView.lock())
          table->reloadData();
        self->updateSharingPermissions();
      } else if (status >= 1 && status <= 3) {
        self->twitterUsername_.reset();
      }
    });
  });
}

void VXShareViewController::updateSharingPermissions() {
  auto controller = shareController();
  if (!controller)
    return;
  // A network whose row is not found counts as off. The layout makes the table high enough for
  // both rows, so they are normally visible.
  auto table = socialMediaTableView.lock();
  auto rowOf = [&](int row) -> std::shared_ptr<VXSocialMediaTableViewCell> {
    if (!table)
      return nullptr;
    // Only rows the table has made and shows count; nothing is made here.
    for (const auto& cell : table->visibleCells())
      if (auto social = std::dynamic_pointer_cast<VXSocialMediaTableViewCell>(cell))
        if (auto path = table->indexPathForCell(social.get()); path && path->row == row)
          return social;
    return nullptr;
  };
  auto facebookRow = rowOf(0);
  auto twitterRow = rowOf(1);
  auto settings = VXSettings::settings();
  auto& parameter = *controller->shareParameter();
  // A network gets the post only while its row shows it connected with the switch on: a
  // hidden switch (the account name could not be learnt) must not post.
  parameter.twitterSharingEnabled = twitterRow && twitterRow->connected() &&
                                    twitterRow->shareEnabled() &&
                                    settings->get(settings::twitterPermissionGranted);
  parameter.facebookSharingEnabled = facebookRow && facebookRow->connected() &&
                                     facebookRow->shareEnabled() &&
                                     settings->get(settings::facebookReadPermissionGranted);
  // The message field's hint names where the message goes.
  if (auto field = userMessageTextView.lock(); field && controller->placeholderUserMessage())
    field->setPlaceholderText(controller->placeholderUserMessage());
  // Read before the changes below, so that the bar is redrawn only when the state really differs.
  const bool wasEnabled = shareButtonItem_ && shareButtonItem_->enabled;
  // Either network is enough to turn Share on, but feelings go with Facebook only: with Twitter
  // alone the button is on and the feeling row closed, with both it is on and the row 50 high if
  // feelings are allowed.
  if (parameter.facebookSharingEnabled) {
    if (shareButtonItem_)
      shareButtonItem_->enabled = true;
    vxSetConstant(additionalCollectionViewHeightConstraint,
                  controller->feelingVisible() ? kShareFeelingRowHeight : 0);
  } else {
    if (shareButtonItem_)
      shareButtonItem_->enabled = parameter.twitterSharingEnabled;
    vxSetConstant(additionalCollectionViewHeightConstraint, 0);
  }
  // The bar draws its items' state: a Share that turned on or off must be drawn again.
  if (auto nav = navigationController();
      nav && shareButtonItem_ && shareButtonItem_->enabled != wasEnabled)
    nav->navigationBar()->setNeedsDisplay();
  // The constants are already set; laying out inside the animation is what makes the rows slide
  // instead of jump.
  std::weak_ptr<VXShareViewController> weak = strong();
  View::animateWithDuration(0.35, [weak] {
    if (auto self = weak.lock())
      if (self->isViewLoaded())
        self->view()->layoutIfNeeded();
  });
}
