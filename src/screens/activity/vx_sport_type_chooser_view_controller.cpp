/*
 * Lets the user pick a sport type from tabbed table lists, each with a recently used section above
 * an alphabetical section. The container builds two lists and feeds them its manual flag. Each
 * list reads its recent types from one shared property list file as its view loads. A tap moves
 * the type to the front of that file's list and then travels from the table through the list's
 * delegate to the container and on to the container's own delegate. The chooser type and the
 * manual flag pick the file key and the list contents, so both have to be set before a list's view
 * loads.
 */
#include "src/screens/activity/vx_sport_type_chooser_view_controller.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/foundation/app_home.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/text.h"
#include "platform/ui/nib_registry.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/screens/activity/vx_activity_log.h"
#include "src/screens/activity/vx_activity_services.h"
#include "src/screens/activity/vx_activity_style.h"
#include "src/screens/activity/vx_activity_texts.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/views/vx_layout_helpers.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Point;
using platform::graphics::Rect;
using namespace platform::ui;

namespace {

// Used both as the height of the tab strip and as the top inset of the lists beneath it, so the
// two stay equal when this value changes.
constexpr double kChooserTabStripHeight = 44.0;
constexpr double kChooserHeaderHeight = 35.0;
constexpr double kChooserRowHeight = 50.0;
// The types that seed an empty recent list: 14 for the indoor list, 1 for the others.
constexpr std::int64_t kChooserRunning = 1;
constexpr std::int64_t kChooserTreadmill = 14;

// Tells whether an id read from disk may be shown. The set is built on the first call and kept for
// the life of the process. Other is appended explicitly, so it is accepted whether or not the
// helper lists it.
bool chooserKnowsSportType(std::int64_t id) {
  static const std::vector<std::int64_t> all = [] {
    auto list = VXSportTypesHelper::arrayWithAllSportTypes(true);
    list.push_back(VXSportTypesHelper::kOther);
    return list;
  }();
  return std::find(all.begin(), all.end(), id) != all.end();
}

}  // namespace

// Returns the type's icon in the given colour, or null when the helper has no image name for the
// type.
std::shared_ptr<const platform::graphics::Image> activitySportTypeImage(std::int64_t sportType,
                                                                        const Color& color) {
  auto name = VXSportTypesHelper::imageNameForSportType(sportType);
  if (!name)
    return nullptr;
  // The image is looked up without its extension: a name such as "run.png" is cut at the last
  // ".png" and becomes "run". A name without the extension is used unchanged.
  std::string base = *name;
  if (auto dot = base.rfind(".png"); dot != std::string::npos)
    base.erase(dot);
  return imageNamed(base, color);
}

// The recent lists.

std::string VXSportTypeRecentList::keyForChooserType(std::int64_t chooserType, bool manual) {
  // Manual and live choosers keep separate histories. Only type 0 maps to an outdoor key; every
  // other type, including 2 for the list of all types, maps to the indoor key of its mode.
  if (manual)
    return chooserType == 0 ? "recentlyUsedManualOutdoorSportTypes"
                            : "recentlyUsedManualIndoorSportTypes";
  return chooserType == 0 ? "recentlyUsedOutdoorSportTypes" : "recentlyUsedIndoorSportTypes";
}

// All the keys live in this one file in the documents directory, which is why a store has to keep
// the entries it does not change.
std::string VXSportTypeRecentList::defaultPath() {
  return (std::filesystem::path(platform::documentsDirectory()) / kSportTypeChooserRecentPlist)
      .string();
}

