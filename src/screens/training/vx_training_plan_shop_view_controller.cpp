/*
 * Shows the catalogue plans of one category as a plain, unselectable list. Loading the view does
 * nearly all the work: it filters and sorts the category's plans, asks for the category icon,
 * connects the table and, if the list is empty, lays a placeholder over it. The table callbacks
 * then only read the finished list and the icon. The category has to be set before the view loads,
 * because it is not read again afterwards.
 */
#include "src/screens/training/vx_training_plan_shop_view_controller.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "src/database/objects/vx_database_training_plan.h"
#include "src/screens/training/vx_training_layout.h"
#include "src/screens/training/vx_training_plan_look.h"
#include "src/screens/training/vx_training_texts.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/cells/vx_settings_cell.h"
#include "src/uikit/controllers/vx_placeholder_screens.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/workouts/vx_training_plan_category_images.h"

using platform::ui::IndexPath;

namespace {

constexpr double kShopIconSize = 30;

}  // namespace

VXTrainingPlanShopViewController::~VXTrainingPlanShopViewController() {
  // The icon may still be loading when the screen goes away; its result is of no use then.
  if (iconLoader_)
    iconLoader_->cancel();
}

void VXTrainingPlanShopViewController::setCategory(
    std::shared_ptr<VXDatabaseTrainingPlanCategory> c) {
  // Stores the category without refreshing anything: the title, plans and icon are derived from it
  // in viewDidLoad.
  category = std::move(c);
}

void VXTrainingPlanShopViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("trainingplan_shop"));
  auto table = VXTrainingAddTable(*view(), platform::ui::TableViewStyle::Plain);
  setTableView(table);
  table->registerNibForCellReuseIdentifier("VXLabelSublineCell", "VXLabelSublineCell");
  table->setTableFooterView(std::make_shared<platform::ui::View>());
  // The catalogue is only read here: its rows lead nowhere.
  table->setAllowsSelection(false);
  auto sheet = VXStyleSheet::globalStyleSheet();
  table->setBackgroundColor(sheet->bgColorMain());
  VXTrainingSetLocalizedBackItem(*this);
  // Starts from an empty list, since the loop below appends and a second load would otherwise
  // double the rows.
  plans.clear();
  if (category) {
    setTitle(category->name());
    // The catalogue's plans, not the plans users started from them.
    for (auto& plan : category->plans())
      if (!std::dynamic_pointer_cast<VXDatabaseUserTrainingPlan>(plan))
        plans.push_back(plan);
    // Stable, so plans with the same order value keep the category's sequence: values 2, 1, 1
    // become the two 1s as they came, then the 2.
    std::stable_sort(plans.begin(), plans.end(),
                     [](const auto& a, const auto& b) { return a->sortOrder() < b->sortOrder(); });
    // The loader's callback must not keep the screen alive, so it holds a weak pointer and gives
    // up if the screen is gone.
    std::weak_ptr<VXTrainingPlanShopViewController> weak =
        sharedAs<VXTrainingPlanShopViewController>();
    // One icon serves every row, as all plans here belong to the same category.
    iconLoader_ = VXTrainingPlanCategoryImages::loadImageWithSize60(
        *category, VXNewResourceRequesterToken(),
        [weak](std::shared_ptr<platform::graphics::Image> image) {
          auto self = weak.lock();
          if (!self || !image)
            return;
          // The icon is stored before the reload because cells read it while they are built.
          // Should it arrive before the data source is set, it is still there for the first rows.
          self->icon_ = image;
          if (auto t = self->tableView())
            t->reloadData();
        });
  }
  std::weak_ptr<VXTrainingPlanShopViewController> weak =
      sharedAs<VXTrainingPlanShopViewController>();
  // Connected after the plans are in place, so the first row count is already the final one.
  table->setDataSource(weak);
  table->setDelegate(weak);
  // A category without a plan (the server sent none yet) says so rather than showing nothing.
  if (plans.empty()) {
    // The placeholder is a child controller: it is added first, its view is then inserted, and
    // didMoveToParentViewController closes the sequence.
    empty_ = std::make_shared<VXEmptyTableViewController>();
    addChildViewController(empty_);
    auto emptyView = empty_->view();
    empty_->setPlaceholderImage(platform::graphics::Image::imageNamed("img_trainingplan_noactive"));
    empty_->setTitleText(VXTrainingLocalized("No plans here yet"));
    empty_->setDescriptionText(
        VXTrainingLocalized("This category has no training plans yet. Please check back later."));
    if (auto l = empty_->descriptionLabel()) {
      // 0 lines means no limit. The wrapping width leaves 40 points in all, so a 320-point view
      // wraps the text at 280.
      l->setNumberOfLines(0);
      l->setPreferredMaxLayoutWidth(view()->bounds().size.width - 40);
    }
    VXTrainingAddFillingSubview(*view(), emptyView);
    empty_->didMoveToParentViewController(this);
    view()->layoutIfNeeded();
  }
}

int VXTrainingPlanShopViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&,
                                                                     int) {
  return static_cast<int>(plans.size());
}

std::optional<double> VXTrainingPlanShopViewController::tableViewHeightForRowAtIndexPath(
    platform::ui::TableView&,
    const IndexPath&) {
  // Without a height in the style sheet this gives 45 + 10 = 55 points; the extra 10 make room for
  // the second line.
  return VXStyleSheet::globalStyleSheet()->tableCellHeight().value_or(45) + 10;
}

std::shared_ptr<platform::ui::TableViewCell>
VXTrainingPlanShopViewController::tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                                 const IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<VXLabelSublineCell>(
      table.dequeueReusableCellWithIdentifier("VXLabelSublineCell", indexPath));
  // Covers a cell of another class and a row outside the list. The table gets a cell in both
  // cases, never null: the dequeued one as it is, or a plain one.
  if (!cell || indexPath.row < 0 || indexPath.row >= static_cast<int>(plans.size()))
    return cell ? cell : std::make_shared<platform::ui::TableViewCell>();
  const auto& plan = plans[static_cast<size_t>(indexPath.row)];
  auto model = VXSettingsCell::initWithType(2);
  model->title = plan->name();
  model->sublineText = VXTrainingPlanWeeksText(plan->sumTrainingWeeks(), plan->sumTrainingDays());
  // Until the category icon arrives, or if none does, rows show the bundled default picture.
  model->image = icon_ ? icon_ : platform::graphics::Image::imageNamed("ic_trainingplan_default");
  cell->updateWithModel(*model);
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (auto title = cell->titleLabel())
    setStyleSheetFont(*title, sheet->tableCellLabelFont());
  if (auto l = cell->sublineLabel.lock())
    setStyleSheetFont(*l, sheet->tableCellSublineFont());
  cell->setIconSize(kShopIconSize);
  return cell;
}
