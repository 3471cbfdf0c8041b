// The frame reader on MP3s the encoder (LAME, through libsndfile) really writes, whole and
// damaged as downloads and disks damage them.
#include "platform/audio/mp3_frame_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/pcm_data.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Four seconds of a tone over noise, 44.1 kHz stereo: frames of 1,152 samples with a bit
// reservoir in use, a LAME Info frame first.
const Bytes& encodedFixture() {
  static const Bytes bytes = [] {
    PcmData pcm;
    pcm.sampleRate = 44100;
    pcm.channels = 2;
    std::uint32_t seed = 7;
    for (int i = 0; i < 4 * 44100; ++i) {
      for (int c = 0; c < 2; ++c) {
        seed = seed * 1664525u + 1013904223u;
        pcm.samples.push_back(0.3f * std::sin(static_cast<float>(i) * 0.05f * (c + 1)) +
                              0.1f * static_cast<float>(seed >> 16) / 65536.0f);
      }
    }
    kv::test::TempDir dir("kv-mp3-reader");
    const auto path = dir.path() / "fixture.mp3";
    EXPECT_TRUE(writeAudioFile(path, pcm).ok());
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }();
  return bytes;
}

// Where the frames begin, walking MPEG-1 Layer III headers (what the fixture holds).
std::vector<std::size_t> frameStarts(const Bytes& b) {
  static constexpr int kKbps[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                    112, 128, 160, 192, 224, 256, 320, 0};
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at + 4 <= b.size() && b[at] == 0xff;) {
    starts.push_back(at);
    at += 144 * kKbps[b[at + 2] >> 4] * 1000 / 44100 + ((b[at + 2] >> 1) & 1);
  }
  return starts;
}

struct Verdict {
  std::optional<Mp3FrameReader::Damage> damage;
  std::int64_t frames = 0;
  int badFrames = 0;
};

Verdict read(const Bytes& bytes, std::size_t chunk = 4096) {
  Mp3FrameReader reader;
  for (std::size_t at = 0; at < bytes.size(); at += chunk)
    reader.feed(bytes.data() + at, std::min(chunk, bytes.size() - at));
  reader.finish();
  return {reader.damage(), reader.frames(), reader.badFrames()};
}

Bytes id3v2Tag() {
  Bytes tag = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 30};  // 30 bytes of frames, syncsafe
  const std::string title = "TIT2";
  tag.insert(tag.end(), title.begin(), title.end());
  tag.insert(tag.end(), {0, 0, 0, 8, 0, 0, 3});
  const std::string text = "Dragon";
  tag.insert(tag.end(), text.begin(), text.end());
  tag.resize(40, 0);  // padding
  return tag;
}

Bytes id3v1Tag() {
  Bytes tag(128, 0);
  tag[0] = 'T', tag[1] = 'A', tag[2] = 'G';
  return tag;
}

// APEv2 with its header, one item, and its footer.
Bytes apeTag() {
  const Bytes item = {5, 0, 0, 0, 0, 0, 0, 0, 'T', 'i', 't', 'l', 'e', 0, 'S', 't', 'o', 'r', 'y'};
  const auto size = static_cast<std::uint8_t>(item.size() + 32);  // items and footer
  auto block = [size](bool header) {
    return Bytes{
        'A',  'P',  'E', 'T', 'A',  'G', 'E', 'X',
        0xd0, 0x07, 0,   0,   size, 0,   0,   0,
        1,    0,    0,   0,   0,    0,   0,   static_cast<std::uint8_t>(header ? 0xa0 : 0x80),
        0,    0,    0,   0,   0,    0,   0,   0};
  };
  Bytes tag = block(true);
  tag.insert(tag.end(), item.begin(), item.end());
  const Bytes footer = block(false);
  tag.insert(tag.end(), footer.begin(), footer.end());
  return tag;
}

void flipBytes(Bytes& b, int count, std::uint32_t seed) {
  for (int i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    const std::size_t at = (seed >> 8) % b.size();
    seed = seed * 1103515245u + 12345u;
    b[at] ^= static_cast<std::uint8_t>(1 + (seed >> 16) % 255);
  }
}

// A Layer III frame's big_values (first granule, first channel) set past what a granule holds.
void breakSideInfo(Bytes& b, std::size_t frame) {
  // Side information after the header: main_data_begin 9, private 3, scfsi 8, part2_3 12 bits;
  // big_values are bits 32 to 40.
  b[frame + 4 + 4] = 0xff;
  b[frame + 4 + 5] |= 0x80;
}

TEST(Mp3FrameReaderTest, AWholeFileHasNoDamageHoweverItsBytesArrive) {
  const Bytes& whole = encodedFixture();
  const auto starts = frameStarts(whole);
  ASSERT_GT(starts.size(), 150u);
  for (std::size_t chunk : {std::size_t{1}, std::size_t{417}, std::size_t{4096}, whole.size()}) {
    SCOPED_TRACE(chunk);
    const Verdict v = read(whole, chunk);
    EXPECT_FALSE(v.damage) << v.damage->why;
    EXPECT_EQ(v.frames, static_cast<std::int64_t>(starts.size()) - 1);  // the Info frame is none
    EXPECT_EQ(v.badFrames, 0);
  }
}

