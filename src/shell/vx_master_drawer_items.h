#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/ui/bar_items.h"
#include "platform/ui/view_controller.h"
#include "src/shell/vx_drawer_menu.h"

class VXNewsfeedViewControllerDelegate;
class VXRoutesMainViewControllerDelegate;

// What the drawer's screens take from the shell that owns them.
struct VXMasterDrawerHost {
  // The drawer button the sections' first screens show on the left.
  std::shared_ptr<platform::ui::BarButtonItem> drawerButton;
  // A white drawer button, for screens that bring their own dark bar.
  std::function<std::shared_ptr<platform::ui::BarButtonItem>()> makeUntintedDrawerButton;
  // The user's profile screen with the drawer button; nullptr while it cannot be shown.
  std::function<std::shared_ptr<platform::ui::ViewController>()> makeProfileScreen;
  std::weak_ptr<VXNewsfeedViewControllerDelegate> newsfeedDelegate;
  std::weak_ptr<VXRoutesMainViewControllerDelegate> routesDelegate;
};

// The drawer's menu and its eleven items: each with its circled icon and the screen it opens,
// made on first use; a section whose screens are not registered opens "Not available yet"
// under its own icon.
class VXMasterDrawerItems : public platform::Object {
 public:
  static std::shared_ptr<VXMasterDrawerItems> create(VXMasterDrawerHost host);
  std::string className() const override { return "VXMasterDrawerItems"; }

  const std::shared_ptr<VXDrawerViewController>& menu() const { return menu_; }
  // The Activity item's icon follows the current sport type.
  void updateActivityIcon();

  std::shared_ptr<VXDrawerItem> userDataDrawerItem, mainDrawerItem, historyDrawerItem,
      statisticsDrawerItem, newsfeedDrawerItem, routesDrawerItem, trainingPlanDrawerItem,
      intervalTrainingDrawerItem, storyRunDrawerItem, settingsDrawerItem, moreAppsDrawerItem;

  // The screen for a drawer item; "Not available yet" with the drawer button when the
  // screen's storyboard or factory is not registered.
  std::shared_ptr<platform::ui::ViewController> navigationWith(
      std::shared_ptr<platform::ui::ViewController> root,
      const std::string& title);
  std::shared_ptr<platform::ui::ViewController> notAvailableScreen(const std::string& title);
  std::shared_ptr<platform::ui::ViewController> storyboardScreen(const std::string& storyboard,
                                                                 const std::string& identifier,
                                                                 const std::string& title,
                                                                 bool contextType,
                                                                 bool drawerButton);

 private:
  explicit VXMasterDrawerItems(VXMasterDrawerHost host) : host_(std::move(host)) {}
  void setupDrawerItems();
  std::shared_ptr<const platform::graphics::Image> activityIcon() const;
  std::shared_ptr<const platform::graphics::Image> circleIcon(
      const std::string& name,
      std::size_t entry,
      std::optional<platform::graphics::Size> circle = std::nullopt,
      std::optional<platform::graphics::Size> image = std::nullopt) const;

  VXMasterDrawerHost host_;
  std::shared_ptr<VXDrawerViewController> menu_;
  // The icon (image name, circle colour entry) of each section title, for its placeholder.
  std::map<std::string, std::pair<std::string, std::size_t>> sectionIcons_;
};
