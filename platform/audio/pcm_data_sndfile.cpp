#include "platform/audio/pcm_data.h"

#include <sndfile.h>

#include <system_error>

namespace platform {

namespace {

Error audioFileError(AudioError code, const std::filesystem::path& path, const std::string& why) {
  return Error(kAudioErrorDomain, static_cast<std::int64_t>(code),
               "The audio file " + path.string() + " " + why);
}

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

constexpr int kMaxChannels = 8;
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;
constexpr sf_count_t kMaxFrames = sf_count_t(kMaxRate) * 60 * 60 * 3;  // three hours

// Opens the file and checks its format; the error names the file.
Result<std::unique_ptr<SNDFILE, SndfileCloser>> openAudioFile(const std::filesystem::path& path,
                                                              SF_INFO& info) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec)
    return audioFileError(AudioError::kFileUnreadable, path, "cannot be read: " + ec.message());
  if (size == 0)
    return audioFileError(AudioError::kFileUnreadable, path, "is empty");
  std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file)
    return audioFileError(AudioError::kUndecodable, path,
                          std::string("cannot be decoded: ") + sf_strerror(nullptr));
  if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate < kMinRate ||
      info.samplerate > kMaxRate || info.frames < 0 || info.frames > kMaxFrames)
    return audioFileError(AudioError::kAbsurdFormat, path,
                          "has an unplayable format (" + std::to_string(info.samplerate) +
                              " Hz, " + std::to_string(info.channels) + " channels)");
  return file;
}

}  // namespace

Result<AudioFileInfo> probeAudioFile(const std::filesystem::path& path) {
  SF_INFO info{};
  auto file = openAudioFile(path, info);
  if (!file)
    return file.error();
  if (info.frames == 0)
    return audioFileError(AudioError::kUndecodable, path, "holds no audio");
  return AudioFileInfo{info.samplerate, info.channels, info.frames};
}

Result<std::shared_ptr<const PcmData>> decodeAudioFile(const std::filesystem::path& path) {
  SF_INFO info{};
  auto opened = openAudioFile(path, info);
  if (!opened)
    return opened.error();
  const auto& file = *opened;
  auto data = std::make_shared<PcmData>();
  data->sampleRate = info.samplerate;
  data->channels = info.channels;
  // The frame count of some formats (MP3) is an estimate: read to the end.
  std::vector<float> chunk(static_cast<std::size_t>(4096 * info.channels));
  for (;;) {
    const sf_count_t got = sf_readf_float(file.get(), chunk.data(), 4096);
    if (got <= 0)
      break;
    data->samples.insert(data->samples.end(), chunk.begin(),
                         chunk.begin() + static_cast<std::ptrdiff_t>(got * info.channels));
    if (data->frames() > kMaxFrames)
      return audioFileError(AudioError::kAbsurdFormat, path, "is too long");
  }
  if (sf_error(file.get()) != SF_ERR_NO_ERROR)
    return audioFileError(AudioError::kUndecodable, path,
                          std::string("is damaged: ") + sf_strerror(file.get()));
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
