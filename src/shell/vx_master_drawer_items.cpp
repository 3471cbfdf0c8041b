/*
 * Builds the drawer's menu and the items in it, and makes each section's screen. create must be
 * the way in: it runs setupDrawerItems once a shared pointer owns the object, which the weak
 * captures need. The activity screen is made at once; the other items carry a block that makes
 * theirs when called. A screen that cannot be made becomes a placeholder through
 * notAvailableScreen. The host passed to create supplies the bar buttons, the delegates and the
 * profile screen used by the blocks.
 */
#include "src/shell/vx_master_drawer_items.h"

#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/helpers/tools.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/routes/screens/vx_routes_main_view_controller.h"
#include "src/rules/crosspromo/vx_cross_promo_handler.h"
#include "src/rules/crosspromo/vx_cross_promo_table_view_controller.h"
#include "src/shell/vx_not_available_view_controller.h"
#include "src/shell/vx_shell_page_support.h"
#include "src/shell/vx_shell_screens.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Size;
using platform::ui::NavigationController;
using platform::ui::ViewController;

namespace {

// The result doubles as the lookup key of sectionIcons_, so a title has to come from the same key
// text in both places.
std::string drawerLocalized(const std::string& key) {
  return VXShellLocalizedText(key, key);
}

}  // namespace

std::shared_ptr<VXMasterDrawerItems> VXMasterDrawerItems::create(VXMasterDrawerHost host) {
  std::shared_ptr<VXMasterDrawerItems> self(new VXMasterDrawerItems(std::move(host)));
  self->setupDrawerItems();
  return self;
}

// Only the menu item's picture changes; the reload makes the table ask for it again. Before
// mainDrawerItem is set there is nothing to update.
void VXMasterDrawerItems::updateActivityIcon() {
  if (!mainDrawerItem)
    return;
  mainDrawerItem->icon = activityIcon();
  menu_->reloadData();
}

// Null when the named picture is missing. Each size is taken from the argument, then from the
// style sheet, then from the fixed 27 or 15 points.
std::shared_ptr<const Image> VXMasterDrawerItems::circleIcon(const std::string& name,
                                                             std::size_t entry,
                                                             std::optional<Size> circleSize,
                                                             std::optional<Size> imageSize) const {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto icon = imageNamed(name, sheet->colorWhite().value_or(Color::whiteColor()));
  if (!icon)
    return nullptr;
  Color circle = Color::grayColor();
  // The entry number picks the colour. Another kind of style sheet, or a number past the end,
  // leaves grey: entry 10 needs at least 11 colours.
  if (auto kestravon = std::dynamic_pointer_cast<VXKestravonStyleSheet>(sheet)) {
    auto colors = kestravon->circleColors();
    if (entry < colors.size())
      circle = colors[entry];
  }
  VXImageIconView view(
      *icon, circle,
      circleSize ? *circleSize : sheet->drawerImageCircleSize().value_or(Size{27, 27}), {},
      imageSize ? *imageSize : sheet->drawerImageIconSize().value_or(Size{15, 15}));
  return view.image();
}

// Like circleIcon for entry 0, but the picture follows the current sport and is fitted by edge
// insets rather than an icon size. A sport without a name or picture gives null.
std::shared_ptr<const Image> VXMasterDrawerItems::activityIcon() const {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const auto sportType = VXSettings::settings()->get(settings::currentSportType);
  auto name = VXSportTypesHelper::imageNameForSportType(sportType);
  auto image = name ? Image::imageNamed(*name) : nullptr;
  if (!image)
    return nullptr;
  auto white = colorWith(*image, Color::whiteColor());
  Color circle = Color::grayColor();
  if (auto kestravon = std::dynamic_pointer_cast<VXKestravonStyleSheet>(sheet)) {
    auto colors = kestravon->circleColors();
    if (!colors.empty())
      circle = colors[0];
  }
  VXImageIconView view(white ? *white : *image, circle,
                       sheet->drawerImageCircleSize().value_or(Size{27, 27}),
                       platform::graphics::EdgeInsets{1, 2, 2, 2});
  return view.image();
}

