/*
 * Shows the drawer's menu as a table and swaps the main screen when a row is chosen. The list of
 * items is the table's data source, and selectedItemIndex_ ties it to the screen on show. A choice
 * arrives either by a tap, through the table's delegate methods, or from code through
 * selectDrawerItem(); both end in showItemScreen(), which builds the screen if needed and gives it
 * to the enclosing VXDrawer. Methods that edit the list change drawerItems_ first, then work out
 * the selected index again, and only then tell the table.
 */
#include "src/shell/vx_drawer_menu.h"

#include <algorithm>

#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/nib_registry.h"
#include "src/shell/vx_drawer.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::TableView;
using platform::ui::TableViewRowAnimation;
using platform::ui::View;

namespace {

std::shared_ptr<VXDrawerItem> makeDrawerItem(VXDrawerItem::ImagePtr icon,
                                             std::string title,
                                             std::shared_ptr<platform::ui::ViewController> c) {
  auto item = std::make_shared<VXDrawerItem>();
  item->icon = std::move(icon);
  item->title = std::move(title);
  item->viewController = std::move(c);
  return item;
}

// The menu's nib: one table filling the panel.
platform::ui::NibContents buildDrawerMenuNib(const std::shared_ptr<platform::Object>& owner) {
  platform::ui::NibContents nib;
  nib.view = std::make_shared<View>(Rect(0, 0, 270, 568));
  auto table = std::make_shared<TableView>(nib.view->bounds());
  table->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                             platform::ui::kAutoresizingFlexibleHeight);
  nib.view->addSubview(table);
  nib.outlets["tableView"] = table;
  // The menu gets its table directly here; an owner of another type still finds it among the
  // outlets.
  if (auto menu = std::dynamic_pointer_cast<VXDrawerViewController>(owner))
    menu->tableView_ = table;
  return nib;
}

}  // namespace

// --- item ----------------------------------------------------------------------------------

std::shared_ptr<VXDrawerItem> VXDrawerItem::drawerItemWithIcon(
    ImagePtr icon,
    std::string title,
    std::shared_ptr<platform::ui::ViewController> controller) {
  return makeDrawerItem(std::move(icon), std::move(title), std::move(controller));
}

std::shared_ptr<VXDrawerItem> VXDrawerItem::drawerItemWithIconNotificationIcon(
    ImagePtr icon,
    std::string title,
    ImagePtr notificationIcon,
    std::shared_ptr<platform::ui::ViewController> controller) {
  auto item = makeDrawerItem(std::move(icon), std::move(title), std::move(controller));
  item->notificationIcon = std::move(notificationIcon);
  return item;
}

std::shared_ptr<VXDrawerItem> VXDrawerItem::drawerItemWithIconAccessoryView(
    ImagePtr icon,
    std::string title,
    std::shared_ptr<platform::ui::View> accessoryView,
    std::shared_ptr<platform::ui::ViewController> controller) {
  auto item = makeDrawerItem(std::move(icon), std::move(title), std::move(controller));
  item->accessoryView = std::move(accessoryView);
  return item;
}

// --- cell ----------------------------------------------------------------------------------

VXDrawerCommonCell::VXDrawerCommonCell(platform::ui::TableViewCellStyle style,
                                       std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
  setBackgroundColor(Color::clearColor());
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto label = textLabel();
  setStyleSheetFont(*label, sheet->drawerCellFont());
  label->setAdjustsFontSizeToFitWidth(true);
  label->setMinimumScaleFactor(static_cast<double>(0.7f));
  // Without a selection colour in the style sheet, a chosen row shows no highlight, only the
  // change of font.
  if (auto selection = sheet->drawerSelectionColor()) {
    auto background = std::make_shared<View>(bounds());
    background->setBackgroundColor(*selection);
    setSelectedBackgroundView(background);
  } else {
    setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
  }
}

void VXDrawerCommonCell::setDrawerItem(std::shared_ptr<VXDrawerItem> item) {
  drawerItem_ = std::move(item);
  updateUI();
}

