#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "platform/foundation/url.h"
#include "platform/ui/view_controller.h"

// What the root controller needs of screens that later subsystems build. Each registers here (or
// its storyboard under its name); until then the root controller shows "Not available yet".

// The boxed number a section hands its top screen (the settings page to open).
class VXSectionNumber : public platform::Object {
 public:
  explicit VXSectionNumber(std::int64_t v) : value(v) {}
  std::int64_t value;
};

// The Activity page, the top screen of the "MainScreen" storyboard's navigation controller.
class VXActivityPage {
 public:
  virtual ~VXActivityPage() = default;
  // Type 2 scrolls to the session set-up; other types change nothing.
  virtual void showSessionSetupWithTransitionType(unsigned type) = 0;
  virtual void setInitialyLoaded(bool loaded) = 0;
};

// The initial screens of the training-plan and interval storyboards.
class VXContextTypeScreen {
 public:
  virtual ~VXContextTypeScreen() = default;
  virtual void setContextType(long type) = 0;
};

// Writes the live values and the activity summary for the desktop's widget.
class VXWidgetWriter {
 public:
  virtual ~VXWidgetWriter() = default;
};

class VXNewsfeedMainScreen;

// Supplies each newsfeed tab's page: category 0 friends, 1 around, 2 photos.
class VXNewsfeedViewControllerDelegate {
 public:
  virtual ~VXNewsfeedViewControllerDelegate() = default;
  virtual std::optional<platform::URL> portalWebViewURLToLoad(platform::ui::ViewController& screen,
                                                              unsigned category) = 0;
};

// The screens the drawer makes by name: the history and statistics screens (made from their nib
// names) and the newsfeed (given its delegate and asked to log in to the portal first).
class VXShellScreens {
 public:
  static constexpr const char* kHistory = "VXHistoryViewController";
  static constexpr const char* kStatistics = "VXStatisticsViewController";
  static constexpr const char* kNewsfeed = "VXNewsfeedMainViewController";

  using Factory = std::function<std::shared_ptr<platform::ui::ViewController>()>;
  using NewsfeedFactory = std::function<std::shared_ptr<platform::ui::ViewController>(
      std::weak_ptr<VXNewsfeedViewControllerDelegate> delegate,
      bool needsLogin)>;
  using WidgetFactory = std::function<std::shared_ptr<VXWidgetWriter>()>;

  static void registerScreen(const std::string& name, Factory factory);
  static void registerNewsfeed(NewsfeedFactory factory);
  static void registerWidgetWriter(WidgetFactory factory);
  // Forgets every registration (tests).
  static void unregisterAll();

  // nullptr when nothing is registered under the name or the factory made nothing.
  static std::shared_ptr<platform::ui::ViewController> makeScreen(const std::string& name);
  static std::shared_ptr<platform::ui::ViewController> makeNewsfeed(
      std::weak_ptr<VXNewsfeedViewControllerDelegate> delegate,
      bool needsLogin);
  static std::shared_ptr<VXWidgetWriter> makeWidgetWriter();
};

// Posted by the history list after it reloaded (a session stopped or was deleted).
inline constexpr const char* kNotifyHistoryReloaded = "kNotifyHistoryReloaded";