// Gives the menu a screen in any case: a placeholder for null, a navigation controller as it is,
// since wrapping it again would nest two, and otherwise the screen in a new one.
std::shared_ptr<ViewController> VXMasterDrawerItems::navigationWith(
    std::shared_ptr<ViewController> root,
    const std::string& title) {
  if (!root)
    return notAvailableScreen(title);
  if (std::dynamic_pointer_cast<NavigationController>(root))
    return root;
  return std::make_shared<NavigationController>(std::move(root));
}

std::shared_ptr<ViewController> VXMasterDrawerItems::notAvailableScreen(const std::string& title) {
  // The section's own icon, large.
  auto icon = sectionIcons_.find(title);
  // Titles not in the map, such as "Profile", get the fallback picture and colour 0.
  auto placeholder = std::make_shared<VXNotAvailableViewController>(circleIcon(
      icon != sectionIcons_.end() ? icon->second.first : std::string("ic_kestravon_icon"),
      icon != sectionIcons_.end() ? icon->second.second : 0, Size{80, 80}, Size{44, 44}));
  placeholder->setTitle(title);
  placeholder->navigationItem()->setLeftBarButtonItem(host_.drawerButton);
  return std::make_shared<NavigationController>(placeholder);
}

// Makes a screen from a storyboard: an empty identifier means its initial controller. A missing
// storyboard and a missing screen both end in the placeholder.
std::shared_ptr<ViewController> VXMasterDrawerItems::storyboardScreen(const std::string& storyboard,
                                                                      const std::string& identifier,
                                                                      const std::string& title,
                                                                      bool contextType,
                                                                      bool drawerButton) {
  auto board = platform::ui::Storyboard::storyboardWithName(storyboard);
  std::shared_ptr<ViewController> screen;
  if (board)
    screen = identifier.empty() ? board->instantiateInitialViewController()
                                : board->instantiateViewControllerWithIdentifier(identifier);
  if (!screen)
    return notAvailableScreen(title);
  // The context type and the bar button belong to the screen shown inside a navigation controller,
  // not to the container. An empty one has no top screen, hence the test of top below.
  auto top = screen;
  if (auto nav = std::dynamic_pointer_cast<NavigationController>(screen))
    top = nav->topViewController();
  if (contextType)
    if (auto typed = std::dynamic_pointer_cast<VXContextTypeScreen>(top))
      typed->setContextType(0);
  if (drawerButton && top)
    top->navigationItem()->setLeftBarButtonItem(host_.drawerButton);
  return navigationWith(screen, title);
}

