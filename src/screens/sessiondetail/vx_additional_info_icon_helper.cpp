/*
 * Translates between stored annotation codes and the order in which options are offered, and
 * derives image names and texts from the codes. One row table per kind drives both directions: a
 * search gives the index of a code, and an array access gives the code at an index. The lists for
 * the option views walk the same tables, so position i in each list belongs to option index i.
 * Texts go through sessionDetailLocalized, except the fixed one for weather code 0.
 */
#include "src/screens/sessiondetail/vx_additional_info_icon_helper.h"

#include <array>

#include "platform/graphics/image.h"
#include "src/framework/localization/vx_localization.h"

namespace {

using AnnotationRow = std::array<std::int64_t, 5>;

// Option index -> code; the rows read left to right as the user sees them.
constexpr AnnotationRow kFeelingRow = {1, 5, 2, 3, 4};
// Each row must hold every code from 1 to 5 exactly once. A missing code could not be found by the
// search, and one outside that range would index past the name arrays further down.
constexpr AnnotationRow kSurfaceRow = {1, 4, 2, 3, 5};
constexpr AnnotationRow kWeatherRow = {1, 2, 3, 4, 5};

// Code 5 in the feeling row gives index 1. Code 0 is in no row, so a value that is not set gives
// -1, as does any unknown code.
std::int64_t annotationIndexOf(const AnnotationRow& row, std::int64_t code) {
  for (size_t i = 0; i < row.size(); ++i)
    if (row[i] == code)
      return static_cast<std::int64_t>(i);
  return -1;
}

// An index outside the row gives 0, the code for not set. The -1 of the search above therefore
// turns back into 0 instead of reading outside the array.
std::int64_t annotationCodeAt(const AnnotationRow& row, std::int64_t index) {
  return index >= 0 && index < static_cast<std::int64_t>(row.size())
             ? row[static_cast<size_t>(index)]
             : 0;
}

// A value the session does not have is drawn as not set, never as one of the choices.
constexpr const char* kUnsetImageName = "ic_annotation_unset_multi";

std::string annotationImageName(const char* stem,
                                const char* unsetName,
                                std::int64_t code,
                                bool selected) {
  // The unset image has a single form, so selected has no effect for code 0. Otherwise weather
  // code 3 becomes "ic_weather_3", or "ic_weather_3_multi" when selected.
  if (code == 0)
    return unsetName;
  return std::string(stem) + std::to_string(code) + (selected ? "_multi" : "");
}

// The naming function is passed as a plain pointer, which works because the helper's methods are
// static. The names come out in row order, not in code order.
std::vector<std::string> annotationImageNames(const AnnotationRow& row,
                                              std::string (*name)(std::int64_t, bool),
                                              bool selected) {
  std::vector<std::string> names;
  for (std::int64_t code : row)
    names.push_back(name(code, selected));
  return names;
}

}  // namespace

std::string sessionDetailLocalized(const std::string& key, const std::string& comment) {
  auto localization = VXLocalization::sharedLocalization();
  // Without a shared localization object the key itself is returned, so callers still get a
  // readable text.
  return localization ? localization->localizedStringWithKey(key, comment) : key;
}

std::int64_t VXAdditionalInfoIconHelper::feelingIndexForFeeling(std::int64_t feeling) {
  return annotationIndexOf(kFeelingRow, feeling);
}
std::int64_t VXAdditionalInfoIconHelper::surfaceIndexForSurface(std::int64_t surface) {
  return annotationIndexOf(kSurfaceRow, surface);
}
std::int64_t VXAdditionalInfoIconHelper::weatherIndexForWeather(std::int64_t weather) {
  return annotationIndexOf(kWeatherRow, weather);
}
std::int64_t VXAdditionalInfoIconHelper::feelingForIndex(std::int64_t index) {
  return annotationCodeAt(kFeelingRow, index);
}
std::int64_t VXAdditionalInfoIconHelper::surfaceForIndex(std::int64_t index) {
  return annotationCodeAt(kSurfaceRow, index);
}
std::int64_t VXAdditionalInfoIconHelper::weatherForIndex(std::int64_t index) {
  return annotationCodeAt(kWeatherRow, index);
}

