/*
 * Runs a two-row table of social networks, where row 0 is Facebook and row 1 Twitter, numbers the
 * cells also carry as tags. A connect creates a login, keeps it in logins_ while it runs, and
 * moves its result to the main run loop, where the login is dropped and the account name updated.
 * reloadAndTell() then makes the table read the names again and tells the screen.
 * storeSharingChoice() works the other way, from the visible cells and the granted permissions to
 * the share parameter.
 */
#include "src/sharing/screens/vx_share_network_rows.h"

#include <utility>

#include "platform/foundation/run_loop.h"
#include "src/framework/settings/vx_settings.h"
#include "src/sharing/core/vx_share_controller_base.h"
#include "src/sharing/screens/vx_share_screen_parts.h"
#include "src/sharing/social/vxs_facebook_kit.h"
#include "src/sharing/social/vxs_logins.h"
#include "src/sharing/social/vxs_social_settings.h"
#include "src/sharing/vx_social_login.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::ui::IndexPath;

VXShareNetworkRows::VXShareNetworkRows(std::weak_ptr<VXShareControllerBase> controller, Hooks hooks)
    : controller_(std::move(controller)), hooks_(std::move(hooks)) {}

void VXShareNetworkRows::attach(const std::shared_ptr<platform::ui::TableView>& table) {
  table_ = table;
  rowCount_ = 2;
  if (table)
    table->setDataSource(std::static_pointer_cast<platform::ui::TableViewDataSource>(
        sharedAs<VXShareNetworkRows>()));
  // Each network is handled on its own, so with neither permission granted the changed hook runs
  // twice. It can run before attach() returns, so whatever it uses must be ready by then.
  auto settings = VXSettings::settings();
  if (settings->get(settings::twitterPermissionGranted))
    connectToTwitter();
  else if (hooks_.changed)
    hooks_.changed();
  if (settings->get(settings::facebookReadPermissionGranted))
    connectToFacebook();
  else if (hooks_.changed)
    hooks_.changed();
}

int VXShareNetworkRows::tableViewNumberOfRowsInSection(platform::ui::TableView&, int) {
  return rowCount_;
}

std::shared_ptr<platform::ui::TableViewCell> VXShareNetworkRows::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<VXSocialMediaTableViewCell>(
      table.dequeueReusableCellWithIdentifier(VXSocialMediaTableViewCell::kReuseIdentifier, path));
  if (!cell)
    return nullptr;
  const bool facebook = path.row == 0;
  // The delegate calls hand back just the cell, so the tag is what tells them which network it
  // stands for.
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
  cell->setSocialMediaUsername(facebook ? facebookUsername_ : twitterUsername_);
  cell->setDelegate(
      std::static_pointer_cast<VXSocialMediaTableViewCellDelegate>(sharedAs<VXShareNetworkRows>()));
  return cell;
}

void VXShareNetworkRows::tableViewCellRequestConnect(VXSocialMediaTableViewCell& cell, bool) {
  // Remembered so that connectToTwitter() can tell a Connect the user pressed from the
  // reconnection attach() starts by itself.
  requestingCell_ = cell.sharedAs<VXSocialMediaTableViewCell>();
  if (cell.tag() == 0)
    connectToFacebook();
  else if (cell.tag() == 1)
    connectToTwitter();
}

void VXShareNetworkRows::tableViewCellChangedSharePermission(VXSocialMediaTableViewCell& cell,
                                                             bool enabled) {
  if (hooks_.changed)
    hooks_.changed();
  // The switch is kept under its network's own setting. storeSharingChoice() does not read these
  // two settings: it asks the cell for its switch and the settings for the permissions.
  auto settings = VXSettings::settings();
  if (cell.tag() == 1)
    settings->set(settings::twitterShareEnabled, enabled);
  else if (cell.tag() == 0)
    settings->set(settings::facebookShareEnabled, enabled);
}

std::shared_ptr<VXSocialLogin> VXShareNetworkRows::makeLogin(int type) const {
  // A registered provider takes precedence, and its answer is final: if it returns null there is
  // no fallback to VXSLogin, and the callers give up on the connect.
  if (auto provider = VXSocialLoginProvider::sharedProvider())
    return provider->loginToSocialCommunityWithType(type);
  return VXSLogin::loginToSocialCommunityWithType(type);
}

void VXShareNetworkRows::reloadAndTell() {
  if (auto table = table_.lock())
    table->reloadData();
  if (hooks_.changed)
    hooks_.changed();
}

void VXShareNetworkRows::forget(const std::weak_ptr<VXSocialLogin>& login) {
  // Matches by identity. logins_ holds no null entries, because both connect methods return before
  // adding one, so a login that has already expired removes nothing.
  std::erase_if(logins_, [&](const auto& l) { return l == login.lock(); });
}

