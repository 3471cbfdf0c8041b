#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform::ui {
class ViewController;
}

// What the music screens need of later subsystems, which register themselves here once they
// exist: the session start handler's story-run choice, the root controller's modal
// presentation and the story screens. Until then the screens behave as without a choice, and
// what needs the missing part reports that it is not available.
class VXMusicSessionStartChoices {
 public:
  virtual ~VXMusicSessionStartChoices() = default;
  // The title of the story run chosen for the next session; nullopt without one.
  virtual std::optional<std::string> selectedStoryRunTitle() const = 0;
};

class VXModalPresenter {
 public:
  virtual ~VXModalPresenter() = default;
  virtual void showModalViewController(const std::shared_ptr<platform::ui::ViewController>& vc,
                                       bool animated,
                                       std::function<void()> completion) = 0;
  virtual void closeModalViewController(const std::shared_ptr<platform::ui::ViewController>& vc,
                                        bool animated,
                                        std::function<void()> completion) = 0;
};

class VXStoryRunScreens {
 public:
  virtual ~VXStoryRunScreens() = default;
  virtual std::shared_ptr<platform::ui::ViewController> storyRunInitialViewController() = 0;
};

// Weak registrations: a service that goes away is simply missing again.
struct VXMusicScreenServices {
  static std::shared_ptr<VXMusicSessionStartChoices> sessionStartChoices();
  static void setSessionStartChoices(std::weak_ptr<VXMusicSessionStartChoices> choices);
  static std::shared_ptr<VXModalPresenter> modalPresenter();
  static void setModalPresenter(std::weak_ptr<VXModalPresenter> presenter);
  static std::shared_ptr<VXStoryRunScreens> storyRunScreens();
  static void setStoryRunScreens(std::weak_ptr<VXStoryRunScreens> screens);
  static bool hasSelectedStoryRun() {
    auto choices = sessionStartChoices();
    return choices && choices->selectedStoryRunTitle().has_value();
  }
};
