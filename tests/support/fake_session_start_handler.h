#pragma once

#include <memory>
#include <vector>

#include "src/screens/common/vx_session_start_handler_interface.h"

namespace kv::test {

// The session start handler as the workout screens see it: a selected workout the test sets,
// and the sessions handed over for ghost runs.
class FakeSessionStartHandler : public VXSessionStartHandlerInterface {
 public:
  std::shared_ptr<VXDatabaseWorkout> selectedWorkout() const override { return selected; }
  void createAndSelectGhostRunWorkoutBasedOnSession(
      const std::shared_ptr<VXDatabaseSession>& session) override {
    ghostRunSessions.push_back(session);
  }

  std::shared_ptr<VXDatabaseWorkout> selected;
  std::vector<std::shared_ptr<VXDatabaseSession>> ghostRunSessions;
};

}  // namespace kv::test
