/*
 * Shows a page for rating the app and following it on three social networks. Loading builds the
 * row models and sections first, then the titles, and only then serves the table. Whether the
 * Facebook row is a plain link or carries a like button depends on isLikeControlMode, which the
 * section layout, header, cells and selection each consult. Both the like button and the link rows
 * end by posting the same liked-on-social notification, while the rating row posts its own.
 */
#include "src/screens/settings/vx_settings_like_kestravon_view_controller.h"

#include "platform/foundation/notification_center.h"
#include "platform/ui/application.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/navigation_controller.h"
#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/helpers/tools.h"
#include "src/framework/settings/vx_settings.h"
#include "src/screens/settings/vx_settings_links.h"
#include "src/screens/settings/vx_settings_notifications.h"
#include "src/sharing/social/vxs_facebook_kit.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

#include <algorithm>
#include <cctype>

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::IndexPath;

namespace {

// Serves both as the screen name and as the label of the like events, so changing it changes both
// in the analytics.
constexpr const char* kLikeEventLabel = "settings_like_kestravon";

// Builds a row with a disclosure icon. A null image leaves out the icon and its circle, as for the
// rating row; the circle colour is then ignored.
std::shared_ptr<VXSettingsCell> likeRow(const char* image, std::optional<Color> circle) {
  auto model = VXSettingsCell::initWithType(0);
  model->showDisclosureIcon = true;
  if (image) {
    model->image = imageNamed(image, Color::blackColor());
    model->drawCircleAroundIcon = true;
    model->circleColor = circle;
  }
  return model;
}

}  // namespace

// The size set here is read back when the control is placed in its cell, so the cell code needs no
// numbers of its own.
VXSettingsLikeControl::VXSettingsLikeControl(std::string objectID)
    : objectID_(std::move(objectID)) {
  setFrame(Rect(0, 0, 72, 24));
  setTitle(std::string("Like"), platform::ui::kControlStateNormal);
  setTitleColor(Color::whiteColor(), platform::ui::kControlStateNormal);
  setBackgroundColor(Color::fromRgbHex(0x4267b2));
  layer()->setCornerRadius(3);
}

// The null check comes first, so without a kit the result is false and neither the dialog nor the
// setting is asked.
bool VXSettingsLikeKestravonViewController::isLikeControlMode() {
  auto kit = VXSFacebookKit::shared();
  return kit && kit->likeDialogIsAvailable() &&
         VXSettings::settings()->get(settings::showFacebookLikeDialog);
}

void VXSettingsLikeKestravonViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string(kLikeEventLabel));
  setTableView(VXMakeSettingsTable(*view()));
  // Must run before localizeUI, which writes titles into the models created here.
  initialize();
  tableView()->setBounces(false);
  localizeUI();
  VXSettingsServeTable(*tableView(), sharedAs<VXSettingsLikeKestravonViewController>());
}

void VXSettingsLikeKestravonViewController::initialize() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  rateCell = likeRow(nullptr, std::nullopt);
  likeOnFbCell = likeRow("ic_facebook", sheet->socialNetworkFacebookColor());
  followOnTwitterCell = likeRow("ic_twitter", sheet->socialNetworkTwitterColor());
  plusOneOnGoogleCell = likeRow("ic_gplus", sheet->socialNetworkGooglePlusColor());
  // In like mode there are three sections, with the Facebook row alone in the last so that the
  // header can stand above it. Otherwise there are two, and Facebook leads the three social rows.
  // The "show" event is sent only in like mode, once per load.
  if (isLikeControlMode()) {
    VXAnalyticsTracking::trackEventWithCategory("fb_like_us", "show", kLikeEventLabel,
                                                std::nullopt);
    tableCells = {{rateCell}, {followOnTwitterCell, plusOneOnGoogleCell}, {likeOnFbCell}};
  } else {
    tableCells = {{rateCell}, {likeOnFbCell, followOnTwitterCell, plusOneOnGoogleCell}};
  }
}

