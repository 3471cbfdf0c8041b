#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/object.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/image.h"
#include "platform/ui/bar_items.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/navigation_bar.h"

class VXMainPageViewController;

// The Activity page's navigation bar: the logo as its title, the drawer (or, in a session, the
// camera) button on the left, the session setup button (or the power song) on the right, and
// while the session is paused a "Pause" title over a bar that switches blues once a pulse.
class VXMainPageBar : public platform::Object {
 public:
  explicit VXMainPageBar(std::weak_ptr<VXMainPageViewController> page);
  ~VXMainPageBar() override;
  std::string className() const override { return "VXMainPageBar"; }

  // A white icon of the bar's size.
  static std::shared_ptr<const platform::graphics::Image> barIcon(const std::string& name);

  platform::ui::NavigationBar* navigationBar() const;
  void refreshBar();
  void showTitle();
  void setupBarButtonItems();
  void setupRightBarButtonItems();
  // The session setup button's fade while scrolling: p from 0 (main page) to -1 (setup page).
  void fadeSessionSetupButton(double p);

  void startPauseAnimationForTrigger(std::uint64_t trigger);
  void changeNavigationBarColor();
  void stopPauseAnimation();
  // The pulse's next colour step, `delay` seconds from now.
  void schedulePauseColorStep(double delay);
  // Fades the bar's title view out (after `delay`), puts `next` in its place and fades it in;
  // then runs `shown`.
  void crossFadeTitleView(std::shared_ptr<platform::ui::View> next,
                          double delay,
                          std::function<void()> shown);
  bool isPauseAnimationRunning() const { return pauseTimer_ != nullptr; }

  const std::shared_ptr<platform::ui::BarButtonItem>& leftBarButtonItem() const {
    return leftBarButtonItem_;
  }
  const std::shared_ptr<platform::ui::Button>& sessionSetupButton() const {
    return sessionSetupButton_;
  }
  std::shared_ptr<platform::ui::BarButtonItem> sessionSetupBarButtonItem;
  std::shared_ptr<platform::ui::ImageView> navigationBarTitleImageView;

 private:
  static std::shared_ptr<const platform::graphics::Image> sportTypeIcon();

  std::weak_ptr<VXMainPageViewController> page_;
  bool navBarColorLight_ = false;
  std::shared_ptr<platform::Timer> pauseTimer_;
  std::shared_ptr<platform::ui::BarButtonItem> leftBarButtonItem_;
  std::shared_ptr<platform::ui::Button> sessionSetupButton_;
  std::shared_ptr<platform::ui::Label> pauseLabel_;
};
