#pragma once

#include <memory>

#include "platform/ui/controls/alert_view.h"

// Sessions recorded before anyone signed in belong to the local user. After a sign-in the
// history asks once whether they are the new user's; a yes moves them over and syncs.
class VXHistoryUnboundSessionsPrompt : public platform::Object,
                                       public platform::ui::AlertViewDelegate {
 public:
  // Asks when the local user has sessions; does nothing otherwise.
  void checkForUnboundedSessions();
  void alertViewDidDismissWithButtonIndex(platform::ui::AlertView& alert, int buttonIndex) override;

 private:
  std::shared_ptr<platform::ui::AlertView> alert_;
};
