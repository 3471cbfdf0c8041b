#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/error.h"

namespace platform::ui {
class ViewController;
}
class VXStoryRun;

// What the story screens need of subsystems that fill these in as they land (the app shell's
// root controller, the session start handler, the share handler). Until one is set, calls
// answer "not available".
class VXStoryRunRootPresentation {
 public:
  virtual ~VXStoryRunRootPresentation() = default;
  virtual void showModalViewController(const std::shared_ptr<platform::ui::ViewController>& vc,
                                       bool animated,
                                       std::function<void()> completion) = 0;
};

class VXStoryRunSessionStartHandler {
 public:
  virtual ~VXStoryRunSessionStartHandler() = default;
  // The story for the next session (nullptr clears it).
  virtual void selectStoryRun(const std::shared_ptr<VXStoryRun>& story) = 0;
};

class VXStoryRunShareHandler {
 public:
  virtual ~VXStoryRunShareHandler() = default;
  virtual void showShareViewControllerWithParameter(const std::string& storyRunKey,
                                                    bool completed,
                                                    std::function<void()> didDismiss) = 0;
};

class VXStoryRunServices {
 public:
  static void setRootPresentation(std::weak_ptr<VXStoryRunRootPresentation> p);
  static void setSessionStartHandler(std::weak_ptr<VXStoryRunSessionStartHandler> h);
  static void setShareHandler(std::weak_ptr<VXStoryRunShareHandler> h);

  static platform::Status showModalViewController(
      const std::shared_ptr<platform::ui::ViewController>& vc,
      bool animated,
      std::function<void()> completion = {});
  static platform::Status showShareViewController(const std::string& storyRunKey,
                                                  bool completed,
                                                  std::function<void()> didDismiss = {});
  // Hands the next session's story to the session start handler.
  static platform::Status selectStoryRunForNextSession(const std::shared_ptr<VXStoryRun>& story);
};
