/*
 * Fills a table with one section per partner account, where both rows are built from the state
 * that the account's own block reports at that moment. A tap travels the other way: the control's
 * position in the table is turned back into a section, which picks the account whose connect or
 * disconnect block runs. The result returns through the two delegate methods, which announce a
 * success or show an alert, and then reload the table. An account gets this screen as its delegate
 * only when one of its rows is built. No connection state is stored here, so a reload is enough to
 * show a change.
 */
#include "src/user/partners/vx_partner_accounts_view_controller.h"

#include "platform/ui/controls/alert_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "src/framework/localization/vx_localization.h"
#include "src/uikit/controllers/vx_ui_common_helper.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/partners/vx_partner_cells.h"
#include "src/user/partners/vx_partner_support_view_controller.h"
#include "src/user/vx_user_module.h"

using platform::ui::IndexPath;
using platform::ui::TableView;

namespace {

// The English text doubles as the key, so a screen without a shared localization still shows
// readable words.
std::string partnerScreenText(const std::string& key) {
  auto localization = VXLocalization::sharedLocalization();
  return localization ? localization->localizedStringWithKey(key, key) : key;
}

// Replaces only the first "%@": "Connect to %@" with "MyFitnessPal" gives "Connect to
// MyFitnessPal". A translation without the placeholder comes back unchanged, and a "%@" inside the
// value itself is not expanded again.
std::string partnerFormat(const std::string& key, const std::string& value) {
  std::string format = partnerScreenText(key);
  if (auto at = format.find("%@"); at != std::string::npos)
    format.replace(at, 2, value);
  return format;
}

// Builds in code the view tree that the controller loads by nib name. The controller refers to its
// table weakly, so the table lives on through the root view that contains it.
platform::ui::NibContents buildPartnerAccountsNib(const std::shared_ptr<platform::Object>& owner) {
  auto root = std::make_shared<platform::ui::View>(platform::graphics::Rect(0, 0, 320, 480));
  auto table = std::make_shared<TableView>(root->bounds(), platform::ui::TableViewStyle::Plain);
  table->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                             platform::ui::kAutoresizingFlexibleHeight);
  root->addSubview(table);
  if (auto c = std::dynamic_pointer_cast<VXPartnerAccountsViewController>(owner))
    c->tableView = table;
  platform::ui::NibContents contents;
  contents.view = root;
  contents.outlets = {{"tableView", table}};
  return contents;
}

}  // namespace

// Registers the nib before constructing, because the constructor passes on nothing but the nib's
// name. The hasNib check keeps the registration to one, however many screens are created.
std::shared_ptr<VXPartnerAccountsViewController> VXPartnerAccountsViewController::create() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildPartnerAccountsNib);
  return std::make_shared<VXPartnerAccountsViewController>();
}

VXPartnerAccountsViewController::VXPartnerAccountsViewController() : ViewController(kNibName) {}

VXPartnerAccountsViewController::~VXPartnerAccountsViewController() = default;

void VXPartnerAccountsViewController::setPartnerAccounts(
    const std::vector<std::shared_ptr<platform::Object>>& accounts) {
  // The new list is collected apart and moved in only at the end, so a refused list leaves the
  // previous accounts untouched. A null element fails the cast and refuses the list too, while an
  // empty list is accepted and clears the screen.
  std::vector<std::shared_ptr<VXPartnerAccount>> taken;
  for (const auto& object : accounts) {
    auto account = std::dynamic_pointer_cast<VXPartnerAccount>(object);
    if (!account)
      return;  // one stranger refuses the whole list
    taken.push_back(std::move(account));
  }
  partnerAccounts_ = std::move(taken);
}

// Does nothing while there is no table, so it may be called before the view has loaded.
void VXPartnerAccountsViewController::updateTableView() {
  if (auto table = tableView.lock())
    table->reloadData();
}

