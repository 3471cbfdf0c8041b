#include "src/screens/common/vx_sport_type_chooser_table_view_controller.h"

#include <algorithm>

#include "platform/foundation/text.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/screens/common/vx_activity_style.h"
#include "src/screens/common/vx_activity_texts.h"
#include "src/screens/common/vx_sport_type_chooser_cell.h"
#include "src/screens/common/vx_sport_type_recent_list.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Point;
using platform::graphics::Rect;
using namespace platform::ui;

namespace {

constexpr double kChooserHeaderHeight = 35.0;
constexpr double kChooserRowHeight = 50.0;
constexpr std::int64_t kChooserRunning = 1;
constexpr std::int64_t kChooserTreadmill = 14;

}  // namespace

VXSportTypeChooserTableViewController::VXSportTypeChooserTableViewController()
    : VXKestravonBaseViewController("VXSportTypeChooserTableViewController") {}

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

void VXSportTypeChooserTableViewController::setupTableViewDatasource() {
  if (chooserType_ == 0)
    other_ = VXSportTypesHelper::arrayWithKestravonOutdoorSportTypes(usedForManualActivity_);
  else if (chooserType_ == 1)
    other_ = VXSportTypesHelper::arrayWithKestravonIndoorSportTypes(usedForManualActivity_);
  else
    other_ = VXSportTypesHelper::arrayWithAllSportTypes(usedForManualActivity_);
  sortOtherSportsArray();
  loadRecentlyUsedSportTypesFromPlist();
  if (recent_.empty()) {
    storeRecentlyUsedSportType(chooserType_ == 1 ? kChooserTreadmill : kChooserRunning);
    loadRecentlyUsedSportTypesFromPlist();
  }
}

void VXSportTypeChooserTableViewController::sortOtherSportsArray() {
  // Every type once, "Other" last whether or not the list held it.
  std::vector<std::int64_t> sorted;
  for (auto id : other_)
    if (id != VXSportTypesHelper::kOther &&
        std::find(sorted.begin(), sorted.end(), id) == sorted.end())
      sorted.push_back(id);
  std::vector<std::pair<std::string, std::int64_t>> named;
  named.reserve(sorted.size());
  for (auto id : sorted)
    named.emplace_back(VXSportTypesHelper::stringForSportType(id), id);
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
  table_->reloadData();
  auto settings = VXSettings::settings();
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

int VXSportTypeChooserTableViewController::tableViewNumberOfRowsInSection(TableView&, int section) {
  if (section == 0)
    return static_cast<int>(recent_.size());
  if (section == 1)
    return static_cast<int>(other_.size());
  return 0;
}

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
  cell->setNormalTextColor(sheet->tableValueFont() ? sheet->tableValueFont()->fontColor()
                                                   : Color::blackColor());
  cell->setSelectedTextColor(tint);
  cell->setBackgroundColor(activityColor(sheet->tableBgColor(), Color::whiteColor()));
  if (auto image = cell->sportTypeImageView.lock())
    image->setImage(activitySportTypeImage(id, tint));
  return cell;
}

std::shared_ptr<View> VXSportTypeChooserTableViewController::tableViewViewForHeaderInSection(
    TableView& table,
    int section) {
  auto sheet = activitySheet();
  const double width = table.bounds().size.width;
  const double height = kChooserHeaderHeight;
  auto header = std::make_shared<View>(Rect(0, 0, width, height));
  header->setBackgroundColor(activityColor(sheet->bgColorMain(), Color::whiteColor()));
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
  const auto id = sportTypeAt(p);
  storeRecentlyUsedSportType(id);
  if (auto d = delegate_.lock())
    d->sportTypeChooserTableViewControllerDidSelectSportType(*this, id);
}
