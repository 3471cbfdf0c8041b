/*
 * Acts as the bootloader's end of a legacy DFU transfer: commands written to the control point and
 * data written to the packet characteristic together drive phase_, and outcomes go back as
 * notifications through answer(). attach() hooks the tracker's command 21, which can lead to
 * enterBootloader(); leave() takes the bootloader off the air again and can bring the tracker
 * back. Delayed steps go through later() onto the main run loop, so state may have changed by the
 * time they run, and several of them check it again. Handlers and queued work hold weak references
 * and do nothing once the object is gone.
 */
#include "tests/support/simulated_dfu_bootloader.h"

#include "platform/dfu/legacy_dfu_protocol.h"
#include "platform/foundation/run_loop.h"

namespace kv::test {

using platform::BluetoothBytes;
namespace dfu = platform::dfu;

namespace {
constexpr std::uint8_t kBeginUpdateFirmwareCommand = 21;
constexpr std::size_t kMaximumInitPacket = 64;
}  // namespace

std::shared_ptr<SimulatedDFUBootloader> SimulatedDFUBootloader::create(
    std::shared_ptr<platform::SimulatedRadio> radio,
    std::shared_ptr<platform::SimulatedTracker> tracker,
    Options options) {
  std::shared_ptr<SimulatedDFUBootloader> b(
      new SimulatedDFUBootloader(std::move(radio), std::move(tracker), std::move(options)));
  // Kept out of the constructor because weak_from_this() yields an empty pointer until a
  // shared_ptr owns the object; the handlers would then never reach it.
  b->build();
  return b;
}

SimulatedDFUBootloader::SimulatedDFUBootloader(std::shared_ptr<platform::SimulatedRadio> radio,
                                               std::shared_ptr<platform::SimulatedTracker> tracker,
                                               Options options)
    : radio_(std::move(radio)), tracker_(std::move(tracker)), options_(std::move(options)) {}

void SimulatedDFUBootloader::build() {
  std::weak_ptr<SimulatedDFUBootloader> weak = weak_from_this();
  platform::SimulatedPeripheral::Characteristic controlPoint;
  controlPoint.uuid = dfu::kControlPointUUID;
  controlPoint.properties =
      platform::kCharacteristicPropertyWrite | platform::kCharacteristicPropertyNotify;
  // The handler captures a weak pointer because this object owns the peripheral that keeps the
  // handler; a shared one would form a cycle and neither would be freed.
  controlPoint.onWrite = [weak](const BluetoothBytes& value, bool) -> platform::Status {
    auto self = weak.lock();
    return self ? self->controlPoint(value) : platform::Status();
  };
  platform::SimulatedPeripheral::Characteristic packet;
  packet.uuid = dfu::kPacketUUID;
  packet.properties = platform::kCharacteristicPropertyWriteWithoutResponse;
  packet.onWrite = [weak](const BluetoothBytes& value, bool) -> platform::Status {
    auto self = weak.lock();
    return self ? self->packet(value) : platform::Status();
  };
  platform::SimulatedPeripheral::Builder b;
  b.name(options_.name).rssi(-50);
  b.service(dfu::kServiceUUID).characteristic(controlPoint).characteristic(packet);
  peripheral_ = b.build();
  peripheral_->setResponseDelay(0.01);
  // Like the real bootloader: a link lost before activation resets it, and the
  // tracker boots its old firmware.
  peripheral_->setConnectionHandler([weak](bool connected) {
    auto self = weak.lock();
    if (!self || connected || self->phase_ == Phase::kDone)
      return;
    // The state is checked again after the wait: when leave() itself ended the link, onAir_ is
    // false by then and no second leave follows.
    self->later(0.05, [](SimulatedDFUBootloader& b) {
      if (b.onAir_ && b.phase_ != Phase::kDone)
        b.leave(true);
    });
  });
  setAdvertisedHardwareId(options_.hardwareId);
}

// Replaces the whole advertisement, so name and service are filled in again. The id follows two
// zero bytes: the default one goes out as 00 00 A1 B2 C3 D4 E5 F6.
void SimulatedDFUBootloader::setAdvertisedHardwareId(std::array<std::uint8_t, 6> id) {
  platform::AdvertisementData adv;
  adv.localName = options_.name;
  adv.serviceUUIDs = {dfu::kServiceUUID};
  BluetoothBytes manufacturer{0x00, 0x00};
  manufacturer.insert(manufacturer.end(), id.begin(), id.end());
  adv.manufacturerData = manufacturer;
  peripheral_->setAdvertisement(adv);
}

// Runs work on the main run loop if the object still exists, and keeps it alive meanwhile. Work
// gets the object as its argument, so callers need not capture this. A delay of zero still posts,
// so work doesn't run inside the caller.
void SimulatedDFUBootloader::later(double seconds,
                                   std::function<void(SimulatedDFUBootloader&)> work) {
  std::weak_ptr<SimulatedDFUBootloader> weak = weak_from_this();
  auto run = [weak, work = std::move(work)] {
    if (auto self = weak.lock())
      work(*self);
  };
  if (seconds > 0)
    platform::RunLoop::main().postAfter(seconds, std::move(run));
  else
    platform::RunLoop::main().post(std::move(run));
}

void SimulatedDFUBootloader::attach() {
  // Kept so that other commands, and empty payloads, still reach the responder that was there
  // before. Attach only once, or this hook would be saved as its own predecessor.
  trackerResponder_ = tracker_->responder();
  std::weak_ptr<SimulatedDFUBootloader> weak = weak_from_this();
  tracker_->setResponder(
      [weak](const BluetoothBytes& payload, const platform::SimulatedTracker::Reply& reply) {
        auto self = weak.lock();
        if (!self)
          return;
        if (payload.empty() || payload[0] != kBeginUpdateFirmwareCommand) {
          if (self->trackerResponder_)
            self->trackerResponder_(payload, reply);
          return;
        }
        // Counted before the restart mode is looked at, so refused and ignored commands count too.
        ++self->command21_;
        switch (self->restart_) {
          case Restart::kRefuse:
            reply({0x01});  // not the empty acknowledgement
            return;
          case Restart::kIgnore:
            return;
          case Restart::kAccept:
          case Restart::kVanish:
          case Restart::kStayNormal:
            break;
        }
        reply({});
        // Copied now, so a setRestart() call during the wait does not alter a restart already
        // under way.
        const Restart restart = self->restart_;
        // The acknowledgement goes out before the tracker restarts.
        self->later(0.05,
                    [](SimulatedDFUBootloader& b) { b.tracker_->peripheral()->setInRange(false); });
        // kVanish matches neither branch, so nothing comes on the air. restartSeconds has to
        // exceed the 0.05 above: a shorter one would bring a kStayNormal tracker back first and
        // then take it out of range for good.
        self->later(self->options_.restartSeconds, [restart](SimulatedDFUBootloader& b) {
          if (restart == Restart::kAccept)
            b.enterBootloader();
          else if (restart == Restart::kStayNormal)
            b.tracker_->peripheral()->setInRange(true);
        });
      });
}

// Clears the state of the last transfer but keeps procedures_, receiptsSent_, command21_ and
// flashed_, which add up over restarts for tests to read. onAir_ keeps the peripheral from being
// added twice when this is called while already up.
void SimulatedDFUBootloader::enterBootloader() {
  tracker_->peripheral()->setInRange(false);
  phase_ = Phase::kIdle;
  init_.clear();
  received_.clear();
  expectedCRC_.reset();
  imagePackets_ = 0;
  receiptInterval_ = 0;
  if (!onAir_) {
    radio_->add(peripheral_);
    onAir_ = true;
  }
}

void SimulatedDFUBootloader::leave(bool trackerReturns) {
  // The reset ends the link; the device that boots next shows up a little later.
  peripheral_->closeConnection();
  if (onAir_) {
    radio_->remove(peripheral_);
    onAir_ = false;
  }
  phase_ = Phase::kIdle;
  if (trackerReturns)
    later(options_.restartSeconds,
          [](SimulatedDFUBootloader& b) { b.tracker_->peripheral()->setInRange(true); });
}

void SimulatedDFUBootloader::answer(BluetoothBytes bytes) {
  // After the write's own answer, as a real device's notification would be.
  later(0.01, [bytes = std::move(bytes)](SimulatedDFUBootloader& b) {
    // The bootloader may have left the air since the answer was queued; such an answer is dropped.
    if (b.onAir_)
      b.peripheral_->notify(dfu::kServiceUUID, dfu::kControlPointUUID, bytes);
  });
}

// The returned status is only the result of the write itself. A command refused by the protocol
// still returns success here and gets its refusal as a notification; only malformed writes, empty
// or a receipt request of the wrong length, fail as writes.
platform::Status SimulatedDFUBootloader::controlPoint(const BluetoothBytes& value) {
  if (value.empty())
    return platform::Error(platform::kCBATTErrorDomain, 13, "Empty control point write");
  const std::uint8_t op = value[0];
  // Logged before any check, so refused and unknown commands appear in procedures() as well.
  procedures_.push_back(op);
  auto refuse = [&](std::uint8_t status) { answer(dfu::responseBytes(op, status)); };
  switch (op) {
    case dfu::kOpStartDFU:
      if (phase_ != Phase::kIdle)
        refuse(dfu::kStatusInvalidState);
      else if (value.size() != 2 || value[1] != dfu::kImageApplication)
        refuse(dfu::kStatusNotSupported);
      else
        phase_ = Phase::kAwaitSizes;
      break;
    case dfu::kOpInitDFUParameters:
      if (value.size() != 2) {
        refuse(dfu::kStatusNotSupported);
      } else if (value[1] == dfu::kInitPacketReceive && phase_ == Phase::kStarted) {
        phase_ = Phase::kInitPacket;
        init_.clear();
      } else if (value[1] == dfu::kInitPacketComplete && phase_ == Phase::kInitPacket) {
        auto init = dfu::InitPacket::parse(init_);
        if (!init) {
          // Back to kStarted, so the client can send another init packet without starting the
          // whole transfer over.
          phase_ = Phase::kStarted;
          refuse(dfu::kStatusOperationFailed);
        } else {
          expectedCRC_ = init->imageCRC;
          phase_ = Phase::kInitDone;
          answer(dfu::responseBytes(op, dfu::kStatusSuccess));
        }
      } else {
        refuse(dfu::kStatusInvalidState);
      }
      break;
    case dfu::kOpPacketReceiptNotificationRequest:
      if (value.size() != 3)
        return platform::Error(platform::kCBATTErrorDomain, 13, "Bad receipt request");
      // Low byte first: value bytes 0x2C 0x01 give 0x012C, a receipt every 300 packets. Zero turns
      // receipts off.
      receiptInterval_ = static_cast<std::uint16_t>(value[1] | (value[2] << 8));
      break;
    case dfu::kOpReceiveFirmwareImage:
      if (phase_ != Phase::kInitDone) {
        refuse(dfu::kStatusInvalidState);
        break;
      }
      // Success is answered only when the last byte is in, by packet().
      phase_ = Phase::kReceiving;
      received_.clear();
      imagePackets_ = 0;
      break;
    case dfu::kOpValidateFirmware: {
      if (phase_ != Phase::kReceived) {
        refuse(dfu::kStatusInvalidState);
        break;
      }
      // Rounds up: if kPacketSize were 20, 45 bytes would need (45 + 19) / 20 = 3 packets. An
      // image sent in more, smaller packets fails validation even when its bytes and CRC match.
      const std::size_t packets = (announcedSize_ + dfu::kPacketSize - 1) / dfu::kPacketSize;
      const bool valid = !failValidation_ && received_.size() == announcedSize_ &&
                         imagePackets_ == packets && expectedCRC_ &&
                         dfu::crc16(received_) == *expectedCRC_;
      if (valid) {
        phase_ = Phase::kValidated;
        answer(dfu::responseBytes(op, dfu::kStatusSuccess));
      } else {
        // The phase stays kReceived, so validation can be asked for again without resending the
        // image.
        refuse(dfu::kStatusCRCError);
      }
      break;
    }
    case dfu::kOpActivateAndReset:
      if (phase_ != Phase::kValidated) {
        refuse(dfu::kStatusInvalidState);
        break;
      }
      flashed_ = received_;
      // From here on the connection handler ignores a lost link, so activation alone decides
      // whether the tracker returns. With keepLink_ it does so while the bootloader stays on the
      // air, and staysAway_ is not consulted.
      phase_ = Phase::kDone;
      if (keepLink_)
        later(options_.restartSeconds,
              [](SimulatedDFUBootloader& b) { b.tracker_->peripheral()->setInRange(true); });
      else
        later(0.05, [](SimulatedDFUBootloader& b) { b.leave(!b.staysAway_); });
      break;
    case dfu::kOpReset:
      later(0.05, [](SimulatedDFUBootloader& b) { b.leave(true); });
      break;
    case dfu::kOpReportReceivedImageSize: {
      BluetoothBytes out = dfu::responseBytes(op, dfu::kStatusSuccess);
      const auto size = static_cast<std::uint32_t>(received_.size());
      // Appends the size low byte first: 1000 (0x3E8) goes out as E8 03 00 00.
      for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
      answer(out);
      break;
    }
    default:
      refuse(dfu::kStatusNotSupported);
      break;
  }
  return {};
}

platform::Status SimulatedDFUBootloader::packet(const BluetoothBytes& value) {
  switch (phase_) {
    case Phase::kAwaitSizes: {
      auto sizes = dfu::parseImageSizePacket(value);
      // Set before the sizes are judged, so after a refusal the client must send the start command
      // again.
      phase_ = Phase::kIdle;
      if (!sizes || sizes->softDevice != 0 || sizes->bootloader != 0) {
        answer(dfu::responseBytes(dfu::kOpStartDFU, dfu::kStatusNotSupported));
      } else if (sizes->application == 0 || sizes->application > options_.maximumImageSize) {
        answer(dfu::responseBytes(dfu::kOpStartDFU, dfu::kStatusDataSizeExceedsLimit));
      } else {
        announcedSize_ = sizes->application;
        phase_ = Phase::kStarted;
        answer(dfu::responseBytes(dfu::kOpStartDFU, dfu::kStatusSuccess));
      }
      break;
    }
    case Phase::kInitPacket:
      if (init_.size() + value.size() > kMaximumInitPacket)
        init_.clear();  // garbage: the completion's parse refuses it
      else
        init_.insert(init_.end(), value.begin(), value.end());
      break;
    case Phase::kReceiving: {
      if (received_.size() + value.size() > announcedSize_) {
        // The packet that overshoots is discarded whole. Back in kInitDone, the client can ask to
        // send the image again, which empties received_.
        phase_ = Phase::kInitDone;
        answer(dfu::responseBytes(dfu::kOpReceiveFirmwareImage, dfu::kStatusDataSizeExceedsLimit));
        break;
      }
      received_.insert(received_.end(), value.begin(), value.end());
      ++imagePackets_;
      if (dropAfter_ && received_.size() >= *dropAfter_) {
        // Cleared so the drop happens once and a retry can get through. The drop is posted so this
        // write finishes first, and the packet gets neither a receipt nor the completion answer,
        // even if it was the last.
        dropAfter_.reset();
        later(0, [](SimulatedDFUBootloader& b) { b.peripheral_->dropConnection(); });
        break;
      }
      if (received_.size() == announcedSize_) {
        phase_ = Phase::kReceived;
        // The last packet gets this answer instead of a receipt, even when its number is a
        // multiple of the interval.
        answer(dfu::responseBytes(dfu::kOpReceiveFirmwareImage, dfu::kStatusSuccess));
      } else if (receiptInterval_ > 0 && imagePackets_ % receiptInterval_ == 0) {
        ++receiptsSent_;
        answer(dfu::packetReceiptBytes(static_cast<std::uint32_t>(received_.size())));
      }
      break;
    }
    default:
      break;  // stray data: a real bootloader drops it too
  }
  return {};
}

}  // namespace kv::test