void VXPartnerAccountsViewController::viewDidLoad() {
  // The cell nibs must be in the registry before the table below refers to them by identifier.
  VXRegisterPartnerCellNibs();
  auto self = sharedAs<VXPartnerAccountsViewController>();
  if (auto table = tableView.lock()) {
    for (const char* id : {VXPartnerTitleCellButton::kIdentifier,
                           VXPartnerTitleCellSwitch::kIdentifier, VXPartnerDetailCell::kIdentifier})
      table->registerNibForCellReuseIdentifier(id, id);
    table->setDataSource(std::static_pointer_cast<platform::ui::TableViewDataSource>(self));
    table->setDelegate(std::static_pointer_cast<platform::ui::TableViewDelegate>(self));
    table->setAlwaysBounceVertical(false);
    table->setBounces(false);
    if (auto color = VXStyleSheet::globalStyleSheet()->partnerBackgroundColor())
      table->setBackgroundColor(*color);
  }
  navigationItem()->backBarButtonItem =
      std::make_shared<platform::ui::BarButtonItem>("", platform::ui::BarButtonItemStyle::Plain);
  setTitle(partnerScreenText("Partner Accounts"));
  // The notification center holds these blocks, so they capture the screen weakly; a strong
  // reference would keep it alive for as long as it is registered.
  std::weak_ptr<VXPartnerAccountsViewController> weak = self;
  auto& center = platform::NotificationCenter::defaultCenter();
  // Both events can change what the accounts' state blocks answer, so each one rebuilds the rows.
  for (const char* name : {kNotifyVXUserModuleUserChanged, kNotifyVXUserModuleMeResponseReceived})
    observers_.push_back(center.addObserver(name, nullptr, [weak](const auto&) {
      if (auto s = weak.lock())
        s->updateTableView();
    }));
}

void VXPartnerAccountsViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  platform::NotificationCenter::defaultCenter().post(
      kNotifyVXViewControllerDidAppear, shared_from_this(),
      platform::Value::dictionary({{"userObject", "settings_partners"}}));
}

platform::ui::StatusBarStyle VXPartnerAccountsViewController::preferredStatusBarStyle() const {
  // Only the value 1 selects light content; a missing value or any other number gives the default
  // style.
  auto style = VXStyleSheet::globalStyleSheet()->partnerAccountsVCPreferredStatusBarStyle();
  return style && *style == 1 ? platform::ui::StatusBarStyle::LightContent
                              : platform::ui::StatusBarStyle::Default;
}

// Runs the account's block anew at each call, and one reload calls it for several rows, so the
// block should answer quickly and without side effects.
VXPartnerAccountConnectionState VXPartnerAccountsViewController::stateOf(
    const VXPartnerAccount& account) {
  return account.connectionStateBlock ? account.connectionStateBlock()
                                      : VXPartnerAccountConnectionStateNotConnected;
}

// The section number is the index into partnerAccounts_; the path lookups below rely on this.
int VXPartnerAccountsViewController::numberOfSectionsInTableView(TableView&) {
  return static_cast<int>(partnerAccounts_.size());
}

// Row 0 is the title row and row 1 the detail row, which is why the other methods test whether the
// row number is even or odd.
int VXPartnerAccountsViewController::tableViewNumberOfRowsInSection(TableView&, int) {
  return 2;
}

std::optional<double> VXPartnerAccountsViewController::tableViewHeightForRowAtIndexPath(
    TableView&,
    const IndexPath& path) {
  // Title rows are 46 high whatever the state. A detail row is 130 high when the account has a
  // support text and a user is logged in, and 90 otherwise. Without a user fillDetailCell blanks
  // the support text, so the two methods must keep the same condition.
  if (path.row % 2 == 0)
    return kTitleRowHeight;
  // The accounts can be replaced without a reload, so the table may still ask for a section that
  // no longer exists.
  if (path.section < 0 || path.section >= static_cast<int>(partnerAccounts_.size()))
    return kDetailRowHeight;
  const auto& account = *partnerAccounts_[path.section];
  bool support =
      !account.supportText.empty() && stateOf(account) != VXPartnerAccountConnectionStateNoUser;
  return support ? kDetailRowWithSupportHeight : kDetailRowHeight;
}

