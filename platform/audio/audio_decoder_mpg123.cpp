/*
 * Decodes MP3 files to interleaved float samples with libmpg123. openMpg123Decoder() settles the
 * output format before a Mpg123Decoder exists, and read() relies on that when it treats its buffer
 * as bytes. Every block read also passes through DroppedGranules, which looks for silence left by
 * undecodable data; too many such drops become an error just like a failure of the library.
 * position_ and the drop counter's own position must move together, so seek() sets both.
 */
#include "platform/audio/audio_decoder.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/audio/mp3_frame_reader.h"
#include "platform/audio/pcm_data.h"

namespace platform::audio_detail {

namespace {

struct Mpg123Deleter {
  void operator()(mpg123_handle* handle) const {
    mpg123_close(handle);
    mpg123_delete(handle);
  }
};

// A rate of 0 gives "0.0 s" instead of a division by zero.
std::string secondsText(std::int64_t frames, int rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", rate > 0 ? static_cast<double>(frames) / rate : 0.0);
  return text;
}

class Mpg123Decoder : public AudioDecoder {
 public:
  Mpg123Decoder(std::unique_ptr<mpg123_handle, Mpg123Deleter> handle,
                int rate,
                int channels,
                std::int64_t frames)
      : handle_(std::move(handle)) {
    rate_ = rate;
    channels_ = channels;
    headerFrames_ = frames;
    mpeg_ = true;
  }

  std::int64_t read(float* out, std::int64_t frames) override {
    // An error is final: seek() does not clear it, so later reads keep returning 0.
    if (error_ || frames <= 0)
      return 0;
    const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(channels_);
    std::size_t got = 0;
    int status = MPG123_OK;
    // Whole frames only: a call may end inside one, the next goes on from there.
    while (got < static_cast<std::size_t>(frames) * frameBytes) {
      std::size_t done = 0;
      // In stereo a frame is 8 bytes, so 1000 frames ask for 8000. If the first call yields 4608,
      // the next writes from byte 4608 on and asks for 3392.
      status = mpg123_read(handle_.get(), reinterpret_cast<unsigned char*>(out) + got,
                           static_cast<std::size_t>(frames) * frameBytes - got, &done);
      got += done;
      // Announces a format and not the end, and may come with no bytes, so it has to be tested
      // before the check for done == 0.
      if (status == MPG123_NEW_FORMAT)
        continue;
      // The end of the file also leaves here; what was decoded before it is still returned.
      if (status != MPG123_OK || done == 0)
        break;
    }
    const auto decoded = static_cast<std::int64_t>(got / frameBytes);
    drops_.add(out, decoded, channels_);
    position_ += decoded;
    if (status == MPG123_ERR) {
      // position_ already includes this block, so the time covers all that was decoded, although
      // the block itself is withheld by the return of 0.
      error_ = "decoding stopped after " + secondsText(position_, rate_) + " of its audio (" +
               mpg123_plain_strerror(mpg123_errcode(handle_.get())) + ")";
    } else if (drops_.count() > Mp3FrameReader::kToleratedBadFrames) {
      error_ = std::to_string(drops_.count()) +
               " stretches of its audio cannot be decoded, the first after " +
               secondsText(drops_.first().value_or(0), rate_);
    }
    return error_ ? 0 : decoded;
  }

  bool seek(std::int64_t frame) override {
    // The library returns the place it reached, and that is what gets stored, not the frame asked
    // for. A failed seek leaves both positions as they were.
    const off_t at = mpg123_seek(handle_.get(), static_cast<off_t>(frame), SEEK_SET);
    if (at < 0)
      return false;
    position_ = static_cast<std::int64_t>(at);
    drops_.restartAt(position_);
    return true;
  }

  std::optional<std::string> error() const override { return error_; }

 private:
  std::unique_ptr<mpg123_handle, Mpg123Deleter> handle_;
  std::int64_t position_ = 0;
  DroppedGranules drops_;
  std::optional<std::string> error_;
};

}  // namespace

Result<std::unique_ptr<AudioDecoder>> openMpg123Decoder(const std::filesystem::path& path) {
  static std::once_flag initialised;
  // Once per process, even when several threads open files at the same time.
  std::call_once(initialised, [] { mpg123_init(); });
  int status = MPG123_OK;
  // The reason for a failure comes through status, as there is no handle yet to ask for an error
  // code.
  std::unique_ptr<mpg123_handle, Mpg123Deleter> handle(mpg123_new(nullptr, &status));
  if (!handle)
    return audioFileError(static_cast<std::int64_t>(AudioError::kUndecodable), path,
                          std::string("cannot be decoded: ") + mpg123_plain_strerror(status));
  // Quiet: what the decoder meets is counted here, never written to stderr.
  mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT | MPG123_GAPLESS,
               0);
  long rate = 0;
  int channels = 0, encoding = 0;
  // The flags above are set before the file is opened. mpg123_getformat() reads as far as the
  // first frame to learn the rate and channel count.
  if (mpg123_open(handle.get(), path.c_str()) != MPG123_OK ||
      mpg123_getformat(handle.get(), &rate, &channels, &encoding) != MPG123_OK)
    return audioFileError(
        static_cast<std::int64_t>(AudioError::kUndecodable), path,
        std::string("cannot be decoded: ") + mpg123_plain_strerror(mpg123_errcode(handle.get())));
  // Clears the accepted output formats, then allows just one: the file's own rate and channels as
  // 32-bit floats. read() depends on this for its frame size.
  mpg123_format_none(handle.get());
  if (mpg123_format(handle.get(), rate, channels, MPG123_ENC_FLOAT_32) != MPG123_OK)
    return audioFileError(static_cast<std::int64_t>(AudioError::kUndecodable), path,
                          "cannot be decoded to floating-point samples");
  // Negative when the length is unknown; that becomes 0, which checkedFormat() accepts.
  const off_t length = mpg123_length(handle.get());
  return std::unique_ptr<AudioDecoder>(
      std::make_unique<Mpg123Decoder>(std::move(handle), static_cast<int>(rate), channels,
                                      length > 0 ? static_cast<std::int64_t>(length) : 0));
}

// The run of zeros and the recent peak carry over between calls, so a gap split across two blocks
// is still found. Example: sound up to frame 999 and zeros from 1000 reach a run of 576 at frame
// 1575, and first_ becomes 1575 - 576 + 1 = 1000.
void DroppedGranules::add(const float* samples, std::int64_t frames, int channels) {
  for (std::int64_t f = 0; f < frames; ++f) {
    float peak = 0;
    for (int c = 0; c < channels; ++c)
      peak = std::max(peak, std::fabs(samples[f * channels + c]));
    // A frame is silent only if all its channels are exactly zero.
    if (peak == 0) {
      // A whole granule of exact silence right after sound.
      if (++zeroRun_ == kGranuleFrames && recentPeak_ > 1e-4f) {
        // The test for equality counts a long gap once: 1152 zero frames make one drop, not two.
        ++count_;
        if (!first_)
          first_ = position_ + f - kGranuleFrames + 1;
      }
      if (zeroRun_ >= kGranuleFrames)
        recentPeak_ = 0;
    } else {
      zeroRun_ = 0;
      // Fades by a tenth per non-zero frame, so a full-scale peak falls below 1e-4 after 88 nearly
      // silent frames. Sound that fades out before the zeros is thus not taken for a drop.
      recentPeak_ = std::max(recentPeak_ * 0.9f, peak);
    }
  }
  position_ += frames;
}

}  // namespace platform::audio_detail
