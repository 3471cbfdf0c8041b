/*
 * Checks an MPEG audio stream frame by frame without decoding its sound. feed() gathers bytes and
 * finish() makes the last pass; both drive parse(), which goes from the search for a first frame,
 * through the frames, to the tags behind them, and stops whenever a step needs more bytes. A tag
 * is passed over by setting skip_, which parse() works off across calls. The first frame may hold
 * a frame count and check sums, against which the later frames are measured. The first damage ends
 * parsing.
 */
#include "platform/audio/mp3_frame_reader.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Bit rates in kbit/s by version group (MPEG-1, MPEG-2 and 2.5), layer and index; 0 is free
// format, which the reader does not follow (no frame length in the header).
constexpr int kBitRates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, -1},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, -1},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, -1},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1}}};
constexpr int kSampleRates[3] = {44100, 48000, 32000};  // MPEG-1; halved for 2, quartered 2.5

constexpr std::size_t kCompactAfter = 1 << 16;
// The field counts pairs of spectral lines, and a granule has 576 lines, so 288 pairs fill it.
constexpr int kLongestBigValues = 288;

std::uint32_t bigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

// CRC-16 of the LAME extension (polynomial 0x8005, reflected, starting from zero).
struct ReflectedCrcTable {
  // One entry for each byte value, so lameCrc can take a byte at a time; 0xA001 is 0x8005 with its
  // bits reversed.
  std::uint16_t entries[256];
  constexpr ReflectedCrcTable() : entries() {
    for (unsigned i = 0; i < 256; ++i) {
      unsigned crc = i;
      for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 1) ? (crc >> 1) ^ 0xA001u : crc >> 1;
      entries[i] = static_cast<std::uint16_t>(crc);
    }
  }
};
constexpr ReflectedCrcTable kReflectedCrc;

// CRC-16 of an MPEG frame's protection (polynomial 0x8005, most significant bit first, from
// 0xFFFF) over the header's last two bytes and the side information.
std::uint16_t frameCrc(const std::uint8_t* frame, std::size_t sideInfo) {
  std::uint16_t crc = 0xffff;
  auto add = [&crc](std::uint8_t byte) {
    for (int bit = 7; bit >= 0; --bit) {
      const bool top = ((crc >> 15) & 1) != ((byte >> bit) & 1);
      crc = static_cast<std::uint16_t>(crc << 1);
      if (top)
        crc ^= 0x8005;
    }
  };
  add(frame[2]);
  add(frame[3]);
  // Starts at byte 6, behind the four header bytes and the two of the stored check sum, so this
  // suits only frames that carry one.
  for (std::size_t i = 0; i < sideInfo; ++i)
    add(frame[6 + i]);
  return crc;
}

// Takes the running value and returns the new one, so addMusic can carry one check sum across many
// frames.
std::uint16_t lameCrc(const std::uint8_t* data, std::size_t size, std::uint16_t crc) {
  for (std::size_t i = 0; i < size; ++i)
    crc = static_cast<std::uint16_t>((crc >> 8) ^ kReflectedCrc.entries[(crc ^ data[i]) & 0xff]);
  return crc;
}

// Reads fields most significant bit first. Bits past the end read as 0, so a read never leaves the
// given bytes.
class SideInfoBits {
 public:
  SideInfoBits(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  unsigned read(int bits) {
    unsigned value = 0;
    for (int i = 0; i < bits; ++i, ++bit_) {
      const std::size_t byte = bit_ / 8;
      const unsigned b = byte < size_ ? (data_[byte] >> (7 - bit_ % 8)) & 1u : 0u;
      value = (value << 1) | b;
    }
    return value;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t bit_ = 0;
};

// The syncsafe size of an ID3v2 header, or none when the header is not one.
std::optional<std::uint64_t> id3v2TagSize(const std::uint8_t* p) {
  if (std::memcmp(p, "ID3", 3) != 0 || p[3] == 0xff || p[4] == 0xff)
    return std::nullopt;
  // Each size byte carries seven bits: 0, 0, 2, 1 gives 2 * 128 + 1 = 257, and with the 10-byte
  // header the tag takes 267 bytes.
  std::uint64_t size = 0;
  for (int i = 6; i < 10; ++i) {
    if (p[i] & 0x80)
      return std::nullopt;
    size = (size << 7) | p[i];
  }
  const bool footer = (p[5] & 0x10) != 0;
  return 10 + size + (footer ? 10 : 0);
}

}  // namespace

struct Mp3FrameReader::Header {
  int version = 0;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  int layer = 0;    // 1, 2 or 3
  bool crc = false;
  int sampleRateIndex = 0;
  bool mono = false;
  int length = 0;    // bytes, header included
  int samples = 0;   // per channel
  int sideInfo = 0;  // Layer III: bytes of side information