std::shared_ptr<platform::ui::TableViewCell>
VXPartnerAccountsViewController::tableViewCellForRowAtIndexPath(TableView& table,
                                                                const IndexPath& path) {
  // An outdated section gets an empty cell, since the table needs some cell for every row it asks
  // about.
  if (path.section < 0 || path.section >= static_cast<int>(partnerAccounts_.size()))
    return std::make_shared<platform::ui::TableViewCell>();
  auto& account = *partnerAccounts_[path.section];
  auto self = sharedAs<VXPartnerAccountsViewController>();
  // The delegate is claimed here, as rows are built, so an account reports to this screen once one
  // of its rows has been shown. The cast matters because the delegate is one of several base
  // classes and its address can differ from that of the whole object. An expired delegate locks to
  // null and is replaced as well.
  if (account.delegate.lock().get() != static_cast<VXPartnerAccountsDelegate*>(this))
    account.delegate = std::static_pointer_cast<VXPartnerAccountsDelegate>(self);
  // Read once per cell, so that all parts of the row describe the same state.
  auto state = stateOf(account);
  if (path.row % 2 == 1) {
    auto cell = table.dequeueReusableCellWithIdentifier(VXPartnerDetailCell::kIdentifier);
    // The substitute is a plain cell, which fillDetailCell recognises by its type and leaves
    // blank.
    if (!cell)
      cell = std::make_shared<platform::ui::TableViewCell>(
          platform::ui::TableViewCellStyle::Default, VXPartnerDetailCell::kIdentifier);
    fillDetailCell(cell, account, state);
    return cell;
  }
  // Any style other than the button style is shown with the switch cell.
  const char* id = account.controlStyle == VXPartnerAccountControlStyleButton
                       ? VXPartnerTitleCellButton::kIdentifier
                       : VXPartnerTitleCellSwitch::kIdentifier;
  auto cell = table.dequeueReusableCellWithIdentifier(id);
  if (!cell)
    cell = std::make_shared<platform::ui::TableViewCell>();
  fillTitleCell(cell, account, state);
  return cell;
}

void VXPartnerAccountsViewController::fillTitleCell(
    const std::shared_ptr<platform::ui::TableViewCell>& cell,
    VXPartnerAccount& account,
    VXPartnerAccountConnectionState state) {
  std::weak_ptr<VXPartnerAccountsViewController> weak = sharedAs<VXPartnerAccountsViewController>();
  // Points at the interface both cell types share, so that the logo and title code at the end
  // serves either one. The cell argument keeps the object alive while this raw pointer is in use.
  VXPartnerTitleCellProtocol* title = nullptr;
  if (auto button = std::dynamic_pointer_cast<VXPartnerTitleCellButton>(cell)) {
    title = button.get();
    // Set in both directions at each fill, because a reused cell may have been hidden for the
    // account it showed before.
    button->hideButton(!account.connectionChangesEnabled);
    if (account.connectionChangesEnabled) {
      switch (state) {
        case VXPartnerAccountConnectionStateNoUser:
          button->setConnectButtonTitle(partnerScreenText("Log in"),
                                        platform::ui::kControlStateNormal);
          break;
        case VXPartnerAccountConnectionStateNotConnected:
          button->setConnectButtonTitle(partnerScreenText("Connect"),
                                        platform::ui::kControlStateNormal);
          break;
        case VXPartnerAccountConnectionStateConnected:
          button->setConnectButtonTitle(partnerScreenText("Disconnect"),
                                        platform::ui::kControlStateNormal);
          break;
      }
      if (auto control = button->connectButton.lock()) {
        // A reused cell still carries the target of its last fill. Without this, a cell filled
        // three times would run connectButtonTapped three times for one tap.
        control->removeAllTargets();
        // The target captures the screen weakly, because the button sits in the screen's own table
        // and a strong reference would close an ownership cycle.
        control->addTarget(
            [weak](platform::ui::Control& sender, const platform::ui::Event*) {
              if (auto s = weak.lock())
                s->connectButtonTapped(sender);
            },
            platform::ui::kControlEventTouchUpInside);
      }
    }
  } else if (auto toggle = std::dynamic_pointer_cast<VXPartnerTitleCellSwitch>(cell)) {
    title = toggle.get();
    toggle->hideSwitch(!account.connectionChangesEnabled);
    if (account.connectionChangesEnabled) {
      // The state is an unsigned value, so this lets 0 to 2 through. No user (0) and not connected
      // (1) both turn the switch off, connected (2) turns it on, and any other value leaves its
      // position alone.
      if (state <= VXPartnerAccountConnectionStateConnected)
        toggle->setOn(state == VXPartnerAccountConnectionStateConnected);
      if (auto control = toggle->connectSwitch.lock()) {
        // The switch carries no text, so the brand is what tells users of assistive technology
        // which partner it belongs to.
        control->setAccessibilityLabel(account.brandTitle);
        control->removeAllTargets();
        control->addTarget(
            [weak](platform::ui::Control& sender, const platform::ui::Event*) {
              if (auto s = weak.lock())
                s->connectSwitchTapped(sender);
            },
            platform::ui::kControlEventValueChanged);
      }
    }
  }
  // A plain substitute cell matches neither type and has nothing to fill.
  if (!title)
    return;
  title->setLogoImage(account.logoImage);
  title->setTitle(account.brandTitle);
  if (account.customTitleColor)
    title->setTitleColor(*account.customTitleColor);
}

