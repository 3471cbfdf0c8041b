/*
 * Sorts a grade into terrain types by comparing it with the two borders of a flat band inside the
 * range from -90 to 90 degrees. The static path reads the borders from the settings on every call,
 * while an object caches them, accepts its own values through setters and is told of changed
 * settings by observers.
 */
#include "src/session/zones/vx_f_grade_zones_helper.h"

#include "src/framework/appsettings/vx_shared_settings.h"

namespace {

// Tested in this order, so a grade that is not a number ends as invalid.
int classify(float grade, float flatLow, float flatHigh) {
  if (grade < VXFGradeZonesHelper::downwardGradeZoneBorderLow())
    return VXGradeZoneTypeInvalid;
  // A border belongs to the zone above it: with a band from -2 to 2, -2 is flat and 2 is upward.
  // The outer limit of 90 still counts as upward.
  if (grade < flatLow)
    return VXGradeZoneTypeDownward;
  if (grade < flatHigh)
    return VXGradeZoneTypeFlat;
  if (grade <= VXFGradeZonesHelper::upwardGradeZoneBorderHigh())
    return VXGradeZoneTypeUpward;
  return VXGradeZoneTypeInvalid;
}

}  // namespace

VXFGradeZonesHelper::VXFGradeZonesHelper() {
  auto settings = VXSettings::settings();
  lowObserver_ = settings->addObserverForSetting(
      settings::flatGradeZoneBorderLow,
      std::function<void()>([this] { flatGradeZoneBorderLowChanged(); }));
  highObserver_ = settings->addObserverForSetting(
      settings::flatGradeZoneBorderHigh,
      std::function<void()>([this] { flatGradeZoneBorderHighChanged(); }));
}

float VXFGradeZonesHelper::defaultFlatGradeZoneBorderLow() {
  const float value = VXSettings::settings()->get(settings::flatGradeZoneBorderLow);
  return value == 0 ? -2.0f : value;
}

float VXFGradeZonesHelper::defaultFlatGradeZoneBorderHigh() {
  const float value = VXSettings::settings()->get(settings::flatGradeZoneBorderHigh);
  return value == 0 ? 2.0f : value;
}

int VXFGradeZonesHelper::gradeZoneTypeForGradeWithSettings(float grade) {
  return classify(grade, defaultFlatGradeZoneBorderLow(), defaultFlatGradeZoneBorderHigh());
}

float VXFGradeZonesHelper::flatGradeZoneBorderLow() {
  if (flatLow_ == 0)
    flatLow_ = defaultFlatGradeZoneBorderLow();
  return flatLow_;
}

float VXFGradeZonesHelper::flatGradeZoneBorderHigh() {
  if (flatHigh_ == 0)
    flatHigh_ = defaultFlatGradeZoneBorderHigh();
  return flatHigh_;
}

void VXFGradeZonesHelper::flatGradeZoneBorderLowChanged() {
  // The raw setting is cached and replaces a border set by hand. If it is 0, the next getter call
  // finds the cache unfilled and fetches the default.
  flatLow_ = VXSettings::settings()->get(settings::flatGradeZoneBorderLow);
}

void VXFGradeZonesHelper::flatGradeZoneBorderHighChanged() {
  flatHigh_ = VXSettings::settings()->get(settings::flatGradeZoneBorderHigh);
}

int VXFGradeZonesHelper::gradeZoneTypeForGrade(float grade) {
  return classify(grade, flatGradeZoneBorderLow(), flatGradeZoneBorderHigh());
}
