// Arbitrary bytes as a story file played while it is decoded: opening, reading to the end,
// seeking back and reading again never crash or hang, never hand out more than was asked, and
// once the end is reached the length is the frames that were there.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/pcm_stream.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_platform_audio_stream(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  static const fs::path path =
      fs::temp_directory_path() / ("kv-fuzz-stream-" + std::to_string(::getpid()));
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  auto opened = platform::PcmStream::open(path, 0.1);
  if (!opened) {
    kv::fuzz::check(!opened.error().localizedDescription().empty(), "an error without words");
  } else {
    auto& stream = **opened;
    const auto channels = static_cast<std::size_t>(stream.channels());
    kv::fuzz::check(channels >= 1 && channels <= 8, "channel count out of range");
    std::vector<float> out(1000 * channels);
    std::int64_t frame = 0;
    // At most a few seconds of audio: the fuzzer's inputs are small, the loop must end.
    for (int i = 0; i < 2000; ++i) {
      const std::size_t got = stream.read(frame, out.data(), 1000, true);
      kv::fuzz::check(got <= 1000, "more frames than asked");
      if (got == 0)
        break;
      frame += static_cast<std::int64_t>(got);
    }
    if (stream.reachedEnd() && !stream.error())
      kv::fuzz::check(stream.frames() == frame, "the length is not what was read");
    stream.seek(frame / 2);
    kv::fuzz::check(stream.read(frame / 2, out.data(), 10, true) <= 10, "more frames than asked");
  }
  std::error_code ec;
  fs::remove(path, ec);
  return 0;
}
