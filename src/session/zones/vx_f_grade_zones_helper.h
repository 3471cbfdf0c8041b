#pragma once

#include <limits>

#include "src/framework/settings/vx_settings.h"
#include "src/session/zones/vx_f_base_zones_helper.h"

// Grade zone types.
enum : int {
  VXGradeZoneTypeInvalid = -1337,
  VXGradeZoneTypeDownward = 0,
  VXGradeZoneTypeFlat = 1,
  VXGradeZoneTypeUpward = 2,
};

// Sorts a grade in degrees into downward, flat and upward terrain; the flat band comes from
// the settings (0 stands for the default of ±2°).
class VXFGradeZonesHelper : public VXFBaseZonesHelper {
 public:
  VXFGradeZonesHelper();

  static float downwardGradeZoneBorderLow() { return -90.0f; }
  static float upwardGradeZoneBorderHigh() { return 90.0f; }
  static float defaultFlatGradeZoneBorderLow();
  static float defaultFlatGradeZoneBorderHigh();
  // From the settings on every call.
  static int gradeZoneTypeForGradeWithSettings(float grade);

  float flatGradeZoneBorderLow();
  float flatGradeZoneBorderHigh();
  void setFlatGradeZoneBorderLow(float degrees) { flatLow_ = degrees; }
  void setFlatGradeZoneBorderHigh(float degrees) { flatHigh_ = degrees; }
  void flatGradeZoneBorderLowChanged();
  void flatGradeZoneBorderHighChanged();
  int gradeZoneTypeForGrade(float grade);

 private:
  float flatLow_ = 0;  // 0: not yet taken from the settings
  float flatHigh_ = 0;
  VXSettingsObserverToken lowObserver_;
  VXSettingsObserverToken highObserver_;
};

// One grade zone's totals of a session.
struct VXGradeZoneData {
  int zoneType = VXGradeZoneTypeInvalid;
  float average = -1.0f;
  float min = std::numeric_limits<float>::max();
  float max = -std::numeric_limits<float>::max();
  float distance = 0;
  int duration = 0;

  bool isValid() const {
    return min != std::numeric_limits<float>::max() && max != -std::numeric_limits<float>::max() &&
           average >= 0 && zoneType != VXGradeZoneTypeInvalid && distance > 0 && duration > 0;
  }
};

struct VXGradeData {
  VXGradeZoneData downwardZone{VXGradeZoneTypeDownward};
  VXGradeZoneData flatZone{VXGradeZoneTypeFlat};
  VXGradeZoneData upwardZone{VXGradeZoneTypeUpward};
};
