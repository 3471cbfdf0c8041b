#pragma once

#include <vector>

// What the map screen is used for.
enum VXMapUsage : int {
  kVXMapUsageLiveSession = 0,
  kVXMapUsageSessionDetail = 1,
  kVXMapUsageRouteDetail = 2,
};

// Option tags of the option bar.
enum VXMapOptionTag : int {
  kVXMapOptionDistanceMarkers = 0,
  kVXMapOptionZoomState = 1,
  kVXMapOptionMapType = 2,
  kVXMapOptionColoredTrace = 3,
  kVXMapOptionCenterTrace = 4,
};

// The choices a map screen offers and the ones made: the option buttons of its usage, the map
// types and colored-trace types it lists, and the chosen ones, kept in the settings so that the
// next map opens the same way.
class VXMapOptionsModel {
 public:
  explicit VXMapOptionsModel(int usage);

  int usage() const { return usage_; }
  // The option bar's buttons, left to right.
  const std::vector<int>& barTags() const { return barTags_; }
  int mapType() const { return mapType_; }
  int coloredTraceType() const { return coloredTraceType_; }
  const std::vector<int>& supportedMapTypes() const { return supportedMapTypes_; }
  const std::vector<int>& supportedColoredTraceTypes() const { return supportedColoredTraceTypes_; }
  bool coloredTraceAllowed() const { return coloredTraceAllowed_; }
  void setColoredTraceAllowed(bool allowed) { coloredTraceAllowed_ = allowed; }
  bool coloredTraceShown() const { return coloredTraceShown_; }
  void setColoredTraceShown(bool shown) { coloredTraceShown_ = shown; }

  // Offers only the colored traces a session can show: none without locations, no heart rate
  // without heart rates; a stored choice not offered falls back to the default.
  void adoptSession(bool hasLocations, bool heartRateAvailable);
  // Stores a new map type and tells every map; false when it is the one in use.
  bool chooseMapType(int type);
  // Stores a new colored-trace type; false when it is the one in use.
  bool chooseColoredTraceType(int type);
  // Free, follow, follow with heading, and round again; stored.
  static int advanceZoomState();
  // Turns the distance markers on or off; stored. Returns whether they show.
  static bool toggleDistanceMarkers();

 private:
  int usage_;
  std::vector<int> barTags_;
  int mapType_ = 0;
  int coloredTraceType_ = 0;
  std::vector<int> supportedMapTypes_;
  std::vector<int> supportedColoredTraceTypes_;
  // Whether the colored-trace list was set for this screen (the live map has none).
  bool coloredTraceListSet_ = false;
  bool coloredTraceAllowed_ = false;
  bool coloredTraceShown_ = false;
};
