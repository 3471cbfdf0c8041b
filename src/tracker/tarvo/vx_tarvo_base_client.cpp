/*
 * Turns outgoing tracker requests into queued stream requests, and converts between the tracker's
 * raw values and the app's text, dates and number series. The named send variants fill in defaults
 * and end in the five-argument sendRequest, which hands the bytes to the stream and wraps the
 * reply in a fresh buffer. The conversions are static and keep no state. Text is first split into
 * code points, then mapped to display codes; times go through dateFromLocalTimestamp, which may
 * fall back on an offset held in the settings.
 */
#include "src/tracker/tarvo/vx_tarvo_base_client.h"

#include <array>

#include "src/framework/settings/vx_settings.h"
#include "src/tracker/bluetooth/ybt_stream_connection_handler.h"
#include "src/tracker/tarvo/vx_tarvo_settings.h"

namespace {

// Codes 62-90 of the display table, in code order.
constexpr std::array<char32_t, 29> kSymbols = {
    U' ', U'\u00C4', U'\u00D6', U'\u00DC', U'\u00E4', U'\u00F6', U'\u00FC', U'!', U'#', U'%',
    U'(', U')',      U'*',      U',',      U'+',      U'-',      U'.',      U'/', U':', U';',
    U'?', U'_',      U'@',      U'=',      U'&',      U'^',      U'\'',     U'"', U'$'};

}  // namespace

VXTarvoBaseClient::VXTarvoBaseClient(std::shared_ptr<VXQueuedStreamConnectionHandler> stream)
    : stream_(std::move(stream)) {}

VXTarvoBaseClient::~VXTarvoBaseClient() = default;

void VXTarvoBaseClient::sendRequest(const VXTarvoBuffer& request, ResponseCompletion completion) {
  sendRequest(request, 0, 0, kDefaultTimeout, std::move(completion));
}

void VXTarvoBaseClient::sendRequestTimeout(const VXTarvoBuffer& request,
                                           double timeout,
                                           ResponseCompletion completion) {
  sendRequest(request, 0, 0, timeout, std::move(completion));
}

void VXTarvoBaseClient::sendRequestWritePacketDelay(const VXTarvoBuffer& request,
                                                    double writePacketDelay,
                                                    ResponseCompletion completion) {
  sendRequest(request, writePacketDelay, 0, kDefaultTimeout, std::move(completion));
}

void VXTarvoBaseClient::sendRequestReadPacketDelay(const VXTarvoBuffer& request,
                                                   double readPacketDelay,
                                                   ResponseCompletion completion) {
  sendRequest(request, 0, readPacketDelay, kDefaultTimeout, std::move(completion));
}

void VXTarvoBaseClient::sendRequestWritePacketDelayReadPacketDelay(const VXTarvoBuffer& request,
                                                                   double writePacketDelay,
                                                                   double readPacketDelay,
                                                                   ResponseCompletion completion) {
  sendRequest(request, writePacketDelay, readPacketDelay, kDefaultTimeout, std::move(completion));
}

void VXTarvoBaseClient::sendRequest(const VXTarvoBuffer& request,
                                    double writePacketDelay,
                                    double,
                                    double timeout,
                                    ResponseCompletion completion) {
  // The request goes out from byte 0 even if its buffer has been partly read. The callback
  // captures the completion alone, not this client, so a late reply does not depend on the
  // client's lifetime.
  stream_->queueRequestWithData(
      request.data(), writePacketDelay, timeout,
      [completion = std::move(completion)](const std::optional<platform::BluetoothBytes>& data,
                                           const std::optional<platform::Error>& error) {
        // An absent payload becomes an empty buffer, whose reads all give 0, so callers must look
        // at the error or the length before trusting a value.
        if (completion)
          completion(VXTarvoBuffer(data.value_or(platform::BluetoothBytes())), error);
      });
}

// Codes run without gaps: digits 0-9, capitals 10-35, small letters 36-61, then the symbol table
// from 62. So 'B' gives 11, 'a' gives 36 and '$', at index 28, gives 90. Reordering or inserting
// in the table shifts the codes of later symbols.
std::uint8_t VXTarvoBaseClient::encodeTarvoCharacter(char32_t c) {
  if (c >= U'0' && c <= U'9')
    return static_cast<std::uint8_t>(c - U'0');
  if (c >= U'A' && c <= U'Z')
    return static_cast<std::uint8_t>(10 + (c - U'A'));
  if (c >= U'a' && c <= U'z')
    return static_cast<std::uint8_t>(36 + (c - U'a'));
  for (size_t i = 0; i < kSymbols.size(); ++i)
    if (kSymbols[i] == c)
      return static_cast<std::uint8_t>(62 + i);
  return kNoCharacterCode;
}

