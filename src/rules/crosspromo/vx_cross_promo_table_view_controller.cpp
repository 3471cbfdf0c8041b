/*
 * Shows a list of recommended apps and opens the store page of a tapped one in a sheet inside the
 * app. Creation only stores the app list, the presentation style and the delegate; loadView then
 * builds the views through the nib registry, and viewDidLoad dresses them for the style before it
 * attaches the table's data source. The style decides which bar or button carries "Get all" and
 * whether the navigation controller's shared bar is changed and later put back. A tap on a row is
 * tracked, reported to the delegate and posted as a notification before the store sheet is
 * presented.
 */
#include "src/rules/crosspromo/vx_cross_promo_table_view_controller.h"

#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_text_format.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_layout_helpers.h"

using namespace platform;
using namespace platform::ui;
using platform::graphics::Color;

namespace {

// Bars created from now on: dark on white while the store sheet shows, the
// app's own look afterwards.
void setNavigationBarLook(bool storeSheet) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto& look = NavigationBar::appearance();
  auto font = sheet->navBarFont();
  // These attributes replace the earlier ones as a whole below. Without a style sheet font, the
  // title's font stays unset, and in the app's own look its colour too, instead of keeping the
  // store sheet's black.
  graphics::TextAttributes title;
  if (font)
    title.font = font->font();
  if (storeSheet) {
    look.tintColor = sheet->colorBlack().value_or(Color::blackColor());
    look.barTintColor = sheet->colorWhite().value_or(Color::whiteColor());
    title.foregroundColor = sheet->colorBlack().value_or(Color::blackColor());
  } else {
    look.tintColor = Color::whiteColor();
    look.barTintColor = sheet->tintColor();
    if (font)
      title.foregroundColor = font->fontColor();
  }
  look.titleTextAttributes = title;
}

// Null when no image has that name, so callers can pass the result straight to setImage. The
// picture is coloured first and scaled second; without a size it keeps its own, as the logo does.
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

// Widened by the insets that move title and image apart, which fitting leaves out.
double widthWithInsets(const Button& button, double fitted) {
  // With the title's left inset of 8 from buildNib and image insets of zero, a fitted width of 90
  // becomes 98. Without the extra 8 the title would be cut short.
  auto t = button.titleEdgeInsets(), i = button.imageEdgeInsets();
  return fitted + t.left + t.right + i.left + i.right;
}

// No background, no hairline, see-through: the screen's colour shows under the bar.
void makeTransparent(NavigationBar& bar) {
  // An empty picture is not the same as null: null asks for the bar's default background, which is
  // how restoreNavigationBar undoes this.
  bar.setBackgroundImage(graphics::Image::withBitmap(graphics::Bitmap()));
  bar.setShadowImage(graphics::Image::withBitmap(graphics::Bitmap()));
  bar.setTranslucent(true);
}

}  // namespace

// Cell ---------------------------------------------------------------------------

