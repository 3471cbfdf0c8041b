/*
 * Declares the screen that offers a list of other apps, the cell that draws one of them and the
 * delegate that hears about the screen. The controller is its own table's data source and
 * delegate, and the store sheet's delegate too, so row requests, row choices and the end of the
 * sheet all come back to one object. What it shows is handed to create() up front. The
 * presentation style given there also decides whether the drawer is enabled and goes out with the
 * delegate's present and dismiss calls.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/store_product_view_controller.h"
#include "platform/ui/bar_items.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/lists/table_view.h"
#include "platform/ui/lists/table_view_cell.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/nib_registry.h"
#include "src/rules/crosspromo/vx_cross_promo_handler.h"
#include "src/uikit/controllers/vx_view_controller.h"

// A cell built without an explicit identifier carries this one, so a table has to ask for the same
// string to get such a cell back for reuse.
inline constexpr const char* kVXCrossPromoCellReuseIdentifier = "CrossPromoCell";

// Each callback has an empty default body, so a listener overrides just those it needs.
class VXCrossPromoTableViewControllerDelegate {
 public:
  virtual ~VXCrossPromoTableViewControllerDelegate() = default;
  virtual void crossPromoViewControllerDidPressDownloadWithApp(
      VXCrossPromoTableViewController& controller,
      const std::shared_ptr<VXDownloadableAppItem>& app) {}
  virtual void crossPromoViewControllerWillPresentWithPresentationStyle(unsigned style) {}
  virtual void crossPromoViewControllerWillDismissWithPresentationStyle(unsigned style) {}
  // Carries no style, unlike the two calls above; a listener that needs it here must remember it
  // from the earlier one.
  virtual void crossPromoViewControllerDidDismiss() {}
};

// One app of the list: icon, title and a download badge (the row takes the touch).
class VXCrossPromoTableViewCell : public platform::ui::TableViewCell {
 public:
  // Both arguments have defaults, so a cell can be made with none; explicit keeps a bare style
  // value from silently turning into a cell.
  explicit VXCrossPromoTableViewCell(
      platform::ui::TableViewCellStyle style = platform::ui::TableViewCellStyle::Default,
      std::string reuseIdentifier = kVXCrossPromoCellReuseIdentifier);
  // The image is shared as const: several rows may show the same one, and the cell cannot alter
  // it.
  void setAppIcon(std::shared_ptr<const platform::graphics::Image> icon);
  void setTitle(const std::string& title);
  void setDownloadButtonTitle(const std::string& title);
  void awakeFromNib() override;
  void layoutSubviews() override;

  static constexpr const char* kNibName = "VXCrossPromoTableViewCell";
  // Registers the cell's nib under its name, once.
  static void registerNib();

  std::shared_ptr<platform::ui::ImageView> appIconImageView;
  std::shared_ptr<platform::ui::Label> appNameLabel;
  std::shared_ptr<platform::ui::Button> downloadButton;
};

// The list of recommended apps in one of three presentation styles. Choosing a
// row opens the app's store sheet inside the app.
class VXCrossPromoTableViewController : public VXViewController,
                                        public platform::ui::TableViewDataSource,
                                        public platform::ui::TableViewDelegate,
                                        public platform::ads::StoreProductViewControllerDelegate {
 public:
  static constexpr const char* kNibName = "VXCrossPromoTableViewController";

  // The constructor is private, so code outside the class gets a controller here, owned by a
  // shared_ptr from the start. The apps vector is taken by value, so later additions to the
  // caller's vector do not reach the list, while the items in it stay shared with the caller.
  static std::shared_ptr<VXCrossPromoTableViewController> create(
      std::vector<std::shared_ptr<VXDownloadableAppItem>> apps,
      unsigned presentationStyle,
      std::shared_ptr<platform::ui::BarButtonItem> drawerBarButtonItem,
      std::string utmParameters,
      std::weak_ptr<VXCrossPromoTableViewControllerDelegate> delegate,
      std::string callingAppName);

  void closeButtonPressed();
  void getAllAppsButtonPressed();
  void openAppStoreWithAppId(const std::string& appId);
  void productViewControllerDidFinish(
      platform::ads::StoreProductViewController& controller) override;
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override {
    return platform::ui::StatusBarStyle::LightContent;
  }
  // Worked out from the style at each call, so there is no separate flag to keep in step with it.
  bool isDrawerEnabled() const override { return presentationStyle_ == VXCrossPromoPresentationStyleDrawer; }

  // The footer under the list: its text (none for five apps or more) and height.
  static std::optional<std::string> footerTextForAppCount(size_t count);
  // Takes the count alone, as the text function does. The two must agree on their limits: height
  // kept for a count that has no text would leave a blank strip under the list.
  static double footerHeightForAppCount(size_t count);

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView,
      const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override {
    // The same height for each row, whatever the index path: five apps take 5 * 60 = 300. A cell
    // layout that needs more room has to change this number too.
    return 60;
  }
  std::optional<double> tableViewHeightForFooterInSection(platform::ui::TableView&, int) override;
  std::shared_ptr<platform::ui::View> tableViewViewForFooterInSection(platform::ui::TableView&,
                                                                      int) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                        const platform::ui::IndexPath& indexPath) override;

  unsigned presentationStyle() const { return presentationStyle_; }
  // A reference into the controller, so copy the vector if it must outlive the controller.
  const std::vector<std::shared_ptr<VXDownloadableAppItem>>& apps() const { return apps_; }
  std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }
  std::shared_ptr<platform::ui::Label> headlineLabel() const { return headlineLabel_; }
  std::shared_ptr<platform::ui::Button> getAllAppsButton() const { return getAllAppsButton_; }
  // Null once the constraint is gone: the controller holds it weakly and does not keep it alive,
  // so check the result before changing its constant.
  std::shared_ptr<platform::ui::LayoutConstraint> getAllAppsButtonWidthConstraint() const {
    return getAllAppsButtonWidthConstraint_.lock();
  }
  std::shared_ptr<platform::ui::NavigationBar> customNavBar() const { return customNavBar_; }
  std::shared_ptr<platform::ads::StoreProductViewController> storeSheet() const {
    return storeSheet_;
  }

 private:
  VXCrossPromoTableViewController() = default;
  // Static, so the object the nib belongs to has to come in as an argument.
  static platform::ui::NibContents buildNib(const std::shared_ptr<platform::Object>& owner);
  void setupUI();
  void restoreNavigationBar();
  std::shared_ptr<platform::ui::BarButtonItem> makeGetAllBarItem();

  // Weak, because a delegate may itself own the controller and a strong pointer back would keep
  // both alive. Lock it for each call and expect null.
  std::weak_ptr<VXCrossPromoTableViewControllerDelegate> delegate_;
  std::vector<std::shared_ptr<VXDownloadableAppItem>> apps_;
  unsigned presentationStyle_ = 0;
  std::vector<bool> googleAnalyticsEventShownApps_;
  std::shared_ptr<platform::ui::BarButtonItem> drawerBarButtonItem_;
  std::string utmParameters_;
  std::string callingAppName_;
  std::shared_ptr<platform::ui::TableView> tableView_;
  std::shared_ptr<platform::ui::Label> headlineLabel_;
  std::shared_ptr<platform::ui::Button> getAllAppsButton_;
  std::shared_ptr<platform::ui::Button> closeButton_;
  std::shared_ptr<platform::ui::ImageView> closeImageView_;
  std::shared_ptr<platform::ui::ImageView> logoImageView_;
  std::shared_ptr<platform::ui::NavigationBar> customNavBar_;
  std::weak_ptr<platform::ui::LayoutConstraint> getAllAppsButtonWidthConstraint_;
  // A strong reference, so the sheet lives at least as long as it is held here, whatever a caller
  // does with the pointer from storeSheet().
  std::shared_ptr<platform::ads::StoreProductViewController> storeSheet_;
  // The pushing navigation controller's bar look, put back when the list leaves.
  bool navBarTranslucency_ = false;
  // The bar's tint before the list made it white: the screens under it keep their look.
  std::optional<platform::graphics::Color> navBarTintColor_;
  std::weak_ptr<const platform::graphics::Image> navBarShadowImage_;
  // Empty means that no colour is saved, which is different from a saved colour that happens to be
  // clear.
  std::optional<platform::graphics::Color> navBarBkgdColor_;
  std::weak_ptr<platform::ui::View> navBarTitleView_;
};
