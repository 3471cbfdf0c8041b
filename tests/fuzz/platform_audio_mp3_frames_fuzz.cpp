// Arbitrary bytes as an MP3 whose frames are followed beside its decoder: the reader never
// crashes or reads outside what it was given, comes to the same verdict however the bytes are
// cut into pieces, and never counts more audio than the bytes can hold.
#include <algorithm>
#include <cstring>

#include "platform/audio/mp3_frame_reader.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

platform::Mp3FrameReader readInPieces(const std::uint8_t* data,
                                      std::size_t size,
                                      std::size_t piece) {
  platform::Mp3FrameReader reader;
  for (std::size_t at = 0; at < size; at += piece)
    reader.feed(data + at, std::min(piece, size - at));
  reader.finish();
  return reader;
}

}  // namespace

int kvFuzz_platform_audio_mp3_frames(const std::uint8_t* data, std::size_t size) {
  if (!data)
    return 0;
  const auto whole = readInPieces(data, size, std::max<std::size_t>(size, 1));
  // The first byte picks a piece size, so frames and tags are split at every kind of place.
  const std::size_t piece = size ? 1 + data[0] % 61 : 1;
  const auto pieces = readInPieces(data, size, piece);
  kv::fuzz::check(whole.frames() == pieces.frames(), "frames differ by piece size");
  kv::fuzz::check(whole.badFrames() == pieces.badFrames(), "bad frames differ by piece size");
  kv::fuzz::check(whole.damage().has_value() == pieces.damage().has_value(),
                  "verdict differs by piece size");
  if (whole.damage()) {
    kv::fuzz::check(whole.damage()->why == pieces.damage()->why, "damage differs by piece size");
    kv::fuzz::check(!whole.damage()->why.empty(), "damage without words");
    kv::fuzz::check(whole.damage()->sample <= whole.samples(), "damage after the audio");
  }
  // The shortest frame (Layer III, 8 kHz, 8 kbit/s) is 9 bytes.
  kv::fuzz::check(whole.frames() <= static_cast<std::int64_t>(size / 9) + 1,
                  "more frames than bytes hold");
  kv::fuzz::check(whole.badFrames() <= whole.frames() + 1, "more bad frames than frames");
  return 0;
}
