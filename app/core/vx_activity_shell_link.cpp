/*
 * Passes drawer, section and modal calls from several screens to the shell's current master
 * controller. One class without state implements all three interfaces, and each factory hands out
 * a new object under the interface its screens know. The master controller is looked up on every
 * call, so a link can be made before it exists; until then calls have no effect and the drawer
 * reads as closed.
 */
#include "app/core/vx_activity_shell_link.h"

#include "platform/foundation/value.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/shell/vx_drawer.h"
#include "src/shell/vx_master_view_controller.h"
#include "src/stories/screens/vx_story_run_services.h"
#include "src/voice/screens/vx_music_screen_services.h"

namespace {

// Also the music and story screens' way to modal screens: all open over the master controller.
class ActivityShellLink final : public VXActivityShell,
                                public VXModalPresenter,
                                public VXStoryRunRootPresentation {
 public:
  void setDrawerSlidingEnabled(bool enabled) override {
    if (auto drawer = currentDrawer())
      drawer->setSlidingEnabled(enabled);
  }
  bool isDrawerOpen() const override {
    auto drawer = currentDrawer();
    return drawer && drawer->isOpen();
  }
  void setDrawerOpen(bool open, bool animated) override {
    if (auto drawer = currentDrawer())
      drawer->setOpen(open, animated);
  }
  void openAppSection(int section,
                      bool animated,
                      const std::shared_ptr<platform::Object>& object) override {
    // The sign is tested before the cast: as unsigned, -1 would become a huge section number. A
    // null object is passed on as an empty value.
    if (auto master = VXMasterViewController::sharedInstance(); master && section >= 0)
      master->openAppSection(static_cast<unsigned>(section), animated,
                             object ? platform::Value(object) : platform::Value());
  }
  void showModalViewController(const std::shared_ptr<platform::ui::ViewController>& vc,
                               bool animated,
                               std::function<void()> completion) override {
    // The completion is moved on to the master controller; with none present it is not called.
    if (auto master = VXMasterViewController::sharedInstance())
      master->showModalViewController(vc, animated, std::move(completion));
  }
  void closeModalViewController(const std::shared_ptr<platform::ui::ViewController>& vc,
                                bool animated,
                                std::function<void()> completion) override {
    if (auto master = VXMasterViewController::sharedInstance())
      master->closeModalViewController(vc, animated, std::move(completion));
  }

 private:
  // Null both without a master controller and when that has no drawer, so callers need one test.
  static std::shared_ptr<VXDrawer> currentDrawer() {
    auto master = VXMasterViewController::sharedInstance();
    return master ? master->drawer() : nullptr;
  }
};

}  // namespace

std::shared_ptr<VXActivityShell> VXMakeActivityShellLink() {
  return std::make_shared<ActivityShellLink>();
}

std::shared_ptr<VXModalPresenter> VXMakeRootModalPresenter() {
  return std::make_shared<ActivityShellLink>();
}

std::shared_ptr<VXStoryRunRootPresentation> VXMakeStoryRunRootPresentation() {
  return std::make_shared<ActivityShellLink>();
}
