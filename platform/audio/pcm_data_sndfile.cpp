#include "platform/audio/pcm_data.h"

#include <sndfile.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/audio/audio_decoder.h"
#include "platform/audio/mp3_frame_reader.h"
#include "platform/audio/pcm_stream.h"

namespace platform {

namespace {

using audio_detail::AudioDecoder;
using audio_detail::audioFileError;
using audio_detail::kMaxAudioFrames;
using audio_detail::openAudioDecoder;

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

Error audioFileError(AudioError code, const std::filesystem::path& path, const std::string& why) {
  return audioFileError(static_cast<std::int64_t>(code), path, why);
}

// The frames of an MP3 followed beside its decoder, which passes over lost or broken frames
// in silence: a read of its own through the file, as far as the decoder got.
class MpegFrameCheck {
 public:
  static std::unique_ptr<MpegFrameCheck> forFile(const std::filesystem::path& path,
                                                 const AudioDecoder& decoder) {
    if (!decoder.isMpeg())
      return nullptr;
    auto check = std::make_unique<MpegFrameCheck>();
    check->file_.open(path, std::ios::binary);
    return check;
  }

  // The damage the frames up to `sample` (per channel) hold, read that far.
  std::optional<std::string> damageBefore(std::int64_t sample) {
    while (!reader_.damage() && !reader_.isFinished() && reader_.samples() <= sample)
      readOn();
    const auto& damage = reader_.damage();
    if (damage && damage->sample <= sample)
      return damage->why;
    return std::nullopt;
  }
  // The damage the whole file holds.
  std::optional<std::string> damage() {
    while (!reader_.damage() && !reader_.isFinished())
      readOn();
    return reader_.damage() ? std::optional<std::string>(reader_.damage()->why) : std::nullopt;
  }

 private:
  void readOn() {
    std::vector<char> chunk(1 << 16);
    file_.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto got = static_cast<std::size_t>(std::max<std::streamsize>(file_.gcount(), 0));
    reader_.feed(reinterpret_cast<const std::uint8_t*>(chunk.data()), got);
    if (got < chunk.size())
      reader_.finish();
  }

  std::ifstream file_;
  Mp3FrameReader reader_;
};

// "is damaged: it lost sync at byte …": the frame reader's words after the file's name.
std::string damagedBecause(const std::string& why) {
  return "is damaged: it " + why;
}

}  // namespace

Result<AudioFileInfo> probeAudioFile(const std::filesystem::path& path) {
  auto decoder = openAudioDecoder(path);
  if (!decoder)
    return decoder.error();
  if ((*decoder)->headerFrames() == 0)
    return audioFileError(AudioError::kUndecodable, path, "holds no audio");
  return AudioFileInfo{(*decoder)->sampleRate(), (*decoder)->channels(),
                       (*decoder)->headerFrames()};
}

Result<std::shared_ptr<const PcmData>> decodeAudioFile(const std::filesystem::path& path) {
  auto opened = openAudioDecoder(path);
  if (!opened)
    return opened.error();
  AudioDecoder& decoder = **opened;
  auto data = std::make_shared<PcmData>();
  data->sampleRate = decoder.sampleRate();
  data->channels = decoder.channels();
  // The frame count of some formats (MP3) is an estimate: read to the end.
  std::vector<float> chunk(static_cast<std::size_t>(4096 * decoder.channels()));
  for (;;) {
    const std::int64_t got = decoder.read(chunk.data(), 4096);
    if (got <= 0)
      break;
    data->samples.insert(data->samples.end(), chunk.begin(),
                         chunk.begin() + static_cast<std::ptrdiff_t>(got * decoder.channels()));
    if (data->frames() > kMaxAudioFrames)
      return audioFileError(AudioError::kAbsurdFormat, path, "is too long");
  }
  // What the frames themselves show comes first: it says where and how.
  if (auto frames = MpegFrameCheck::forFile(path, decoder))
    if (auto damage = frames->damage())
      return audioFileError(AudioError::kUndecodable, path, damagedBecause(*damage));
  if (auto why = decoder.error())
    return audioFileError(AudioError::kUndecodable, path, "is damaged: " + *why);
  return std::shared_ptr<const PcmData>(std::move(data));
}

Status writeAudioFile(const std::filesystem::path& path, const PcmData& data) {
  const std::string ext = path.extension().string();
  int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  if (ext == ".flac")
    format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  else if (ext == ".ogg")
    format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  else if (ext == ".mp3")
    format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  SF_INFO info{};
  info.samplerate = data.sampleRate;
  info.channels = data.channels;
  info.format = format;
  std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_WRITE, &info));
  if (!file)
    return audioFileError(AudioError::kFileUnreadable, path,
                          std::string("cannot be written: ") + sf_strerror(nullptr));
  if (sf_writef_float(file.get(), data.samples.data(), data.frames()) != data.frames())
    return audioFileError(AudioError::kFileUnreadable, path, "could not be written whole");
  return {};
}

}  // namespace platform