  // Needs four readable bytes. Besides the sync bits it refuses reserved values and bit rates
  // without a usable length, which keeps chance matches in other data rare.
  static std::optional<Header> read(const std::uint8_t* b) {
    if (b[0] != 0xff || (b[1] & 0xe0) != 0xe0)
      return std::nullopt;
    Header h;
    h.version = (b[1] >> 3) & 3;
    const int layerBits = (b[1] >> 1) & 3;
    const int rateIndex = b[2] >> 4;
    h.sampleRateIndex = (b[2] >> 2) & 3;
    if (h.version == 1 || layerBits == 0 || h.sampleRateIndex == 3 || (b[3] & 3) == 2)
      return std::nullopt;
    h.layer = 4 - layerBits;
    h.crc = (b[1] & 1) == 0;
    const bool mpeg1 = h.version == 3;
    const int kbps = kBitRates[mpeg1 ? 0 : 1][h.layer - 1][rateIndex];
    if (kbps <= 0)
      return std::nullopt;
    const int rate = kSampleRates[h.sampleRateIndex] >> (mpeg1 ? 0 : h.version == 2 ? 1 : 2);
    const int padding = (b[2] >> 1) & 1;
    h.mono = (b[3] >> 6) == 3;
    if (h.layer == 1) {
      h.length = (12 * kbps * 1000 / rate + padding) * 4;
      h.samples = 384;
    } else if (h.layer == 2) {
      h.length = 144 * kbps * 1000 / rate + padding;
      h.samples = 1152;
    } else {
      // At 128 kbit/s and 44100 Hz, MPEG-1 gives 144 * 128000 / 44100 = 417 bytes, or 418 with
      // padding. The lower versions hold half the samples, hence 72.
      h.length = (mpeg1 ? 144 : 72) * kbps * 1000 / rate + padding;
      h.samples = mpeg1 ? 1152 : 576;
      h.sideInfo = mpeg1 ? (h.mono ? 17 : 32) : (h.mono ? 9 : 17);
    }
    // Guarantees that the check sum and side information lie inside the frame, which frameCrc and
    // checkLayer3 rely on when they index it.
    const int least = 4 + (h.crc ? 2 : 0) + h.sideInfo;
    if (h.length < least)
      return std::nullopt;
    return h;
  }
};

void Mp3FrameReader::feed(const std::uint8_t* data, std::size_t size) {
  if (finished_ || state_ == State::kDone || !data || size == 0)
    return;
  // Consumed bytes are dropped only once 64 KiB of them have gathered, so the remainder is not
  // moved on every call. This invalidates pointers from at(), which therefore must not be kept
  // between calls.
  if (position_ >= kCompactAfter) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(position_));
    position_ = 0;
  }
  buffer_.insert(buffer_.end(), data, data + size);
  parse(false);
}

void Mp3FrameReader::finish() {
  if (finished_)
    return;
  finished_ = true;
  parse(true);
  // One frame more or less than the count is how encoders differ in counting their own.
  if (!damage_ && frames_ > 0 && countedFrames_ && frames_ + 1 < *countedFrames_)
    damaged("ends after " + std::to_string(frames_) + " of the " + std::to_string(*countedFrames_) +
            " frames its header counts");
  // addMusic stops counting at *musicBytes_, so a smaller number means that audio is absent from
  // the end.
  if (!damage_ && musicBytes_ && bytesAfterHeader_ < *musicBytes_)
    damaged("ends after " + std::to_string(bytesAfterHeader_) + " of its " +
            std::to_string(*musicBytes_) + " bytes of audio");
  buffer_.clear();
  buffer_.shrink_to_fit();
  position_ = 0;
}

void Mp3FrameReader::consume(std::size_t bytes) {
  // position_ is relative to the buffer and goes back to 0 on compaction; offset_ keeps counting,
  // so messages name the byte in the file.
  position_ += bytes;
  offset_ += bytes;
}

void Mp3FrameReader::damaged(std::string why) {
  if (damage_)
    return;  // the first is what the file has
  // Records samples_ as it stands at the call, so callers that raise it first include the current
  // frame. Setting kDone ends the loop in parse().
  damage_ = Damage{samples_, std::move(why)};
  state_ = State::kDone;
}