void VXSettingsLikeKestravonViewController::localizeUI() {
  setTitle(VXSettingsLocalized("So, you like Kestravon?"));
  rateCell->title = VXSettingsLocalized("Rate Kestravon");
  likeOnFbCell->title = VXSettingsLocalized("Like Kestravon on Facebook");
  followOnTwitterCell->title = VXSettingsLocalized("Follow Kestravon on Twitter");
  plusOneOnGoogleCell->title = VXSettingsLocalized("Follow Kestravon on Google+");
}

int VXSettingsLikeKestravonViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return static_cast<int>(tableCells.size());
}

int VXSettingsLikeKestravonViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&,
                                                                          int section) {
  return VXSettingsRowCount(tableCells, section);
}

std::optional<double> VXSettingsLikeKestravonViewController::tableViewHeightForHeaderInSection(
    platform::ui::TableView&,
    int section) {
  const bool last = section == static_cast<int>(tableCells.size()) - 1;
  // In like mode section 2 of 3 gets 30 points, the height of the view built in
  // tableViewViewForHeaderInSection; the other sections get none. Keep the two methods' conditions
  // and heights alike.
  return last && isLikeControlMode() ? 30 : 0;
}

std::shared_ptr<platform::ui::View>
VXSettingsLikeKestravonViewController::tableViewViewForHeaderInSection(platform::ui::TableView&,
                                                                       int section) {
  const bool last = section == static_cast<int>(tableCells.size()) - 1;
  if (!last || !isLikeControlMode())
    return nullptr;
  auto sheet = VXStyleSheet::globalStyleSheet();
  // The 320 points are only a starting width. With a padding of 12, the label ends up 308 wide,
  // and its flexible mask lets it follow the container from there.
  auto container = std::make_shared<platform::ui::View>(Rect(0, 0, 320, 30));
  auto label =
      std::make_shared<platform::ui::Label>(Rect(sheet->minimumPadding().value_or(12), 0, 10, 10));
  label->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                             platform::ui::kAutoresizingFlexibleHeight);
  std::string text = VXSettingsLocalized("Like Kestravon on Facebook");
  // Upper-cases byte by byte and only in the ASCII range. Bytes from 0x80 up belong to multi-byte
  // UTF-8 characters and pass unchanged, so an accented letter stays lower case but the text stays
  // intact. The unsigned parameter matters because toupper is undefined for negative values other
  // than EOF.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return c < 0x80 ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
  });
  label->setText(text);
  setStyleSheetFont(*label, sheet->fontH1());
  container->addSubview(label);
  // Grows with the container: label spans the width minus its left padding.
  label->setFrame(Rect(sheet->minimumPadding().value_or(12), 0,
                       320 - sheet->minimumPadding().value_or(12), 30));
  return container;
}