VXCrossPromoTableViewCell::VXCrossPromoTableViewCell(platform::ui::TableViewCellStyle style,
                                                     std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {}

// Can be called each time the screen loads, as a name already registered is left alone. The
// registered function runs per load and makes a fresh cell with its own subviews; it ignores the
// owner it is given.
void VXCrossPromoTableViewCell::registerNib() {
  auto& nibs = NibRegistry::shared();
  if (nibs.hasNib(kNibName))
    return;
  nibs.registerNib(kNibName, [](const std::shared_ptr<Object>&) {
    auto cell = std::make_shared<VXCrossPromoTableViewCell>();
    // Only a starting size: layoutSubviews places the three subviews from the content view's real
    // bounds.
    cell->setFrame(Rect(0, 0, 375, 60));
    cell->appIconImageView = std::make_shared<ImageView>();
    cell->appNameLabel = std::make_shared<Label>();
    cell->downloadButton = Button::buttonWithType(ButtonType::Custom);
    cell->contentView()->addSubview(cell->appIconImageView);
    cell->contentView()->addSubview(cell->appNameLabel);
    cell->contentView()->addSubview(cell->downloadButton);
    NibContents nib;
    nib.view = cell;
    nib.outlets = {{"appIconImageView", cell->appIconImageView},
                   {"appNameLabel", cell->appNameLabel},
                   {"downloadButton", cell->downloadButton}};
    return nib;
  });
}

// Sets what is the same for every row, once per cell. It needs the button and label made by the
// nib function; the title, icon and button text differ per app and are set each time a row is
// filled.
void VXCrossPromoTableViewCell::awakeFromNib() {
  TableViewCell::awakeFromNib();
  auto sheet = VXStyleSheet::globalStyleSheet();
  downloadButton->setImage(
      tintedResized("ic_download", Color::whiteColor(), sheet->crossPromoDownloadIconSize()),
      kControlStateNormal);
  setStyleSheetFont(*downloadButton, sheet->crossPromoDownloadTitleFont());
  sheet->styleSmallButton(*downloadButton, true);
  // Comes after styleSmallButton so that this green is the final background, whatever that call
  // sets.
  downloadButton->setBackgroundColor(VXStyleColorGreenDark());
  if (auto label = downloadButton->titleLabel())
    label->setAdjustsFontSizeToFitWidth(true);
  // The button is only a picture of one. Touches pass through it to the row, so a press on
  // "Download" and a press elsewhere in the row both end in tableViewDidSelectRowAtIndexPath.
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

// The icon spans 16 to 61 and the name starts 16 further on, at 77. The button keeps 16 free at
// the right edge, and the name ends 8 before it. At a width of 375 the button starts at 259 and
// the name is 174 wide, ending at 251. Change one of these numbers and the others have to follow.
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
  // The controller must be owned by a shared_ptr, because loadView and viewDidLoad call sharedAs
  // on it. The view members are not filled yet; that happens in loadView. The delegate is held
  // weakly, so the caller has to keep it alive.
  auto vc = std::shared_ptr<VXCrossPromoTableViewController>(new VXCrossPromoTableViewController());
  vc->apps_ = std::move(apps);
  vc->presentationStyle_ = presentationStyle;
  vc->drawerBarButtonItem_ = std::move(drawerBarButtonItem);
  vc->utmParameters_ = std::move(utmParameters);
  vc->delegate_ = std::move(delegate);
  vc->callingAppName_ = std::move(callingAppName);
  return vc;
}

// The count is of apps still left to recommend, so fewer means the user has more of them. Zero
// gives the thanks, 1 to 4 the "nearly" text, and 5 or more no text. Zero has to be tested first,
// since it is also below 5.
std::optional<std::string> VXCrossPromoTableViewController::footerTextForAppCount(size_t count) {
  if (count == 0)
    return vxLocalized("Thank you a lot! You have downloaded all Kestravon apps!");
  if (count < 5)
    return vxLocalized("Great! You nearly have downloaded all Kestravon apps!");
  return std::nullopt;
}

// Uses the same limit of 5 as footerTextForAppCount, and the two must change together or a text
// gets no room. The 0.01 hides the footer without returning 0, which UIKit tables can take as a
// wish for the default height.
double VXCrossPromoTableViewController::footerHeightForAppCount(size_t count) {
  return count < 5 ? 60 : 0.01;
}

// A nib already registered under this name is used as it is; otherwise buildNib is registered. The
// controller passes itself as the owner, which is how buildNib reaches the members it has to fill.
void VXCrossPromoTableViewController::loadView() {
  auto& nibs = NibRegistry::shared();
  if (!nibs.hasNib(kNibName))
    nibs.registerNib(kNibName, &VXCrossPromoTableViewController::buildNib);
  auto nib = nibs.loadNib(kNibName, sharedAs<VXCrossPromoTableViewController>());
  setView(nib ? nib->view : std::make_shared<View>(Screen::mainScreen().bounds()));
}

NibContents VXCrossPromoTableViewController::buildNib(const std::shared_ptr<Object>& owner) {
  // Headline under the bar, the list below it (tall enough for every row and
  // the footer, it does not scroll), the faint logo at the bottom behind the
  // "Get all" button.
  auto screen = Screen::mainScreen().bounds();
  NibContents nib;
  nib.view = std::make_shared<View>(screen);
  // The owner receives the views as members. For any other owner the result is a plain view of
  // screen size with no outlets.
  auto self = std::dynamic_pointer_cast<VXCrossPromoTableViewController>(owner);
  if (!self)
    return nib;
  auto& c = *self;
  // The frames are computed once from the screen size; the autoresizing masks adapt them when the
  // root view gets another size.
  const double w = screen.width(), h = screen.height();
  auto root = nib.view;
  root->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  root->setBackgroundColor(
      VXStyleSheet::globalStyleSheet()->tintColor().value_or(Color::blackColor()));
  c.logoImageView_ = std::make_shared<ImageView>(Rect(40, h - 190, w - 80, 100));
  c.logoImageView_->setContentMode(ContentMode::ScaleAspectFit);
  c.logoImageView_->setAutoresizingMask(kAutoresizingFlexibleWidth |
                                        kAutoresizingFlexibleTopMargin);
  c.headlineLabel_ = std::make_shared<Label>(Rect(20, 76, w - 40, 30));
  c.headlineLabel_->setAutoresizingMask(kAutoresizingFlexibleWidth);
  // Ends 80 above the bottom: on a screen 667 high the list is 463 high and runs from 124 to 587.
  // The "Get all" button, 40 high and 24 off the bottom, starts at 603, which leaves a gap of 16.
  c.tableView_ = std::make_shared<TableView>(Rect(0, 124, w, h - 204));
  c.tableView_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  c.getAllAppsButton_ = Button::buttonWithType(ButtonType::Custom);
  // This button is placed by constraints alone. Left on, the translated mask would add constraints
  // of its own that conflict with those activated below.
  c.getAllAppsButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
  // Keeps the title 8 away from the icon. makeGetAllBarItem copies this inset, so the bar version
  // of the button follows a change here.
  c.getAllAppsButton_->setTitleEdgeInsets({0, 8, 0, 0});
  c.customNavBar_ = std::make_shared<NavigationBar>();
  c.customNavBar_->setFrame(Rect(0, 20, w, 44));
  c.customNavBar_->setAutoresizingMask(kAutoresizingFlexibleWidth);
  c.customNavBar_->setItems({std::make_shared<NavigationItem>()});
  c.closeImageView_ = std::make_shared<ImageView>(Rect(w - 40, 30, 19, 19));
  c.closeImageView_->setContentMode(ContentMode::ScaleAspectFit);
  c.closeImageView_->setAutoresizingMask(kAutoresizingFlexibleLeftMargin);
  c.closeButton_ = Button::buttonWithType(ButtonType::Custom);
  c.closeButton_->setFrame(Rect(w - 56, 16, 48, 48));
  c.closeButton_->setAutoresizingMask(kAutoresizingFlexibleLeftMargin);
  // The controller owns the buttons and the buttons own their handlers, so a strong pointer in a
  // handler would form a cycle and keep the screen alive for good.
  std::weak_ptr<VXCrossPromoTableViewController> weak = self;
  c.closeButton_->addTarget(
      [weak](Control&, const Event*) {
        if (auto s = weak.lock())
          s->closeButtonPressed();
      },
      kControlEventTouchUpInside);
  c.getAllAppsButton_->addTarget(
      [weak](Control&, const Event*) {
        if (auto s = weak.lock())
          s->getAllAppsButtonPressed();
      },
      kControlEventTouchUpInside);
  // Later views lie on top. The logo goes first to stay behind the list, and the close button
  // comes after its icon, so the 48 by 48 button takes the touches around the 19 by 19 picture.
  // The custom bar covers the same strip as the close button, but setupUI never shows both: one
  // belongs to the modal style, the other to the drawer.
  for (auto& v : std::vector<std::shared_ptr<View>>{
           c.logoImageView_, c.headlineLabel_, c.tableView_, c.getAllAppsButton_, c.closeImageView_,
           c.closeButton_, c.customNavBar_})
    root->addSubview(v);
  auto* button = c.getAllAppsButton_.get();
  // The 140 is a first value. The constraint is kept in a member so that setupUI can set the
  // fitted width in the modal style, once the button has its title and icon.
  auto width = vxFixed(button, LayoutAttribute::Width, 140);
  LayoutConstraint::activateConstraints(
      {vxPin(button, LayoutAttribute::CenterX, root.get(), LayoutAttribute::CenterX),
       vxPin(root.get(), LayoutAttribute::Bottom, button, LayoutAttribute::Bottom, 24),
       vxFixed(button, LayoutAttribute::Height, 40), width});
  c.getAllAppsButtonWidthConstraint_ = width;
  nib.outlets = {
      {"headlineLabel", c.headlineLabel_},        {"getAllAppsButton", c.getAllAppsButton_},
      {"getAllAppsButtonWidthConstraint", width}, {"closeButton", c.closeButton_},
      {"closeImageView", c.closeImageView_},      {"tableView", c.tableView_},
      {"logoImageView", c.logoImageView_},        {"customNavBar", c.customNavBar_}};
  return nib;
}

// Builds the "Get all" button for the styles that show it in a bar. It reads its insets from
// getAllAppsButton_, which exists in every style even when hidden, so the view has to be loaded
// first.
std::shared_ptr<BarButtonItem> VXCrossPromoTableViewController::makeGetAllBarItem() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto button = Button::buttonWithType(ButtonType::Custom);
  button->setImage(
      tintedResized("ic_download", Color::whiteColor(), sheet->crossPromoDownloadIconSize()),
      kControlStateNormal);
  button->setTitle(vxLocalized("Get all", "Get all (used to download all advertised apps)"),
                   kControlStateNormal);
  button->setAdjustsImageWhenHighlighted(false);
  setStyleSheetFont(*button, sheet->crossPromoDownloadTitleFont());
  button->setTitleEdgeInsets(getAllAppsButton_->titleEdgeInsets());
  button->setImageEdgeInsets(getAllAppsButton_->imageEdgeInsets());
  std::weak_ptr<VXCrossPromoTableViewController> weak = sharedAs<VXCrossPromoTableViewController>();
  button->addTarget(
      [weak](Control&, const Event*) {
        if (auto self = weak.lock())
          self->getAllAppsButtonPressed();
      },
      kControlEventTouchUpInside);
  // Fitting comes after the image, font and title are set, since the width depends on them. The
  // insets are then added by hand, with the origin and height kept.
  button->sizeToFit();
  Rect f = button->frame();
  button->setFrame(Rect(f.origin, Size{widthWithInsets(*button, f.width()), f.height()}));
  return BarButtonItem::withCustomView(button);
}

