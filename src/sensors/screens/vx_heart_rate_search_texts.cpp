/*
 * Supplies the wording of the heart rate search screen, switching between the general texts and
 * the hitoe ones by the flag given at construction. English sentences serve as lookup keys, and
 * hitoe texts come from a string table of their own. Device names and pictures are read from one
 * table indexed by device type. Sentences with a variable part are localized first and filled
 * afterwards by fillSearchFormat, so a translation can put the value wherever its grammar needs
 * it.
 */
#include "src/sensors/screens/vx_heart_rate_search_texts.h"

#include <cmath>
#include <vector>

#include "src/framework/localization/vx_localization.h"
#include "src/sensors/receiver/vx_kestravon_sensor_listener.h"
#include "src/sensors/screens/vx_heart_rate_search_views.h"

namespace {

constexpr const char* kHitoeTable = "rudovo";

std::string localizedHitoe(const std::string& key, const std::string& comment) {
  return VXLocalization::sharedLocalization()->localizedStringWithKey(key, comment, kHitoeTable);
}

// Fills the "%@" and "%d" places of a localized format in order.
std::string fillSearchFormat(std::string format, const std::vector<std::string>& values) {
  // from moves past each inserted value, so a percent sign inside a value is not taken for the
  // next place. With " (%@ %d)" and the values "Coded, Channel" and "3", the first pass gives "
  // (Coded, Channel %d)" and the second " (Coded, Channel 3)".
  std::size_t from = 0;
  for (const auto& value : values) {
    // Steps over percent signs that open no place. An escaped "%%" is skipped as a pair, so the
    // "%d" inside "%%d" is not mistaken for a place.
    std::size_t at = format.find('%', from);
    while (at != std::string::npos && at + 1 < format.size() && format[at + 1] != '@' &&
           format[at + 1] != 'd')
      at = format.find('%', at + (format[at + 1] == '%' ? 2 : 1));
    // A format with fewer places than values drops the values left over; one with more places
    // keeps the unfilled ones as text.
    if (at == std::string::npos || at + 1 >= format.size())
      break;
    format.replace(at, 2, value);
    from = at + value.size();
  }
  // Escapes are collapsed last, after all values are in: "above %d%% could" with "70" becomes
  // "above 70%% could" and then "above 70% could".
  for (std::size_t at = format.find("%%"); at != std::string::npos; at = format.find("%%", at + 1))
    format.erase(at, 1);
  return format;
}

// comment is the note passed with the lookup of name; it is not shown to the user.
struct DeviceText {
  const char* picture;
  const char* name;
  const char* comment;
};

// Rows are picked directly by the numeric device type, so their order must follow those values.
// Bluetooth has to stay the last row, because the range checks below compare against it.
constexpr DeviceText kDeviceTexts[4] = {
    {"img_settings_receiver", "Kestravon Receiver and Heart Rate Monitor",
     "Kestravon Receiver and Heart Rate Monitor - please use the official product name of your "
     "country"},
    {"img_settings_ant_plus", "ANT+ Heart Rate Monitor", "ANT+ Heart Rate Monitor"},
    {"img_settings_btle", "Kestravon Heart Rate Combo Monitor",
     "Kestravon Heart Rate Combo Monitor - please use the official product name of your country"},
    {"img_settings_bluetooth", "Bluetooth Heart Rate Monitor", "Bluetooth Heart Rate Monitor"},
};

}  // namespace

std::string VXHeartRateSearchTexts::title() const {
  if (hitoe_)
    return localizedHitoe("hitoe transmitter", "Japanese Translation only! - hitoe transmitter");
  return vxHeartRateSearchLocalized(
      "Heart Rate Connect",
      "Heart Rate Connect - Title of the screen where you connect your heartrate belts");
}

std::string VXHeartRateSearchTexts::startHeadline() const {
  if (hitoe_)
    return localizedHitoe("Connect to hitoe transmitter", "Connect to hitoe transmitter");
  return vxHeartRateSearchLocalized("Connect to your Heart Rate Monitor",
                                    "Connect to your Heart Rate Monitor");
}

std::string VXHeartRateSearchTexts::startDescription() const {
  if (hitoe_) {
    // The whole text is the lookup key, line breaks and quotes included, so even a small change of
    // wording needs the same change in the string table.
    const std::string steps =
        "1. Long press button to turn on the hitoe transmitter\n2. Fit the transmitter on the "
        "designated place of the wear.\n3. Tap \"Connect Now\"";
    return localizedHitoe(steps, steps);
  }
  const std::string text =
      "Put on your chest strap to get started. The connection points should be damp. And, "
      "make sure your phone's Bluetooth is turned on if your monitor uses this technology.";
  return vxHeartRateSearchLocalized(text, text);
}