void Mp3FrameReader::parse(bool atEnd) {
  while (state_ != State::kDone) {
    if (skip_ > 0) {
      // A tag may be longer than the buffer: with 1000 bytes to skip and 300 here, 700 stay in
      // skip_ for the next feed().
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(skip_, available()));
      consume(n);
      skip_ -= n;
      if (skip_ > 0)
        return;  // the tag goes on (or was cut, which loses no audio)
      continue;
    }
    bool progressed = false;
    switch (state_) {
      case State::kStart:
        progressed = parseStart(atEnd);
        break;
      case State::kFrames:
        progressed = parseFrame(atEnd);
        break;
      case State::kTags:
        progressed = parseTag(atEnd, true);
        break;
      case State::kDone:
        break;
    }
    if (!progressed)
      return;
  }
}

bool Mp3FrameReader::parseStart(bool atEnd) {
  // The first frame is the one whose successor follows it, of the same kind (or that ends the
  // file); bytes before it (and ID3v2 tags) are not audio.
  for (;;) {
    // Ten bytes are needed to recognise an ID3v2 header; without waiting, the start of a tag split
    // between two calls would be thrown away as junk.
    if (available() < 10 && !atEnd)
      return false;
    if (available() >= 10) {
      if (auto size = id3v2TagSize(at())) {
        skip_ = *size;
        return true;
      }
    }
    if (available() < 4)
      break;
    const auto header = Header::read(at());
    if (!header) {
      consume(1);
      continue;
    }
    const auto length = static_cast<std::size_t>(header->length);
    // The four extra bytes are the next frame's header. At the end of the file a frame may instead
    // fill the buffer exactly; a header whose frame does neither is passed over by one byte and
    // the search goes on.
    if (available() < length + 4 && !(atEnd && available() == length))
      return atEnd ? (consume(1), true) : false;
    bool follows = available() == length;
    if (!follows) {
      const auto next = Header::read(at() + length);
      follows = next && next->version == header->version && next->layer == header->layer &&
                next->sampleRateIndex == header->sampleRateIndex && next->mono == header->mono;
    }
    if (!follows) {
      consume(1);
      continue;
    }
    // Nothing is consumed here: parseFrame reads this same frame again and does the counting and
    // checking.
    version_ = header->version;
    layer_ = header->layer;
    sampleRateIndex_ = header->sampleRateIndex;
    mono_ = header->mono;
    state_ = State::kFrames;
    return true;
  }
  if (!atEnd)
    return false;
  state_ = State::kDone;  // no frame at all: no verdict
  consume(available());
  return true;
}

bool Mp3FrameReader::parseFrame(bool atEnd) {
  if (available() == 0) {
    if (atEnd)
      state_ = State::kDone;  // ended where a frame ended
    return atEnd;
  }
  if (available() < 4 && !atEnd)
    return false;
  auto header = available() >= 4 ? Header::read(at()) : std::nullopt;
  // The bit rate is left out of the comparison, so it may change from frame to frame; a change of
  // any of these four counts as no header.
  if (header && (header->version != version_ || header->layer != layer_ ||
                 header->sampleRateIndex != sampleRateIndex_ || header->mono != mono_))
    header.reset();
  if (!header) {
    if (parseTag(atEnd, false))
      return true;
    // 32 bytes are the most parseTag needs to recognise a tag, so with fewer the verdict has to
    // wait.
    if (!atEnd && available() < 32)
      return false;  // perhaps a tag not all there yet
    if (atEnd && available() < 4) {
      damaged("ends inside a frame (" + std::to_string(available()) + " bytes of a header)");
      return true;
    }
    damaged("lost sync at byte " + std::to_string(offset_) + " after frame " +
            std::to_string(frames_));
    return true;
  }
  const auto length = static_cast<std::size_t>(header->length);
  if (available() < length) {
    if (!atEnd)
      return false;
    damaged("ends inside a frame (" + std::to_string(available()) + " of its " +
            std::to_string(length) + " bytes)");
    return true;
  }
  // A frame that carries a check sum must match it: its header and side information hold.
  if (header->crc && header->layer == 3 &&
      frameCrc(at(), static_cast<std::size_t>(header->sideInfo)) != ((at()[4] << 8) | at()[5])) {
    // frames_ has not yet been raised for this frame, so the message gives the number of audio
    // frames before it.
    damaged("has a frame whose check sum fails: frame " + std::to_string(frames_) + " at byte " +
            std::to_string(offset_));
    return true;
  }
  // Tried on the first frame only. A header frame leaves frames_ at 0, but countedFrames_ is then
  // set, which keeps the second frame from being taken for another.
  const bool countsFrames = frames_ == 0 && !countedFrames_ && header->layer == 3;
  if (countsFrames)
    readFrameCount(*header, at());
  if (header->layer == 3)
    checkLayer3(*header, at());
  // A header frame holds no audio of its own: it adds no samples, and *musicBytes_ has already
  // been reduced by its length.
  if (!(countsFrames && countedFrames_)) {
    ++frames_;
    samples_ += header->samples;
    if (state_ != State::kDone)
      addMusic(at(), length);
  }
  if (state_ != State::kDone)
    consume(length);
  return true;
}

