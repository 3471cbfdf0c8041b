/*
 * Decides whether a zone holds usable totals, reads a session photo from the server's JSON and
 * renders a photo as debug text. The describe overloads serve that text: they turn an optional of
 * some type into a string and show "(null)" when it is unset.
 */
#include "src/network/objects/session_side_objects.h"

#include <utility>

#include "src/network/objects/parsing.h"

using network::objectForKey;

namespace {

// Strings and numbers print as plain text; other kinds, such as a nested object, use their debug
// form.
std::string describe(const std::optional<platform::Value>& value) {
  if (!value)
    return "(null)";
  if (value->isString() || value->isNumber())
    return value->stringValue();
  return value->debugDescription();
}

std::string describe(const std::optional<std::string>& value) {
  return value ? *value : "(null)";
}

// Takes the numeric fields by wrapping them in a Value. For optional strings and Values the plain
// overloads above win over this template.
template <typename T>
std::string describe(const std::optional<T>& value) {
  return value ? platform::Value(*value).stringValue() : "(null)";
}

}  // namespace

bool VXNetworkZoneData::isValid() const {
  constexpr float kLargest = std::numeric_limits<float>::max();
  // Unset fields count as 0, with different effects: an unset border or average passes, an unset
  // distance or duration fails. A new zone fails on its extreme borders alone.
  return min.value_or(0) != kLargest && max.value_or(0) != -kLargest && average.value_or(0) >= 0 &&
         distance.value_or(0) > 0 && duration.value_or(0) > 0;
}

VXNetworkGeoImage VXNetworkGeoImage::newGeoImageFromRemoteDictionary(
    const platform::Value& dictionary,
    std::optional<std::int64_t> globalSessionId) {
  VXNetworkGeoImage image;
  image.globalSessionId = std::move(globalSessionId);
  image.globalImageId = network::int64From(objectForKey(dictionary, "id"));
  image.longitude = network::doubleFrom(objectForKey(dictionary, "longitude"));
  image.latitude = network::doubleFrom(objectForKey(dictionary, "latitude"));
  image.remoteUrl = network::stringFrom(objectForKey(dictionary, "url"));
  image.remoteName = network::stringFrom(objectForKey(dictionary, "name"));
  // The server's "description" is the field called note here.
  image.note = network::stringFrom(objectForKey(dictionary, "description"));
  image.remoteFileName = network::stringFrom(objectForKey(dictionary, "filename"));
  if (const platform::Value* updatedAt = objectForKey(dictionary, "updatedAt"))
    image.remoteUpdatedAt = *updatedAt;
  return image;
}

// The asset bytes and remoteFileName are not part of the text.
std::string VXNetworkGeoImage::debugDescription() const {
  const std::string br = "\n            ";
  return "VXNetworkImage:" + br + "globalSessionId: " + describe(globalSessionId) + br +
         "globalImageId: " + describe(globalImageId) + br +
         "location: lon: " + describe(longitude) + " / lat: " + describe(latitude) + br +
         "recordingTimestamp: " + describe(recordingTimestamp) + br +
         "sessionDistance: " + describe(sessionDistance) + br +
         "sessionDuration: " + describe(sessionDuration) + br + "imageSize (w x h) " +
         describe(width) + " x " + describe(height) + br + "assetSize: " + describe(assetSize) +
         " bytes" + br + "remoteUrl: " + describe(remoteUrl) + br +
         "remoteName: " + describe(remoteName) + br +
         "remoteUpdatedAt: " + describe(remoteUpdatedAt) + br + "note: " + describe(note);
}