namespace {

// Reads the whole file as a dictionary. A missing file is the normal first-run state and gives an
// empty dictionary silently; a file that cannot be read or holds something other than a dictionary
// gives the same result with a log line.
platform::Value readRecentFile(const std::string& path) {
  // The error-code overload keeps a file system error from throwing; exists then returns false and
  // the list reads as empty.
  std::error_code ec;
  if (!std::filesystem::exists(path, ec))
    return platform::Dictionary{};
  auto read = platform::PropertyListSerialization::propertyListWithContentsOfFile(path);
  if (!read || !read->isDictionary()) {
    VXActivityLogError("sport types: the recent list file is damaged and is read as empty");
    return platform::Dictionary{};
  }
  return *read;
}

// Turns a stored array into a list that holds the invariants the tables rely on: known ids only,
// no duplicates, and at most kSportTypeChooserRecentLimit entries. The order is kept, most recent
// first.
std::vector<std::int64_t> cleanRecentList(const platform::Value& stored) {
  std::vector<std::int64_t> list;
  for (const auto& entry : stored.asArray()) {
    if (!entry.isInteger())
      continue;
    const auto id = entry.integerValue();
    // The first occurrence of a duplicate wins, which is its most recent position: a stored 1, 14,
    // 1 is read as 1, 14.
    if (!chooserKnowsSportType(id) || std::find(list.begin(), list.end(), id) != list.end())
      continue;
    list.push_back(id);
    // The limit counts accepted entries, so skipped ones do not use up a place.
    if (list.size() == kSportTypeChooserRecentLimit)
      break;
  }
  return list;
}

}  // namespace

// Goes through the same filter as store, so the list on screen and the list being edited follow
// the same rules.
std::vector<std::int64_t> VXSportTypeRecentList::load(const std::string& path,
                                                      const std::string& key) {
  return cleanRecentList(readRecentFile(path)[key]);
}

// Moves the type to the front of the list under the key, saves the file and returns the new list.
// The return value does not depend on the write: when saving fails, the caller still gets the
// updated order in memory and the failure is only logged.
std::vector<std::int64_t> VXSportTypeRecentList::store(const std::string& path,
                                                       const std::string& key,
                                                       std::int64_t sportType) {
  // The complete file is read, not just one key, because the complete file is written back below;
  // the other choosers' lists would be lost otherwise.
  auto file = readRecentFile(path);
  auto list = cleanRecentList(file[key]);
  // The "not set" id never enters the list, and the file is left untouched.
  if (sportType == VXSportTypesHelper::kNotSet)
    return list;
  // Removing before inserting keeps each type unique. With 1, 14, 5 stored, choosing 14 leaves 1,
  // 5 and then gives 14, 1, 5. A type that was not in the list makes it one longer, and the resize
  // below then drops the oldest entry if the limit is passed.
  list.erase(std::remove(list.begin(), list.end(), sportType), list.end());
  list.insert(list.begin(), sportType);
  if (list.size() > kSportTypeChooserRecentLimit)
    list.resize(kSportTypeChooserRecentLimit);
  platform::Array stored;
  for (auto id : list)
    stored.push_back(platform::Value(static_cast<long long>(id)));
  file.set(key, platform::Value(std::move(stored)));
  std::error_code ec;
  // The directory may not exist yet on a first save. An error here is not handled separately,
  // since the write that follows then fails and is logged.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (!platform::PropertyListSerialization::writePropertyListToFile(file, path))
    VXActivityLogError("sport types: the recent list could not be saved");
  return list;
}

// The cell.

VXSportTypeChooserCell::VXSportTypeChooserCell(TableViewCellStyle style,
                                               const std::string& identifier)
    : TableViewCell(style, identifier) {
  auto& content = *contentView();
  auto image = std::make_shared<ImageView>();
  auto title = std::make_shared<Label>();
  auto check = std::make_shared<ImageView>();
  for (auto view : {std::static_pointer_cast<View>(image), std::static_pointer_cast<View>(title),
                    std::static_pointer_cast<View>(check)}) {
    // Switched off so that the constraints below alone decide the frames.
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    content.addSubview(view);
  }
  image->setContentMode(ContentMode::ScaleAspectFit);
  check->setContentMode(ContentMode::ScaleAspectFit);
  using A = LayoutAttribute;
  // The icon spans 12 to 38 points from the leading edge and the title starts at 50, the same
  // value as the table's separator inset, so separators line up with the text. The title ends 8
  // points before the 20 point check mark, whose space is reserved even when no mark is shown, so
  // selecting a row does not move or shorten the title.
  LayoutConstraint::activateConstraints({
      vxPin(image.get(), A::Leading, &content, A::Leading, 12),
      vxPin(image.get(), A::CenterY, &content, A::CenterY),
      vxFixed(image.get(), A::Width, 26),
      vxFixed(image.get(), A::Height, 26),
      vxPin(title.get(), A::Leading, &content, A::Leading, 50),
      vxPin(title.get(), A::CenterY, &content, A::CenterY),
      vxPin(title.get(), A::Trailing, check.get(), A::Leading, -8),
      vxPin(check.get(), A::Trailing, &content, A::Trailing, -16),
      vxPin(check.get(), A::CenterY, &content, A::CenterY),
      vxFixed(check.get(), A::Width, 20),
      vxFixed(check.get(), A::Height, 20),
  });
  // The outlets are weak; the content view keeps the three subviews alive, so users of these
  // fields lock them first.
  sportTypeImageView = image;
  titleLabel = title;
  checkBoxImageView = check;
}

