/*
 * Builds the settings page about the app and acts on its rows. Loading creates one model per row,
 * groups the models into tableCells and then hands the page to the table, so counting, drawing and
 * selection all read that one structure. Selection compares model pointers instead of row numbers,
 * which lets the optional what's-new row shift the others freely. From a row, control goes to a
 * segue, a presented pager or tour, the friend invite or an external link, while the switch row
 * writes its setting directly. The invite comes from a process-wide slot that has to be filled
 * before that row can work.
 */
#include "src/screens/settings/vx_settings_kestravon_view_controller.h"

#include "platform/foundation/log.h"
#include "platform/ui/navigation_controller.h"
#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/helpers/url_helper.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/framework/settings/vx_settings.h"
#include "src/rules/features/vx_feature_presentation_helper.h"
#include "src/screens/settings/vx_settings_links.h"
#include "src/screens/settings/vx_settings_storyboards.h"
#include "src/shell/vx_master_view_controller.h"
#include "src/shell/vx_parallax_scroll_view_controller.h"
#include "src/shell/vx_tour_helper.h"
#include "src/uikit/alert/vx_alert_view.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

#include <cstdio>
#include <mutex>

using platform::graphics::Color;
using platform::ui::IndexPath;

namespace {

// Holds the invite weakly, so whoever hands it down must keep it alive. The mutex is needed
// because one std::weak_ptr object may not be read and assigned from different threads at once.
struct InviteSlot {
  std::mutex mutex;
  std::weak_ptr<VXSettingsInviteFriends> invite;
};

// A function-local static is built on the first call, with thread-safe construction, so the slot
// is usable however early setShared runs.
InviteSlot& inviteSlot() {
  static InviteSlot slot;
  return slot;
}

// Returns a new model on every call. The rows must not share one, because selection tells them
// apart by pointer.
std::shared_ptr<VXSettingsCell> linkRow() {
  auto model = VXSettingsCell::initWithType(0);
  model->showDisclosureIcon = true;
  return model;
}

}  // namespace

// Locking the weak pointer gives the caller a strong reference, so the invite cannot vanish while
// the result is held. The result is null before anything was set and after the owner has let go.
std::shared_ptr<VXSettingsInviteFriends> VXSettingsInviteFriends::shared() {
  std::lock_guard lock(inviteSlot().mutex);
  return inviteSlot().invite.lock();
}

void VXSettingsInviteFriends::setShared(std::weak_ptr<VXSettingsInviteFriends> invite) {
  std::lock_guard lock(inviteSlot().mutex);
  inviteSlot().invite = std::move(invite);
}

void VXSettingsKestravonViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("settings_kestravon"));
  setTableView(VXMakeSettingsTable(*view()));
  // Creates the row models, so it has to run before the titles below, which dereference them.
  initialize();
  tableView()->setBounces(false);
  styleTableView();
  setTitle("Kestravon");
  // The what's-new model exists even when its row is left out of the table, so its title can be
  // set without a check.
  whatsNewCell->title = VXSettingsLocalized("What's new in this version?");
  tourCell->title = VXSettingsLocalized("Tour");
  likeCell->title = VXSettingsLocalized("So, you like Kestravon?");
  inviteFriendsCell->title = VXSettingsLocalized("Invite Friends");
  fitnessChannelCell->title = VXSettingsLocalized("Kestravon Fitness Videos");
  supportCell->title = VXSettingsLocalized("Support");
  aboutCell->title = VXSettingsLocalized("About");
  localNotificationCell->title = VXSettingsLocalized("Weekly Notifications");
  // Comes last, so the models and their titles are complete by the time the table asks this page
  // for rows.
  VXSettingsServeTable(*tableView(), sharedAs<VXSettingsKestravonViewController>());
}

