#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "platform/ui/controls/button.h"
#include "src/screens/login/vx_tryout_view_controller.h"

class VXLoginStrategy;

inline constexpr const char* kUserDefaultsDidSeeAdvantagesAlready = "kUserDefaultsDidSeeAdvantages";

// The start screen's advantage pages and the bar button that leads through them: Next, until
// the last page or for a user who saw them before, then Skip into the app. The terms line under
// the last page opens the terms over the parent.
class VXStartScreenTryoutPages : public platform::Object, public VXTryoutViewControllerDelegate {
 public:
  // The strategy's pages, or nullptr when it has none.
  static std::shared_ptr<VXStartScreenTryoutPages> pagesOf(VXLoginStrategy* strategy);
  explicit VXStartScreenTryoutPages(std::shared_ptr<VXTryoutViewController> pager);

  // Puts the pager into the holder as the parent's child, with its bar button.
  void attach(platform::ui::ViewController& parent,
              platform::ui::View* holder,
              std::weak_ptr<platform::ui::Button> rightButton);
  // Keeps the pager's view filling its holder.
  void fit(platform::ui::View& holder);
  const std::shared_ptr<VXTryoutViewController>& pager() const { return pager_; }
  std::optional<std::string> lastVisibleTrackLabel() const;

  void onSkipButton();
  void onNextButton();
  void updateRightButtonShowingLastAdvantage(bool lastShown);
  void tryoutViewDidScrollToLastView(VXTryoutViewController& pager, bool last) override;
  void showTermsOfServiceOnTryoutViewController(VXTryoutViewController& pager) override;

  // Skip: into the app without an account.
  std::function<void()> skipped;

 private:
  std::shared_ptr<VXTryoutViewController> pager_;
  std::weak_ptr<platform::ui::ViewController> parent_;
  std::weak_ptr<platform::ui::Button> rightButton_;
  int rightButtonActionToken_ = -1;
};
