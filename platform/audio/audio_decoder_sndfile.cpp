/*
 * Opens audio files, picks the library that decodes them and rejects formats out of range.
 * openAudioDecoder() checks the size, then the first bytes, and hands MP3 to openMpg123Decoder();
 * other files go to libsndfile and are wrapped in SndfileDecoder. Both ways end in
 * checkedFormat(), so a caller gets only a decoder whose rate, channels and length are within the
 * limits. Failures come back as errors built by audioFileError().
 */
#include "platform/audio/audio_decoder.h"

#include <sndfile.h>

#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/audio/pcm_data.h"

namespace platform::audio_detail {

namespace {

struct SndfileReaderCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

constexpr int kMaxChannels = 8;
constexpr int kMinRate = 1000;
// The same rate that kMaxAudioFrames is built on. That limit is 4,147,200,000 frames, too many for
// 32 bits, and at 44100 Hz it allows about 26 hours.
constexpr int kMaxRate = 384000;

class SndfileDecoder : public AudioDecoder {
 public:
  SndfileDecoder(std::unique_ptr<SNDFILE, SndfileReaderCloser> file, const SF_INFO& info)
      : file_(std::move(file)) {
    rate_ = info.samplerate;
    channels_ = info.channels;
    headerFrames_ = info.frames;
    // The mask drops the sample encoding and byte order bits and leaves the container type.
    mpeg_ = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
  }

  std::int64_t read(float* out, std::int64_t frames) override {
    if (error_)
      return 0;
    // Counts in frames, not single samples, so out needs room for frames times channels floats.
    const sf_count_t got = sf_readf_float(file_.get(), out, frames);
    // A short count alone only means the end, so the error state is asked for separately. On an
    // error this block is dropped and position_ stays, and the message gives the time of the
    // earlier reads.
    if (sf_error(file_.get()) != SF_ERR_NO_ERROR) {
      // The library's own words ("Unspecified internal error.") tell the user nothing.
      char text[64];
      std::snprintf(text, sizeof text, "%.1f s",
                    rate_ > 0 ? static_cast<double>(position_) / rate_ : 0.0);
      error_ = std::string("decoding stopped after ") + text + " of its audio";
      return 0;
    }
    position_ += std::max<sf_count_t>(got, 0);
    return std::max<sf_count_t>(got, 0);
  }

  bool seek(std::int64_t frame) override {
    // Returns the new position, or -1 on failure, in which case position_ is left alone. An
    // earlier error_ stays set.
    const sf_count_t at = sf_seek(file_.get(), frame, SEEK_SET);
    if (at < 0)
      return false;
    position_ = at;
    return true;
  }

  std::optional<std::string> error() const override { return error_; }

 private:
  std::unique_ptr<SNDFILE, SndfileReaderCloser> file_;
  std::int64_t position_ = 0;
  std::optional<std::string> error_;
};

// An MP3 by its first bytes: an ID3v2 tag or an MPEG frame's sync word.
bool startsLikeMpeg(const std::filesystem::path& path) {
  unsigned char head[4] = {};
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(head), sizeof head);
  // A file under four bytes is not taken for MP3 and goes on to libsndfile.
  if (in.gcount() < static_cast<std::streamsize>(sizeof head))
    return false;
  // The sync word is eleven set bits: all of the first byte and the top three of the second. ff fb
  // passes, as fb & e0 is e0; ff d8 fails, as d8 & e0 is c0.
  return (head[0] == 'I' && head[1] == 'D' && head[2] == '3') ||
         (head[0] == 0xff && (head[1] & 0xe0) == 0xe0);
}

// The decoder, when its format is one a device can play.
Result<std::unique_ptr<AudioDecoder>> checkedFormat(std::unique_ptr<AudioDecoder> decoder,
                                                    const std::filesystem::path& path) {
  // These are the header's figures, checked before a caller sizes buffers from them. A length of 0
  // passes.
  const int rate = decoder->sampleRate(), channels = decoder->channels();
  if (channels < 1 || channels > kMaxChannels || rate < kMinRate || rate > kMaxRate ||
      decoder->headerFrames() < 0 || decoder->headerFrames() > kMaxAudioFrames)
    return audioFileError(static_cast<std::int64_t>(AudioError::kAbsurdFormat), path,
                          "has an unplayable format (" + std::to_string(rate) + " Hz, " +
                              std::to_string(channels) + " channels)");
  return decoder;
}

}  // namespace

Error audioFileError(std::int64_t code, const std::filesystem::path& path, const std::string& why) {
  // why continues the sentence after the path and so starts with a verb, as in "The audio file
  // /tmp/a.wav is empty".
  return Error(kAudioErrorDomain, code, "The audio file " + path.string() + " " + why);
}

Result<std::unique_ptr<AudioDecoder>> openAudioDecoder(const std::filesystem::path& path) {
  std::error_code ec;
  // The overload with an error code reports a missing file through ec instead of throwing.
  const auto size = std::filesystem::file_size(path, ec);
  if (ec)
    return audioFileError(static_cast<std::int64_t>(AudioError::kFileUnreadable), path,
                          "cannot be read: " + ec.message());
  if (size == 0)
    return audioFileError(static_cast<std::int64_t>(AudioError::kFileUnreadable), path, "is empty");
  std::unique_ptr<AudioDecoder> decoder;
  if (startsLikeMpeg(path)) {
    // Straight to libmpg123: libsndfile's own look at an MP3 runs a decoder that talks on stderr.
    auto mpeg = openMpg123Decoder(path);
    if (!mpeg)
      return mpeg.error();
    decoder = std::move(*mpeg);
    return checkedFormat(std::move(decoder), path);
  }
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndfileReaderCloser> file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file)
    return audioFileError(static_cast<std::int64_t>(AudioError::kUndecodable), path,
                          "cannot be decoded: it is no audio format this app reads");
  // Reached by an MP3 whose first bytes did not show it but which libsndfile recognised. The
  // libsndfile handle is closed before libmpg123 opens the same path.
  if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
    // MP3 through libmpg123 itself, quiet and with its trouble counted.
    file.reset();
    auto mpeg = openMpg123Decoder(path);
    if (!mpeg)
      return mpeg.error();
    decoder = std::move(*mpeg);
  } else {
    decoder = std::make_unique<SndfileDecoder>(std::move(file), info);
  }
  return checkedFormat(std::move(decoder), path);
}

}  // namespace platform::audio_detail
