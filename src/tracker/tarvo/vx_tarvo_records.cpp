/*
 * Implements the behaviour of the tracker records: moving an instant onto the tracker's local
 * clock, filling in defaults, describing records as text and converting live values for viewer
 * mode. The viewer setters take metres, seconds and metres per second and store rounded or split
 * display values. The raw input is not kept, so the stored numbers cannot be converted again
 * without loss.
 */
#include "src/tracker/tarvo/vx_tarvo_records.h"

#include <cmath>
#include <cstdio>

#include "src/framework/units/vx_unit_converter.h"

// Stores local seconds by adding the offset, which timeIntervalSince1970() subtracts again. UTC
// 1000 with offset 3600 is stored as 4600 and read back as 1000.
std::shared_ptr<VXTarvoDate> VXTarvoDate::dateWithUTCDate(platform::Date date,
                                                          std::int64_t secondsFromGMT) {
  auto result = std::make_shared<VXTarvoDate>();
  result->secondsFromGMT = secondsFromGMT;
  result->tarvoTimeIntervalSince1970 =
      date.timeIntervalSince1970() + static_cast<double>(secondsFromGMT);
  return result;
}

// Falls back to GMT when no zone can be made for the offset. Converted instants are unaffected,
// because they use secondsFromGMT directly.
platform::TimeZone VXTarvoDate::timeZone() const {
  return platform::TimeZone::forSecondsFromGMT(static_cast<int>(secondsFromGMT))
      .value_or(platform::TimeZone::gmt());
}

std::string VXTarvoDate::description() const {
  char hours[32];
  // Prints the offset as decimal hours, not hours and minutes: 20700 seconds gives 5.75.
  std::snprintf(hours, sizeof hours, "%.2f",
                static_cast<double>(static_cast<float>(secondsFromGMT) / 60.0f / 60.0f));
  return "VXTarvoDate <" + platform::Date(timeIntervalSince1970()).description() +
         " (Timezone: " + hours + " hrs)>";
}

VXTarvoUser VXTarvoUser::defaultTarvoUser() {
  VXTarvoUser user;
  user.height = 172;
  user.weight = 72;
  user.gender = 0;
  // 19 years with 5 leap days make 6940 days of 86400 seconds.
  user.birthday = platform::Date(599616000.0);  // 1989-01-01 00:00:00 UTC
  user.strideLength = 0;
  user.dailyGoalInSteps = 8000;
  return user;
}

std::string VXTarvoUser::description() const {
  return "VXTarvoUser <" + std::to_string(height) + " cm / " + std::to_string(weight) + " kg / " +
         (gender == 0 ? "Male" : "Female") + " / Stride: " + std::to_string(strideLength) +
         " cm / Goal: " + std::to_string(dailyGoalInSteps) + " steps / " +
         (birthday ? birthday->description() : std::string("(null)")) + ">";
}

std::string VXTarvoOffsetData::description() const {
  return "VXTarvoOffsetData <Steps: " + std::to_string(stepsOffset) +
         " / Calories: " + std::to_string(caloriesOffset) +
         " / Distance: " + std::to_string(distanceOffset) +
         " / Active Min: " + std::to_string(activeMinutesOffset) + ">";
}

VXTarvoClearData VXTarvoClearData::defaultClearData() {
  VXTarvoClearData clear;
  clear.clearActivityData = false;
  // Together with the false flag above, this selects activity data except today's.
  clear.clearActivityDataWithoutToday = true;
  clear.clearSleepData = true;
  clear.clearHappyData = true;
  clear.clearStepData = true;
  clear.clearTemperatureData = true;
  clear.clearAmbientData = true;
  // An engaged zero, which differs from the empty optional of a default-constructed record.
  clear.keepRecentMinutes = 0;
  return clear;
}

namespace {

// Halves away from zero, in single precision as the tracker's app computed it.
float nearest(float x) {
  return std::round(x);
}

// Inverts speed into seconds per kilometre or mile, then splits it. At 2.5 m/s metric, 0.4 s per
// metre becomes 400 s, stored as 6 min 40 s.
void splitPace(float metresPerSecond,
               bool metric,
               std::int64_t& minutes,
               std::int64_t& seconds) {
  // Standing still gives a pace of 0:00 instead of a division by zero, whose infinity could not be
  // cast to an integer.
  float perMetre = metresPerSecond == 0.0f ? 0.0f : 1.0f / metresPerSecond;
  float pace = metric ? perMetre * 1000.0f : VXUnitConverter::pacePerMeterToPacePerMile(perMetre);
  minutes = static_cast<std::int64_t>(std::floor(pace / 60.0f));
  // Drops the fraction so that seconds stay below 60: 359.9 gives 5 min 59 s, not 5 min 60 s.
  seconds = static_cast<std::int64_t>(pace) % 60;
}

// Rounds to one decimal after converting, so 10.04 becomes 10.0.
float convertSpeed(float metresPerSecond, bool metric) {
  float speed = metric ? metresPerSecond * VXUnitConverter::mpsToKph(1.0f)
                       : metresPerSecond * VXUnitConverter::mpsToMph(1.0f);
  return nearest(speed * 10.0f) / 10.0f;
}

}  // namespace

// Keeps two decimals: 1234 m in metric becomes 1.23. Call it again after changing isMetric, or the
// old unit's number remains.
void VXTarvoViewerData::setDistance(float metres) {
  float v = isMetric ? metres / 1000.0f : VXUnitConverter::meterToMiles(metres);
  distance = nearest(v * 100.0f) / 100.0f;
}

// 3725 seconds become 1 h, 2 min and 5 s.
void VXTarvoViewerData::setDuration(std::int32_t seconds) {
  durationHours = static_cast<std::int64_t>(std::floor(static_cast<double>(seconds) / 3600.0));
  durationMinutes = (seconds - durationHours * 3600) / 60;
  durationSeconds = seconds % 60;
}

void VXTarvoViewerData::setCurrentSpeed(float metresPerSecond) {
  currentSpeed = convertSpeed(metresPerSecond, isMetric);
  // Pace comes from the raw speed, so the rounding of currentSpeed does not affect it.
  splitPace(metresPerSecond, isMetric, currentPaceMinutes, currentPaceSeconds);
}

void VXTarvoViewerData::setAverageSpeed(float metresPerSecond) {
  averageSpeed = convertSpeed(metresPerSecond, isMetric);
  splitPace(metresPerSecond, isMetric, averagePaceMinutes, averagePaceSeconds);
}
