/*
 * Lists the stories of the shared story module and opens the screens reached from them. Rows are
 * read live from the module, so no copy of the catalogue is kept here. A selected row hands its
 * index to the paging controller before the segue runs, and the tour opens either by itself on
 * first use or through the info button. These screens are found by name in a storyboard built in
 * code, so registerStoryRunStoryboard has to run before any of them can be opened.
 */
#include "src/stories/screens/vx_story_run_list_view_controller.h"

#include "platform/foundation/log.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/nib_registry.h"
#include "src/framework/localization/vx_localization.h"
#include "src/stories/screens/vx_story_run_info_view_controller.h"
#include "src/stories/screens/vx_story_run_list_cell.h"
#include "src/stories/screens/vx_story_run_paging_view_controller.h"
#include "src/stories/screens/vx_story_run_services.h"
#include "src/stories/screens/vx_story_run_view_controller.h"
#include "src/stories/vx_story_running_module.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"

namespace {

// The segue names are used both for the lookups and for the registration at the end, so each pair
// stays in step through its constant.
constexpr const char* kPagingSegue = "VXStoryRunPagingViewControllerSegue";
constexpr const char* kInfoScene = VXStoryRunInfoViewController::kStoryboardIdentifier;
constexpr const char* kInfoSegue = "VXStoryRunInfoViewControllerSegue";

}  // namespace

VXStoryRunListViewController::VXStoryRunListViewController() = default;
VXStoryRunListViewController::~VXStoryRunListViewController() = default;

// A list that is already loaded does not notice this, because viewDidLoad reads the key once into
// shouldShowTour_. showStoryRunInfo therefore clears that flag as well.
void VXStoryRunListViewController::disableTour() {
  auto defaults = platform::UserDefaults::standardUserDefaults();
  defaults->setObject(platform::Value(true), kTourShownKey);
  defaults->synchronize();
}

void VXStoryRunListViewController::loadView() {
  // Only a starting size; viewDidLayoutSubviews fits the table to the real bounds.
  auto root = std::make_shared<platform::ui::View>(platform::graphics::Rect(0, 0, 375, 667));
  table_ = std::make_shared<platform::ui::TableView>();
  root->addSubview(table_);
  setView(root);
}

void VXStoryRunListViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("story_running_overview"));
  setLocalyticsScreenName(std::string("Story Running - Main"));
  auto sheet = VXStyleSheet::globalStyleSheet();
  const std::string title = VXLocalization::sharedLocalization()->localizedStringWithKey(
      "Story Running", "Story Running");
  setTitle(title);
  navigationItem()->title = title;
  // The bar items belong to this controller's own navigation item, so a strong capture in their
  // handlers would form a cycle and keep the screen alive.
  std::weak_ptr<VXStoryRunListViewController> weak = sharedAs<VXStoryRunListViewController>();
  // Read only here, so openAsModal has to be set before the view loads; setting it later adds no
  // Cancel button.
  if (openAsModal) {
    navigationItem()->leftBarButtonItems = {std::make_shared<platform::ui::BarButtonItem>(
        VXLocalization::sharedLocalization()->localizedStringWithKey("Cancel", "Cancel"),
        platform::ui::BarButtonItemStyle::Plain, [weak](platform::ui::BarButtonItem&) {
          if (auto self = weak.lock())
            self->cancelButtonPressed();
        })};
  }
  auto info = std::make_shared<platform::ui::BarButtonItem>(
      "", platform::ui::BarButtonItemStyle::Plain, [weak](platform::ui::BarButtonItem&) {
        if (auto self = weak.lock())
          self->infoBarButtonPressed();
      });
  info->image =
      imageNamed("ic_info", sheet->colorWhite().value_or(platform::graphics::Color::whiteColor()));
  // The item has an empty title and shows just an icon, so this label is the text that assistive
  // technology can read out.
  info->accessibilityLabel = VXAccessibilityText("Info");
  navigationItem()->rightBarButtonItems = {info};
  const auto ground =
      sheet->bgColorMain().value_or(platform::graphics::Color::fromRgbHex(0x1e252e));
  view()->setBackgroundColor(ground);
  table_->setBackgroundColor(ground);
  table_->setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
  // The table creates its cells through this factory under the reuse identifier, which is why the
  // cast in tableViewCellForRowAtIndexPath finds the expected type.
  table_->registerCellFactory(VXStoryRunListCell::kReuseIdentifier, [](const std::string& id) {
    return std::make_shared<VXStoryRunListCell>(id);
  });
  table_->setDataSource(weak);
  table_->setDelegate(weak);
  // Any stored value, even NO, means the tour has been shown.
  shouldShowTour_ =
      platform::UserDefaults::standardUserDefaults()->objectForKey(kTourShownKey).isNull();
}

// Runs on each appearance, also when the user comes back from a detail page. showStoryRunInfo
// clears the flag, so the tour opens by itself at most once per loaded view.
void VXStoryRunListViewController::viewWillAppear(bool animated) {
  VXKestravonBaseViewController::viewWillAppear(animated);
  if (shouldShowTour_)
    showStoryRunInfo();
}