void VXCrossPromoTableViewController::setupUI() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  VXCrossPromoTableViewCell::registerNib();
  tableView_->registerNibForCellReuseIdentifier(VXCrossPromoTableViewCell::kNibName,
                                                kVXCrossPromoCellReuseIdentifier);
  setStyleSheetFont(*headlineLabel_, sheet->crossPromoHeadlineFont());
  headlineLabel_->setText(vxLocalized("Get more Kestravon Apps now"));
  headlineLabel_->setTextAlignment(TextAlignment::Center);

  // "Get all" appears in one place per style: the bottom button when modal, the custom bar in the
  // drawer, and the navigation item for push and any other value. The close icon and its button
  // belong to the modal style alone.
  bool modal = presentationStyle_ == VXCrossPromoPresentationStyleModal;
  closeImageView_->setHidden(!modal);
  closeButton_->setEnabled(modal);
  closeButton_->setHidden(!modal);
  getAllAppsButton_->setHidden(!modal);
  bool drawer = presentationStyle_ == VXCrossPromoPresentationStyleDrawer;
  customNavBar_->setHidden(!drawer);
  if (modal) {
    closeImageView_->setImage(
        tintedResized("ic_close_x", Color::whiteColor(), sheet->crossPromoCloseIconSize()));
    getAllAppsButton_->setImage(
        tintedResized("ic_download", Color::whiteColor(), sheet->crossPromoDownloadIconSize()),
        kControlStateNormal);
    setStyleSheetFont(*getAllAppsButton_, sheet->crossPromoDownloadTitleFont());
    getAllAppsButton_->setTitle(
        vxLocalized("Get all", "Get all (used to download all advertised apps)"),
        kControlStateNormal);
    Size fitted = getAllAppsButton_->sizeThatFits(getAllAppsButton_->bounds().size);
    vxSetConstant(getAllAppsButtonWidthConstraint_,
                  widthWithInsets(*getAllAppsButton_, fitted.width));
  } else if (drawer) {
    auto top = customNavBar_->topItem();
    top->title.clear();
    top->setRightBarButtonItem(makeGetAllBarItem());
    if (drawerBarButtonItem_)
      top->setLeftBarButtonItem(drawerBarButtonItem_);
    // The top item was changed in place, so the items are handed over again for the bar to take up
    // its new buttons.
    customNavBar_->setItems(customNavBar_->items());
  } else {
    navigationItem()->setRightBarButtonItem(makeGetAllBarItem());
  }
  // The bar belongs to the navigation controller and is shared with its other screens. Its look is
  // saved here, while loading, because viewWillAppear makes it transparent afterwards; saving
  // later would record the transparent state as the one to restore.
  if (presentationStyle_ == VXCrossPromoPresentationStylePush) {
    if (auto* nav = navigationController()) {
      auto bar = nav->navigationBar();
      navBarShadowImage_ = bar->shadowImage();
      navBarTranslucency_ = bar->isTranslucent();
      navBarBkgdColor_ = nav->view()->backgroundColor();
      navBarTitleView_ = nav->navigationItem()->titleView.value();
      navBarTintColor_ = bar->barTintColor();
      bar->setBarTintColor(Color::whiteColor());
    }
  }
  VXCrossPromoHandler::sharedInstance()->trackGoogleAnalyticsEventWithAction("show");
  // One flag per app, all cleared. The cell method uses them to report each row as shown only
  // once, however often the row is filled.
  googleAnalyticsEventShownApps_.assign(apps_.size(), false);
}

