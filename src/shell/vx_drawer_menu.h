/*
 * Declares the drawer menu's model, its table cell and the controller that lists the entries and
 * opens their screens. The controller is data source and delegate for the table, so row counts,
 * cells, heights and taps come back to it. Entries are passed around as shared pointers, so a cell
 * and the controller can look at the same object, but assigning one of its fields repaints nothing
 * by itself. The selection is kept as a row index beside the list, so the two have to stay in step
 * whenever entries are added, removed or moved.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/ui/lists/table_view.h"
#include "platform/ui/lists/table_view_cell.h"
#include "platform/ui/view_controller.h"

// One entry of the drawer menu: a top-level screen, fixed or made on demand by its creation
// callback (and then dropped when the user leaves it).
class VXDrawerItem : public platform::Object {
 public:
  using CreationBlock = std::function<std::shared_ptr<platform::ui::ViewController>()>;
  using ImagePtr = std::shared_ptr<const platform::graphics::Image>;

  static std::shared_ptr<VXDrawerItem> drawerItemWithIcon(
      ImagePtr icon,
      std::string title,
      std::shared_ptr<platform::ui::ViewController> controller);
  static std::shared_ptr<VXDrawerItem> drawerItemWithIconNotificationIcon(
      ImagePtr icon,
      std::string title,
      ImagePtr notificationIcon,
      std::shared_ptr<platform::ui::ViewController> controller);
  static std::shared_ptr<VXDrawerItem> drawerItemWithIconAccessoryView(
      ImagePtr icon,
      std::string title,
      std::shared_ptr<platform::ui::View> accessoryView,
      std::shared_ptr<platform::ui::ViewController> controller);

  bool showNotification = false;
  // A strong reference: a screen stored here lives at least as long as the entry holds it.
  std::shared_ptr<platform::ui::ViewController> viewController;
  // Test it before the call, since calling an empty std::function throws std::bad_function_call.
  CreationBlock viewCreationBlock;
  ImagePtr icon;
  std::string title;
  ImagePtr notificationIcon;
  std::string notificationText;
  std::shared_ptr<platform::ui::View> accessoryView;
  // Unset differs from 0: an empty optional carries no height at all, while 0 is a real value.
  std::optional<double> customCellHeight;
  std::optional<platform::graphics::Color> customTitleColor;
  std::function<void()> willSelectCell;
};

class VXDrawerCommonCell : public platform::ui::TableViewCell {
 public:
  // Doubles as the constructor's default, so cells made without arguments all carry this
  // identifier.
  static constexpr const char* kReuseIdentifier = "VXDrawerCommonCell";
  explicit VXDrawerCommonCell(
      platform::ui::TableViewCellStyle style = platform::ui::TableViewCellStyle::Default,
      std::string reuseIdentifier = kReuseIdentifier);
  std::string className() const override { return "VXDrawerCommonCell"; }

  std::shared_ptr<VXDrawerItem> drawerItem() const { return drawerItem_; }
  void setDrawerItem(std::shared_ptr<VXDrawerItem> item);
  void updateUI();
  void setSelected(bool selected, bool animated) override;

 private:
  void applyTitleFont();
  std::shared_ptr<VXDrawerItem> drawerItem_;
};

// The menu panel inside the drawer container: the items in a table over a toolbar backdrop, the
// selected item's screen handed to the container. Main thread.
class VXDrawerViewController : public platform::ui::ViewController,
                               public platform::ui::TableViewDataSource,
                               public platform::ui::TableViewDelegate {
 public:
  static constexpr const char* kNibName = "VXDrawerViewController";
  using ItemPtr = std::shared_ptr<VXDrawerItem>;

  VXDrawerViewController();
  std::string className() const override { return "VXDrawerViewController"; }

  // Null while the outlet is unset or once the table is gone, so test the result before use.
  std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_.lock(); }
  // Refers to the live list, not a copy. Copy it before walking it with calls that add or remove
  // entries, because changing a vector can invalidate its iterators.
  const std::vector<ItemPtr>& drawerItems() const { return drawerItems_; }
  void setDrawerItems(std::vector<ItemPtr> items);
  long selectedItemIndex() const { return selectedItemIndex_; }
  platform::ui::TableViewScrollPosition drawerTableViewScrollPosition() const {
    return scrollPosition_;
  }
  // Only stores the value; setting it scrolls nothing by itself.
  void setDrawerTableViewScrollPosition(platform::ui::TableViewScrollPosition p) {
    scrollPosition_ = p;
  }
  std::shared_ptr<platform::ui::View> headerView() const { return headerView_; }
  void setHeaderView(std::shared_ptr<platform::ui::View> view);
  std::shared_ptr<platform::ui::View> footerView() const { return footerView_; }
  void setFooterView(std::shared_ptr<platform::ui::View> view);

  void selectDrawerItem(const ItemPtr& item);
  // Adds no step of its own, so any change to the setup method also changes this call.
  void prepareForSelection(const ItemPtr& item) { setupViewControllerForDrawerItem(item); }
  void setupViewControllerForDrawerItem(const ItemPtr& item);
  void reloadData();
  void reloadCellOfDrawerItem(const ItemPtr& item);
  void addDrawerItems(const std::vector<ItemPtr>& items, size_t index);
  // Picks the Top animation and leaves the work to the two-argument overload.
  void removeDrawerItems(const std::vector<ItemPtr>& items) {
    removeDrawerItems(items, platform::ui::TableViewRowAnimation::Top);
  }
  void removeDrawerItems(const std::vector<ItemPtr>& items, platform::ui::TableViewRowAnimation a);
  void replaceDrawerItemAtIndex(size_t index, const ItemPtr& item);
  void moveDrawerItemToTop(const ItemPtr& item);
  void clearSelectedItem();

  // ViewController.
  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

  // Table.
  int tableViewNumberOfRowsInSection(platform::ui::TableView&, int section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table,
      const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(
      platform::ui::TableView&,
      const platform::ui::IndexPath& path) override;
  std::optional<platform::ui::IndexPath> tableViewWillSelectRowAtIndexPath(
      platform::ui::TableView&,
      const platform::ui::IndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView&,
                                        const platform::ui::IndexPath& path) override;

  // The nib's outlet.
  std::weak_ptr<platform::ui::TableView> tableView_;

 private:
  // Takes a raw pointer because a lookup needs no share in ownership. The result has the same
  // signed type as selectedItemIndex_.
  long indexOfItem(const VXDrawerItem* item) const;
  void showItemScreen(const ItemPtr& item);

  std::vector<ItemPtr> drawerItems_;
  std::shared_ptr<platform::ui::View> headerView_;
  std::shared_ptr<platform::ui::View> footerView_;
  platform::ui::TableViewScrollPosition scrollPosition_ =
      platform::ui::TableViewScrollPosition::Bottom;
  // Starts at -1, below any valid row, so no entry counts as selected at first. Check the sign
  // before indexing drawerItems_: converted to size_t, -1 becomes a huge index.
  long selectedItemIndex_ = -1;
};
