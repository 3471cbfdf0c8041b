/*
 * Holds what a map screen offers and what is chosen, with the settings as the lasting store behind
 * it. The constructor reads the stored choices and picks buttons and lists by usage; adoptSession
 * then narrows the colored traces to what the session has, and the choose methods write later
 * changes back. The zoom state and the distance markers are not cached here but read from the
 * settings at each change.
 */
#include "src/maps/controller/vx_map_options_model.h"

#include <algorithm>
#include <cstdint>

#include "src/framework/common/vx_notification_helpers.h"
#include "src/maps/coloredtraces/vx_u_map_colored_trace_calculator.h"
#include "src/maps/vx_map_view_settings.h"
#include "src/maps/vx_u_map_types.h"

VXMapOptionsModel::VXMapOptionsModel(int usage) : usage_(usage) {
  // The default goes in before the reads below, so that a missing stored choice yields it.
  VXSettings::defaults()->set(settings::currentColoredTraceType, kVXDefaultColoredTraceType);
  auto s = VXSettings::settings();
  mapType_ = s->get(settings::currentMapSourceType);
  coloredTraceType_ = s->get(settings::currentColoredTraceType);
  switch (usage) {
    case kVXMapUsageLiveSession:
      barTags_ = {kVXMapOptionDistanceMarkers, kVXMapOptionZoomState, kVXMapOptionMapType};
      break;
    case kVXMapUsageSessionDetail:
      barTags_ = {kVXMapOptionColoredTrace, kVXMapOptionDistanceMarkers, kVXMapOptionCenterTrace,
                  kVXMapOptionMapType};
      break;
    case kVXMapUsageRouteDetail:
      barTags_ = {kVXMapOptionDistanceMarkers, kVXMapOptionCenterTrace, kVXMapOptionMapType};
      break;
    // An unknown usage keeps the stored choices but offers no buttons and no lists.
    default:
      return;
  }
  supportedMapTypes_ = {0, 1, 2, 4};
  if (usage != kVXMapUsageLiveSession) {
    supportedColoredTraceTypes_ = {0, 1, 2, 3, 4, 5};
    coloredTraceListSet_ = true;
  }
}

void VXMapOptionsModel::adoptSession(bool hasLocations, bool heartRateAvailable) {
  if (hasLocations) {
    if (!heartRateAvailable)
      std::erase(supportedColoredTraceTypes_, int(kVXColoredTraceHeartRate));
  } else {
    supportedColoredTraceTypes_ = {0};
    coloredTraceListSet_ = true;
    coloredTraceType_ = 0;
  }
  const auto& offered = supportedColoredTraceTypes_;
  // With heart rate stored but not offered, the choice becomes the default here. Only the member
  // changes, so the stored preference survives for the next session.
  if (!coloredTraceListSet_ ||
      std::find(offered.begin(), offered.end(), coloredTraceType_) == offered.end())
    coloredTraceType_ = kVXDefaultColoredTraceType;
}

bool VXMapOptionsModel::chooseMapType(int type) {
  if (type == mapType_)
    return false;
  mapType_ = type;
  // Stored before the notification goes out, so an observer that reads the settings finds the new
  // type.
  VXSettings::settings()->set(settings::currentMapSourceType, type);
  notifications::postNotificationName(kNotifyMapSourceTypeChanged,
                                      platform::Value(std::int64_t(type)));
  return true;
}

bool VXMapOptionsModel::chooseColoredTraceType(int type) {
  if (type == coloredTraceType_)
    return false;
  coloredTraceType_ = type;
  VXSettings::settings()->set(settings::currentColoredTraceType, type);
  return true;
}

int VXMapOptionsModel::advanceZoomState() {
  int state = VXSettings::settings()->get(settings::currentMapZoomState).intValue();
  // The comparison with >= also brings a stored value above the last state back to free.
  int next = state >= kVXUMapZoomStateFollowWithHeading ? kVXUMapZoomStateFree : state + 1;
  VXSettings::settings()->set(settings::currentMapZoomState, platform::Value(next));
  return next;
}

bool VXMapOptionsModel::toggleDistanceMarkers() {
  bool show = !VXSettings::settings()->get(settings::mapMarkersEnabled);
  VXSettings::settings()->set(settings::mapMarkersEnabled, show);
  return show;
}