void VXPartnerAccountsViewController::fillDetailCell(
    const std::shared_ptr<platform::ui::TableViewCell>& cell,
    VXPartnerAccount& account,
    VXPartnerAccountConnectionState state) {
  auto detail = std::dynamic_pointer_cast<VXPartnerDetailCell>(cell);
  if (!detail)
    return;
  // This is the virtual title(), which VXPartnerAccountRudovo overrides; the title row shows
  // brandTitle instead.
  std::string title = account.title();
  std::weak_ptr<VXPartnerAccountsViewController> weak = sharedAs<VXPartnerAccountsViewController>();
  auto supportAction = [weak](platform::ui::Control& sender, const platform::ui::Event*) {
    if (auto s = weak.lock())
      s->onSupportButtonTapped(sender);
  };
  switch (state) {
    case VXPartnerAccountConnectionStateNoUser:
      detail->setTitleLabelText(partnerScreenText("Not logged in with Kestravon"));
      detail->setDetailLabelText(
          partnerFormat("To link your Kestravon account to %@, you need to log in first.", title));
      // Without a user there is no support text and no new target. A target left from the cell's
      // earlier use opens nothing, since onSupportButtonTapped checks the state again.
      detail->setSupportLabelText("");
      break;
    case VXPartnerAccountConnectionStateNotConnected:
      detail->setTitleLabelText(partnerFormat("Connect to %@", title));
      detail->setDetailLabelText(account.accountNotConnectedDetailDescription);
      detail->setSupportLabelText(account.supportText);
      detail->setSupportButtonTarget(supportAction);
      break;
    case VXPartnerAccountConnectionStateConnected:
      detail->setTitleLabelText(partnerFormat("Connected to %@", title));
      detail->setDetailLabelText(account.accountConnectedDetailDescription);
      detail->setSupportLabelText(account.supportText);
      detail->setSupportButtonTarget(supportAction);
      break;
  }
  // Has to come after the switch, because it replaces the headline chosen there: with dynamicTitle
  // off, "Connected to" is dropped and the title stands alone.
  if (!account.dynamicTitle)
    detail->setTitleLabelText(title);
}

// Finds the account by geometry: the control's top left corner is converted to table coordinates,
// and the row at that point gives the section. With rows of 46 and 90 and no section headers, the
// second section starts at 136, so a button at 145 belongs to account 1. No index is stored in the
// control, so reused cells cannot carry an old one. Returns null without a table, off any row, or
// for a section beyond the list.
std::shared_ptr<VXPartnerAccount> VXPartnerAccountsViewController::accountForControl(
    platform::ui::Control& sender,
    std::optional<int>* row) {
  auto table = tableView.lock();
  if (!table)
    return nullptr;
  auto origin = sender.convertPointToView(platform::graphics::Point{0, 0}, table.get());
  auto path = table->indexPathForRowAtPoint(origin);
  if (!path || path->section < 0 || path->section >= static_cast<int>(partnerAccounts_.size()))
    return nullptr;
  // Written only on success, so the caller's optional stays empty when no account was found.
  if (row)
    *row = path->row;
  return partnerAccounts_[path->section];
}