// Returns true when it has set up a skip or ended parsing. False means "no tag here" to
// parseFrame, but "wait for more bytes" when called with afterTags.
bool Mp3FrameReader::parseTag(bool atEnd, bool afterTags) {
  const std::size_t n = available();
  if (n >= 10) {
    if (auto size = id3v2TagSize(at())) {
      // The size includes the tag's own header, so nothing is consumed here and parse() skips from
      // the tag's first byte.
      skip_ = *size;
      state_ = State::kTags;
      return true;
    }
  }
  if (n >= 32 && std::memcmp(at(), "APETAGEX", 8) == 0) {
    const std::uint8_t* p = at();
    const std::uint32_t size = p[12] | (p[13] << 8) | (p[14] << 16) | (std::uint32_t{p[15]} << 24);
    const bool isHeader = (p[23] & 0x20) != 0;
    // The stored size leaves out the 32-byte header: a size of 200 skips 232 bytes from a header.
    // When a footer is met first, the items are already behind it and only its own 32 bytes go.
    skip_ = 32 + (isHeader ? std::uint64_t{size} : 0);
    state_ = State::kTags;
    return true;
  }
  if (n >= 3 && std::memcmp(at(), "TAG", 3) == 0) {
    skip_ = 128;
    state_ = State::kTags;
    return true;
  }
  if (n >= 11 && std::memcmp(at(), "LYRICSBEGIN", 11) == 0) {
    // Lyrics3 runs to the ID3v1 tag at the end: nothing after it is audio.
    state_ = State::kDone;
    return true;
  }
  if (!afterTags)
    return false;
  // Fewer than 32 bytes could still be the start of another tag.
  if (!atEnd && n < 32)
    return false;
  // After the tags: whatever else there is is no audio of this file.
  state_ = State::kDone;
  return true;
}

void Mp3FrameReader::readFrameCount(const Header& header, const std::uint8_t* frame) {
  const auto length = static_cast<std::size_t>(header.length);
  // The Xing or Info mark follows the side information: for MPEG-1 stereo without a check sum that
  // is 4 + 32 = 36. VBRI sits at 36 whatever the mode.
  const std::size_t xing = 4 + (header.crc ? 2 : 0) + static_cast<std::size_t>(header.sideInfo);
  constexpr std::size_t kVbri = 36;
  if (kVbri + 18 <= length && std::memcmp(frame + kVbri, "VBRI", 4) == 0) {
    countedFrames_ = std::int64_t{bigEndian32(frame + kVbri + 14)};
    return;
  }
  if (xing + 8 > length ||
      (std::memcmp(frame + xing, "Xing", 4) != 0 && std::memcmp(frame + xing, "Info", 4) != 0))
    return;
  const std::uint32_t flags = bigEndian32(frame + xing + 4);
  // Set even if the frame gives no count, because a value here marks the frame as a header for
  // parseFrame; 0 can never fail the test in finish().
  countedFrames_ = 0;
  if ((flags & 1) && xing + 12 <= length)
    countedFrames_ = std::int64_t{bigEndian32(frame + xing + 8)};
  // The LAME extension after the fields the flags name: the audio's length (from this frame on)
  // and check sum, trusted when the extension's own check sum holds.
  const std::size_t lame = xing + 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) +
                           ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
  if (lame + 36 > length)
    return;
  // This check sum covers the frame from its first byte up to the check sum itself, so damage to
  // the frame count is noticed too.
  if (lameCrc(frame, lame + 34, 0) != ((frame[lame + 34] << 8) | frame[lame + 35])) {
    // Other encoders put other things there; LAME's own extension must hold its check sum.
    if (std::memcmp(frame + lame, "LAME", 4) == 0 || std::memcmp(frame + lame, "Lav", 3) == 0)
      damaged("has a damaged header frame: its LAME extension's check sum differs");
    return;
  }
  // The stored length includes this header frame. One shorter than the frame cannot be used, and
  // the audio check is then left off.
  const std::int64_t music = bigEndian32(frame + lame + 28);
  if (music < static_cast<std::int64_t>(length))
    return;
  musicBytes_ = music - static_cast<std::int64_t>(length);
  musicCrc_ = static_cast<std::uint16_t>((frame[lame + 32] << 8) | frame[lame + 33]);
}

