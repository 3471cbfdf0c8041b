// Arbitrary bytes as a fetched audio item or a music file: decoding never crashes,
// and what it accepts has a shape the mixer can play.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/audio/pcm_data.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_platform_audio_decode(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  static const fs::path path =
      fs::temp_directory_path() / ("kv-fuzz-audio-" + std::to_string(::getpid()));
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const auto decoded = platform::decodeAudioFile(path);
  if (decoded) {
    const platform::PcmData& pcm = **decoded;
    kv::fuzz::check(pcm.channels >= 1 && pcm.channels <= 8, "channel count out of range");
    kv::fuzz::check(pcm.sampleRate >= 1000 && pcm.sampleRate <= 384000, "rate out of range");
    kv::fuzz::check(pcm.samples.size() % static_cast<std::size_t>(pcm.channels) == 0,
                    "a partial frame");
  } else {
    kv::fuzz::check(!decoded.error().localizedDescription().empty(), "an error without words");
  }
  std::error_code ec;
  fs::remove(path, ec);
  return 0;
}
