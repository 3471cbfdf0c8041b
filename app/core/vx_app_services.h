#pragma once

#include <memory>

class VXActivityShell;
class VXAnalyticsTracker;
class VXAppShell;
class VXLoginScreenFactory;
class VXModalPresenter;
class VXStoryRunRootPresentation;
class VXStoryRunShareHandler;
class VXSettingsInviteFriends;
class VXTrainingNavigation;
class VXWidgetStatisticsSource;

// What the libraries need at run time from libraries above them, built in this one place and
// handed down once at start-up. Each lower library declares what it needs as an interface of its
// own; the library above implements it and never registers itself below.
struct VXAppServices {
  // The usage analytics, to the screens, the shell and the services below them
  // (VXAnalyticsTracking).
  std::shared_ptr<VXAnalyticsTracker> analyticsTracker;
  // The shell, to the application delegate (VXAppDelegate::setShell).
  std::shared_ptr<VXAppShell> shell;
  // The login screens, to the login coordinator.
  std::shared_ptr<VXLoginScreenFactory> loginScreens;
  // The shell's root controller, to the Activity, music, story and workout screens.
  std::shared_ptr<VXActivityShell> activityShell;
  std::shared_ptr<VXModalPresenter> musicModals;
  std::shared_ptr<VXStoryRunRootPresentation> storyModals;
  std::shared_ptr<VXTrainingNavigation> trainingNavigation;
  // The share handler, to the story screens.
  std::shared_ptr<VXStoryRunShareHandler> storyShares;
  // The statistics, to the Today widget's writer the root controller makes.
  std::shared_ptr<VXWidgetStatisticsSource> widgetStatistics;
  // The friend picker, to Settings' "Invite Friends".
  std::shared_ptr<VXSettingsInviteFriends> inviteFriends;

  // Builds every service.
  static std::shared_ptr<VXAppServices> make();
  // Hands each to the library that needs it (the screens' first appearances also go to the rule
  // engine). Once per process, before the launch; the services must outlive the run.
  void handDown() const;
  // Takes back what handDown gave (at the end of a run) and drops the root controller.
  void takeBack() const;
};
