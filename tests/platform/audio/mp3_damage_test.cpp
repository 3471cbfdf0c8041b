// Damaged MP3s as downloads and disks damage them, decoded whole: with the encoder's Info frame
// (its check sum covers the audio) and without one, where the frames themselves and what the
// decoder could not decode tell. Every damaged copy gives a clear error, and the decoder writes
// nothing to stderr.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/pcm_data.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using Mp3Text = std::string;

// Ten seconds of a voice-like warble at 22.05 kHz mono, as the app's story and voice files
// are: MPEG-2 Layer III frames of 576 samples, LAME's Info frame first.
const Mp3Text& encodedWarble() {
  static const Mp3Text bytes = [] {
    PcmData pcm;
    pcm.sampleRate = 22050;
    pcm.channels = 1;
    pcm.samples.resize(22050 * 10);
    for (std::size_t i = 0; i < pcm.samples.size(); ++i) {
      const double t = static_cast<double>(i) / 22050;
      pcm.samples[i] = static_cast<float>(
          0.2 * std::sin(2 * 3.141592653589793 * (180 + 40 * std::sin(t * 3)) * t) +
          0.05 * static_cast<double>((i * 7919) % 100) / 100.0);
    }
    kv::test::TempDir dir("kv-mp3-damage");
    EXPECT_TRUE(writeAudioFile(dir / "warble.mp3", pcm).ok());
    std::ifstream in(dir / "warble.mp3", std::ios::binary);
    return Mp3Text(std::istreambuf_iterator<char>(in), {});
  }();
  return bytes;
}

// Frame starts of MPEG-2 Layer III at 22.05 kHz (what the encoder writes here).
std::vector<std::size_t> mpeg2FrameStarts(const Mp3Text& b) {
  static constexpr int kKbps[16] = {0,  8,  16, 24,  32,  40,  48,  56,
                                    64, 80, 96, 112, 128, 144, 160, 0};
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at + 4 <= b.size() && static_cast<unsigned char>(b[at]) == 0xff;) {
    starts.push_back(at);
    const auto b2 = static_cast<unsigned char>(b[at + 2]);
    at += static_cast<std::size_t>(72 * kKbps[b2 >> 4] * 1000 / 22050 + ((b2 >> 1) & 1));
  }
  return starts;
}

// Without the encoder's Info frame: the frames alone.
Mp3Text withoutInfoFrame(const Mp3Text& b) {
  return b.substr(mpeg2FrameStarts(b)[1]);
}

// Silent MPEG-2 Layer III frames at 22.05 kHz, 64 kbit/s mono, each protected by its check
// sum (CRC-16 over the header's last two bytes and the side information), as an encoder asked
// for error protection writes them.
Mp3Text protectedSilence(int frames) {
  Mp3Text out;
  for (int f = 0; f < frames; ++f) {
    Mp3Text frame(208, '\0');
    frame[0] = '\xff', frame[1] = '\xf2', frame[2] = '\x80', frame[3] = '\xc0';
    std::uint16_t crc = 0xffff;
    auto add = [&crc](unsigned char byte) {
      for (int bit = 7; bit >= 0; --bit) {
        const bool top = ((crc >> 15) & 1) != ((byte >> bit) & 1);
        crc = static_cast<std::uint16_t>(crc << 1);
        if (top)
          crc ^= 0x8005;
      }
    };
    add(0x80);
    add(0xc0);
    for (int i = 0; i < 9; ++i)  // side information: all zero
      add(0);
    frame[4] = static_cast<char>(crc >> 8);
    frame[5] = static_cast<char>(crc & 0xff);
    out += frame;
  }
  return out;
}

// `count` bits flipped at places a seed picks, after the first tenth of the file; `mainDataOnly`
// spares the frames' headers and side information (what only decoding shows).
Mp3Text flipped(Mp3Text b, int count, std::uint32_t seed, bool mainDataOnly) {
  const auto starts = mpeg2FrameStarts(b);
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int i = 0; i < count; ++i) {
    std::size_t at = 0;
    if (mainDataOnly) {
      const std::size_t frame = 2 + next() % (starts.size() - 3);
      const std::size_t from = starts[frame] + 4 + 9, to = starts[frame + 1];
      at = from + next() % (to - from);
    } else {
      at = b.size() / 10 + next() % (b.size() - b.size() / 10);
    }
    b[at] = static_cast<char>(b[at] ^ (1 << (next() % 8)));
  }
  return b;
}

// What the decoder wrote to stderr while `work` ran.
std::string stderrOf(const std::function<void()>& work) {
  kv::test::TempDir dir("kv-mp3-stderr");
  const auto path = dir / "stderr.txt";
  std::fflush(stderr);
  const int saved = ::dup(2);
  FILE* capture = std::fopen(path.c_str(), "w");
  ::dup2(::fileno(capture), 2);
  work();
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::fclose(capture);
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Mp3DamageTest, EveryDamagedCopyIsFoundWithOrWithoutAnInfoFrame) {
  const Mp3Text& whole = encodedWarble();
  ASSERT_EQ(mpeg2FrameStarts(whole).size(), mpeg2FrameStarts(withoutInfoFrame(whole)).size() + 1);
  struct Case {
    std::string what;
    Mp3Text bytes;
    const char* says;  // none: a whole file
  };
  std::vector<Case> cases = {
      {"whole, Info frame", whole, nullptr},
      {"whole, no Info frame", withoutInfoFrame(whole), nullptr},
      {"whole, frames with check sums", protectedSilence(200), nullptr},
  };
  for (std::uint32_t seed = 1; seed <= 5; ++seed) {
    const std::string n = std::to_string(seed);
    cases.push_back({"200 flipped, Info frame, seed " + n, flipped(whole, 200, seed, false), ""});
    cases.push_back({"200 flipped, no Info frame, seed " + n,
                     flipped(withoutInfoFrame(whole), 200, seed, false), ""});
    // Only the audio data: the frames still follow each other; the decoder cannot decode it.
    cases.push_back({"200 flipped in the audio data, no Info frame, seed " + n,
                     flipped(withoutInfoFrame(whole), 200, seed, true),
                     "stretches of its audio cannot be decoded, the first after "});
  }
  Mp3Text badSum = protectedSilence(200);
  badSum[208 * 30 + 8] ^= 0x10;  // a bit of frame 30's side information
  cases.push_back({"frames with check sums, one side information bit flipped", badSum,
                   "is damaged: it has a frame whose check sum fails: frame 30 at byte 6240"});

  kv::test::TempDir dir("kv-mp3-damage");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = dir / "story.mp3";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    std::optional<Result<std::shared_ptr<const PcmData>>> decoded;
    const std::string printed = stderrOf([&] { decoded.emplace(decodeAudioFile(path)); });
    EXPECT_EQ(printed, "");
    if (!c.says) {
      ASSERT_TRUE(decoded->ok()) << decoded->error().localizedDescription();
      EXPECT_GT((**decoded)->durationMillis(), 3000);
      continue;
    }
    ASSERT_FALSE(decoded->ok());
    EXPECT_EQ(decoded->error().code, static_cast<std::int64_t>(AudioError::kUndecodable));
    const std::string text = decoded->error().localizedDescription();
    EXPECT_EQ(text.rfind("The audio file " + path.string() + " is damaged: ", 0), 0u) << text;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    // Words a user can read: no library's stock phrase, no clause without its verb.
    EXPECT_EQ(text.find("Unspecified"), std::string::npos) << text;
    EXPECT_EQ(text.find("it frame"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace platform
