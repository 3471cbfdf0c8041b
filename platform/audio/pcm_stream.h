#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/foundation/error.h"

namespace platform {

// A file decoded while it plays: a worker thread decodes ahead of the reader into a buffer
// of bounded size, so memory stays the same whatever the file's length and the first frames
// are there at once. Thread-safe: one reader (the mixer), any number of threads asking.
class PcmStream {
 public:
  // Opens the file as decodeAudioFile does, with the same errors, and starts decoding from
  // its beginning. The buffer holds at most bufferSeconds of audio.
  static Result<std::shared_ptr<PcmStream>> open(const std::filesystem::path& path,
                                                 double bufferSeconds = 2.0);
  ~PcmStream();
  PcmStream(const PcmStream&) = delete;
  PcmStream& operator=(const PcmStream&) = delete;

  int sampleRate() const;
  int channels() const;
  // The header's frame count (an estimate for some formats) until the decoder reached the
  // end; from then on the frames the file really holds.
  std::int64_t frames() const;
  // The decoder reached the end of the file (frames() is exact) or failed.
  bool reachedEnd() const;
  // Why decoding stopped early: the file is damaged. Set together with reachedEnd().
  std::optional<Error> error() const;
  // Frames decoded and not yet read: never more than the buffer's capacity.
  std::size_t bufferedFrames() const;
  std::size_t capacityFrames() const;

  // Copies up to `count` frames from frame `first` on into `out` (interleaved, channels()
  // samples per frame) and returns how many it copied. Frames before `first` leave the
  // buffer; a `first` outside the buffered stretch starts decoding there (as seek). With
  // `wait` it blocks until the frames are decoded or the end is reached; without, it copies
  // what is there.
  std::size_t read(std::int64_t first, float* out, std::size_t count, bool wait);
  // Decoding goes on from that frame.
  void seek(std::int64_t frame);

  struct Impl;

 private:
  explicit PcmStream(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
