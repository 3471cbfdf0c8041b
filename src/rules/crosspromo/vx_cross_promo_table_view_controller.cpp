#include "src/rules/crosspromo/vx_cross_promo_table_view_controller.h"

#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_text_format.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using namespace platform;
using namespace platform::ui;
using platform::graphics::Color;

namespace {

std::shared_ptr<graphics::Image> tintedResized(const std::string& name,
                                               const Color& color,
                                               std::optional<graphics::Size> size) {
  auto image = graphics::Image::imageNamed(name);
  if (!image)
    return nullptr;
  auto tinted = colorWith(*image, color);
  if (tinted && size)
    tinted = resizedImageWithSize(*tinted, *size);
  return tinted;
}

}  // namespace

// Cell ---------------------------------------------------------------------------

VXCrossPromoTableViewCell::VXCrossPromoTableViewCell(platform::ui::TableViewCellStyle style,
                                                     std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  appIconImageView = std::make_shared<ImageView>();
  appNameLabel = std::make_shared<Label>();
  downloadButton = Button::buttonWithType(ButtonType::Custom);
  contentView()->addSubview(appIconImageView);
  contentView()->addSubview(appNameLabel);
  contentView()->addSubview(downloadButton);
  downloadButton->setImage(
      tintedResized("ic_download", Color::whiteColor(), sheet->crossPromoDownloadIconSize()),
      kControlStateNormal);
  setStyleSheetFont(*downloadButton, sheet->crossPromoDownloadTitleFont());
  sheet->styleSmallButton(*downloadButton, true);
  if (auto green = sheet->colorGreenLight())
    downloadButton->setBackgroundColor(*green);
  downloadButton->setUserInteractionEnabled(false);
  setStyleSheetFont(*appNameLabel, sheet->crossPromoAppNameFont());
}

void VXCrossPromoTableViewCell::setAppIcon(std::shared_ptr<const graphics::Image> icon) {
  appIconImageView->setImage(std::move(icon));
}
void VXCrossPromoTableViewCell::setTitle(const std::string& title) {
  appNameLabel->setText(title);
}
void VXCrossPromoTableViewCell::setDownloadButtonTitle(const std::string& title) {
  downloadButton->setTitle(title, kControlStateNormal);
}

void VXCrossPromoTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  auto b = contentView()->bounds();
  appIconImageView->setFrame(Rect(16, (b.height() - 45) / 2, 45, 45));
  downloadButton->setFrame(Rect(b.width() - 116, (b.height() - 30) / 2, 100, 30));
  appNameLabel->setFrame(Rect(77, 0, b.width() - 77 - 124, b.height()));
}

// Screen -------------------------------------------------------------------------

std::shared_ptr<VXCrossPromoTableViewController> VXCrossPromoTableViewController::create(
    std::vector<std::shared_ptr<VXDownloadableAppItem>> apps,
    unsigned presentationStyle,
    std::shared_ptr<BarButtonItem> drawerBarButtonItem,
    std::string utmParameters,
    std::weak_ptr<VXCrossPromoTableViewControllerDelegate> delegate,
    std::string callingAppName) {
  auto vc = std::shared_ptr<VXCrossPromoTableViewController>(new VXCrossPromoTableViewController());
  vc->apps_ = std::move(apps);
  vc->presentationStyle_ = presentationStyle;
  vc->drawerBarButtonItem_ = std::move(drawerBarButtonItem);
  vc->utmParameters_ = std::move(utmParameters);
  vc->delegate_ = std::move(delegate);
  vc->callingAppName_ = std::move(callingAppName);
  return vc;
}

std::optional<std::string> VXCrossPromoTableViewController::footerTextForAppCount(size_t count) {
  if (count == 0)
    return vxLocalized("Thank you a lot! You have downloaded all Kestravon apps!");
  if (count < 5)
    return vxLocalized("Great! You nearly have downloaded all Kestravon apps!");
  return std::nullopt;
}