// Decodes UTF-8 by hand: the lead byte sets the length and top bits, and each continuation byte
// adds six bits. For example, C3 84 gives 3, then (3 << 6) | 4 = 0xC4, which is U+00C4 and has
// display code 63.
std::u32string VXTarvoBaseClient::charactersOfString(std::string_view utf8) {
  std::u32string out;
  size_t i = 0;
  while (i < utf8.size()) {
    auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    size_t length = 0;
    char32_t c = 0;
    if ((b & 0xE0) == 0xC0) {
      length = 2;
      c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      length = 3;
      c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      length = 4;
      c = b & 0x07;
    }
    // The length test comes first so that a sequence cut off at the end of the text is never read
    // past its last byte.
    bool ok = length > 0 && i + length <= utf8.size();
    for (size_t k = 1; ok && k < length; ++k) {
      auto next = static_cast<unsigned char>(utf8[i + k]);
      ok = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);  // a broken sequence: one character without a code
      // Moving on by one byte, not the announced length, lets decoding pick up again at the next
      // good lead byte. A lone E2 82 therefore yields two replacement characters.
      ++i;
      continue;
    }
    out.push_back(c);
    i += length;
  }
  return out;
}

VXTarvoBuffer::Bytes VXTarvoBaseClient::dataFromDisplayString(std::string_view utf8) {
  VXTarvoBuffer::Bytes bytes;
  for (char32_t c : charactersOfString(utf8)) {
    // Characters without a code are dropped, so the result can be shorter than the text, or empty;
    // isValidTarvoString rejects such text instead.
    auto code = encodeTarvoCharacter(c);
    if (code != kNoCharacterCode)
      bytes.push_back(code);
  }
  return bytes;
}

bool VXTarvoBaseClient::isValidTarvoString(std::string_view utf8) {
  auto characters = charactersOfString(utf8);
  // The limit counts code points, not UTF-8 bytes: 127 umlauts take 254 bytes and still pass.
  if (characters.empty() || characters.size() > kMaximumDisplayStringLength)
    return false;
  for (char32_t c : characters)
    if (encodeTarvoCharacter(c) == kNoCharacterCode)
      return false;
  return true;
}

bool VXTarvoBaseClient::isTarvoInBelowProtectionLevel(const VXTarvoDate* date) {
  return date && date->isDeviceAssigned && date->timeIntervalSince1970() < kProtectionDate;
}

std::optional<platform::Date> VXTarvoBaseClient::dateFromLocalTimestamp(std::uint32_t timestamp,
                                                                        const VXTarvoDate* date) {
  // Without the tracker's date record the offset is unknown, so no time is given rather than a
  // shifted one.
  if (timestamp == 0 || !date)
    return std::nullopt;
  std::int64_t offset = date->secondsFromGMT;
  if (offset == 0 && isTarvoInBelowProtectionLevel(date))
    offset = VXSettings::settings()->get(settings::lastSetTarvoSecondsFromGMT);
  // Local time minus the offset gives UTC: 1400007200 at offset 7200 becomes 1400000000.
  return platform::Date(static_cast<double>(static_cast<std::int64_t>(timestamp) - offset));
}

std::optional<platform::Date> VXTarvoBaseClient::dateFromBuffer(VXTarvoBuffer& buffer,
                                                                const VXTarvoDate* date) {
  // With fewer than four bytes left the read gives 0, which ends as no date, and the cursor stays
  // put. With a null date the four bytes are still consumed.
  return dateFromLocalTimestamp(buffer.get4Bytes(), date);
}

// Takes everything to the end of the buffer, so the series must be the last part of a payload. The
// raw start stamp is kept even when no date can be made from it. Each byte is one value: F6 reads
// as -10 when signed and 246 otherwise.
VXTarvoValueSet VXTarvoBaseClient::valueSetFromBuffer(VXTarvoBuffer& buffer,
                                                      bool signedValues,
                                                      const VXTarvoDate* date) {
  VXTarvoValueSet set;
  if (!buffer.hasAtLeastBytesLeft(4)) {
    // No whole start time: its bytes are no values.
    buffer.getData();
    return set;
  }
  std::uint32_t start = buffer.get4Bytes();
  set.tarvoStartTimestamp = start;
  set.startDate = dateFromLocalTimestamp(start, date);
  auto rest = buffer.getData();
  set.values.reserve(rest.size());
  for (auto b : rest)
    set.values.push_back(signedValues ? static_cast<std::int32_t>(static_cast<std::int8_t>(b))
                                      : static_cast<std::int32_t>(b));
  return set;
}