void VXSettingsKestravonViewController::initialize() {
  whatsNewCell = linkRow();
  tourCell = linkRow();
  likeCell = linkRow();
  inviteFriendsCell = linkRow();
  fitnessChannelCell = linkRow();
  supportCell = linkRow();
  aboutCell = linkRow();
  localNotificationCell = VXSettingsCell::initWithType(3);
  // The switch starts from the stored setting; later changes reach both through
  // switchValueChanged.
  localNotificationCell->switchOn =
      VXSettings::settings()->get(settings::localNotificationsEnabled);
  std::vector<std::shared_ptr<VXSettingsCell>> first = {tourCell, likeCell, inviteFriendsCell,
                                                        fitnessChannelCell};
  // Decided once per load. With new features the first section has five rows, what's new at 0 and
  // the tour at 1; without them it has four and the tour moves to 0.
  if (VXFeaturePresentationHelper::hasNewFeatures())
    first.insert(first.begin(), whatsNewCell);
  // The notification row has to stay in the last section, because the cell method picks the switch
  // cell by that position. The lists share their models with the fields, so a change made through
  // a field shows in the table's data too.
  tableCells = {first, {supportCell, aboutCell}, {localNotificationCell}};
}

int VXSettingsKestravonViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return static_cast<int>(tableCells.size());
}

int VXSettingsKestravonViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&,
                                                                      int section) {
  return VXSettingsRowCount(tableCells, section);
}

std::shared_ptr<platform::ui::TableViewCell>
VXSettingsKestravonViewController::tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                                  const IndexPath& indexPath) {
  auto model = VXSettingsRowAt(tableCells, indexPath);
  // An index path without a model gets a blank cell instead of a null one.
  if (!model)
    return std::make_shared<platform::ui::TableViewCell>();
  // With the three sections built in initialize, this is true for section 2 only. The reuse
  // identifier follows from it, so a row with a switch placed in another section would get a plain
  // label cell.
  const bool switchRow = indexPath.section == static_cast<int>(tableCells.size()) - 1;
  auto cell = std::dynamic_pointer_cast<VXLabelCell>(table.dequeueReusableCellWithIdentifier(
      switchRow ? "VXLabelSwitchCell" : "VXLabelCell", indexPath));
  if (!cell)
    return std::make_shared<platform::ui::TableViewCell>();
  cell->updateWithModel(*model);
  // Plain label cells fail this cast and skip the wiring. The cell holds its switch weakly, hence
  // the second check.
  if (auto switchCell = std::dynamic_pointer_cast<VXLabelSwitchCell>(cell))
    if (auto toggle = switchCell->enabledSwitch.lock())
      VXSettingsOnValueChanged(*toggle, sharedAs<VXSettingsKestravonViewController>(),
                               &VXSettingsKestravonViewController::switchValueChanged);
  return cell;
}

void VXSettingsKestravonViewController::tableViewDidSelectRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, true);
  auto model = VXSettingsRowAt(tableCells, indexPath);
  auto self = sharedAs<platform::Object>();
  // The notification row is operated through its switch, so tapping the row itself only clears the
  // selection.
  if (!model || model == localNotificationCell)
    return;
  if (model == whatsNewCell)
    showWhatsNew();
  else if (model == tourCell)
    showTour();
  else if (model == likeCell)
    VXPerformSettingsSegue(*this, kVXSettingsKestravonStoryboardName, "OpenLikeKestravon", self);
  else if (model == inviteFriendsCell)
    inviteFriends();
  else if (model == fitnessChannelCell)
    openFitnessChannel();
  else if (model == supportCell)
    VXPerformSettingsSegue(*this, kVXSettingsKestravonStoryboardName, "OpenSupport", self);
  else if (model == aboutCell)
    VXPerformSettingsSegue(*this, kVXSettingsKestravonStoryboardName, "OpenAbout", self);
}