void VXShareNetworkRows::connectToFacebook() {
  if (hooks_.connectStarted)
    hooks_.connectStarted();
  auto login = makeLogin(VXSSocialCommunityTypeFacebook);
  if (!login)
    return;
  logins_.push_back(login);
  std::weak_ptr<VXShareNetworkRows> weak = sharedAs<VXShareNetworkRows>();
  // The handler gets weak pointers: a strong one to the login could keep it alive through its own
  // handler, and a strong one to the rows would make them outlive the screen until the answer
  // came.
  std::weak_ptr<VXSocialLogin> weakLogin = login;
  login->loginWithCompletionHandler([weak, weakLogin](int status, const std::optional<VXSAccount>&,
                                                      const std::optional<platform::Error>&) {
    platform::RunLoop::main().post([weak, weakLogin, status] {
      auto self = weak.lock();
      if (!self)
        return;
      self->forget(weakLogin);
      if (status == VXSLoginStatusSucceeded) {
        auto kit = VXSFacebookKit::shared();
        if (!kit)
          return;
        // The Facebook login's account is not used for the name, so a second request asks for it.
        // The name is known only once that answer arrives.
        kit->startGraphRequest(
            "me", platform::Value::dictionary({}), "GET",
            [weak](const platform::Value& result, const std::optional<platform::Error>& error) {
              auto rows = weak.lock();
              if (!rows)
                return;
              const auto& name = result["name"];
              // An error, or an answer whose name is not a string, clears the name. The table is
              // reloaded in either case, so a name from an earlier connect does not stay on the
              // row.
              rows->facebookUsername_ =
                  !error && name.isString() ? std::optional(name.asString()) : std::nullopt;
              // The rows may go away between the answer and this block, so they are looked up
              // again.
              platform::RunLoop::main().post([weak] {
                if (auto again = weak.lock())
                  again->reloadAndTell();
              });
            });
      } else if (status >= 1 && status <= 3) {
        // Statuses 1 to 3 drop the known name. Any other status that is not a success leaves it as
        // it was.
        self->facebookUsername_.reset();
      }
    });
  });
}

void VXShareNetworkRows::connectToTwitter() {
  // Without the app's consumer key no tweet can be signed: the row stays unconnected (its
  // switch would promise a post that cannot go out), and its Connect says why.
  if (!VXSTwitterLogin::hasConsumerKey()) {
    twitterUsername_.reset();
    // The failure is told only after a press on the Twitter row. The automatic reconnection has no
    // requesting cell, and a last request from the Facebook row has tag 0, so both stay silent.
    if (auto cell = requestingCell_.lock(); cell && cell->tag() == 1)
      VXSTwitterLogin::tellSignInFailure(VXSTwitterLogin::noConsumerKeyError());
    reloadAndTell();
    return;
  }
  auto login = makeLogin(VXSSocialCommunityTypeTwitter);
  if (!login)
    return;
  logins_.push_back(login);
  std::weak_ptr<VXShareNetworkRows> weak = sharedAs<VXShareNetworkRows>();
  std::weak_ptr<VXSocialLogin> weakLogin = login;
  login->loginWithCompletionHandler([weak, weakLogin](int status,
                                                      const std::optional<VXSAccount>& account,
                                                      const std::optional<platform::Error>&) {
    // The account store answers on its own queue: the interface waits for the main one.
    std::optional<std::string> username;
    // The account is passed by reference to this call, so the name is copied out before the block
    // is posted. A username "name" becomes "@name"; a success without an account leaves the row
    // without a name.
    if (account)
      username = "@" + account->username;
    platform::RunLoop::main().post([weak, weakLogin, status, username] {
      auto self = weak.lock();
      if (!self)
        return;
      self->forget(weakLogin);
      if (status == VXSLoginStatusSucceeded) {
        self->twitterUsername_ = username;
        self->reloadAndTell();
      } else if (status >= 1 && status <= 3) {
        self->twitterUsername_.reset();
      }
    });
  });
}

void VXShareNetworkRows::storeSharingChoice() {
  auto controller = controller_.lock();
  if (!controller)
    return;
  auto table = table_.lock();
  // Finds a row's cell by its index path among the cells on show, and gives null when the table is
  // gone or the row is not visible.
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
  // Both flags are written on each call, so an earlier true does not survive a disconnect. A
  // missing row counts as off: Facebook connected and switched on with no Twitter cell gives
  // Facebook true, if its permission is granted, and Twitter false.
  auto& parameter = *controller->shareParameter();
  // A network gets the post only while its row shows it connected with the switch on: a
  // hidden switch (the account name could not be learnt) must not post.
  parameter.twitterSharingEnabled = twitterRow && twitterRow->connected() &&
                                    twitterRow->shareEnabled() &&
                                    settings->get(settings::twitterPermissionGranted);
  parameter.facebookSharingEnabled = facebookRow && facebookRow->connected() &&
                                     facebookRow->shareEnabled() &&
                                     settings->get(settings::facebookReadPermissionGranted);
}
