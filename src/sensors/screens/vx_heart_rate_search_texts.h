#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "src/sensors/module/vx_heart_rate_device_locator.h"

using VXHeartRateSearchState = std::uint64_t;
inline constexpr VXHeartRateSearchState VXHeartRateSearchStateStart = 0;
inline constexpr VXHeartRateSearchState VXHeartRateSearchStateSearching = 1;
inline constexpr VXHeartRateSearchState VXHeartRateSearchStateConnected = 2;
inline constexpr VXHeartRateSearchState VXHeartRateSearchStateError = 3;

// The heart-rate search's texts: for our own monitors or, on the hitoe screen, for the hitoe
// transmitter; per state the search button's title, per device its name, picture and the line
// saying it is connected.
class VXHeartRateSearchTexts {
 public:
  explicit VXHeartRateSearchTexts(bool hitoe = false) : hitoe_(hitoe) {}

  std::string title() const;
  std::string startHeadline() const;
  std::string startDescription() const;
  // The error card's headline, then its hints: damp contacts, Bluetooth, the receiver.
  static std::array<std::string, 4> errorTexts();
  // Nothing while connected: the button is hidden then.
  static std::optional<std::string> searchButtonTitle(VXHeartRateSearchState state);

  // The device's picture (none for the hitoe transmitter) and name; nothing for no device.
  std::optional<std::string> devicePicture(VXHeartRateDeviceType type) const;
  static std::optional<std::string> deviceName(VXHeartRateDeviceType type);
  // "Your … is connected."; the receiver adds its strap's channel (-1: an uncoded strap).
  static std::string connectedDescription(VXHeartRateDeviceType type, int receiverChannel);

  // The loud-playback warning, made from the receiver's interference threshold.
  static std::string volumeWarning();

 private:
  bool hitoe_;
};