// Selection is shown only by the check mark and the title colour, as the table switches the
// built-in selection style off. Both branches set a value, so a reused cell does not keep the mark
// of its previous row.
void VXSportTypeChooserCell::setSelected(bool selected, bool animated) {
  TableViewCell::setSelected(selected, animated);
  if (auto check = checkBoxImageView.lock())
    check->setImage(
        selected ? imageNamed("ic_checkmark", activityColor(activitySheet()->colorGreenLight()))
                 : nullptr);
  if (auto title = titleLabel.lock())
    title->setTextColor(selected ? selectedTextColor_ : normalTextColor_);
}

// Stores the colour for later selection changes and applies it at once only while the cell is
// unselected. Together with setSelectedTextColor this means that setting both colours, in either
// order, leaves the title in the one that fits its state.
void VXSportTypeChooserCell::setNormalTextColor(Color c) {
  normalTextColor_ = c;
  if (!isSelected())
    if (auto title = titleLabel.lock())
      title->setTextColor(c);
}

void VXSportTypeChooserCell::setSelectedTextColor(Color c) {
  selectedTextColor_ = c;
  if (isSelected())
    if (auto title = titleLabel.lock())
      title->setTextColor(c);
}

// One list.

VXSportTypeChooserTableViewController::VXSportTypeChooserTableViewController()
    : VXKestravonBaseViewController("VXSportTypeChooserTableViewController") {}

// Guarantees that table_ is set and is also the controller's view. A view from the nib that is
// already a table is used directly; anything else is replaced by a new table of the same size. The
// later methods use table_ without a null check because of this.
void VXSportTypeChooserTableViewController::loadView() {
  VXKestravonBaseViewController::loadView();
  table_ = std::dynamic_pointer_cast<TableView>(view());
  if (!table_) {
    table_ = std::make_shared<TableView>(view()->bounds());
    setView(table_);
  }
  setTableView(table_);
}

void VXSportTypeChooserTableViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  // The lists are filled before the table gets its data source, so the first row count it asks for
  // is already right.
  setupTableViewDatasource();
  auto sheet = activitySheet();
  table_->registerNibForCellReuseIdentifier("VXSportTypeChooserCell", "VXSportTypeChooserCell");
  table_->setDataSource(std::static_pointer_cast<TableViewDataSource>(
      sharedAs<VXSportTypeChooserTableViewController>()));
  table_->setDelegate(std::static_pointer_cast<TableViewDelegate>(
      sharedAs<VXSportTypeChooserTableViewController>()));
  table_->setRowHeight(kChooserRowHeight);
  table_->setSectionHeaderHeight(kChooserHeaderHeight);
  table_->setSeparatorColor(activityColor(sheet->tableCellSeparatorColor()));
  table_->setSeparatorInset(EdgeInsets(0, 50.0, 0, 0));
  table_->setBackgroundColor(activityColor(sheet->bgColorMain(), Color::whiteColor()));
}

