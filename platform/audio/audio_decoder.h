#pragma once

// Internal to platform/audio: the decoder under decodeAudioFile and PcmStream.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"

namespace platform::audio_detail {

// The longest audio decoded: three hours at the highest rate.
inline constexpr std::int64_t kMaxAudioFrames = 384000LL * 60 * 60 * 3;

// One open file's decoder: libsndfile for what it reads, libmpg123 itself for MP3, so that the
// decoder stays quiet on stderr and what it could not decode is counted.
class AudioDecoder {
 public:
  virtual ~AudioDecoder() = default;
  int sampleRate() const { return rate_; }
  int channels() const { return channels_; }
  // From the file's header: for MP3 an estimate.
  std::int64_t headerFrames() const { return headerFrames_; }
  bool isMpeg() const { return mpeg_; }

  // Decodes up to `frames` frames into out (interleaved); 0 at the end or when decoding failed
  // (error() then says why).
  virtual std::int64_t read(float* out, std::int64_t frames) = 0;
  // Decoding goes on at `frame`; false when the file cannot be read there.
  virtual bool seek(std::int64_t frame) = 0;
  // Why decoding failed: the words after "is damaged: ".
  virtual std::optional<std::string> error() const = 0;

 protected:
  int rate_ = 0;
  int channels_ = 0;
  std::int64_t headerFrames_ = 0;
  bool mpeg_ = false;
};

// Opens the file and checks its format; the error names the file.
Result<std::unique_ptr<AudioDecoder>> openAudioDecoder(const std::filesystem::path& path);
// libmpg123 on an MP3 file libsndfile recognised.
Result<std::unique_ptr<AudioDecoder>> openMpg123Decoder(const std::filesystem::path& path);

// The error of an audio file: the file's path, then why.
Error audioFileError(std::int64_t code, const std::filesystem::path& path, const std::string& why);

// A decoder that drops a granule it cannot decode (libmpg123 says so only on stderr, which is
// off) leaves it silent: exact zeros for a whole granule right after sound, which decoded audio
// never has, since the synthesis filter rings on. Counts such drops in the decoded frames.
class DroppedGranules {
 public:
  static constexpr int kGranuleFrames = 576;
  void add(const float* samples, std::int64_t frames, int channels);
  // Decoding goes on at another place.
  void restartAt(std::int64_t frame) {
    position_ = frame;
    zeroRun_ = 0;
    recentPeak_ = 0;
  }
  int count() const { return count_; }
  // Frames decoded before the first drop.
  std::optional<std::int64_t> first() const { return first_; }

 private:
  std::int64_t position_ = 0;
  std::int64_t zeroRun_ = 0;
  float recentPeak_ = 0;
  int count_ = 0;
  std::optional<std::int64_t> first_;
};

}  // namespace platform::audio_detail
