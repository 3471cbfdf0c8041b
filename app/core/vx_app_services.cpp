#include "app/core/vx_app_services.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/vx_activity_shell_link.h"
#include "platform/foundation/value.h"
#include "platform/ui/navigation_controller.h"
#include "src/analytics/vx_usage_analytics_tracker.h"
#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/screens/activity/vx_main_page_view_controller.h"
#include "src/screens/activity/vx_widget_handler.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/screens/history/vx_statistics_helper.h"
#include "src/screens/login/vx_login_screens_factory.h"
#include "src/screens/settings/vx_settings_kestravon_view_controller.h"
#include "src/screens/training/vx_training_navigation.h"
#include "src/sharing/controllers/vx_share_controllers.h"
#include "src/sharing/core/vx_share_handler.h"
#include "src/sharing/core/vx_share_parameter.h"
#include "src/sharing/invite/vxs_invite_friends_picker_view_controller.h"
#include "src/shell/vx_app_sections.h"
#include "src/shell/vx_app_shell.h"
#include "src/shell/vx_app_shell_impl.h"
#include "src/shell/vx_drawer.h"
#include "src/shell/vx_master_view_controller.h"
#include "src/shell/vx_shell_screens.h"
#include "src/stories/screens/vx_story_run_services.h"
#include "src/uikit/controllers/vx_rule_engine_reporting.h"
#include "src/voice/screens/vx_music_screen_services.h"

namespace {

// The workout screens' way to the root controller's sections and drawer.
class TrainingNavigationLink final : public VXTrainingNavigation {
 public:
  void openAppSection(int section, bool animated, const platform::Value& object) override {
    auto master = VXMasterViewController::sharedInstance();
    if (!master || section < 0)
      return;
    master->openAppSection(static_cast<unsigned>(section), animated, object);
    // The Activity page shows its session setup for the object 2 (a workout was chosen for the
    // next session): the shell knows the page only by the interface it does not take up.
    if (section == VXAppSectionMain && object.isNumber())
      if (auto page = activityPage(*master))
        page->showSessionSetupWithTransitionType(
            static_cast<std::uint64_t>(std::max<std::int64_t>(0, object.integerValue())));
  }
  void openDrawer() override {
    if (auto master = VXMasterViewController::sharedInstance())
      if (auto drawer = master->drawer())
        drawer->setOpen(true, true);
  }

 private:
  static std::shared_ptr<VXMainPageViewController> activityPage(VXMasterViewController& master) {
    auto drawer = master.drawer();
    auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(
        drawer ? drawer->mainViewController() : nullptr);
    return std::dynamic_pointer_cast<VXMainPageViewController>(
        navigation ? navigation->topViewController() : nullptr);
  }
};

// The Today widget's data: the handler writes the shared suite, with the statistics' month
// summary, for as long as the shell keeps this writer.
class WidgetWriterLink final : public VXWidgetWriter {
 public:
  explicit WidgetWriterLink(std::weak_ptr<VXWidgetStatisticsSource> statistics)
      : handler_(std::make_shared<VXWidgetHandler>()) {
    handler_->setStatisticsSource(std::move(statistics));
    handler_->init();
  }

 private:
  std::shared_ptr<VXWidgetHandler> handler_;
};

// A story's share button and the share after a finished story: the share handler's screen for
// the story's own content.
class StoryRunShareLink final : public VXStoryRunShareHandler {
 public:
  void showShareViewControllerWithParameter(const std::string& storyRunKey,
                                            bool completed,
                                            std::function<void()> didDismiss) override {
    auto handler = VXShareHandler::sharedInstance();
    if (!handler)
      return;
    auto parameter =
        VXShareParameter::initWithControllerClass(VXShareControllerStoryRun::controllerClass());
    parameter->set(share_parameter::storyRunKey, std::optional<std::string>(storyRunKey));
    parameter->set(share_parameter::completed, completed);
    handler->showShareViewControllerWithParameter(parameter, std::move(didDismiss));
  }
};

// Settings' "Invite Friends": the Facebook friend picker, shown after a Facebook login.
class InviteFriendsLink final : public VXSettingsInviteFriends {
 public:
  std::shared_ptr<platform::ui::ViewController> makePicker(
      const std::string& title,
      const std::string& message,
      const std::string& hint,
      const std::string& skipTitle,
      const std::string& skipMessage) override {
    return VXSInviteFriendsPickerViewController::initWithTitle(title, message, hint, skipTitle,
                                                               skipMessage, std::nullopt);
  }
  void showFacebookLoginIfNeededAndPushViewController(
      const std::shared_ptr<platform::ui::ViewController>& picker,
      platform::ui::NavigationController& navigation,
      bool animated) override {
    VXSInviteFriendsPickerViewController::showFacebookLoginIfNeededAndPushViewController(
        std::dynamic_pointer_cast<VXSInviteFriendsPickerViewController>(picker), navigation,
        animated);
  }
};

}  // namespace

std::shared_ptr<VXAppServices> VXAppServices::make() {
  auto services = std::make_shared<VXAppServices>();
  services->analyticsTracker = std::make_shared<VXUsageAnalyticsTracker>();
  services->shell = VXMakeAppShell();
  services->loginScreens = std::make_shared<VXLoginScreensFactory>();
  services->activityShell = VXMakeActivityShellLink();
  // The music page's choice of music ("Select music", the library button) opens over the root.
  services->musicModals = VXMakeRootModalPresenter();
  // The story list's intro tour opens over the root the first time the list comes up.
  services->storyModals = VXMakeStoryRunRootPresentation();
  services->storyShares = std::make_shared<StoryRunShareLink>();
  services->trainingNavigation = std::make_shared<TrainingNavigationLink>();
  services->widgetStatistics = std::make_shared<VXStatisticsWidgetSource>();
  // Settings' "Invite Friends": the Facebook friend picker.
  services->inviteFriends = std::make_shared<InviteFriendsLink>();
  return services;
}

void VXAppServices::handDown() const {
  VXAnalyticsTracking::setTracker(analyticsTracker);
  VXRuleEngineReporting::setSource([] { return VXRuleEngine::defaultEngine(); });
  VXLoginScreenFactory::setSharedFactory(loginScreens);
  VXActivityServices::setShell(activityShell);
  VXMusicScreenServices::setModalPresenter(musicModals);
  VXStoryRunServices::setRootPresentation(storyModals);
  VXStoryRunServices::setShareHandler(storyShares);
  VXTrainingNavigation::setShared(trainingNavigation);
  VXSettingsInviteFriends::setShared(inviteFriends);
  VXShellScreens::registerWidgetWriter(
      [statistics = std::weak_ptr<VXWidgetStatisticsSource>(widgetStatistics)] {
        return std::make_shared<WidgetWriterLink>(statistics);
      });
}

void VXAppServices::takeBack() const {
  VXAnalyticsTracking::setTracker(nullptr);
  VXRuleEngineReporting::setSource({});
  VXLoginScreenFactory::setSharedFactory(nullptr);
  VXActivityServices::setShell({});
  VXMusicScreenServices::setModalPresenter({});
  VXStoryRunServices::setRootPresentation({});
  VXStoryRunServices::setShareHandler({});
  VXTrainingNavigation::setShared({});
  VXSettingsInviteFriends::setShared({});
  VXShellScreens::registerWidgetWriter({});
  VXReleaseAppShell();
}
