#include "app/core/vx_app_screens.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/core/vx_activity_shell_link.h"
#include "platform/ui/navigation_controller.h"
#include "src/screens/activity/vx_activity_services.h"
#include "src/screens/activity/vx_main_page_view_controller.h"
#include "src/screens/activity/vx_widget_handler.h"
#include "src/screens/analysis/vx_analysis_pages.h"
#include "src/screens/history/vx_history_view_controller.h"
#include "src/screens/login/vx_login_screens_registration.h"
#include "src/screens/sessiondetail/vx_after_session_view_controller.h"
#include "src/screens/sessiondetail/vx_session_detail_additional_info_view_controller.h"
#include "src/screens/sessiondetail/vx_session_detail_data_view_controller.h"
#include "src/screens/settings/vx_settings_heart_rate_view_controller.h"
#include "src/screens/settings/vx_settings_kestravon_view_controller.h"
#include "src/screens/settings/vx_settings_storyboards.h"
#include "src/screens/training/vx_training_navigation.h"
#include "src/screens/training/vx_workout_storyboards.h"
#include "src/sharing/controllers/vx_share_controllers.h"
#include "src/sharing/core/vx_share_handler.h"
#include "src/sharing/core/vx_share_parameter.h"
#include "src/sharing/invite/vxs_invite_friends_picker_view_controller.h"
#include "src/sharing/newsfeed/vx_newsfeed_main_view_controller.h"
#include "src/sharing/screens/vx_share_view_controller.h"
#include "src/shell/vx_app_sections.h"
#include "src/shell/vx_app_shell_impl.h"
#include "src/shell/vx_drawer.h"
#include "src/shell/vx_master_view_controller.h"
#include "src/shell/vx_shell_screens.h"
#include "src/stories/screens/vx_story_run_list_view_controller.h"
#include "src/stories/screens/vx_story_run_services.h"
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

 private:
  static std::shared_ptr<VXMainPageViewController> activityPage(VXMasterViewController& master) {
    auto drawer = master.drawer();
    auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(
        drawer ? drawer->mainViewController() : nullptr);
    return std::dynamic_pointer_cast<VXMainPageViewController>(
        navigation ? navigation->topViewController() : nullptr);
  }
  void openDrawer() override {
    if (auto master = VXMasterViewController::sharedInstance())
      if (auto drawer = master->drawer())
        drawer->setOpen(true, true);
  }
};

// The Today widget's data: the handler writes the shared suite for as long as the shell keeps
// this writer.
class WidgetWriterLink final : public VXWidgetWriter {
 public:
  WidgetWriterLink() : handler_(std::make_shared<VXWidgetHandler>()) { handler_->init(); }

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

void VXRegisterAppScreens() {
  VXRegisterAppShell();
  VXRegisterLoginScreens();
  // "MainScreen": the Activity section's page, which opens the drawer through the shell.
  VXMainPageViewController::registerStoryboard();
  static const std::shared_ptr<VXActivityShell> activityShell = VXMakeActivityShellLink();
  VXActivityServices::setShell(activityShell);
  // The music page's choice of music ("Select music", the library button) opens over the root.
  static const std::shared_ptr<VXModalPresenter> musicModals = VXMakeRootModalPresenter();
  VXMusicScreenServices::setModalPresenter(musicModals);
  // The drawer's Story Running: the story list, a story's pages and the intro tour, which opens
  // over the root the first time the list comes up.
  registerStoryRunStoryboard();
  static const std::shared_ptr<VXStoryRunRootPresentation> storyModals =
      VXMakeStoryRunRootPresentation();
  VXStoryRunServices::setRootPresentation(storyModals);
  static const std::shared_ptr<VXStoryRunShareHandler> storyShares =
      std::make_shared<StoryRunShareLink>();
  VXStoryRunServices::setShareHandler(storyShares);
  // The screen after a session's Finish.
  static const std::shared_ptr<VXAfterSessionScreenFactory> afterSession =
      VXRegisterAfterSessionScreen();
  // The map and values page of a finished session's detail.
  VXRegisterSessionDetailDataPage();
  // The pictures tab of a recorded session.
  VXRegisterSessionDetailAdditionalInfoPage();
  // The single page of a session entered by hand.
  VXRegisterSessionDetailManualPage();
  // The splits and graphs and the heart-rate tabs.
  VXRegisterSessionAnalysisPages();
  VXRegisterWorkoutScreens();
  // The share handler's screen for every share.
  VXRegisterShareScreen();
  // The drawer's newsfeed; its "Log In Now" opens the login section.
  VXShellScreens::registerNewsfeed(
      [](std::weak_ptr<VXNewsfeedViewControllerDelegate> delegate, bool needsLogin) {
        return VXMakeNewsfeedScreen(std::move(delegate), needsLogin, [] {
          if (auto master = VXMasterViewController::sharedInstance())
            master->openAppSection(0, true);  // the login section
        });
      });
  VXShellScreens::registerWidgetWriter([] { return std::make_shared<WidgetWriterLink>(); });
  // History and statistics, opened from the drawer.
  VXRegisterHistoryScreens();
  static const std::shared_ptr<VXTrainingNavigation> trainingNavigation =
      std::make_shared<TrainingNavigationLink>();
  VXTrainingNavigation::setShared(trainingNavigation);
  // The settings area behind the drawer: "VXSettingsStoryboard" and the product page's storyboard.
  VXRegisterSettingsScreens();
  VXRegisterSettingsScreens2();
  static const std::shared_ptr<VXSettingsInviteFriends> inviteFriends =
      std::make_shared<InviteFriendsLink>();
  VXSettingsInviteFriends::setShared(inviteFriends);
}

void VXUnregisterAppScreens() {
  VXUnregisterLoginScreens();
  VXUnregisterAppShell();
}