// Builds both sections from the chooser type: 0 outdoor, 1 indoor, anything else all types. It
// runs from viewDidLoad, so a chooser type or manual flag set after that does not change the
// second section.
void VXSportTypeChooserTableViewController::setupTableViewDatasource() {
  if (chooserType_ == 0)
    other_ = VXSportTypesHelper::arrayWithKestravonOutdoorSportTypes(usedForManualActivity_);
  else if (chooserType_ == 1)
    other_ = VXSportTypesHelper::arrayWithKestravonIndoorSportTypes(usedForManualActivity_);
  else
    other_ = VXSportTypesHelper::arrayWithAllSportTypes(usedForManualActivity_);
  sortOtherSportsArray();
  loadRecentlyUsedSportTypesFromPlist();
  // An empty history is seeded with one default type, so the first section has a row on first use.
  // The second load takes the list back from the file, which makes recent_ show what was really
  // saved.
  if (recent_.empty()) {
    storeRecentlyUsedSportType(chooserType_ == 1 ? kChooserTreadmill : kChooserRunning);
    loadRecentlyUsedSportTypesFromPlist();
  }
}

void VXSportTypeChooserTableViewController::sortOtherSportsArray() {
  // Every type once, "Other" last whether or not the list held it.
  std::vector<std::int64_t> sorted;
  // Other is held back here and appended after sorting. For example 5, Other, 1, 5 is reduced to
  // 5, 1, then sorted by name, and then gets Other at the end.
  for (auto id : other_)
    if (id != VXSportTypesHelper::kOther &&
        std::find(sorted.begin(), sorted.end(), id) == sorted.end())
      sorted.push_back(id);
  // Each name is looked up once here and not again in every comparison of the sort.
  std::vector<std::pair<std::string, std::int64_t>> named;
  named.reserve(sorted.size());
  for (auto id : sorted)
    named.emplace_back(VXSportTypesHelper::stringForSportType(id), id);
  // Case and accents are ignored, so names differing only in those compare equal; the stable sort
  // then keeps them in the order the helper gave.
  std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
    return platform::text::compare(
               a.first, b.first,
               platform::text::kCaseInsensitive | platform::text::kDiacriticInsensitive) < 0;
  });
  other_.clear();
  for (const auto& entry : named)
    other_.push_back(entry.second);
  other_.push_back(VXSportTypesHelper::kOther);
}

void VXSportTypeChooserTableViewController::loadRecentlyUsedSportTypesFromPlist() {
  recent_ = VXSportTypeRecentList::load(
      VXSportTypeRecentList::defaultPath(),
      VXSportTypeRecentList::keyForChooserType(chooserType_, usedForManualActivity_));
}

void VXSportTypeChooserTableViewController::storeRecentlyUsedSportType(std::int64_t sportType) {
  if (sportType == VXSportTypesHelper::kNotSet)
    return;
  // The type evicted from the recent list is still in the other list, which holds every
  // type once, so nothing goes back into it.
  recent_ = VXSportTypeRecentList::store(
      VXSportTypeRecentList::defaultPath(),
      VXSportTypeRecentList::keyForChooserType(chooserType_, usedForManualActivity_), sportType);
}

void VXSportTypeChooserTableViewController::viewWillAppear(bool animated) {
  VXKestravonBaseViewController::viewWillAppear(animated);
  // The reload comes first because a tap may have reordered recent_ since the table was last
  // filled, and the index paths selected below refer to the new order.
  table_->reloadData();
  auto settings = VXSettings::settings();
  // Manual and live activities remember their current type in separate settings. Only the recent
  // section is searched, so a current type that is not among the recent ones gets no selection
  // here. As recent_ has no duplicates, at most one row matches.
  const auto current = usedForManualActivity_ ? settings->get(settings::currentManualSportType)
                                              : settings->get(settings::currentSportType);
  for (std::size_t i = 0; i < recent_.size(); ++i)
    if (recent_[i] == current) {
      table_->selectRowAtIndexPath(IndexPath{0, static_cast<int>(i)}, animated,
                                   TableViewScrollPosition::Top);
      // The first row at the top, below its header and any tab strip over the list.
      table_->setContentOffset(Point(0, -table_->contentInset().top), animated);
    }
}

// Section 0 is the recent list and section 1 the full list. sportTypeAt and the header titles
// assume the same numbering.
int VXSportTypeChooserTableViewController::tableViewNumberOfRowsInSection(TableView&, int section) {
  if (section == 0)
    return static_cast<int>(recent_.size());
  if (section == 1)
    return static_cast<int>(other_.size());
  return 0;
}