double VXCrossPromoTableViewController::footerHeightForAppCount(size_t count) {
  return count < 5 ? 60 : 0.01;
}

void VXCrossPromoTableViewController::loadView() {
  auto screen = Screen::mainScreen().bounds();
  auto root = std::make_shared<View>(screen);
  root->setBackgroundColor(VXStyleSheet::globalStyleSheet()->tintColor().value_or(Color::blackColor()));
  logoImageView_ = std::make_shared<ImageView>(Rect(0, screen.height() - 160, screen.width(), 120));
  headlineLabel_ = std::make_shared<Label>(Rect(20, 70, screen.width() - 40, 30));
  tableView_ = std::make_shared<TableView>(Rect(0, 120, screen.width(), screen.height() - 180));
  getAllAppsButton_ = Button::buttonWithType(ButtonType::Custom);
  getAllAppsButton_->setFrame(Rect((screen.width() - 120) / 2, screen.height() - 56, 120, 36));
  closeImageView_ = std::make_shared<ImageView>(Rect(screen.width() - 40, 30, 19, 19));
  closeButton_ = Button::buttonWithType(ButtonType::Custom);
  closeButton_->setFrame(Rect(screen.width() - 56, 16, 48, 48));
  std::weak_ptr<VXCrossPromoTableViewController> weak = sharedAs<VXCrossPromoTableViewController>();
  closeButton_->addTarget(
      [weak](Control&, const Event*) {
        if (auto self = weak.lock())
          self->closeButtonPressed();
      },
      kControlEventTouchUpInside);
  getAllAppsButton_->addTarget(
      [weak](Control&, const Event*) {
        if (auto self = weak.lock())
          self->getAllAppsButtonPressed();
      },
      kControlEventTouchUpInside);
  for (auto& v : std::vector<std::shared_ptr<View>>{logoImageView_, headlineLabel_, tableView_,
                                                    getAllAppsButton_, closeImageView_, closeButton_})
    root->addSubview(v);
  setView(root);
}

std::shared_ptr<BarButtonItem> VXCrossPromoTableViewController::makeGetAllBarItem() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto button = Button::buttonWithType(ButtonType::Custom);
  button->setImage(
      tintedResized("ic_download", Color::whiteColor(), sheet->crossPromoDownloadIconSize()),
      kControlStateNormal);
  button->setTitle(vxLocalized("Get all", "Get all (used to download all advertised apps)"),
                   kControlStateNormal);
  setStyleSheetFont(*button, sheet->crossPromoDownloadTitleFont());
  std::weak_ptr<VXCrossPromoTableViewController> weak = sharedAs<VXCrossPromoTableViewController>();
  button->addTarget(
      [weak](Control&, const Event*) {
        if (auto self = weak.lock())
          self->getAllAppsButtonPressed();
      },
      kControlEventTouchUpInside);
  button->sizeToFit();
  return BarButtonItem::withCustomView(button);
}

void VXCrossPromoTableViewController::setupUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  tableView_->registerClassForCellReuseIdentifier<VXCrossPromoTableViewCell>(
      kVXCrossPromoCellReuseIdentifier);
  setStyleSheetFont(*headlineLabel_, sheet->crossPromoHeadlineFont());
  headlineLabel_->setText(vxLocalized("Get more Kestravon Apps now"));
  headlineLabel_->setTextAlignment(TextAlignment::Center);

  bool modal = presentationStyle_ == VXCrossPromoPresentationStyleModal;
  closeImageView_->setHidden(!modal);
  closeButton_->setEnabled(modal);
  closeButton_->setHidden(!modal);
  getAllAppsButton_->setHidden(!modal);
  if (modal) {
    closeImageView_->setImage(
        tintedResized("ic_close_x", Color::whiteColor(), sheet->crossPromoCloseIconSize()));
    getAllAppsButton_->setImage(
        tintedResized("ic_download", Color::whiteColor(), sheet->crossPromoDownloadIconSize()),
        kControlStateNormal);
    setStyleSheetFont(*getAllAppsButton_, sheet->crossPromoDownloadTitleFont());
    getAllAppsButton_->setTitle(
        vxLocalized("Get all", "Get all (used to download all advertised apps)"), kControlStateNormal);
  } else {
    navigationItem()->setRightBarButtonItem(makeGetAllBarItem());
    if (presentationStyle_ == VXCrossPromoPresentationStyleDrawer && drawerBarButtonItem_)
      navigationItem()->setLeftBarButtonItem(drawerBarButtonItem_);
  }
  if (presentationStyle_ == VXCrossPromoPresentationStylePush) {
    if (auto* nav = navigationController())
      savedTranslucency_ = nav->navigationBar()->isTranslucent();
  }
  VXCrossPromoHandler::sharedInstance()->trackGoogleAnalyticsEventWithAction("show");
  googleAnalyticsEventShownApps_.assign(apps_.size(), false);
}

