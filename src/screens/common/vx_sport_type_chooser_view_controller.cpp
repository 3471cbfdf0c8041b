#include "src/screens/common/vx_sport_type_chooser_view_controller.h"

#include <algorithm>

#include "platform/ui/nib_registry.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/screens/common/vx_activity_style.h"
#include "src/screens/common/vx_activity_texts.h"
#include "src/screens/common/vx_sport_type_chooser_cell.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"

using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Rect;
using namespace platform::ui;

namespace {

constexpr double kChooserTabStripHeight = 44.0;

}  // namespace

void VXSportTypeChooserViewController::registerNibs() {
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

void VXSportTypeChooserViewController::setUsedForManualActivity(bool manual) {
  usedForManualActivity_ = manual;
  if (outdoorController)
    outdoorController->setUsedForManualActivity(manual);
  if (indoorController)
    indoorController->setUsedForManualActivity(manual);
}

std::shared_ptr<VXSlidingTab> VXSportTypeChooserViewController::makeTab(
    const std::shared_ptr<VXSportTypeChooserTableViewController>& list,
    const std::string& image,
    const std::string& title) {
  auto sheet = activitySheet();
  auto app = activityAppSheet();
  const Color inactive = activityColor(sheet->slidingTabInactiveElementColor(), Color::grayColor());
  const Color active = activityColor(sheet->slidingTabActiveElementColor());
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
  list->setUsedForManualActivity(usedForManualActivity_);
  list->loadViewIfNeeded();
  if (auto table = list->tableView()) {
    table->setContentInset(EdgeInsets(kChooserTabStripHeight, 0, 0, 0));
    table->setScrollIndicatorInsets(EdgeInsets(kChooserTabStripHeight, 0, 0, 0));
  }
  return tab;
}

void VXSportTypeChooserViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("sporttype_selection"));
  auto container = slidingTabContainerView.lock();
  if (!container)
    container = view();
  slidingTabViewController = std::make_shared<VXSlidingTabViewController>();
  slidingTabViewController->setDelegate(
      std::static_pointer_cast<VXSlidingTabViewControllerDelegate>(
          sharedAs<VXSportTypeChooserViewController>()));
  auto tabs = slidingTabViewController->view();
  tabs->setFrame(container->bounds());
  addChildViewController(slidingTabViewController);
  // Fills the container on all four edges.
  tabs->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  container->addSubview(tabs);
  slidingTabViewController->didMoveToParentViewController(this);
  slidingTabViewController->setSeparatorColor(activitySheet()->tableCellSeparatorColor());
  slidingTabViewController->setTabViewHeight(kChooserTabStripHeight);

  outdoorController = std::make_shared<VXSportTypeChooserTableViewController>();
  outdoorController->setChooserType(usedForManualActivity_ ? 0 : 2);
  auto outdoor = makeTab(outdoorController, "ic_outdoor", "Outdoor");
  indoorController = std::make_shared<VXSportTypeChooserTableViewController>();
  indoorController->setChooserType(1);
  auto indoor = makeTab(indoorController, "ic_indoor", "Indoor");
  slidingTabViewController->addSlidingTab(outdoor, false);
  slidingTabViewController->addSlidingTab(indoor, false);

  if (usedForManualActivity_) {
    const auto current = VXSettings::settings()->get(settings::currentManualSportType);
    auto has = [current](const std::vector<std::int64_t>& list) {
      return std::find(list.begin(), list.end(), current) != list.end();
    };
    const bool indoorOnly = has(VXSportTypesHelper::arrayWithKestravonIndoorSportTypes(true)) &&
                            !has(VXSportTypesHelper::arrayWithKestravonOutdoorSportTypes(true));
    slidingTabViewController->switchToSlidingTabWithIndex(indoorOnly ? 1 : 0, false);
  } else {
    slidingTabViewController->hideTabViewAnimated(false);
    if (auto table = outdoorController->tableView()) {
      table->setContentInset(EdgeInsets());
      table->setScrollIndicatorInsets(EdgeInsets());
    }
    slidingTabViewController->enableSliding(false);
  }
}

void VXSportTypeChooserViewController::viewDidAppear(bool animated) {
  VXKestravonBaseViewController::viewDidAppear(animated);
  VXActivityServices::setDrawerSlidingEnabled(false);
}

void VXSportTypeChooserViewController::viewDidDisappear(bool animated) {
  VXKestravonBaseViewController::viewDidDisappear(animated);
  VXActivityServices::setDrawerSlidingEnabled(true);
}

void VXSportTypeChooserViewController::sportTypeChooserTableViewControllerDidSelectSportType(
    VXSportTypeChooserTableViewController&,
    std::int64_t sportType) {
  if (auto d = delegate_.lock())
    d->sportTypeChooserViewControllerDidCloseWithSelectedSportType(*this, sportType);
}
