#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bluetooth/bluetooth_simulated.h"
#include "platform/bluetooth/simulated_devices.h"

namespace kv::test {

// A tracker's legacy-DFU bootloader on the simulated radio. Told that the
// tracker restarts into it (command 21), it takes the tracker off the air and
// advertises the DFU service with the tracker's hardware id; it checks the
// image size, the init packet's CRC-16 and the packet counts, answers every
// procedure, and on activation flashes the image and lets the tracker come
// back. It can refuse or ignore command 21, stay silent, fail the validation or
// drop the link after some bytes. Main thread only; runs on the virtual clock.
class SimulatedDFUBootloader : public std::enable_shared_from_this<SimulatedDFUBootloader> {
 public:
  struct Options {
    std::array<std::uint8_t, 6> hardwareId = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
    std::string name = "DfuTarg";
    double restartSeconds = 0.5;  // from command 21 (or a reset) to the next device on air
    std::size_t maximumImageSize = 256 * 1024;
  };
  enum class Restart {
    kAccept,      // acknowledges command 21 and restarts
    kRefuse,      // answers command 21 with an error
    kIgnore,      // never answers command 21
    kVanish,      // acknowledges, leaves the air, and no bootloader ever shows
    kStayNormal,  // acknowledges, restarts, and comes back in normal mode
  };

  static std::shared_ptr<SimulatedDFUBootloader> create(
      std::shared_ptr<platform::SimulatedRadio> radio,
      std::shared_ptr<platform::SimulatedTracker> tracker,
      Options options);
  static std::shared_ptr<SimulatedDFUBootloader> create(
      std::shared_ptr<platform::SimulatedRadio> radio,
      std::shared_ptr<platform::SimulatedTracker> tracker) {
    return create(std::move(radio), std::move(tracker), Options());
  }

  // Puts itself in front of the tracker's responder: answers command 21 and
  // passes everything else on.
  void attach();
  void setRestart(Restart restart) { restart_ = restart; }
  void setFailValidation(bool fail) { failValidation_ = fail; }
  // The link drops (a supervision time-out) once this many image bytes are in.
  void setDropLinkAfterBytes(std::optional<std::size_t> bytes) { dropAfter_ = bytes; }
  // After activation the tracker does not boot (a bricked update).
  void setTrackerStaysAwayAfterActivation(bool away) { staysAway_ = away; }
  // After activation the tracker comes back while the bootloader's link is
  // still up (its disconnect is seen late).
  void setKeepLinkAfterActivation(bool keep) { keepLink_ = keep; }
  // The hardware id the bootloader advertises (default: the tracker's).
  void setAdvertisedHardwareId(std::array<std::uint8_t, 6> id);
  // The bootloader comes up at once, as if the tracker had already restarted.
  void enterBootloader();
  // The bootloader resets (a time-out of its own): the tracker boots its old firmware.
  void resetToTracker() { leave(true); }

  const std::shared_ptr<platform::SimulatedPeripheral>& peripheral() const { return peripheral_; }
  bool isOnAir() const { return onAir_; }
  // What arrived and what was answered.
  std::uint32_t announcedSize() const { return announcedSize_; }
  std::size_t bytesReceived() const { return received_.size(); }
  std::size_t imagePackets() const { return imagePackets_; }
  std::uint16_t receiptInterval() const { return receiptInterval_; }
  int receiptsSent() const { return receiptsSent_; }
  const std::vector<std::uint8_t>& procedures() const { return procedures_; }
  // Set once an image was validated and activated.
  const std::optional<platform::BluetoothBytes>& flashedImage() const { return flashed_; }
  int command21Count() const { return command21_; }

 private:
  enum class Phase {
    kIdle,
    kAwaitSizes,
    kStarted,
    kInitPacket,
    kInitDone,
    kReceiving,
    kReceived,
    kValidated,
    kDone
  };
  SimulatedDFUBootloader(std::shared_ptr<platform::SimulatedRadio> radio,
                         std::shared_ptr<platform::SimulatedTracker> tracker,
                         Options options);
  void build();
  platform::Status controlPoint(const platform::BluetoothBytes& value);
  platform::Status packet(const platform::BluetoothBytes& value);
  void answer(platform::BluetoothBytes bytes);
  void leave(bool trackerReturns);
  void later(double seconds, std::function<void(SimulatedDFUBootloader&)> work);

  std::shared_ptr<platform::SimulatedRadio> radio_;
  std::shared_ptr<platform::SimulatedTracker> tracker_;
  Options options_;
  std::shared_ptr<platform::SimulatedPeripheral> peripheral_;
  platform::SimulatedTracker::Responder trackerResponder_;
  Restart restart_ = Restart::kAccept;
  bool failValidation_ = false;
  bool staysAway_ = false;
  bool keepLink_ = false;
  std::optional<std::size_t> dropAfter_;
  bool onAir_ = false;

  Phase phase_ = Phase::kIdle;
  std::uint32_t announcedSize_ = 0;
  platform::BluetoothBytes init_;
  std::optional<std::uint16_t> expectedCRC_;
  platform::BluetoothBytes received_;
  std::size_t imagePackets_ = 0;
  std::uint16_t receiptInterval_ = 0;
  int receiptsSent_ = 0;
  std::vector<std::uint8_t> procedures_;
  std::optional<platform::BluetoothBytes> flashed_;
  int command21_ = 0;
};

}  // namespace kv::test