TEST(Mp3FrameReaderTest, DamageIsFoundAndTagsAreNot) {
  const Bytes& whole = encodedFixture();
  const auto starts = frameStarts(whole);
  const std::size_t middle = starts[starts.size() / 2];
  struct Case {
    std::string what;
    std::function<void(Bytes&)> change;
    std::string damage;  // "" for none
  };
  auto append = [](const Bytes& tail) {
    return [tail](Bytes& b) { b.insert(b.end(), tail.begin(), tail.end()); };
  };
  const std::vector<Case> cases = {
      {"ID3v2 before, ID3v1 after",
       [&](Bytes& b) {
         const Bytes tag = id3v2Tag();
         b.insert(b.begin(), tag.begin(), tag.end());
         append(id3v1Tag())(b);
       },
       ""},
      {"APE and ID3v1 after",
       [&](Bytes& b) {
         append(apeTag())(b);
         append(id3v1Tag())(b);
       },
       ""},
      {"an ID3v2 tag after", append(id3v2Tag()), ""},
      {"bytes before the first frame", [](Bytes& b) { b.insert(b.begin(), 300, 0x55); }, ""},
      {"cut to half", [](Bytes& b) { b.resize(b.size() / 2); }, "ends inside a frame"},
      {"cut three bytes into a header", [&](Bytes& b) { b.resize(middle + 3); },
       "ends inside a frame"},
      {"the last ten frames cut off", [&](Bytes& b) { b.resize(starts[starts.size() - 10]); },
       "ends after"},
      {"bytes between two frames", [&](Bytes& b) { b.insert(b.begin() + middle, 50, 0x11); },
       "lost sync at byte " + std::to_string(middle)},
      {"one byte of a frame's audio changed", [&](Bytes& b) { b[middle + 40] ^= 0x10; },
       "check sum"},
      {"the encoder's header damaged", [&](Bytes& b) { b[starts[0] + 160] ^= 0x01; },
       "damaged header frame"},
      {"a frame's side information impossible", [&](Bytes& b) { breakSideInfo(b, middle); },
       "check sum"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = whole;
    c.change(bytes);
    const Verdict v = read(bytes);
    if (c.damage.empty()) {
      EXPECT_FALSE(v.damage) << v.damage->why;
      EXPECT_EQ(v.frames, static_cast<std::int64_t>(starts.size()) - 1);
    } else {
      ASSERT_TRUE(v.damage);
      EXPECT_NE(v.damage->why.find(c.damage), std::string::npos) << v.damage->why;
    }
  }
}

// 200 bytes flipped anywhere: each of these damaged copies is found out, most at the first
// frame that does not follow, the rest by the encoder's check sum at the end.
TEST(Mp3FrameReaderTest, FlippedBytesAreFound) {
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    Bytes bytes = encodedFixture();
    flipBytes(bytes, 200, seed);
    EXPECT_TRUE(read(bytes).damage);
  }
}

// Without the encoder's header frame (no frame count, no check sum) the frames themselves
// tell: a frame or two whose side information is impossible pass, a third is too many.
TEST(Mp3FrameReaderTest, WithoutTheEncodersHeaderBadFramesAreCounted) {
  const Bytes& whole = encodedFixture();
  const auto starts = frameStarts(whole);
  const Bytes bare(whole.begin() + static_cast<std::ptrdiff_t>(starts[1]), whole.end());
  const auto bareStarts = frameStarts(bare);
  for (int broken = 0; broken <= Mp3FrameReader::kToleratedBadFrames + 1; ++broken) {
    SCOPED_TRACE(broken);
    Bytes bytes = bare;
    for (int k = 0; k < broken; ++k)
      breakSideInfo(bytes, bareStarts[40 + 20 * static_cast<std::size_t>(k)]);
    const Verdict v = read(bytes);
    EXPECT_EQ(v.badFrames, broken);
    if (broken <= Mp3FrameReader::kToleratedBadFrames) {
      EXPECT_FALSE(v.damage);
      EXPECT_EQ(v.frames, static_cast<std::int64_t>(bareStarts.size()));
    } else {
      ASSERT_TRUE(v.damage);
      EXPECT_NE(v.damage->why.find("has 3 bad frames, the last frame 80 at byte "),
                std::string::npos)
          << v.damage->why;
      EXPECT_NE(v.damage->why.find("(its spectrum is longer than a granule)"), std::string::npos)
          << v.damage->why;
      EXPECT_EQ(v.damage->sample, (40 + 20 * 2) * 1152);
    }
  }
  // Cut at a frame's end, it cannot tell.
  Bytes cut(bare.begin(), bare.begin() + static_cast<std::ptrdiff_t>(bareStarts[100]));
  EXPECT_FALSE(read(cut).damage);
}

TEST(Mp3FrameReaderTest, NoFramesNoVerdict) {
  for (const std::string& text :
       std::vector<std::string>{"", "not an mp3 at all, just words", std::string(5000, '\xff')}) {
    SCOPED_TRACE(text.size());
    const Verdict v = read(Bytes(text.begin(), text.end()));
    EXPECT_FALSE(v.damage);
    EXPECT_EQ(v.frames, 0);
  }
}

}  // namespace
}  // namespace platform