void Mp3FrameReader::addMusic(const std::uint8_t* frame, std::size_t length) {
  if (!musicBytes_ || bytesAfterHeader_ >= *musicBytes_)
    return;
  // The last frame counted may be cut short: with 1000 bytes expected and frames of 418, the parts
  // are 418, 418 and 164. Frames beyond that do not enter the check sum.
  const auto counted = static_cast<std::size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(length), *musicBytes_ - bytesAfterHeader_));
  crcAfterHeader_ = lameCrc(frame, counted, crcAfterHeader_);
  bytesAfterHeader_ += static_cast<std::int64_t>(counted);
  if (bytesAfterHeader_ == *musicBytes_ && crcAfterHeader_ != musicCrc_)
    damaged("does not hold the audio its encoder wrote: the check sum of its " +
            std::to_string(*musicBytes_) + " bytes differs");
}

// Reads the side information in its stored order; fields of no interest are read just to move on.
// For MPEG-1 stereo that is 20 bits and four blocks of 59, together 256 bits or 32 bytes.
void Mp3FrameReader::checkLayer3(const Header& header, const std::uint8_t* frame) {
  const bool mpeg1 = header.version == 3;
  const int channels = header.mono ? 1 : 2;
  const std::size_t sideAt = header.crc ? 6 : 4;
  const std::uint8_t* side = frame + sideAt;
  const auto sideSize = static_cast<std::size_t>(header.sideInfo);
  std::string wrong;
  SideInfoBits bits(side, sideSize);
  // How many bytes before this frame's own main data its granules begin, at most 511 for MPEG-1
  // and 255 for the others.
  const auto mainDataBegin = static_cast<std::int64_t>(bits.read(mpeg1 ? 9 : 8));
  bits.read(mpeg1 ? (header.mono ? 5 : 3) : (header.mono ? 1 : 2));
  if (mpeg1)
    bits.read(4 * channels);
  std::int64_t mainBits = 0;
  for (int granule = 0; granule < (mpeg1 ? 2 : 1); ++granule) {
    for (int channel = 0; channel < channels; ++channel) {
      mainBits += bits.read(12);
      // The read must stand before wrong.empty(): the other way round, an earlier fault would skip
      // it and shift every later field.
      if (static_cast<int>(bits.read(9)) > kLongestBigValues && wrong.empty())
        wrong = "its spectrum is longer than a granule";
      bits.read(8 + (mpeg1 ? 4 : 9));
      // Both branches take 22 bits, so the next field lies at the same place either way. Block
      // type 0 is reserved when this bit is set.
      if (bits.read(1)) {
        if (bits.read(2) == 0 && wrong.empty())
          wrong = "its block type is not one";
        bits.read(1 + 10 + 9);
      } else {
        bits.read(15 + 4 + 3);
      }
      bits.read(mpeg1 ? 3 : 2);
    }
  }
  // The granules' data lies in this frame's main data and the reservoir before it, after the
  // last frame's granules.
  const auto mainBytes =
      static_cast<std::int64_t>(header.length) - static_cast<std::int64_t>(sideAt + sideSize);
  // With 1000 bytes so far, a step back of 100 and 2400 bits of granules, the data runs from 900
  // to 1200; a frame adding 381 bytes allows an end up to 1381.
  const std::int64_t start = mainData_ - mainDataBegin;
  const std::int64_t end = start + (mainBits + 7) / 8;
  // A negative start lies before the stream's first frame, and one below *mainDataEnd_ would reuse
  // bytes that belong to the last frame's granules.
  if (wrong.empty() && (start < 0 || (mainDataEnd_ && start < *mainDataEnd_)))
    wrong = "its main data begins where no free reservoir is";
  if (wrong.empty() && end > mainData_ + mainBytes)
    wrong = "its main data runs past the frame";
  // Added for a bad frame as well, since its bytes still take their place in the stream and later
  // frames count back over them.
  mainData_ += mainBytes;
  if (wrong.empty()) {
    mainDataEnd_ = end;
    return;
  }
  // Where a bad frame's granules end is unknown, so the next frame is not tested against it and
  // one fault is not counted twice.
  mainDataEnd_.reset();
  // With two frames tolerated, the third bad one is damage; they need not follow one another.
  if (++badFrames_ > kToleratedBadFrames)
    damaged("has " + std::to_string(badFrames_) + " bad frames, the last frame " +
            std::to_string(frames_) + " at byte " + std::to_string(offset_) + " (" + wrong + ")");
}

}  // namespace platform