// Sets up the menu's view, then the icon map, then the items, and hands the items over last. The
// order matters, as the activity screen is made midway and may need the map.
void VXMasterDrawerItems::setupDrawerItems() {
  menu_ = std::make_shared<VXDrawerViewController>();
  auto menuView = menu_->view();
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (auto table = menu_->tableView())
    table->setRowHeight(sheet->drawerCellHeight().value_or(48));
  menu_->setDrawerTableViewScrollPosition(platform::ui::TableViewScrollPosition::Bottom);
  // Inserted at index 0 so that it lies behind the table, and resized along with the menu.
  auto background = std::make_shared<platform::ui::View>(menuView->frame());
  background->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                  platform::ui::kAutoresizingFlexibleHeight);
  background->setBackgroundColor(sheet->drawerBgColor().value_or(Color::clearColor()));
  menuView->insertSubviewAtIndex(background, 0);
  // This object owns the items and they own their blocks, so a strong capture would keep all of
  // them alive. Each block locks the pointer when called and returns null if the owner has gone.
  std::weak_ptr<VXMasterDrawerItems> weak = sharedAs<VXMasterDrawerItems>();
  const auto sport = VXSportTypesHelper::imageNameForSportType(
      VXSettings::settings()->get(settings::currentSportType));
  // Filled before the first storyboardScreen call, because a placeholder made during setup looks
  // up its title here. The numbers match those given to circleIcon below, so a placeholder has the
  // colour of its menu entry.
  sectionIcons_ = {{drawerLocalized("Activity"), {sport.value_or("ic_kestravon_icon"), 0}},
                   {drawerLocalized("History"), {"ic_list", 1}},
                   {drawerLocalized("Statistics"), {"ic_statistics", 2}},
                   {drawerLocalized("Newsfeed"), {"ic_friends", 3}},
                   {drawerLocalized("Routes"), {"ic_routes", 4}},
                   {drawerLocalized("Training Plan"), {"ic_workout_training_plan", 5}},
                   {drawerLocalized("Interval Training"), {"ic_workout_interval_training", 6}},
                   {drawerLocalized("Story Running"), {"ic_storyrunning", 7}},
                   {drawerLocalized("Settings"), {"ic_settings", 8}},
                   {drawerLocalized("More Kestravon Apps"), {"ic_kestravon_icon", 10}}};

  userDataDrawerItem = VXDrawerItem::drawerItemWithIcon(nullptr, "", nullptr);
  userDataDrawerItem->customCellHeight = 0.0;
  userDataDrawerItem->viewCreationBlock = [weak]() -> std::shared_ptr<ViewController> {
    auto self = weak.lock();
    if (!self)
      return nullptr;
    // The host may leave the function out or have it return null; both lead to the placeholder.
    auto profile = self->host_.makeProfileScreen ? self->host_.makeProfileScreen() : nullptr;
    return profile ? profile : self->notAvailableScreen(drawerLocalized("Profile"));
  };

  // This screen goes in ready-made, with no block, so later calls to updateActivityIcon change the
  // icon and leave the screen alone. No drawer button is set on it here.
  const std::string activity = drawerLocalized("Activity");
  std::shared_ptr<ViewController> mainScreen =
      storyboardScreen("MainScreen", "", activity, false, false);
  mainDrawerItem = VXDrawerItem::drawerItemWithIcon(activityIcon(), activity, mainScreen);

  // Shared by the history and statistics items. The name is kept as a bare pointer, so it must
  // outlive the block; the title is copied. A null screen skips the button and turns into the
  // placeholder in navigationWith.
  auto byName = [weak](const char* name, std::string title) {
    return [weak, name, title]() -> std::shared_ptr<ViewController> {
      auto self = weak.lock();
      if (!self)
        return nullptr;
      auto screen = VXShellScreens::makeScreen(name);
      if (screen)
        screen->navigationItem()->setLeftBarButtonItem(self->host_.drawerButton);
      return self->navigationWith(screen, title);
    };
  };
  const std::string history = drawerLocalized("History");
  historyDrawerItem = VXDrawerItem::drawerItemWithIcon(circleIcon("ic_list", 1), history, nullptr);
  historyDrawerItem->viewCreationBlock = byName(VXShellScreens::kHistory, history);

  const std::string statistics = drawerLocalized("Statistics");
  statisticsDrawerItem =
      VXDrawerItem::drawerItemWithIcon(circleIcon("ic_statistics", 2), statistics, nullptr);
  statisticsDrawerItem->viewCreationBlock = byName(VXShellScreens::kStatistics, statistics);

  const std::string newsfeed = drawerLocalized("Newsfeed");
  newsfeedDrawerItem =
      VXDrawerItem::drawerItemWithIcon(circleIcon("ic_friends", 3), newsfeed, nullptr);
  newsfeedDrawerItem->viewCreationBlock = [weak, newsfeed]() -> std::shared_ptr<ViewController> {
    auto self = weak.lock();
    if (!self)
      return nullptr;
    // Asks the host for an untinted button instead of the shared drawerButton; it is requested
    // only once a screen exists.
    auto screen = VXShellScreens::makeNewsfeed(self->host_.newsfeedDelegate, true);
    if (screen)
      screen->navigationItem()->setLeftBarButtonItem(self->host_.makeUntintedDrawerButton());
    return self->navigationWith(screen, newsfeed);
  };

  routesDrawerItem = VXDrawerItem::drawerItemWithIcon(circleIcon("ic_routes", 4),
                                                      drawerLocalized("Routes"), nullptr);
  routesDrawerItem->viewCreationBlock = [weak]() -> std::shared_ptr<ViewController> {
    auto self = weak.lock();
    if (!self)
      return nullptr;
    // Constructed directly and so never null, which is why navigationWith and its placeholder are
    // not needed.
    auto routes = std::make_shared<VXRoutesMainViewController>();
    routes->setDelegate(self->host_.routesDelegate);
    routes->navigationItem()->setLeftBarButtonItem(self->host_.drawerButton);
    return std::make_shared<NavigationController>(routes);
  };

  const std::string trainingPlan = drawerLocalized("Training Plan");
  trainingPlanDrawerItem = VXDrawerItem::drawerItemWithIcon(
      circleIcon("ic_workout_training_plan", 5), trainingPlan, nullptr);
  // The two flags ask for context type 0, if the screen takes one, and for the drawer button.
  trainingPlanDrawerItem->viewCreationBlock = [weak,
                                               trainingPlan]() -> std::shared_ptr<ViewController> {
    auto self = weak.lock();
    return self ? self->storyboardScreen("TrainingPlanStoryboard", "", trainingPlan, true, true)
                : nullptr;
  };

  const std::string interval = drawerLocalized("Interval Training");
  intervalTrainingDrawerItem = VXDrawerItem::drawerItemWithIcon(
      circleIcon("ic_workout_interval_training", 6), interval, nullptr);
  intervalTrainingDrawerItem->viewCreationBlock = [weak,
                                                   interval]() -> std::shared_ptr<ViewController> {
    auto self = weak.lock();
    return self ? self->storyboardScreen("IntervalStoryboard", "", interval, true, true) : nullptr;
  };

  const std::string storyRunning = drawerLocalized("Story Running");
  storyRunDrawerItem =
      VXDrawerItem::drawerItemWithIcon(circleIcon("ic_storyrunning", 7), storyRunning, nullptr);
  storyRunDrawerItem->viewCreationBlock = [weak,
                                           storyRunning]() -> std::shared_ptr<ViewController> {
    auto self = weak.lock();
    return self ? self->storyboardScreen("VXStoryRunStoryboard", "", storyRunning, false, true)
                : nullptr;
  };

  const std::string settingsTitle = drawerLocalized("Settings");
  settingsDrawerItem =
      VXDrawerItem::drawerItemWithIcon(circleIcon("ic_settings", 8), settingsTitle, nullptr);
  // Picks its controller by identifier and passes false for both flags, so neither a context type
  // nor a drawer button is set here.
  settingsDrawerItem->viewCreationBlock = [weak,
                                           settingsTitle]() -> std::shared_ptr<ViewController> {
    auto self = weak.lock();
    return self ? self->storyboardScreen("VXSettingsStoryboard", "VXSettingsMainViewController",
                                         settingsTitle, false, false)
                : nullptr;
  };

  const std::string moreApps = drawerLocalized("More Kestravon Apps");
  moreAppsDrawerItem =
      VXDrawerItem::drawerItemWithIcon(circleIcon("ic_kestravon_icon", 10), moreApps, nullptr);
  moreAppsDrawerItem->viewCreationBlock = [weak, moreApps]() -> std::shared_ptr<ViewController> {
    auto self = weak.lock();
    if (!self)
      return nullptr;
    const std::string utm =
        "?utm_source=" + Tools::systemAppName() + "&utm_medium=ios&utm_campaign=cross_promo.drawer";
    std::shared_ptr<ViewController> promo =
        VXCrossPromoHandler::sharedInstance()->crossPromoViewControllerWithPresentationStyle(
            2, self->host_.makeUntintedDrawerButton(), utm, {});
    // The list brings its own bar with the drawer button and "Get all": a navigation
    // controller's bar would lie over it and take its clicks.
    return promo ? promo : self->notAvailableScreen(moreApps);
  };

  // The list's order is independent of the entry numbers that pick the colours, so an item can
  // move without changing its colour.
  menu_->setDrawerItems({userDataDrawerItem, mainDrawerItem, historyDrawerItem,
                         statisticsDrawerItem, newsfeedDrawerItem, routesDrawerItem,
                         trainingPlanDrawerItem, intervalTrainingDrawerItem, storyRunDrawerItem,
                         settingsDrawerItem, moreAppsDrawerItem});
}