void VXCrossPromoTableViewController::viewDidLoad() {
  VXViewController::viewDidLoad();
  setLocalyticsScreenName(std::string("Dialog - Full Screen - Get other apps"));
  setupUI();
  tableView_->setDataSource(sharedAs<VXCrossPromoTableViewController>());
  tableView_->setDelegate(sharedAs<VXCrossPromoTableViewController>());
  tableView_->setScrollEnabled(false);
  tableView_->setSeparatorColor(Color::white(1, 0.3));
  tableView_->setBackgroundColor(Color::clearColor());
  logoImageView_->setImage(tintedResized("ic_kestravon_logo", Color::white(1, 0.15), std::nullopt));
  tableView_->reloadData();
}

void VXCrossPromoTableViewController::viewWillAppear(bool animated) {
  VXViewController::viewWillAppear(animated);
  if (presentationStyle_ == VXCrossPromoPresentationStylePush) {
    if (auto* nav = navigationController())
      nav->navigationBar()->setTranslucent(true);
  }
  if (auto d = delegate_.lock())
    d->crossPromoViewControllerWillPresentWithPresentationStyle(presentationStyle_);
}

void VXCrossPromoTableViewController::viewWillDisappear(bool animated) {
  if (presentationStyle_ == VXCrossPromoPresentationStylePush) {
    if (auto* nav = navigationController())
      nav->navigationBar()->setTranslucent(savedTranslucency_);
    if (isMovingFromParentViewController())
      if (auto d = delegate_.lock())
        d->crossPromoViewControllerWillDismissWithPresentationStyle(presentationStyle_);
  }
  VXViewController::viewWillDisappear(animated);
}

void VXCrossPromoTableViewController::viewDidDisappear(bool animated) {
  VXViewController::viewDidDisappear(animated);
  if (presentationStyle_ == VXCrossPromoPresentationStylePush && isMovingFromParentViewController())
    if (auto d = delegate_.lock())
      d->crossPromoViewControllerDidDismiss();
}

void VXCrossPromoTableViewController::closeButtonPressed() {
  if (auto d = delegate_.lock())
    d->crossPromoViewControllerWillDismissWithPresentationStyle(presentationStyle_);
  auto delegate = delegate_;
  dismissViewControllerAnimated(true, [delegate] {
    if (auto d = delegate.lock())
      d->crossPromoViewControllerDidDismiss();
  });
}

void VXCrossPromoTableViewController::getAllAppsButtonPressed() {
  VXCrossPromoHandler::sharedInstance()->getAllApps();
}

int VXCrossPromoTableViewController::tableViewNumberOfRowsInSection(TableView&, int) {
  return static_cast<int>(apps_.size());
}