std::string VXAdditionalInfoIconHelper::feelingImageNameForFeeling(std::int64_t feeling,
                                                                   bool selected) {
  return annotationImageName("ic_feeling_", kUnsetImageName, feeling, selected);
}
std::string VXAdditionalInfoIconHelper::surfaceImageNameForSurface(std::int64_t surface,
                                                                   bool selected) {
  return annotationImageName("ic_surface_", kUnsetImageName, surface, selected);
}
std::string VXAdditionalInfoIconHelper::weatherImageNameForWeather(std::int64_t weather,
                                                                   bool selected) {
  return annotationImageName("ic_weather_", kUnsetImageName, weather, selected);
}

std::vector<std::shared_ptr<const platform::graphics::Image>>
VXAdditionalInfoIconHelper::weatherIcons() {
  std::vector<std::shared_ptr<const platform::graphics::Image>> icons;
  // This list runs by code and starts with the unset image, so position equals code. It must not
  // be indexed with the result of weatherIndexForWeather, which is one lower: code 3 is at
  // position 3 here but at index 2 in the row.
  for (std::int64_t code = 0; code <= 5; ++code)
    icons.push_back(platform::graphics::Image::imageNamed(weatherImageNameForWeather(code, true)));
  return icons;
}

std::vector<std::string> VXAdditionalInfoIconHelper::arrayOfFeelingImageNamesForOptionViews() {
  return annotationImageNames(kFeelingRow, feelingImageNameForFeeling, false);
}
std::vector<std::string>
VXAdditionalInfoIconHelper::arrayOfSelectedFeelingImageNamesForOptionViews() {
  // Same row as the unselected list, so both images of an option share one index.
  return annotationImageNames(kFeelingRow, feelingImageNameForFeeling, true);
}
std::vector<std::string> VXAdditionalInfoIconHelper::arrayOfSurfaceImageNamesForOptionViews() {
  return annotationImageNames(kSurfaceRow, surfaceImageNameForSurface, false);
}
std::vector<std::string>
VXAdditionalInfoIconHelper::arrayOfSelectedSurfaceImageNamesForOptionViews() {
  return annotationImageNames(kSurfaceRow, surfaceImageNameForSurface, true);
}

std::vector<std::string> VXAdditionalInfoIconHelper::arrayOfFeelingNamesForOptionViews() {
  // By code: 1 awesome, 2 so-so, 3 sluggish, 4 injured, 5 good.
  static const char* const keys[] = {"Awesome", "SoSo", "Sluggish", "Injured", "Good"};
  std::vector<std::string> names;
  for (std::int64_t code : kFeelingRow)
    names.push_back(sessionDetailLocalized(keys[code - 1], "feeling"));
  return names;
}
std::vector<std::string> VXAdditionalInfoIconHelper::arrayOfSurfaceNamesForOptionViews() {
  // By code: 1 road, 2 trail, 3 offroad, 4 mixed, 5 beach.
  static const char* const keys[] = {"Road", "Trail", "Offroad", "Mixed", "Beach"};
  std::vector<std::string> names;
  for (std::int64_t code : kSurfaceRow)
    names.push_back(sessionDetailLocalized(keys[code - 1], "surface"));
  return names;
}

std::optional<std::string> VXAdditionalInfoIconHelper::weatherStringForWeather(
    std::int64_t weather) {
  switch (weather) {
    case 0:
      return std::string("Undefined");
    case 1:
      return sessionDetailLocalized("Sunny", "Sunny - Weather");
    case 2:
      return sessionDetailLocalized("Cloudy", "Cloudy - Weather");
    case 3:
      return sessionDetailLocalized("Rainy", "Rainy - Weather");
    case 4:
      return sessionDetailLocalized("Snowy", "Snowy - Weather");
    case 5:
      return sessionDetailLocalized("Night", "Night - Weather");
    // An unknown code gives no text at all, which lets the caller tell it apart from 0, the value
    // that is not set.
    default:
      return std::nullopt;
  }
}
