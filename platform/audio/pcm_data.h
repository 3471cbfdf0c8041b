#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/foundation/error.h"

namespace platform {

inline constexpr const char* kAudioErrorDomain = "com.kestravon.platform.audio";

enum class AudioError : std::int64_t {
  kFileUnreadable = 1,  // missing, unreadable or empty
  kUndecodable = 2,     // not an audio format the decoders know, or damaged
  kAbsurdFormat = 3,    // rate or channel count no device could play
  kBadArgument = 4,
  kNoDevice = 5,        // no sound output or input could be opened
  kDownloadFailed = 6,  // an address answered with an error status or too much
};

// Decoded audio: interleaved float samples at the file's own rate and channels.
struct PcmData {
  int sampleRate = 0;
  int channels = 0;
  std::vector<float> samples;
  std::int64_t frames() const {
    return channels ? static_cast<std::int64_t>(samples.size()) / channels : 0;
  }
  // Whole milliseconds, rounded down.
  std::int64_t durationMillis() const {
    return sampleRate ? frames() * 1000 / sampleRate : 0;
  }
};

// Decodes a whole file (WAV, FLAC, Ogg: whatever libsndfile reads; MP3 through libmpg123,
// whose frames are checked and whose dropped audio counts as damage). Errors name
// the file.
Result<std::shared_ptr<const PcmData>> decodeAudioFile(const std::filesystem::path& path);

// What a file holds, read from its header only (indexing a music folder).
struct AudioFileInfo {
  int sampleRate = 0;
  int channels = 0;
  std::int64_t frames = 0;
  std::int64_t durationMillis() const { return sampleRate ? frames * 1000 / sampleRate : 0; }
};

// Opens a file as decodeAudioFile does, with the same errors, but decodes nothing.
// A file that holds no frames at all is an error too.
Result<AudioFileInfo> probeAudioFile(const std::filesystem::path& path);

// Writes 16-bit PCM WAV (fixtures and tools); major format by extension:
// .wav, .flac, .ogg, .mp3.
Status writeAudioFile(const std::filesystem::path& path, const PcmData& data);

}  // namespace platform