std::shared_ptr<platform::ui::TableViewCell>
VXSettingsLikeKestravonViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& indexPath) {
  auto model = VXSettingsRowAt(tableCells, indexPath);
  auto cell = std::dynamic_pointer_cast<VXLabelCell>(
      table.dequeueReusableCellWithIdentifier("VXLabelCell", indexPath));
  if (!cell || !model)
    return std::make_shared<platform::ui::TableViewCell>();
  const bool likeMode = isLikeControlMode();
  auto content = cell->contentView();
  // A reused cell may still carry a like button from an earlier use, which would show up twice or
  // on the wrong row. The loop walks a copy of the subviews, because removing one changes the list
  // itself.
  if (likeMode)
    for (const auto& sub : std::vector(content->subviews()))
      if (sub->className() == "VXSettingsLikeControl")
        sub->removeFromSuperview();
  // The button replaces the row's text: the title and the disclosure icon are hidden, and the
  // method returns without applying the model, whose title is not wanted here.
  if (model == likeOnFbCell && likeMode) {
    if (auto title = cell->titleLabel())
      title->setHidden(true);
    cell->setShowDisclosureIcon(false);
    auto like =
        std::make_shared<VXSettingsLikeControl>(VXSettingsLinks::current().facebookPageURLString);
    const auto size = like->frame().size;
    const double padding = VXStyleSheet::globalStyleSheet()->minimumPadding().value_or(12);
    // Centres the button vertically at the left padding. In a content view 44 points high starting
    // at 0, midY is 22, so the 24-point button gets y = 10. The flexible top and bottom margins
    // keep it centred if the height changes.
    like->setFrame(
        Rect(padding, content->bounds().midY() - size.height / 2, size.width, size.height));
    like->setAutoresizingMask(platform::ui::kAutoresizingFlexibleTopMargin |
                              platform::ui::kAutoresizingFlexibleBottomMargin);
    // The button sits in this page's own table, so a strong capture would form a cycle that keeps
    // the page alive.
    std::weak_ptr<VXSettingsLikeKestravonViewController> weak =
        sharedAs<VXSettingsLikeKestravonViewController>();
    like->addTarget(
        [weak](auto&, auto*) {
          if (auto self = weak.lock())
            self->likeControlTapped();
        },
        platform::ui::kControlEventTouchUpInside);
    content->addSubview(like);
    return cell;
  }
  // Undoes the hiding done in the like branch, since this cell may have served as the like row
  // before.
  if (auto title = cell->titleLabel())
    title->setHidden(false);
  cell->updateWithModel(*model);
  return cell;
}

// Reacts to the tap itself, so the notification and the click event do not tell whether a like was
// completed.
void VXSettingsLikeKestravonViewController::likeControlTapped() {
  notifications::postNotificationName(kNotifySettingsLikedKestravonOnSocial);
  VXAnalyticsTracking::trackEventWithCategory("fb_like_us", "click", kLikeEventLabel, std::nullopt);
}

void VXSettingsLikeKestravonViewController::tableViewDidSelectRowAtIndexPath(
    platform::ui::TableView& table,
    const IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, true);
  auto model = VXSettingsRowAt(tableCells, indexPath);
  if (!model)
    return;
  const auto& links = VXSettingsLinks::current();
  if (model == rateCell) {
    Tools::rateAppInAppStoreWithUTMContent(std::string("settings"));
    VXAnalyticsTracking::trackEventWithCategory("app_rating", "click", "settings", std::nullopt);
    VXAnalyticsTracking::tagScreen("Dialog - Modal - Please Rate Our App");
    notifications::postNotificationName(kNotifySettingsRatedApp);
  } else if (model == likeOnFbCell) {
    // In like mode the button inside the cell handles the tap, so selecting the row around it must
    // not open the page too.
    if (isLikeControlMode())
      return;
    const std::string appLink = "fb://profile/" + links.facebookPageId;
    // Prefers the Facebook app when the system can open its link scheme and falls back to the web
    // page otherwise. Both routes go through openSocialPage under the same screen name.
    const bool app = platform::ui::Application::shared().canOpenURL(appLink);
    openSocialPage(app ? appLink : links.facebookPageURLString, "Like on Facebook");
  } else if (model == followOnTwitterCell) {
    openSocialPage(links.twitterURLString, "Like on Twitter");
  } else if (model == plusOneOnGoogleCell) {
    openSocialPage(links.googlePlusURLString, "Like on Google");
  }
}

// Shared end of the three link rows. The notification follows as soon as the link has been passed
// on, so it records the visit, not an actual like or follow.
void VXSettingsLikeKestravonViewController::openSocialPage(const std::string& url,
                                                           const std::string& screenName) {
  VXOpenExternalLink(sharedAs<platform::Object>(), screenName, url);
  notifications::postNotificationName(kNotifySettingsLikedKestravonOnSocial);
}

// Does nothing when the page is not inside a navigation controller.
void VXSettingsLikeKestravonViewController::back() {
  if (auto* navigation = navigationController())
    navigation->popViewControllerAnimated(true);
}
