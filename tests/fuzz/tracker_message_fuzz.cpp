// Tracker packets from the air into the app's message stream, and each
// message reassembled into every command's response parser. The input is cut
// into packets, each led by a byte giving its length (up to 24, so short and
// oversize packets occur). Whatever comes: no crash, messages within their
// length field, every parser answers with a possible record or a length or
// record error, and the stream keeps working (a clean message read after it
// arrives whole).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "src/tracker/bluetooth/ybt_stream_io.h"
#include "src/tracker/tarvo/vx_tarvo_error.h"
#include "src/tracker/tarvo/vx_tarvo_protocol.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

class SilentPacketIO : public YBTPacketIO {
 public:
  void writePacket(const platform::BluetoothBytes&, WriteCompletion completion) override {
    if (completion)
      completion(std::nullopt);
  }
};

template <typename T>
void expectRecordOrLengthError(const platform::Result<T>& result) {
  if (result.ok())
    return;
  kv::fuzz::check(result.error().domain == kVXTarvoErrorDomain &&
                      (result.error().code == kVXTarvoErrorPayloadLength ||
                       result.error().code == kVXTarvoErrorInvalidRecord),
                  "a parser failed with something other than a length or record error");
}

// What a parser accepts is a possible record: no values made of a cut-off start time, no
// day off the calendar, no sleep that ends before it starts.
void expectPossibleRecords(const platform::BluetoothBytes& payload, const VXTarvoDate& date) {
  if (payload.size() < 4) {
    for (auto* parse : {&VXTarvoProtocol::parseAmbientData, &VXTarvoProtocol::parseStepData,
                        &VXTarvoProtocol::parseTemperatureData})
      if (auto set = parse(payload, &date); set.ok())
        kv::fuzz::check(set->values.empty() && payload.empty(), "a cut-off series was read");
    if (auto a = VXTarvoProtocol::parseAccelerometerData(payload, &date); a.ok())
      kv::fuzz::check(payload.empty(), "cut-off accelerometer data was read");
  }
  if (auto days = VXTarvoProtocol::parseActivitySummaryData(payload); days.ok())
    for (const auto& day : *days)
      kv::fuzz::check(day.day >= 1 && day.day <= 31 && day.month >= 1 && day.month <= 12,
                      "a day record off the calendar was accepted");
  if (auto sleeps = VXTarvoProtocol::parseSleepSummaryData(payload, &date); sleeps.ok())
    for (const auto& sleep : *sleeps)
      kv::fuzz::check(!sleep.sleepModeActivatedDate || !sleep.sleepModeDeactivatedDate ||
                          !(*sleep.sleepModeDeactivatedDate < *sleep.sleepModeActivatedDate),
                      "a sleep ending before it starts was accepted");
}

void parseEverything(const platform::BluetoothBytes& payload) {
  VXTarvoDate date;
  date.secondsFromGMT = 3600;
  date.tarvoTimeIntervalSince1970 = 1500000000;
  expectRecordOrLengthError(VXTarvoProtocol::parseDate(payload, 5400));
  expectRecordOrLengthError(VXTarvoProtocol::parseUserData(payload));
  expectRecordOrLengthError(VXTarvoProtocol::parseCoreConfiguration(payload, &date));
  expectRecordOrLengthError(VXTarvoProtocol::parseAlarm(payload));
  expectRecordOrLengthError(VXTarvoProtocol::parseActivitySummaryData(payload));
  expectRecordOrLengthError(VXTarvoProtocol::parseSleepSummaryData(payload, &date));
  expectRecordOrLengthError(VXTarvoProtocol::parseHappyTrackingData(payload, &date));
  expectRecordOrLengthError(VXTarvoProtocol::parseAmbientData(payload, &date));
  expectRecordOrLengthError(VXTarvoProtocol::parseTemperatureData(payload, &date));
  expectRecordOrLengthError(VXTarvoProtocol::parseStepData(payload, &date));
  expectRecordOrLengthError(VXTarvoProtocol::parseAccelerometerData(payload, &date));
  expectRecordOrLengthError(VXTarvoProtocol::parseViewerModeConfiguration(payload));
  expectRecordOrLengthError(VXTarvoProtocol::parseParameterOffsetData(payload));
  expectRecordOrLengthError(VXTarvoProtocol::parseIdleNotificationConfiguration(payload));
  expectRecordOrLengthError(VXTarvoProtocol::parseMasterToken(payload));
  expectPossibleRecords(payload, date);
}

}  // namespace

int kvFuzz_tracker_message(const std::uint8_t* data, std::size_t size) {
  auto io = std::make_shared<SilentPacketIO>();
  YBTStreamIO stream(io);
  std::vector<platform::BluetoothBytes> messages;
  int failures = 0;
  std::function<void()> readNext = [&] {
    stream.readDataWithDelay(0, [&](const std::optional<platform::BluetoothBytes>& message,
                                    const std::optional<platform::Error>& error) {
      if (message)
        messages.push_back(*message);
      else
        kv::fuzz::check(error.has_value(), "a read ended with neither data nor error");
      if (error)
        ++failures;
      readNext();
    });
  };
  readNext();
  size_t at = 0;
  while (at < size) {
    size_t length = data[at++] % 25;
    length = std::min(length, size - at);
    io->didReceivePacket(platform::BluetoothBytes(data + at, data + at + length), std::nullopt);
    at += length;
  }
  for (auto& m : messages) {
    kv::fuzz::check(m.size() <= YBTStreamIO::kMaximumPayload, "message longer than its field");
    parseEverything(m);
  }
  // Whatever was left half read, a reset puts the stream back in step.
  stream.resetTransferQueues();
  messages.clear();
  readNext();
  platform::BluetoothBytes probe = {0x56, 0x01, 0x02};
  for (auto& p : YBTStreamIO::packetsForPayload(probe))
    io->didReceivePacket(p, std::nullopt);
  kv::fuzz::check(messages.size() == 1 && messages[0] == probe, "stream stuck after bad frames");
  stream.resetTransferQueues();
  return 0;
}