void VXPartnerAccountsViewController::connectButtonTapped(platform::ui::Control& sender) {
  auto account = accountForControl(sender);
  if (!account || !account->connectionStateBlock)
    return;
  // Asked again at the tap instead of trusting the button's title, since the state may have
  // changed after the cell was filled.
  auto state = account->connectionStateBlock();
  if (state == VXPartnerAccountConnectionStateNoUser) {
    platform::NotificationCenter::defaultCenter().post(kNotifyVXPartnerAccountsVCLoginRequest);
    return;
  }
  // This copies the chosen function, so the code being run survives even if it replaces the
  // account's own blocks.
  auto block = state == VXPartnerAccountConnectionStateConnected ? account->disconnectBlock
                                                                 : account->connectBlock;
  if (block)
    block();
}

void VXPartnerAccountsViewController::connectSwitchTapped(platform::ui::Control& sender) {
  auto account = accountForControl(sender);
  auto* toggle = dynamic_cast<platform::ui::Switch*>(&sender);
  if (!account || !toggle)
    return;
  // The switch has already moved when its value-changed event arrives, so its new position is the
  // user's wish: on means connect, off means disconnect. If the attempt fails, the reload in the
  // delegate methods puts the switch back to the reported state.
  auto block = toggle->isOn() ? account->connectBlock : account->disconnectBlock;
  if (block)
    block();
}

void VXPartnerAccountsViewController::onSupportButtonTapped(platform::ui::Control& sender) {
  std::optional<int> row;
  auto account = accountForControl(sender, &row);
  // Opens a page only from a detail row, with a user and a link present. The row has to be checked
  // because accountForControl accepts controls from either row.
  if (!account || !row || *row % 2 != 1 ||
      stateOf(*account) == VXPartnerAccountConnectionStateNoUser || account->supportLink.empty())
    return;
  if (auto* nav = navigationController())
    nav->pushViewController(
        VXPartnerSupportViewController::initWithSupportUrlString(account->supportLink), true);
}

void VXPartnerAccountsViewController::showAlert(const std::string& title,
                                                const std::string& message,
                                                const std::string& button) {
  platform::ui::AlertView::create(title, message, {}, button)->show();
}

void VXPartnerAccountsViewController::requestMe() {
  // Listeners hear of the change before fresh user data is requested; without a shared user module
  // the notification is all that happens.
  platform::NotificationCenter::defaultCenter().post(kNotifyVXPartnerAccountsVCConnectionChanged);
  if (auto module = VXUserModule::sharedModule())
    module->requestMe();
}

void VXPartnerAccountsViewController::partnerAccountConnectedSuccessful(VXPartnerAccount& account,
                                                                        bool successful) {
  if (successful) {
    // Success shows no alert, as the reloaded rows already tell the user.
    requestMe();
  } else if (account.customErrorTitle || account.customErrorMessage) {
    // One custom text is enough to replace the general message; the part that is not set is shown
    // empty.
    showAlert(account.customErrorTitle.value_or(""), account.customErrorMessage.value_or(""),
              partnerScreenText("Okay"));
  } else {
    showAlert(
        partnerFormat("Can\u2019t connect account to %@. Please try again later.", account.title()),
        "", partnerScreenText("OK"));
  }
  // Reloads after a failure too, which returns a switch the user has moved to the state the
  // account reports.
  updateTableView();
  // A partner's own login screen, when one is up.
  if (presentedViewController())
    dismissViewControllerAnimated(true);
  else if (auto* nav = navigationController(); nav && nav->presentedViewController())
    nav->dismissViewControllerAnimated(true);
}

void VXPartnerAccountsViewController::partnerAccountDisconnectedSuccessful(
    VXPartnerAccount& account,
    bool successful) {
  // The custom error texts are used only for connecting, so a failed disconnect gets the general
  // message. No presented screen is dismissed here either.
  if (successful)
    requestMe();
  else
    showAlert(partnerFormat("Can\u2019t disconnect account from %@. Please try again later.",
                            account.title()),
              "", partnerScreenText("OK"));
  updateTableView();
}
