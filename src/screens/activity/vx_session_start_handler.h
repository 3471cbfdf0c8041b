#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"
#include "src/screens/common/vx_session_start_handler_interface.h"
#include "src/session/vx_session_start_parameters.h"
#include "src/voice/screens/vx_music_screen_services.h"

class VXDatabaseSession;
class VXDatabaseWorkout;

namespace platform::ui {
class AlertView;
}

// Posted (no object) whenever a choice for the next session changed.
inline constexpr const char* kNotifySessionStartParametersChanged =
    "kNotifySessionStartParametersChanged";

// Holds what the user chose for the next session and turns it, with the settings, into a
// session start: with the countdown (startSession) or at once (forceStartSession). Choosers
// post selection notifications; the handler keeps the choice in the one parameters object the
// session module also runs with. Main thread, except the ghost-run build.
class VXSessionStartHandler : public platform::Object,
                              public VXMusicSessionStartChoices,
                              public VXSessionStartHandlerInterface {
 public:
  static std::shared_ptr<VXSessionStartHandler> sharedInstance();
  // Tests: forgets the shared handler (its observers go with it).
  static void resetSharedInstanceForTesting();

  VXSessionStartHandler();
  ~VXSessionStartHandler() override;

  const std::shared_ptr<VXSessionStartParameters>& startParameters() const {
    return startParameters_;
  }
  const std::optional<std::string>& currentConfigurationTitle() const {
    return currentConfigurationTitle_;
  }

  // Both are refused (refuseStartWhenStoreUnavailable) while a store the recording writes is
  // not open.
  void startSession();
  void forceStartSession();
  // When a store a recording writes did not open at start, tells the user so (naming the file
  // and what can be done) and returns true: no session may start, nor a countdown before it.
  bool refuseStartWhenStoreUnavailable();
  void setSelectedWorkoutForWorkoutKey(const std::optional<std::string>& key);
  void sendStartParamtersChangedNotification();
  void updateCurrentConfigTitle();

  void notifySessionDidReset();
  void notifySessionDidStart();
  void notifyRouteSelected(const platform::Notification& n);
  void notifyStoryRunSelected(const platform::Notification& n);
  void notifyWorkoutSelected(const platform::Notification& n);
  void notifyUserDidChange();

  // VXSessionStartHandlerInterface. Ghost runs: the workout arrives later through
  // kNotifySessionStartParameterWorkoutSelected.
  std::shared_ptr<VXDatabaseWorkout> selectedWorkout() const override;
  void createAndSelectGhostRunWorkoutBasedOnSession(
      const std::shared_ptr<VXDatabaseSession>& session) override;
  void loadTraceForSession(const std::shared_ptr<VXDatabaseSession>& session);
  void createAndSelectGhostRunWorkoutInBackgroundBasedOnSession(
      const std::shared_ptr<VXDatabaseSession>& session);
  std::optional<std::string> selectedGhostRunSessionObjectId() const;
  void setSelectedGhostRunSessionObjectId(std::optional<std::string> id);
  std::optional<std::string> selectedGhostRunWorkoutObjectId() const;
  void setSelectedGhostRunWorkoutObjectId(std::optional<std::string> id);

  // VXMusicSessionStartChoices.
  std::optional<std::string> selectedStoryRunTitle() const override;

 private:
  void registerNotifications();
  void copySettingsIntoParameters();
  // Deletes a ghost-run workout unless a session ran with it.
  static void deleteGhostRunWorkout(const std::shared_ptr<VXDatabaseWorkout>& workout);

  std::shared_ptr<VXSessionStartParameters> startParameters_;
  std::optional<std::string> currentConfigurationTitle_;
  mutable std::mutex ghostRunIdsMutex_;
  std::optional<std::string> selectedGhostRunSessionObjectId_;
  std::optional<std::string> selectedGhostRunWorkoutObjectId_;
  std::vector<platform::ObserverToken> observers_;
  std::shared_ptr<platform::ui::AlertView> startRefusedAlert_;
};