// Streams ------------------------------------------------------------------------

namespace platform {

namespace {

constexpr std::int64_t kStreamChunkFrames = 4096;

}  // namespace

struct PcmStream::Impl {
  std::filesystem::path path;
  std::unique_ptr<AudioDecoder> decoder;       // the decoder thread's alone
  std::unique_ptr<MpegFrameCheck> frameCheck;  // MP3 only; the decoder thread's alone
  int rate = 0;
  int channels = 0;
  std::size_t capacity = 0;  // frames
  std::int64_t headerFrames = 0;

  mutable std::mutex mutex;
  std::condition_variable changed;
  std::vector<float> ring;      // capacity frames
  std::size_t head = 0;         // ring index (frames) of the first buffered frame
  std::size_t count = 0;        // frames buffered
  std::int64_t firstFrame = 0;  // file frame of the first buffered one
  std::int64_t decoded = 0;     // file frame the decoder reads next
  std::optional<std::int64_t> exactFrames;
  std::optional<Error> error;
  bool endReached = false;
  std::optional<std::int64_t> seekTo;
  std::uint64_t generation = 0;
  bool stop = false;
  std::thread worker;

  // Forgets the buffer and has the decoder go on at frame; under the lock.
  void restartAt(std::int64_t frame) {
    head = 0;
    count = 0;
    firstFrame = frame;
    decoded = frame;
    endReached = false;
    error.reset();
    seekTo = frame;
    ++generation;
    changed.notify_all();
  }
  // Drops the buffered frames before frame (within the buffer); under the lock.
  void dropBefore(std::int64_t frame) {
    const auto drop = static_cast<std::size_t>(frame - firstFrame);
    head = (head + drop) % capacity;
    count -= drop;
    firstFrame = frame;
    if (drop > 0)
      changed.notify_all();
  }
  // Moves the reader to frame: within the buffered stretch (or just after it) the frames
  // before it go; elsewhere decoding starts over there. Under the lock.
  void moveTo(std::int64_t frame) {
    if (frame >= firstFrame && frame <= firstFrame + static_cast<std::int64_t>(count))
      dropBefore(frame);
    else
      restartAt(frame);
  }

  void run() {
    std::vector<float> chunk(static_cast<std::size_t>(kStreamChunkFrames * channels));
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stop || seekTo || (!endReached && count < capacity); });
      if (stop)
        return;
      if (seekTo) {
        const std::int64_t target = *seekTo;
        const std::uint64_t asked = generation;
        seekTo.reset();
        lock.unlock();
        const bool at = decoder->seek(target);
        // Frames lost before the place count however it was reached.
        const auto lost = at && frameCheck ? frameCheck->damageBefore(target) : std::nullopt;
        lock.lock();
        if (asked != generation)
          continue;  // overtaken by another seek
        if (lost) {
          error = audioFileError(AudioError::kUndecodable, path, damagedBecause(*lost));
          endReached = true;
          changed.notify_all();
          continue;
        }
        if (!at) {
          // At or beyond the header's end there is nothing more to play. Short of it the file
          // does not hold the audio its header promises (cut or damaged): without an error
          // the reader would wait at a place that never ends.
          if (target < headerFrames)
            error =
                audioFileError(AudioError::kUndecodable, path,
                               "is damaged: it cannot be read at frame " + std::to_string(target) +
                                   " of " + std::to_string(headerFrames));
          endReached = true;
          changed.notify_all();
        }
        continue;
      }
      const std::size_t room = capacity - count;
      const std::int64_t want =
          std::min<std::int64_t>(kStreamChunkFrames, static_cast<std::int64_t>(room));
      const std::uint64_t asked = generation;
      const std::int64_t from = decoded;
      lock.unlock();
      const std::int64_t got = decoder->read(chunk.data(), want);
      const std::optional<std::string> why = decoder->error();
      // The decoder passes over lost and broken frames, and a file that ends inside one; where
      // the frames show it, that says more than the decoder can.
      std::optional<std::string> lost;
      if (frameCheck)
        lost = got > 0 && !why ? frameCheck->damageBefore(from + got) : frameCheck->damage();
      lock.lock();
      if (asked != generation)
        continue;  // decoded for a place the reader left
      for (std::int64_t f = 0; f < std::max<std::int64_t>(got, 0); ++f) {
        const std::size_t slot = (head + count) % capacity;
        std::copy_n(chunk.data() + f * channels, channels,
                    ring.data() + slot * static_cast<std::size_t>(channels));
        ++count;
      }
      decoded += std::max<std::int64_t>(got, 0);
      if (lost) {
        error = audioFileError(AudioError::kUndecodable, path, damagedBecause(*lost));
        endReached = true;
      } else if (why) {
        error = audioFileError(AudioError::kUndecodable, path, "is damaged: " + *why);
        endReached = true;
      } else if (decoded > kMaxAudioFrames) {
        error = audioFileError(AudioError::kAbsurdFormat, path, "is too long");
        endReached = true;
      } else if (got <= 0) {
        exactFrames = decoded;
        endReached = true;
      }
      changed.notify_all();
    }
  }
};