// Maps a row to its type and gives the "not set" id for a row outside the list, so a stale index
// path cannot read past the end.
std::int64_t VXSportTypeChooserTableViewController::sportTypeAt(const IndexPath& p) const {
  const auto& list = p.section == 0 ? recent_ : other_;
  return p.row >= 0 && static_cast<std::size_t>(p.row) < list.size() ? list[p.row]
                                                                     : VXSportTypesHelper::kNotSet;
}

std::shared_ptr<TableViewCell>
VXSportTypeChooserTableViewController::tableViewCellForRowAtIndexPath(TableView& table,
                                                                      const IndexPath& p) {
  auto cell = std::dynamic_pointer_cast<VXSportTypeChooserCell>(
      table.dequeueReusableCellWithIdentifier("VXSportTypeChooserCell"));
  // Fallback for a table that hands out no cell of the expected class; the constructor builds the
  // same layout.
  if (!cell)
    cell = std::make_shared<VXSportTypeChooserCell>(TableViewCellStyle::Default,
                                                    "VXSportTypeChooserCell");
  auto sheet = activitySheet();
  const auto id = sportTypeAt(p);
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  const Color tint = activityColor(sheet->tintColor());
  if (auto title = cell->titleLabel.lock()) {
    title->setText(VXSportTypesHelper::stringForSportType(id));
    setStyleSheetFont(*title, sheet->fontH2());
  }
  // The normal colour comes from the table value font of the style sheet, with black when the
  // sheet has none.
  cell->setNormalTextColor(sheet->tableValueFont() ? sheet->tableValueFont()->fontColor()
                                                   : Color::blackColor());
  cell->setSelectedTextColor(tint);
  cell->setBackgroundColor(activityColor(sheet->tableBgColor(), Color::whiteColor()));
  if (auto image = cell->sportTypeImageView.lock())
    image->setImage(activitySportTypeImage(id, tint));
  return cell;
}

// Builds a new header on each call. It uses the same height constant as the table's section header
// height, and the two must agree for the line to sit on the bottom edge.
std::shared_ptr<View> VXSportTypeChooserTableViewController::tableViewViewForHeaderInSection(
    TableView& table,
    int section) {
  auto sheet = activitySheet();
  const double width = table.bounds().size.width;
  const double height = kChooserHeaderHeight;
  auto header = std::make_shared<View>(Rect(0, 0, width, height));
  header->setBackgroundColor(activityColor(sheet->bgColorMain(), Color::whiteColor()));
  // With a height of 35 the label starts at 35 - 17.5 - 6 = 11.5 and ends at 29, six points above
  // the bottom. The hairline below fills the last point, from 34 to 35.
  auto label =
      std::make_shared<Label>(Rect(12.0, height - height / 2 - 6.0, width - 12.0, height / 2));
  setStyleSheetFont(*label, sheet->fontH1());
  label->setBackgroundColor(Color::clearColor());
  label->setText(platform::text::uppercased(
      activityLocalized(section == 0 ? "Recently Used" : "Activity Types")));
  header->addSubview(label);
  auto line = std::make_shared<VXHairlineView>(Rect(0, height - 1.0, width, 1.0));
  line->setBackgroundColor(activityColor(sheet->tableCellSeparatorColor()));
  header->addSubview(line);
  return header;
}

void VXSportTypeChooserTableViewController::tableViewDidSelectRowAtIndexPath(TableView&,
                                                                             const IndexPath& p) {
  // The type is read before storing, because storing reorders recent_. With 1, 14, 5 in the recent
  // section, a tap on row 2 means 5; after the store the list is 5, 1, 14 and the same index path
  // would give 14.
  const auto id = sportTypeAt(p);
  storeRecentlyUsedSportType(id);
  if (auto d = delegate_.lock())
    d->sportTypeChooserTableViewControllerDidSelectSportType(*this, id);
}

// The container.

