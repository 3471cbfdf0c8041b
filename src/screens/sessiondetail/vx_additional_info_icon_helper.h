#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::graphics {
class Image;
}

// The one place that turns a session's feeling, surface and weather codes (0 not
// set, 1 to 5) into positions of a five-option row (-1 none), back again, and into
// image names and weather names.
struct VXAdditionalInfoIconHelper {
  static std::int64_t feelingIndexForFeeling(std::int64_t feeling);
  static std::int64_t surfaceIndexForSurface(std::int64_t surface);
  static std::int64_t weatherIndexForWeather(std::int64_t weather);

  static std::int64_t feelingForIndex(std::int64_t index);
  static std::int64_t surfaceForIndex(std::int64_t index);
  static std::int64_t weatherForIndex(std::int64_t index);

  static std::string feelingImageNameForFeeling(std::int64_t feeling, bool selected);
  static std::string surfaceImageNameForSurface(std::int64_t surface, bool selected);
  static std::string weatherImageNameForWeather(std::int64_t weather, bool selected);
  // The weather wheel's icons: the selected image of each code, 0 to 5.
  static std::vector<std::shared_ptr<const platform::graphics::Image>> weatherIcons();

  static std::vector<std::string> arrayOfFeelingImageNamesForOptionViews();
  static std::vector<std::string> arrayOfSelectedFeelingImageNamesForOptionViews();
  static std::vector<std::string> arrayOfSurfaceImageNamesForOptionViews();
  static std::vector<std::string> arrayOfSelectedSurfaceImageNamesForOptionViews();

  // "Undefined" for 0 in every language, the localized name for 1 to 5, none else.
  static std::optional<std::string> weatherStringForWeather(std::int64_t weather);
};

// A text of the session detail screens in the user's language (the key without a table).
std::string sessionDetailLocalized(const std::string& key, const std::string& comment);
