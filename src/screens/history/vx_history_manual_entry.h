#pragma once

#include <functional>
#include <memory>

#include "platform/ui/navigation_controller.h"
#include "src/screens/history/vx_manual_activity_view_controller.h"
#include "src/screens/sessiondetail/vx_after_session_view_controller.h"

class VXDatabaseSession;

// Entering a session by hand over the history: the activity chooser in a navigation of its
// own, then the new session's annotation screen. When that closes, the history is shown again
// and told through finished.
class VXHistoryManualEntry : public platform::Object,
                             public VXManualActivityViewControllerDelegate,
                             public VXAfterSessionViewControllerDelegate {
 public:
  VXHistoryManualEntry(std::weak_ptr<platform::ui::ViewController> history,
                       std::function<void()> finished);

  void start();
  // Cancels the entry and closes the chooser.
  void dismiss();
  const std::shared_ptr<platform::ui::NavigationController>& navigationController() const {
    return navigation_;
  }

  void manualActivityChooserDidFinishWithSession(
      VXManualActivityViewController& screen,
      const std::shared_ptr<VXDatabaseSession>& session) override;
  void afterSessionScreenClosedWithSession(VXAfterSessionViewController& screen,
                                           const std::shared_ptr<VXDatabaseSession>& session,
                                           std::function<void()> completion) override;

 private:
  void presentModal(const std::shared_ptr<platform::ui::ViewController>& controller);
  void closeModal(const std::shared_ptr<platform::ui::ViewController>& controller,
                  std::function<void()> completion);

  std::weak_ptr<platform::ui::ViewController> history_;
  std::function<void()> finished_;
  std::shared_ptr<platform::ui::NavigationController> navigation_;
  std::shared_ptr<VXDatabaseSession> session_;
};
