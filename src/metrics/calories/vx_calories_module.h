#pragma once

#include <cstdint>
#include <memory>

#include "src/session/vx_session_aware_object.h"
#include "src/user/vx_user_module.h"

class VXDatabaseSession;
class VXDatabaseUser;

// Posted asynchronously on the main queue when the running session's calories change; user
// object: the new kilocalories (an integer).
inline constexpr const char* kNotifySessionCaloriesChanged = "kNotifySessionCaloriesChanged";

// Keeps the running session's calories current on every tick of the session clock. They never
// fall during a session, even when the average speed drops. Main thread.
class VXCaloriesModule : public VXSessionAwareObject {
  VX_MODULE(VXCaloriesModule, VX_DEPENDENCY(userModule))

 public:
  VXCaloriesModule() = default;
  ~VXCaloriesModule() override;

  std::weak_ptr<VXUserModule> userModule;

  void frameworkDidFinishStartup() override;

  // The highest value computed for the running session.
  std::int64_t calculatedCalories() const { return calculatedCalories_; }
  void setCalculatedCalories(std::int64_t kcal) { calculatedCalories_ = kcal; }

  // From the session's average speed and duration and the user's weight and sex; 0 without
  // session or user.
  std::int64_t caloriesForSession(const std::shared_ptr<VXDatabaseSession>& session,
                                  const std::shared_ptr<VXDatabaseUser>& user);
  // Never below the last result for the running session.
  std::int64_t caloriesForActiveSession(const std::shared_ptr<VXDatabaseSession>& session,
                                        const std::shared_ptr<VXDatabaseUser>& user);
  // Writes the current session's calories (unsaved), announcing a change.
  void updateCaloriesOfCurrentSession();

  void sessionDidStart(const platform::Notification& n) override;
  void sessionDidResumeOld(const platform::Notification& n) override;
  void sessionWillStop(const platform::Notification& n) override;

 private:
  std::shared_ptr<VXDatabaseUser> currentUser() const;

  std::int64_t calculatedCalories_ = 0;
};
