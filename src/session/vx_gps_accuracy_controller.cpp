/*
 * Valid and invalid fixes both feed one classifier, which keeps a class and the upper bound behind
 * it and announces a change of class. Valid notifications carry a stored location and invalid ones
 * a raw fix, hence the two ways of reading the accuracy.
 */
#include "src/session/vx_gps_accuracy_controller.h"

#include <cmath>

#include "platform/location/location.h"
#include "src/database/traces/vx_database_trace_points.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/session/vx_gps_notifications.h"
#include "src/session/vx_session_settings.h"

VXGPSAccuracyController::VXGPSAccuracyController() {
  notifications::addObserver(this, kNotifyGpsDataValid, [this](const platform::Notification& n) {
    if (auto location = notifications::userObject(n).asObjectOf<VXDatabaseLocation>())
      updateAccuracyState(location->gpsHorizontalAccuracy());
  });
  notifications::addObserver(this, kNotifyGpsDataInvalid, [this](const platform::Notification& n) {
    if (auto fix = platform::locationFromValue(notifications::userObject(n)))
      updateAccuracyState(static_cast<float>(fix->horizontalAccuracy));
  });
}

VXGPSAccuracyController::~VXGPSAccuracyController() {
  notifications::removeObserver(this);
}

void VXGPSAccuracyController::updateAccuracyState(float x) {
  const auto settings = VXSettings::settings();
  // Clamped at 0 first, because a negative setting would turn into a huge unsigned bound.
  const auto good =
      static_cast<std::uint64_t>(std::max(0, settings->get(settings::goodGPSAccuracy)));
  const auto max =
      static_cast<std::uint64_t>(std::max(0, settings->get(settings::maxValidGPSAccuracy)));
  const std::uint64_t before = currentAccuracy_;
  // Stays at 16000 for an unusable accuracy and for one beyond the maximum.
  std::uint64_t cls = 16000;
  std::uint64_t bound = 16000;
  // A fix without a usable accuracy tells nothing of the signal: it is no signal, not the best.
  if (!(x > 0) || !std::isfinite(x)) {
  } else if (x < 20) {
    cls = bound = 20;
  } else if (x < 50) {
    cls = bound = 50;
  } else if (x < static_cast<float>(good)) {
    // The class is fixed while the bound follows the setting: with good set to 90, an accuracy of
    // 85 gives class 80 and bound 90.
    cls = 80;
    bound = good;
  } else if (x <= static_cast<float>(max)) {
    cls = 163;
    bound = max;
  }
  // Compares bounds, so a changed setting is taken over even when the class stays the same and
  // nothing is posted.
  if (currentInternalAccuracy_ == bound)
    return;
  currentInternalAccuracy_ = bound;
  currentAccuracy_ = cls;
  if (cls != before)
    notifications::postNotificationName(kNotifyGPSAccuracyChanged, sharedAs<platform::Object>(),
                                        platform::Value(cls));
}