std::shared_ptr<TableViewCell> VXCrossPromoTableViewController::tableViewCellForRowAtIndexPath(
    TableView& tableView,
    const IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<VXCrossPromoTableViewCell>(
      tableView.dequeueReusableCellWithIdentifier(kVXCrossPromoCellReuseIdentifier));
  if (!cell)
    cell = std::make_shared<VXCrossPromoTableViewCell>();
  auto row = static_cast<size_t>(indexPath.row);
  if (row >= apps_.size())
    return cell;
  const auto& app = apps_[row];
  cell->setTitle(app->appTitle);
  auto icon = graphics::Image::imageNamed(app->appIconUrl);
  auto size = VXStyleSheet::globalStyleSheet()->crossPromoAppIconSize().value_or(graphics::Size{45, 45});
  cell->setAppIcon(icon ? resizedImageWithSize(*icon, size) : nullptr);
  cell->setDownloadButtonTitle(vxLocalized("Download"));
  cell->setBackgroundColor(Color::clearColor());
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  if (row < googleAnalyticsEventShownApps_.size() && !googleAnalyticsEventShownApps_[row]) {
    googleAnalyticsEventShownApps_[row] = true;
    VXCrossPromoHandler::sharedInstance()->trackGoogleAnalyticsEventWithAction(
        "show." + app->googleAnalyticsEventIdentifier);
  }
  return cell;
}

std::optional<double> VXCrossPromoTableViewController::tableViewHeightForFooterInSection(TableView&,
                                                                                          int) {
  return footerHeightForAppCount(apps_.size());
}

std::shared_ptr<View> VXCrossPromoTableViewController::tableViewViewForFooterInSection(
    TableView& tableView,
    int) {
  auto text = footerTextForAppCount(apps_.size());
  if (!text)
    return std::make_shared<View>();
  auto label = std::make_shared<Label>(Rect(0, 0, tableView.bounds().width(), 60));
  label->setNumberOfLines(2);
  label->setTextAlignment(TextAlignment::Center);
  setStyleSheetFont(*label, VXStyleSheet::globalStyleSheet()->crossPromoFooterFont());
  label->setText(*text);
  return label;
}

void VXCrossPromoTableViewController::tableViewDidSelectRowAtIndexPath(TableView&,
                                                                      const IndexPath& indexPath) {
  auto row = static_cast<size_t>(indexPath.row);
  if (row >= apps_.size())
    return;
  auto app = apps_[row];
  VXCrossPromoHandler::sharedInstance()->trackGoogleAnalyticsEventWithAction(
      "click." + app->googleAnalyticsEventIdentifier);
  if (auto d = delegate_.lock())
    d->crossPromoViewControllerDidPressDownloadWithApp(*this, app);
  NotificationCenter::defaultCenter().post(
      kNotifyCrossPromoExternalLinkWillOpen, static_cast<const void*>(this),
      Value::dictionary(
          {{"screenName", kCrossPromoExternalLinkScreenName}, {"url", "AppStore: " + app->appTitle}}));
  openAppStoreWithAppId(app->appId);
}

void VXCrossPromoTableViewController::openAppStoreWithAppId(const std::string& appId) {
  auto token = VXSettings::settings()->get(settings::crossPromoAffiliateToken).value_or("");
  Value parameters = Value::dictionary({{ads::kStoreProductParameterITunesItemIdentifier, appId},
                                        {ads::kStoreProductParameterAffiliateToken, token},
                                        {ads::kStoreProductParameterCampaignToken,
                                         callingAppName_ + ".crosspromo"}});
  storeSheet_ = std::make_shared<ads::StoreProductViewController>();
  storeSheet_->setDelegate(sharedAs<VXCrossPromoTableViewController>());
  storeSheet_->loadProductWithParameters(parameters, [](bool, std::optional<Error> error) {
    if (error)
      logWarning("Error " + error->localizedDescription() + " with User Info " +
                 error->userInfo.debugDescription() + ".");
  });
  presentViewController(storeSheet_, true);
}

void VXCrossPromoTableViewController::productViewControllerDidFinish(
    ads::StoreProductViewController& controller) {
  dismissViewControllerAnimated(true);
}