std::array<std::string, 4> VXHeartRateSearchTexts::errorTexts() {
  // The first entry is the headline and the other three start empty; the loop fills them from
  // index 1. The screen assigns them to its labels by position, so the order matters.
  std::array<std::string, 4> texts = {
      vxHeartRateSearchLocalized("Oops, something didn't work!", "Oops, something didn't work!")};
  const char* hints[3] = {
      "Please make sure the connection points are damp.",
      "Double-check your Bluetooth settings if your heart rate monitor uses this technology.",
      "For those using the Kestravon Receiver, please confirm that your receiver is on and "
      "correctly positioned.",
  };
  for (int i = 0; i < 3; ++i)
    texts[i + 1] =
        vxHeartRateSearchLocalized(hints[i], std::string(hints[i]) + " - in Heartrate Settings");
  return texts;
}

std::optional<std::string> VXHeartRateSearchTexts::searchButtonTitle(VXHeartRateSearchState state) {
  if (state == VXHeartRateSearchStateStart)
    return vxHeartRateSearchLocalized("Connect Now", "Connect Now - used for Device Search");
  if (state == VXHeartRateSearchStateSearching)
    return vxHeartRateSearchLocalized("Cancel", "Cancel");
  if (state == VXHeartRateSearchStateError)
    return vxHeartRateSearchLocalized("Try again", "Try again");
  // Connected and unknown states have no title; the screen then leaves the button's title and
  // colour as they are.
  return std::nullopt;
}

std::optional<std::string> VXHeartRateSearchTexts::devicePicture(VXHeartRateDeviceType type) const {
  // On the hitoe screen a Bluetooth device has no picture, though deviceName() still returns its
  // name.
  if (type > VXHeartRateDeviceTypeBluetooth || (type == VXHeartRateDeviceTypeBluetooth && hitoe_))
    return std::nullopt;
  return kDeviceTexts[type].picture;
}

std::optional<std::string> VXHeartRateSearchTexts::deviceName(VXHeartRateDeviceType type) {
  if (type > VXHeartRateDeviceTypeBluetooth)
    return std::nullopt;
  return vxHeartRateSearchLocalized(kDeviceTexts[type].name, kDeviceTexts[type].comment);
}

std::string VXHeartRateSearchTexts::connectedDescription(VXHeartRateDeviceType type,
                                                         int receiverChannel) {
  // For a device without a name, the place is filled with empty text.
  std::string description = fillSearchFormat(
      vxHeartRateSearchLocalized(
          "Your %@ is connected.",
          "Your <Hardware name eg. Kestravon Heart Rate Combo Monitor> is connected."),
      {deviceName(type).value_or(std::string())});
  // The channel is ignored for other devices. For the receiver, channel 3 adds " (Coded, Channel
  // 3)" to the sentence and -1 adds " (Uncoded)".
  if (type != VXHeartRateDeviceTypeKestravonReceiver)
    return description;
  if (receiverChannel == -1)
    return description +
           fillSearchFormat(" (%@)", {vxHeartRateSearchLocalized(
                                         "Uncoded", "Uncoded - uncoded heartrate chest belt")});
  return description +
         fillSearchFormat(" (%@ %d)",
                          {vxHeartRateSearchLocalized("Coded, Channel",
                                                      "Coded, Channel - coded heartrate chest belt "
                                                      "with channel number; eg. Coded, Channel 1"),
                           std::to_string(receiverChannel)});
}

std::string VXHeartRateSearchTexts::volumeWarning() {
  // Rounded rather than cast, since a fraction times 100 can land just below the whole number:
  // 69.99 gives 70 here, where a plain cast would give 69.
  const int percent =
      static_cast<int>(std::lround(VXKestravonSensorListener::kInterferenceThreshold * 100));
  return fillSearchFormat(
      vxHeartRateSearchLocalized(
          "Setting a volume above %d%% could interfere with heart rate monitoring "
          "and lead to incorrect heart rate data.",
          "Setting a volume above %d%% could interfere with heart rate monitoring "
          "and lead to incorrect heart rate data."),
      {std::to_string(percent)});
}