void VXCrossPromoTableViewController::viewDidLoad() {
  VXViewController::viewDidLoad();
  setLocalyticsScreenName(std::string("Dialog - Full Screen - Get other apps"));
  setupUI();
  // Attached after setupUI, which registers the cell nib and sizes the shown flags; both are
  // needed as soon as the table asks for rows.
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
  // Transparent bars: the list's own background shows under them.
  auto* nav = navigationController();
  // Done at each appearance, not once at load, because in the push style restoreNavigationBar
  // undoes it whenever the screen goes away. The drawer has its own bar, so nothing on it needs
  // saving. The modal style touches no bar.
  if (presentationStyle_ == VXCrossPromoPresentationStyleDrawer) {
    makeTransparent(*customNavBar_);
    if (nav)
      nav->view()->setBackgroundColor(Color::clearColor());
  } else if (presentationStyle_ == VXCrossPromoPresentationStylePush && nav) {
    makeTransparent(*nav->navigationBar());
    nav->view()->setBackgroundColor(Color::clearColor());
  }
  if (auto d = delegate_.lock())
    d->crossPromoViewControllerWillPresentWithPresentationStyle(presentationStyle_);
}

// The bar is restored each time a pushed screen disappears, also when another screen covers it,
// since the next one uses the same bar. The delegate hears of a dismissal only when this screen is
// really being popped. For the modal style, closeButtonPressed reports it.
void VXCrossPromoTableViewController::viewWillDisappear(bool animated) {
  if (presentationStyle_ == VXCrossPromoPresentationStylePush) {
    restoreNavigationBar();
    if (isMovingFromParentViewController())
      if (auto d = delegate_.lock())
        d->crossPromoViewControllerWillDismissWithPresentationStyle(presentationStyle_);
  }
  VXViewController::viewWillDisappear(animated);
}