// Updates the row model along with the stored setting, so a cell that is configured again after
// scrolling shows the current state.
void VXSettingsKestravonViewController::switchValueChanged(platform::ui::Switch& toggle) {
  // The switch's own state: toggling the stored value could drift from what the user sees.
  localNotificationCell->switchOn = toggle.isOn();
  VXSettings::settings()->set(settings::localNotificationsEnabled, toggle.isOn());
}

void VXSettingsKestravonViewController::showWhatsNew() {
  auto pager = VXFeaturePresentationHelper::featureDetailViewController();
  auto master = VXMasterViewController::sharedInstance();
  if (!pager || !master) {
    platform::logInfo("The feature presentation is not available");
    return;
  }
  // Set before the pager is shown, so that its page changes and its finish call reach this page.
  pager->delegate = sharedAs<VXSettingsKestravonViewController>();
  pager->setModalPresentationStyle(platform::ui::ModalPresentationStyle::FullScreen);
  pager->setModalTransitionStyle(platform::ui::ModalTransitionStyle::CrossDissolve);
  featurePager_ = pager;
  master->showModalViewController(pager, true);
}

void VXSettingsKestravonViewController::featureDetailViewControllerFinishedWithActionBlock(
    VXFeatureDetailViewController& controller,
    const std::function<void()>& action) {
  // The action is optional and runs before the pager is asked to close.
  if (action)
    action();
  if (auto master = VXMasterViewController::sharedInstance())
    master->closeModalViewController(controller.sharedAs<platform::ui::ViewController>(), true);
}

void VXSettingsKestravonViewController::featureDetailViewControllerDidScrollToToItemAtIndex(
    VXFeatureDetailViewController&,
    int index) {
  // Pages are numbered from 1 in the tracked name: index 0 becomes
  // "feature_presentation_screen_1". The prefix has 28 characters and an int needs at most 11, so
  // 64 bytes are enough.
  char name[64];
  std::snprintf(name, sizeof name, "feature_presentation_screen_%d", index + 1);
  VXAnalyticsTracking::trackScreenView(name);
}

void VXSettingsKestravonViewController::showTour() {
  auto pages = VXTourHelper::tourPagesForTourType(0, nullptr, {});
  if (!pages) {
    platform::logInfo("The tour is not available");
    return;
  }
  auto container = std::make_shared<VXParallaxScrollViewController>(
      *pages, VXTourHelper::backgroundImages(), VXTourHelper::backgroundImageOffsets(), 120,
      platform::graphics::EdgeInsets{7, 7, 7, 7});
  container->setDelegate(sharedAs<VXSettingsKestravonViewController>());
  container->setBackgroundContentXOffsetLeading(0, 150);
  container->setStatusBarHidden(true);
  auto sheet = VXStyleSheet::globalStyleSheet();
  const double padding = sheet->minimumPadding().value_or(12);
  auto close = std::make_shared<platform::ui::Button>();
  // Places the 40-point button in the top right corner, measured on this page's view. At a width
  // of 320 and a padding of 12, x is 320 - 40 - 12 = 268.
  close->setFrame(
      platform::graphics::Rect(view()->bounds().size.width - 40 - padding, padding, 40, 40));
  close->setImage(imageNamed("ic_close_x", sheet->colorWhite().value_or(Color::whiteColor())),
                  platform::ui::kControlStateNormal);
  close->setContentMode(platform::ui::ContentMode::Center);
  // Without this, constraints derived from the frame above would compete with the explicit ones
  // added below.
  close->setTranslatesAutoresizingMaskIntoConstraints(false);
  close->setAccessibilityIdentifier("closeButton");
  // The closure is stored in the button, so it holds the page weakly; a tap after the page is gone
  // does nothing.
  std::weak_ptr<VXSettingsKestravonViewController> weak =
      sharedAs<VXSettingsKestravonViewController>();
  close->addTarget(
      [weak](auto&, auto*) {
        if (auto self = weak.lock())
          self->tourFinished();
      },
      platform::ui::kControlEventTouchUpInside);
  auto containerView = container->view();
  // The button must be in the container's view before the constraints are made, since the "|" in
  // the formats stands for its superview.
  containerView->addSubview(close);
  const std::map<std::string, double> metrics = {{"padding", padding}};
  const std::map<std::string, std::shared_ptr<platform::ui::View>> views = {{"closeButton", close}};
  // The first format pins the button to the right edge, the second to the top, both at 40 points
  // and the padding's distance. A format that yields no constraints is skipped.
  for (const char* format : {"H:[closeButton(40)]-(padding)-|", "V:|-(padding)-[closeButton(40)]"})
    if (auto constraints =
            platform::ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, metrics, views))
      platform::ui::addConstraints(*containerView, *constraints);
  container->setModalPresentationStyle(platform::ui::ModalPresentationStyle::FullScreen);
  container->setModalTransitionStyle(platform::ui::ModalTransitionStyle::CrossDissolve);
  tour = container;
  presentViewController(container, true);
}