PcmStream::PcmStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PcmStream::~PcmStream() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stop = true;
  }
  impl_->changed.notify_all();
  if (impl_->worker.joinable())
    impl_->worker.join();
}

Result<std::shared_ptr<PcmStream>> PcmStream::open(const std::filesystem::path& path,
                                                   double bufferSeconds) {
  auto opened = openAudioDecoder(path);
  if (!opened)
    return opened.error();
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  impl->decoder = std::move(*opened);
  impl->frameCheck = MpegFrameCheck::forFile(path, *impl->decoder);
  impl->rate = impl->decoder->sampleRate();
  impl->channels = impl->decoder->channels();
  impl->headerFrames = impl->decoder->headerFrames();
  // At least two chunks, so the decoder always has room while the reader holds a chunk.
  impl->capacity =
      std::max<std::size_t>(static_cast<std::size_t>(std::max(bufferSeconds, 0.0) * impl->rate),
                            2 * static_cast<std::size_t>(kStreamChunkFrames));
  impl->ring.resize(impl->capacity * static_cast<std::size_t>(impl->channels));
  std::shared_ptr<PcmStream> stream(new PcmStream(std::move(impl)));
  Impl* raw = stream->impl_.get();
  raw->worker = std::thread([raw] { raw->run(); });
  return stream;
}

int PcmStream::sampleRate() const {
  return impl_->rate;
}

int PcmStream::channels() const {
  return impl_->channels;
}

std::int64_t PcmStream::frames() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->exactFrames.value_or(impl_->headerFrames);
}

bool PcmStream::reachedEnd() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->endReached && !impl_->seekTo;
}

std::optional<Error> PcmStream::error() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->error;
}

std::size_t PcmStream::bufferedFrames() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->count;
}

std::size_t PcmStream::capacityFrames() const {
  return impl_->capacity;
}

void PcmStream::seek(std::int64_t frame) {
  std::lock_guard lock(impl_->mutex);
  impl_->moveTo(std::max<std::int64_t>(frame, 0));
}

std::size_t PcmStream::read(std::int64_t first, float* out, std::size_t count, bool wait) {
  Impl& s = *impl_;
  std::unique_lock lock(s.mutex);
  s.moveTo(std::max<std::int64_t>(first, 0));
  // The buffer never holds more than its capacity.
  const std::size_t wanted = std::min(count, s.capacity);
  if (wait)
    s.changed.wait(lock,
                   [&] { return s.stop || s.count >= wanted || (s.endReached && !s.seekTo); });
  const std::size_t n = std::min(wanted, s.count);
  const auto channels = static_cast<std::size_t>(s.channels);
  for (std::size_t f = 0; f < n; ++f) {
    const std::size_t slot = (s.head + f) % s.capacity;
    std::copy_n(s.ring.data() + slot * channels, channels, out + f * channels);
  }
  return n;
}

}  // namespace platform