void VXCrossPromoTableViewController::restoreNavigationBar() {
  // Without a navigation controller setupUI saved nothing, so there is nothing to put back.
  auto* nav = navigationController();
  if (!nav)
    return;
  auto bar = nav->navigationBar();
  bar->setBackgroundImage(nullptr);
  // The old shadow image and title view are held weakly. If nothing else has kept one alive, lock
  // gives null and the bar goes without it.
  bar->setShadowImage(navBarShadowImage_.lock());
  bar->setTranslucent(navBarTranslucency_);
  if (navBarTintColor_)
    bar->setBarTintColor(*navBarTintColor_);
  nav->view()->setBackgroundColor(navBarBkgdColor_);
  nav->navigationItem()->titleView = navBarTitleView_.lock();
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
  // The completion runs after the animation, when the controller may already be gone. It therefore
  // captures a copy of the weak delegate and not the controller.
  auto delegate = delegate_;
  dismissViewControllerAnimated(true, [delegate] {
    if (auto d = delegate.lock())
      d->crossPromoViewControllerDidDismiss();
  });
}

void VXCrossPromoTableViewController::getAllAppsButtonPressed() {
  if (VXCrossPromoHandler::sharedInstance()->getAllApps())
    return;
  // Without an App Store on this computer the press would show nothing: the user is told why.
  platform::ui::AlertView::create(vxLocalized("App Store not available"),
                                  vxLocalized("The App Store cannot be opened on this computer."),
                                  {}, vxLocalized("OK"))
      ->show();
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
  // A negative row turns into a huge number in this cast, so the single test below catches rows on
  // both sides of the range.
  auto row = static_cast<size_t>(indexPath.row);
  if (row >= apps_.size())
    return cell;
  const auto& app = apps_[row];
  cell->setTitle(app->appTitle);
  // The field is used as the name of a bundled image, not loaded as an address. When no such image
  // exists, null is set, which also removes the icon a reused cell had from its previous row.
  auto icon = graphics::Image::imageNamed(app->appIconUrl);
  auto size =
      VXStyleSheet::globalStyleSheet()->crossPromoAppIconSize().value_or(graphics::Size{45, 45});
  cell->setAppIcon(icon ? resizedImageWithSize(*icon, size) : nullptr);
  cell->setDownloadButtonTitle(vxLocalized("Download"));
  cell->setBackgroundColor(Color::clearColor());
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  // The flag is set before tracking, so reloading or reusing the row sends no second event. An app
  // with the identifier "abc" is reported as "show.abc" here and as "click.abc" when tapped.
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
  // With 5 or more apps there is no text, and an empty view fills the tiny footer. The label's
  // height of 60 matches what footerHeightForAppCount returns for fewer apps.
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
  // A copy of the shared pointer, not a reference into the list, so the app stays alive through
  // the delegate and notification calls below.
  auto app = apps_[row];
  VXCrossPromoHandler::sharedInstance()->trackGoogleAnalyticsEventWithAction(
      "click." + app->googleAnalyticsEventIdentifier);
  if (auto d = delegate_.lock())
    d->crossPromoViewControllerDidPressDownloadWithApp(*this, app);
  // Posted before the sheet opens, so observers can act first. The "url" entry is a readable label
  // made from the app's title, not an address that can be opened.
  NotificationCenter::defaultCenter().post(
      kNotifyCrossPromoExternalLinkWillOpen, static_cast<const void*>(this),
      Value::dictionary({{"screenName", kCrossPromoExternalLinkScreenName},
                         {"url", "AppStore: " + app->appTitle}}));
  openAppStoreWithAppId(app->appId);
}