void VXDrawerCommonCell::updateUI() {
  // A null item leaves the cell's earlier content in place.
  if (!drawerItem_)
    return;
  imageView()->setImage(drawerItem_->icon);
  textLabel()->setText(drawerItem_->title);
  applyTitleFont();
  if (drawerItem_->showNotification) {
    // Without a notification picture the badge has no size, as its frame is taken from the
    // picture.
    const auto size = drawerItem_->notificationIcon ? drawerItem_->notificationIcon->size()
                                                    : platform::graphics::Size{0, 0};
    auto badge = std::make_shared<View>(Rect(0, 0, size.width, size.height));
    auto image = std::make_shared<platform::ui::ImageView>(badge->bounds());
    image->setImage(drawerItem_->notificationIcon);
    badge->addSubview(image);
    auto text = std::make_shared<platform::ui::Label>(badge->bounds());
    // The badge's text sits one point above the picture's middle.
    text->setCenter(Point{image->center().x, image->center().y - 1});
    text->setTextAlignment(platform::graphics::TextAlignment::Center);
    setStyleSheetFont(*text, VXStyleSheet::globalStyleSheet()->fontSubline());
    text->setText(drawerItem_->notificationText);
    badge->addSubview(text);
    setAccessoryView(badge);
  } else {
    // Set even when the item has no accessory view, because a reused cell may still carry the
    // badge of the item it showed before.
    setAccessoryView(drawerItem_->accessoryView);
  }
}

void VXDrawerCommonCell::applyTitleFont() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto label = textLabel();
  // The font depends on the selected state, so both a new item and a change of selection have to
  // come through here.
  setStyleSheetFont(*label,
                    isSelected() ? sheet->drawerCellSelectedFont() : sheet->drawerCellFont());
  // The custom colour applies in the selected and the unselected state alike.
  if (drawerItem_ && drawerItem_->customTitleColor)
    label->setTextColor(*drawerItem_->customTitleColor);
}

void VXDrawerCommonCell::setSelected(bool selected, bool animated) {
  TableViewCell::setSelected(selected, animated);
  // Runs after the base class call, because applyTitleFont() reads isSelected().
  applyTitleFont();
}

// --- menu ----------------------------------------------------------------------------------

VXDrawerViewController::VXDrawerViewController() : ViewController(kNibName) {}

void VXDrawerViewController::loadView() {
  auto& registry = platform::ui::NibRegistry::shared();
  // The nib has to be registered before the base class loads the view by that name. Later menus
  // find it there and do not register it again.
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildDrawerMenuNib);
  ViewController::loadView();
}

void VXDrawerViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  auto root = view();
  root->setBackgroundColor(Color::clearColor());
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto backdrop = std::make_shared<platform::ui::Toolbar>(root->bounds());
  backdrop->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                platform::ui::kAutoresizingFlexibleHeight);
  // Without the phone's live blur a see-through backdrop would show the screen's text through
  // the menu: the backdrop is opaque.
  backdrop->setTranslucent(false);
  // A missing bar style counts as 0, and then the backdrop keeps its own tint.
  if (sheet->drawerBarStyle().value_or(0) != 0)
    backdrop->setBarTintColor(sheet->colorBlack());
  // Index 0 puts the backdrop behind the table, whose clear background lets it show through.
  root->insertSubviewAtIndex(backdrop, 0);
  if (auto table = tableView()) {
    // The table refers to the menu weakly, as the menu owns the table through its view.
    std::weak_ptr<VXDrawerViewController> weak = sharedAs<VXDrawerViewController>();
    table->setDataSource(weak);
    table->setDelegate(weak);
    table->setScrollsToTop(false);
    table->setBounces(false);
    table->setBackgroundColor(Color::clearColor());
    if (auto c = sheet->drawerCellSeparatorColor())
      table->setSeparatorColor(*c);
    // Separators run the panel's full width.
    table->setSeparatorInset(EdgeInsets{});
    table->registerClassForCellReuseIdentifier<VXDrawerCommonCell>(
        VXDrawerCommonCell::kReuseIdentifier);
    // An empty footer hides the separators below the last row.
    table->setTableFooterView(std::make_shared<View>(Rect(0, 0, 0, 0)));
  }
}

void VXDrawerViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  // A selection made before the table was on screen is shown now; -1 means that nothing is
  // selected.
  if (auto table = tableView(); table && selectedItemIndex_ >= 0)
    table->selectRowAtIndexPath(IndexPath::forRow(static_cast<int>(selectedItemIndex_), 0), true,
                                scrollPosition_);
  // Passing the current footer again places it anew, since the view's height may have changed
  // since it was set.
  setFooterView(footerView_);
}