void VXStoryRunListViewController::viewDidLayoutSubviews() {
  table_->setFrame(view()->bounds());
}

void VXStoryRunListViewController::showStoryRunInfo() {
  // Recorded before the tour is built, so a tour that cannot be created or presented is not tried
  // again at the next appearance.
  disableTour();
  shouldShowTour_ = false;
  auto storyboard = platform::ui::Storyboard::storyboardWithName(kStoryboardName);
  auto tour =
      storyboard ? storyboard->instantiateViewControllerWithIdentifier(kInfoScene) : nullptr;
  if (!tour) {
    platform::logInfo("The story intro tour is not available");
    return;
  }
  if (auto status = VXStoryRunServices::showModalViewController(tour, false); !status)
    platform::logInfo(status.error().localizedDescription());
}

// Opens the tour through the segue and, unlike showStoryRunInfo, leaves the stored key and the
// flag alone. If the storyboard or the segue is not found, the press has no effect.
void VXStoryRunListViewController::infoBarButtonPressed() {
  auto storyboard = platform::ui::Storyboard::storyboardWithName(kStoryboardName);
  if (auto segue = storyboard
                       ? storyboard->segue(kInfoSegue, sharedAs<VXStoryRunListViewController>())
                       : nullptr)
    segue->perform();
}

// The list does not close itself; that is left to the delegate. Once the delegate is gone, the
// press does nothing.
void VXStoryRunListViewController::cancelButtonPressed() {
  if (auto d = delegate.lock())
    d->storyRunListViewControllerDidPressCancelButton(*this);
}

int VXStoryRunListViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, int) {
  auto module = VXStoryRunningModule::sharedModule();
  // Without the module the table is simply empty.
  return module ? static_cast<int>(module->stories().count()) : 0;
}

std::shared_ptr<platform::ui::TableViewCell>
VXStoryRunListViewController::tableViewCellForRowAtIndexPath(platform::ui::TableView& table,
                                                             const platform::ui::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<VXStoryRunListCell>(
      table.dequeueReusableCellWithIdentifier(VXStoryRunListCell::kReuseIdentifier));
  auto module = VXStoryRunningModule::sharedModule();
  // The catalogue is read again for each row and may have become shorter since the rows were
  // counted. A row beyond its end still returns its cell, just without binding a story.
  if (cell && module && path.row >= 0 && static_cast<size_t>(path.row) < module->stories().count())
    cell->setStoryRun(module->stories().objectAtIndex(static_cast<size_t>(path.row)));
  return cell;
}

void VXStoryRunListViewController::tableViewDidSelectRowAtIndexPath(
    platform::ui::TableView&,
    const platform::ui::IndexPath& path) {
  // A negative row is treated as row 0. The index is stored even if the segue below is not found.
  selectedIndex_ = static_cast<size_t>(std::max(0, path.row));
  auto storyboard = platform::ui::Storyboard::storyboardWithName(kStoryboardName);
  auto segue = storyboard
                   ? storyboard->segue(kPagingSegue, sharedAs<VXStoryRunListViewController>())
                   : nullptr;
  if (!segue)
    return;
  // Must happen before perform: the pager reads currentIndex in its viewDidLoad to choose the
  // first page and the highlighted dot. Setting it later would open the wrong story.
  if (auto pager = std::dynamic_pointer_cast<VXStoryRunPagingViewController>(
          segue->destinationViewController()))
    pager->currentIndex = selectedIndex_;
  segue->perform();
}

// Calling this again is harmless, as a storyboard already registered under the name is kept.
// Scenes are factories, so each instantiation creates a new controller.
void registerStoryRunStoryboard() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (registry.hasStoryboard(VXStoryRunListViewController::kStoryboardName))
    return;
  platform::ui::StoryboardDescription description;
  description.initialScene = VXStoryRunListViewController::kStoryboardIdentifier;
  description.scenes[VXStoryRunListViewController::kStoryboardIdentifier] = [] {
    return std::make_shared<VXStoryRunListViewController>();
  };
  description.scenes[VXStoryRunViewController::kStoryboardIdentifier] = [] {
    return std::make_shared<VXStoryRunViewController>();
  };
  description.scenes[VXStoryRunPagingViewController::kStoryboardIdentifier] = [] {
    return std::make_shared<VXStoryRunPagingViewController>();
  };
  description.scenes[kInfoScene] = [] { return std::make_shared<VXStoryRunInfoViewController>(); };
  // The fields are the segue's name, the scene it starts from, the scene it opens and the way it
  // is shown. Detail pages use Show, the tour uses Present.
  description.segues.push_back({kPagingSegue, VXStoryRunListViewController::kStoryboardIdentifier,
                                VXStoryRunPagingViewController::kStoryboardIdentifier,
                                platform::ui::SegueKind::Show});
  description.segues.push_back({kInfoSegue, VXStoryRunListViewController::kStoryboardIdentifier,
                                kInfoScene, platform::ui::SegueKind::Present});
  registry.registerStoryboard(VXStoryRunListViewController::kStoryboardName,
                              std::move(description));
}