void VXSportTypeChooserViewController::registerNibs() {
  // Registers the nibs of the container, the list and the cell together, so finding the
  // container's name is enough to know that all three are present. The container's constructor
  // calls this, which puts the list and cell nibs in place before viewDidLoad creates the lists.
  auto& nibs = NibRegistry::shared();
  if (nibs.hasNib("VXSportTypeChooserViewController"))
    return;
  nibs.registerNib(
      "VXSportTypeChooserViewController", [](const std::shared_ptr<platform::Object>& owner) {
        NibContents contents;
        contents.view = std::make_shared<View>(Rect(0, 0, 375, 603));
        auto container = std::make_shared<View>(contents.view->bounds());
        container->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
        contents.view->addSubview(container);
        contents.outlets["slidingTabContainerView"] = container;
        // The outlet is set only when the nib is loaded for a container; for another owner the
        // view is still available through the outlets map.
        if (auto chooser = std::dynamic_pointer_cast<VXSportTypeChooserViewController>(owner))
          chooser->slidingTabContainerView = container;
        return contents;
      });
  nibs.registerNib("VXSportTypeChooserTableViewController",
                   [](const std::shared_ptr<platform::Object>&) {
                     NibContents contents;
                     contents.view = std::make_shared<TableView>(Rect(0, 0, 375, 603));
                     return contents;
                   });
  nibs.registerNib("VXSportTypeChooserCell", [](const std::shared_ptr<platform::Object>&) {
    NibContents contents;
    contents.view = std::make_shared<VXSportTypeChooserCell>(TableViewCellStyle::Default,
                                                             "VXSportTypeChooserCell");
    return contents;
  });
}

VXSportTypeChooserViewController::VXSportTypeChooserViewController()
    : VXKestravonBaseViewController("VXSportTypeChooserViewController") {
  registerNibs();
}

// Passes the flag on to lists that already exist. The choice of tabs is made in viewDidLoad, so
// the flag has to be set before the view loads to affect it; a later call does not rebuild the
// tabs.
void VXSportTypeChooserViewController::setUsedForManualActivity(bool manual) {
  usedForManualActivity_ = manual;
  if (outdoorController)
    outdoorController->setUsedForManualActivity(manual);
  if (indoorController)
    indoorController->setUsedForManualActivity(manual);
}

// Wraps a list in a tab and prepares the list fully. The caller must have set the chooser type
// already, because the list's view is loaded in here.
std::shared_ptr<VXSlidingTab> VXSportTypeChooserViewController::makeTab(
    const std::shared_ptr<VXSportTypeChooserTableViewController>& list,
    const std::string& image,
    const std::string& title) {
  auto sheet = activitySheet();
  auto app = activityAppSheet();
  const Color inactive = activityColor(sheet->slidingTabInactiveElementColor(), Color::grayColor());
  const Color active = activityColor(sheet->slidingTabActiveElementColor());
  // Without an app style sheet the icons are 21 by 21 points. A missing image is passed on as
  // null, so the tab is still created with its title.
  const auto size = app ? app->iconSizeSlidingTab() : platform::graphics::Size(21, 21);
  auto normal = imageNamed(image, inactive);
  auto selected = imageNamed(image, active);
  auto tab = VXSlidingTab::tabWithViewController(
      list, normal ? resizedImageWithSize(*normal, size) : nullptr,
      selected ? resizedImageWithSize(*selected, size) : nullptr, activityLocalized(title),
      inactive, active);
  if (auto font = sheet->fontWithSize(4, 2, inactive))
    tab->titleFont = font->font();
  list->setDelegate(std::static_pointer_cast<VXSportTypeChooserTableViewControllerDelegate>(
      sharedAs<VXSportTypeChooserViewController>()));
  // Must stay ahead of loadViewIfNeeded: loading the view builds the sections and picks the recent
  // list's key from this flag.
  list->setUsedForManualActivity(usedForManualActivity_);
  list->loadViewIfNeeded();
  if (auto table = list->tableView()) {
    // The table extends under the tab strip. The inset lets the first row start below the strip
    // while rows can still scroll beneath it, and the indicator gets the same inset.
    table->setContentInset(EdgeInsets(kChooserTabStripHeight, 0, 0, 0));
    table->setScrollIndicatorInsets(EdgeInsets(kChooserTabStripHeight, 0, 0, 0));
  }
  return tab;
}

void VXSportTypeChooserViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("sporttype_selection"));
  // The container's own view takes over when the nib supplied no container outlet.
  auto container = slidingTabContainerView.lock();
  if (!container)
    container = view();
  slidingTabViewController = std::make_shared<VXSlidingTabViewController>();
  slidingTabViewController->setDelegate(
      std::static_pointer_cast<VXSlidingTabViewControllerDelegate>(
          sharedAs<VXSportTypeChooserViewController>()));
  auto tabs = slidingTabViewController->view();
  tabs->setFrame(container->bounds());
  // The containment order matters: the child is added to the parent first, then its view to the
  // hierarchy, and only then is it told that the move is complete.
  addChildViewController(slidingTabViewController);
  // Fills the container on all four edges.
  tabs->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  container->addSubview(tabs);
  slidingTabViewController->didMoveToParentViewController(this);
  slidingTabViewController->setSeparatorColor(activitySheet()->tableCellSeparatorColor());
  slidingTabViewController->setTabViewHeight(kChooserTabStripHeight);

  outdoorController = std::make_shared<VXSportTypeChooserTableViewController>();
  // A manual activity gets an outdoor and an indoor tab. Otherwise the first list shows all types,
  // and the strip that would lead to the second one is hidden below.
  outdoorController->setChooserType(usedForManualActivity_ ? 0 : 2);
  auto outdoor = makeTab(outdoorController, "ic_outdoor", "Outdoor");
  indoorController = std::make_shared<VXSportTypeChooserTableViewController>();
  indoorController->setChooserType(1);
  auto indoor = makeTab(indoorController, "ic_indoor", "Indoor");
  // The order of these two calls fixes the tab indexes used below: 0 for the first list, 1 for the
  // indoor one.
  slidingTabViewController->addSlidingTab(outdoor, false);
  slidingTabViewController->addSlidingTab(indoor, false);

  if (usedForManualActivity_) {
    const auto current = VXSettings::settings()->get(settings::currentManualSportType);
    auto has = [current](const std::vector<std::int64_t>& list) {
      return std::find(list.begin(), list.end(), current) != list.end();
    };
    // The indoor tab opens only for a type found in the indoor list and not in the outdoor one. A
    // type in both lists, or in neither, opens the outdoor tab.
    const bool indoorOnly = has(VXSportTypesHelper::arrayWithKestravonIndoorSportTypes(true)) &&
                            !has(VXSportTypesHelper::arrayWithKestravonOutdoorSportTypes(true));
    slidingTabViewController->switchToSlidingTabWithIndex(indoorOnly ? 1 : 0, false);
  } else {
    slidingTabViewController->hideTabViewAnimated(false);
    // With the strip hidden, the inset that makeTab reserved for it would leave a 44 point gap
    // above the first header, so it is taken back.
    if (auto table = outdoorController->tableView()) {
      table->setContentInset(EdgeInsets());
      table->setScrollIndicatorInsets(EdgeInsets());
    }
    slidingTabViewController->enableSliding(false);
  }
}

// Paired with viewDidDisappear: the app drawer cannot be slid while this screen is showing. The
// other half turns sliding on again without looking at its earlier state.
void VXSportTypeChooserViewController::viewDidAppear(bool animated) {
  VXKestravonBaseViewController::viewDidAppear(animated);
  VXActivityServices::setDrawerSlidingEnabled(false);
}

void VXSportTypeChooserViewController::viewDidDisappear(bool animated) {
  VXKestravonBaseViewController::viewDidDisappear(animated);
  VXActivityServices::setDrawerSlidingEnabled(true);
}

// Hands the choice on with the container as sender. Nothing is closed here; leaving the screen is
// up to the delegate, which is held weakly and may be gone, in which case the tap has only updated
// the recent list.
void VXSportTypeChooserViewController::sportTypeChooserTableViewControllerDidSelectSportType(
    VXSportTypeChooserTableViewController&,
    std::int64_t sportType) {
  if (auto d = delegate_.lock())
    d->sportTypeChooserViewControllerDidCloseWithSelectedSportType(*this, sportType);
}