void VXDrawerViewController::setDrawerItems(std::vector<ItemPtr> items) {
  drawerItems_ = std::move(items);
  reloadData();
}

void VXDrawerViewController::reloadData() {
  if (auto table = tableView())
    table->reloadData();
}

long VXDrawerViewController::indexOfItem(const VXDrawerItem* item) const {
  // Items are compared by identity, not by title. If the same item is listed twice, the first
  // position is returned.
  for (size_t i = 0; i < drawerItems_.size(); ++i)
    if (drawerItems_[i].get() == item)
      return static_cast<long>(i);
  return -1;
}

void VXDrawerViewController::setHeaderView(std::shared_ptr<View> header) {
  if (headerView_)
    headerView_->removeFromSuperview();
  headerView_ = std::move(header);
  if (!headerView_)
    return;
  view()->addSubview(headerView_);
  if (auto table = tableView()) {
    EdgeInsets insets = table->contentInset();
    // The header lies over the table, so the rows are pushed down by its height: a header 80 high
    // gives a top inset of 80, and an offset of -80 scrolls the list to its beginning below it.
    insets.top = headerView_->frame().height();
    table->setContentInset(insets);
    table->setContentOffset(Point{0, -insets.top});
  }
}

void VXDrawerViewController::setFooterView(std::shared_ptr<View> footer) {
  // The comparison allows the same footer to be passed again without leaving its superview.
  if (footerView_ && footerView_ != footer)
    footerView_->removeFromSuperview();
  footerView_ = std::move(footer);
  auto root = view();
  double height = 0;
  if (footerView_) {
    height = footerView_->frame().height();
    // The footer is fixed to the bottom edge: in a view 568 high, a footer of 60 has its centre at
    // 568 - 30 = 538.
    const Point center{footerView_->center().x, root->bounds().height() - height / 2};
    if (footerView_->center().x != center.x || footerView_->center().y != center.y)
      footerView_->setCenter(center);
    if (footerView_->superview() != root.get())
      root->addSubview(footerView_);
  }
  // The bottom inset lets the last row scroll clear of the footer. With no footer the height is 0,
  // which takes the inset away again.
  if (auto table = tableView()) {
    EdgeInsets insets = table->contentInset();
    if (insets.bottom != height) {
      insets.bottom = height;
      table->setContentInset(insets);
    }
  }
}

void VXDrawerViewController::setupViewControllerForDrawerItem(const ItemPtr& item) {
  // The screen is built on first use and then kept in the item; an item that already has one is
  // left as it is.
  if (item && !item->viewController && item->viewCreationBlock)
    item->viewController = item->viewCreationBlock();
}

void VXDrawerViewController::clearSelectedItem() {
  if (selectedItemIndex_ < 0 || selectedItemIndex_ >= static_cast<long>(drawerItems_.size()))
    return;
  auto& item = drawerItems_[static_cast<size_t>(selectedItemIndex_)];
  // Only a screen that the block can build again is released. An item given a ready controller has
  // no way to get it back, so it keeps it. selectedItemIndex_ is not changed here; callers do that
  // afterwards.
  if (item->viewCreationBlock)
    item->viewController.reset();
}

void VXDrawerViewController::showItemScreen(const ItemPtr& item) {
  setupViewControllerForDrawerItem(item);
  // The block may return nothing; then the main screen stays and the drawer does not close.
  if (!item->viewController)
    return;
  // The drawer is looked up through the parents, so a menu that is not inside one changes no
  // screen.
  if (auto* drawer = VXDrawerOfViewController(*this)) {
    drawer->setMainViewController(item->viewController);
    drawer->setOpen(false, true);
  }
}