// The tour was presented by this page, so it is dismissed through this page as well.
void VXSettingsKestravonViewController::tourFinished() {
  dismissViewControllerAnimated(true);
}

// A missing invite is not remembered: the next call asks the slot again, so the row starts working
// once the app has handed an invite down. After the first success the same picker is returned
// without looking at the slot.
std::shared_ptr<platform::ui::ViewController> VXSettingsKestravonViewController::inviteFriendsVC() {
  if (inviteFriendsVC_)
    return inviteFriendsVC_;
  auto invite = VXSettingsInviteFriends::shared();
  if (!invite)
    return nullptr;
  inviteFriendsVC_ = invite->makePicker(
      VXSettingsLocalized("Invite Friends"),
      VXSettingsLocalized("Get the Kestravon app for Android and iOS and start your training!",
                          "Kestravon invite Facebook friends message"),
      VXSettingsLocalized("Tell your friends about how Kestravon keeps you motivated and see if "
                          "they can beat your records!",
                          "Kestravon invite Facebook friens skip dialog hint"),
      VXSettingsLocalized("Are you sure?"),
      VXSettingsLocalized("Your friends might not know about Kestravon. Press 'Continue' to show "
                          "them the app.",
                          "Kestravon invite Facebook friens skip dialog message"));
  return inviteFriendsVC_;
}

void VXSettingsKestravonViewController::inviteFriends() {
  auto reachability = VXInternetReachabilityModule::sharedModule();
  // A missing reachability module counts as offline, so the user gets the network alert in both
  // cases.
  if (!reachability || !reachability->isInternetReachable()) {
    VXAlertHelper::showNetworkUnavailableAlertWithDelegate({});
    return;
  }
  // Fetched here as well as in inviteFriendsVC, because the cached picker can outlive the weakly
  // held invite. Picker, navigation controller and invite must all be present before the push.
  auto invite = VXSettingsInviteFriends::shared();
  auto picker = inviteFriendsVC();
  auto* navigation = navigationController();
  if (!picker || !navigation || !invite) {
    platform::logInfo("The friend invite is not available");
    return;
  }
  invite->showFacebookLoginIfNeededAndPushViewController(picker, *navigation, true);
}

// Only the user name is URL-encoded, as it becomes a query value. The base is used as it stands
// and needs no trailing slash, since the appended path brings its own.
std::string VXSettingsKestravonViewController::fitnessChannelURLString() {
  const auto& links = VXSettingsLinks::current();
  return links.videoChannelBaseURLString +
         "/subscription_center?add_user=" + stringByURLEncodingString(links.videoChannelUser);
}

void VXSettingsKestravonViewController::openFitnessChannel() {
  VXOpenExternalLink(sharedAs<platform::Object>(), "Kestravon Fitness Videos",
                     fitnessChannelURLString());
}

void VXSettingsKestravonViewController::back() {
  if (auto* navigation = navigationController())
    navigation->popViewControllerAnimated(true);
}
