#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class VXDatabaseSession;

// What the user gives a finished session on the after-session screen while editing it: read
// from the session when the screen opens, written back when Done stores it.
struct VXAfterSessionAnnotation {
  std::int64_t feeling = 0;
  std::int64_t surface = 0;
  std::int64_t weather = 0;
  double avgHeartRate = 0;
  double maxHeartRate = 0;
  std::optional<double> temperature;
  std::optional<std::string> note;
  // A new temperature changes how much the user sweated.
  bool shouldRecalculateDehydration = false;

  // Takes every value from the session, so a second visit keeps what the first one stored.
  void readFromSession(VXDatabaseSession& session);
  // Writes the values, marks the session for upload and saves it; a session entered by hand
  // joins the user's list. False when the session could not be read or saved.
  bool writeToSession(const std::shared_ptr<VXDatabaseSession>& session) const;
};