void VXDrawerViewController::selectDrawerItem(const ItemPtr& item) {
  if (drawerItems_.empty())
    return;
  auto table = tableView();
  // Choosing the item already on show builds nothing and merely closes the drawer.
  if (selectedItemIndex_ >= 0 && item &&
      drawerItems_[static_cast<size_t>(selectedItemIndex_)] == item) {
    if (auto* drawer = VXDrawerOfViewController(*this))
      drawer->setOpen(false, true);
    return;
  }
  // A null item clears the selection. The drawer still holds the main screen, so that stays
  // visible.
  if (!item) {
    if (selectedItemIndex_ >= 0) {
      if (table)
        table->deselectRowAtIndexPath(IndexPath::forRow(static_cast<int>(selectedItemIndex_), 0),
                                      true);
      clearSelectedItem();
      selectedItemIndex_ = -1;
    }
    return;
  }
  const long index = indexOfItem(item.get());
  // Checked before anything is deselected, so an item that is not in the list leaves the current
  // selection intact.
  if (index < 0)
    return;
  if (selectedItemIndex_ >= 0) {
    if (table)
      table->deselectRowAtIndexPath(IndexPath::forRow(static_cast<int>(selectedItemIndex_), 0),
                                    true);
    // Has to come before the new index is stored, because clearSelectedItem() works on the item at
    // selectedItemIndex_.
    clearSelectedItem();
  }
  selectedItemIndex_ = index;
  if (table)
    table->selectRowAtIndexPath(IndexPath::forRow(static_cast<int>(index), 0), true,
                                scrollPosition_);
  showItemScreen(item);
}

void VXDrawerViewController::reloadCellOfDrawerItem(const ItemPtr& item) {
  const long index = item ? indexOfItem(item.get()) : -1;
  if (index < 0)
    return;
  if (auto table = tableView())
    (void)table->reloadRowsAtIndexPaths({IndexPath::forRow(static_cast<int>(index), 0)},
                                        TableViewRowAnimation::Fade);
}

void VXDrawerViewController::addDrawerItems(const std::vector<ItemPtr>& items, size_t index) {
  if (items.empty())
    return;
  // An index past the end appends: with three items, 10 becomes 3.
  index = std::min(index, drawerItems_.size());
  // The selection is remembered as an item because its index may shift: with row 1 selected,
  // inserting two items at 0 makes it row 3.
  const ItemPtr selected =
      selectedItemIndex_ >= 0 ? drawerItems_[static_cast<size_t>(selectedItemIndex_)] : nullptr;
  drawerItems_.insert(drawerItems_.begin() + static_cast<long>(index), items.begin(), items.end());
  if (selected)
    selectedItemIndex_ = indexOfItem(selected.get());
  if (auto table = tableView()) {
    std::vector<IndexPath> paths;
    // The rows are numbered as they stand after the insertion: two items added at 3 are rows 3 and
    // 4.
    for (size_t i = 0; i < items.size(); ++i)
      paths.push_back(IndexPath::forRow(static_cast<int>(index + i), 0));
    // If the table does not accept the row change, a full reload brings it back in line with the
    // list.
    if (!table->insertRowsAtIndexPaths(paths, TableViewRowAnimation::Top))
      table->reloadData();
  }
}

void VXDrawerViewController::removeDrawerItems(const std::vector<ItemPtr>& items,
                                               TableViewRowAnimation animation) {
  const ItemPtr selected =
      selectedItemIndex_ >= 0 ? drawerItems_[static_cast<size_t>(selectedItemIndex_)] : nullptr;
  std::vector<IndexPath> paths;
  // The rows have to be collected before the items are erased, as the table expects their old
  // positions: removing B and D from A, B, C, D gives rows 1 and 3.
  for (size_t i = 0; i < drawerItems_.size(); ++i)
    if (std::find(items.begin(), items.end(), drawerItems_[i]) != items.end())
      paths.push_back(IndexPath::forRow(static_cast<int>(i), 0));
  if (paths.empty())
    return;
  std::erase_if(drawerItems_, [&](const ItemPtr& item) {
    return std::find(items.begin(), items.end(), item) != items.end();
  });
  // If the selected item was among those removed, the lookup gives -1, so nothing is selected. The
  // screen on show is not changed.
  selectedItemIndex_ = selected ? indexOfItem(selected.get()) : -1;
  if (auto table = tableView()) {
    if (!table->deleteRowsAtIndexPaths(paths, animation))
      table->reloadData();
  }
}

