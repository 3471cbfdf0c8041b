#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/date.h"
#include "src/screens/history/vx_manual_activity_values.h"

class VXDatabaseSession;

// The values of an activity entered by hand, written into its session as the user picks them:
// the calories are estimated from duration, distance and the user's weight until typed, and the
// start follows the duration (the activity ends now) until picked. A picked start or typed
// calories stay.
class VXManualActivityForm {
 public:
  using Tag = VXManualActivityValues::Tag;
  static constexpr std::int32_t kInitialDuration = 3600000;

  // An hour of the sport type ending at now, its calories estimated.
  VXManualActivityForm(std::shared_ptr<VXDatabaseSession> session,
                       std::int64_t sportType,
                       platform::Date now);

  // Told of a value the form worked out itself (the estimate, the following start).
  void setDerivedValueChanged(std::function<void(Tag)> changed) { changed_ = std::move(changed); }

  // A turned wheel: the duration in ms, the distance in m, the calories.
  void setDuration(std::int32_t ms);
  void setDistance(float metres);
  void setCalories(std::int32_t kcal);
  void setStart(platform::Date date);
  // The value a closing picker shows, kept as it stands: nothing follows it and nothing is
  // marked as set by hand. The start is in seconds since 1970.
  void keepShownValue(Tag tag, double value);
  // A new sport type; the distance goes where it means nothing for the sport.
  void setSportType(std::int64_t sportType);
  // The calories again from duration, distance and the user, unless typed.
  void estimateCalories();

  // Why the entry cannot go on at this moment (Unix ms), in the user's language; none when it can.
  std::optional<std::string> problem(std::int64_t nowMillis) const;

  const std::shared_ptr<VXDatabaseSession>& session() const { return session_; }
  VXManualActivityValues::Entry entry() const;
  bool startTimeChanged() const { return startTimeChanged_; }
  bool caloriesManuallyEntered() const { return caloriesManuallyEntered_; }
  bool distanceIrrelevant() const { return distanceIrrelevant_; }

 private:
  void setStartMillis(std::int64_t start);
  void followDuration();
  void changed(Tag tag) const;

  std::shared_ptr<VXDatabaseSession> session_;
  std::function<void(Tag)> changed_;
  bool startTimeChanged_ = false;
  bool caloriesManuallyEntered_ = false;
  bool distanceIrrelevant_ = false;
};