void VXCrossPromoTableViewController::openAppStoreWithAppId(const std::string& appId) {
  // Without a configured token an empty string is sent. The campaign token names the app the user
  // came from: "Foo" becomes "Foo.crosspromo".
  auto token = VXSettings::settings()->get(settings::crossPromoAffiliateToken).value_or("");
  Value parameters = Value::dictionary(
      {{ads::kStoreProductParameterITunesItemIdentifier, appId},
       {ads::kStoreProductParameterAffiliateToken, token},
       {ads::kStoreProductParameterCampaignToken, callingAppName_ + ".crosspromo"}});
  // Bars take their look when they are created, so the switch has to come before the sheet is
  // made. The completion of the presentation switches back, and bars created later get the app's
  // own look again.
  setNavigationBarLook(true);
  storeSheet_ = std::make_shared<ads::StoreProductViewController>();
  storeSheet_->setDelegate(sharedAs<VXCrossPromoTableViewController>());
  // Presenting does not wait for the product to load. A failure is only logged, and the sheet is
  // shown in either case.
  storeSheet_->loadProductWithParameters(parameters, [](bool, std::optional<Error> error) {
    if (error)
      logWarning("Error " + error->localizedDescription() + " with User Info " +
                 error->userInfo.debugDescription() + ".");
  });
  presentViewController(storeSheet_, true, [] { setNavigationBarLook(false); });
}

void VXCrossPromoTableViewController::productViewControllerDidFinish(
    ads::StoreProductViewController& controller) {
  // This controller presented the sheet, so dismissing from here closes the sheet and leaves the
  // list on screen.
  dismissViewControllerAnimated(true);
}