void VXDrawerViewController::replaceDrawerItemAtIndex(size_t index, const ItemPtr& item) {
  if (index >= drawerItems_.size() || !item)
    return;
  // The new item's screen is not the one on show, so the row no longer counts as selected, and
  // tapping it opens the new screen instead of just closing the drawer.
  if (selectedItemIndex_ == static_cast<long>(index))
    selectedItemIndex_ = -1;
  drawerItems_[index] = item;
  if (auto table = tableView())
    (void)table->reloadRowsAtIndexPaths({IndexPath::forRow(static_cast<int>(index), 0)},
                                        TableViewRowAnimation::Fade);
}

void VXDrawerViewController::moveDrawerItemToTop(const ItemPtr& item) {
  const long from = item ? indexOfItem(item.get()) : -1;
  // Covers a null or unknown item (-1) and one that is already at the top (0).
  if (from <= 0)
    return;
  const ItemPtr selected =
      selectedItemIndex_ >= 0 ? drawerItems_[static_cast<size_t>(selectedItemIndex_)] : nullptr;
  drawerItems_.erase(drawerItems_.begin() + from);
  drawerItems_.insert(drawerItems_.begin(), item);
  if (selected)
    selectedItemIndex_ = indexOfItem(selected.get());
  if (auto table = tableView()) {
    if (!table->moveRowAtIndexPath(IndexPath::forRow(static_cast<int>(from), 0),
                                   IndexPath::forRow(0, 0)))
      table->reloadData();
  }
}

int VXDrawerViewController::tableViewNumberOfRowsInSection(TableView&, int) {
  return static_cast<int>(drawerItems_.size());
}

std::shared_ptr<platform::ui::TableViewCell> VXDrawerViewController::tableViewCellForRowAtIndexPath(
    TableView& table,
    const IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<VXDrawerCommonCell>(
      table.dequeueReusableCellWithIdentifier(VXDrawerCommonCell::kReuseIdentifier));
  // Covers both no cell to reuse and one of another class, for which the cast gives null.
  if (!cell)
    cell = std::make_shared<VXDrawerCommonCell>();
  if (path.row >= 0 && path.row < static_cast<int>(drawerItems_.size()))
    cell->setDrawerItem(drawerItems_[static_cast<size_t>(path.row)]);
  return cell;
}

std::optional<double> VXDrawerViewController::tableViewHeightForRowAtIndexPath(
    TableView&,
    const IndexPath& path) {
  // Rows outside the list get no height of their own from here, which also guards the array access
  // below.
  if (path.row < 0 || path.row >= static_cast<int>(drawerItems_.size()))
    return std::nullopt;
  const auto& item = drawerItems_[static_cast<size_t>(path.row)];
  // A custom height is rounded to single precision: 44.1 comes back as about 44.0999985.
  if (item->customCellHeight)
    return static_cast<double>(static_cast<float>(*item->customCellHeight));
  return VXStyleSheet::globalStyleSheet()->drawerCellHeight();
}

std::optional<IndexPath> VXDrawerViewController::tableViewWillSelectRowAtIndexPath(
    TableView&,
    const IndexPath& path) {
  if (path.row < 0 || path.row >= static_cast<int>(drawerItems_.size()))
    return std::nullopt;
  // A copy of the pointer rather than a reference, so the item stays alive even if its callback
  // changes the list.
  auto item = drawerItems_[static_cast<size_t>(path.row)];
  // Runs on each tap of a valid row, before it is known whether the row has a screen, and also for
  // the row already selected.
  if (item->willSelectCell)
    item->willSelectCell();
  // A row with neither screen nor callback is a plain button.
  if (!item->viewController && !item->viewCreationBlock)
    return std::nullopt;
  return path;
}

void VXDrawerViewController::tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath& path) {
  if (path.row < 0 || path.row >= static_cast<int>(drawerItems_.size()))
    return;
  // Tapping the row whose screen is already showing just closes the menu, as selectDrawerItem()
  // does for the same item.
  if (path.row == selectedItemIndex_) {
    if (auto* drawer = VXDrawerOfViewController(*this))
      drawer->setOpen(false, true);
    return;
  }
  // As in selectDrawerItem(), the old item's screen is released while the index still points to
  // it. The table handled the tap itself, so no rows are selected or deselected here.
  if (selectedItemIndex_ >= 0)
    clearSelectedItem();
  selectedItemIndex_ = path.row;
  showItemScreen(drawerItems_[static_cast<size_t>(path.row)]);
}
