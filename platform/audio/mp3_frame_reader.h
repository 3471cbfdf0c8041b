#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Follows the frames of an MPEG audio file (MP3) as its bytes come, and finds what a decoder
// passes over in silence: a frame that does not follow the last one (lost sync), frames whose
// Layer III side information cannot be right (more main data than the frame and its reservoir
// hold, impossible values) beyond a small tolerance, a Layer III frame whose own check sum (CRC,
// where the encoder wrote one) does not match its header and side information, a file that
// ends inside a frame, fewer frames than the file's own header (Xing, Info, VBRI) counts, or
// audio that does not match the check sum its encoder wrote into that header (the LAME
// extension of Xing and Info, when its own check sum holds).
// ID3v2 tags before and after the frames, and ID3v1, APE and Lyrics3 tags after them, are
// passed over. A file in which no frame is found at all gets no verdict.
class Mp3FrameReader {
 public:
  // Frames whose side information is wrong that still leave the file whole (a decoder mutes
  // each for 26 ms or less).
  static constexpr int kToleratedBadFrames = 2;

  struct Damage {
    std::int64_t sample = 0;  // samples per channel of good audio before it
    // What the file does wrong, as the words after "it": "lost sync at byte 4017 after frame 9".
    std::string why;
  };

  void feed(const std::uint8_t* data, std::size_t size);
  // The file ended.
  void finish();

  bool isFinished() const { return finished_; }
  // Frames of audio read so far (a Xing, Info or VBRI frame is none), and their samples per
  // channel.
  std::int64_t frames() const { return frames_; }
  std::int64_t samples() const { return samples_; }
  int badFrames() const { return badFrames_; }
  // The first damage the file has; once found, the reader stops.
  const std::optional<Damage>& damage() const { return damage_; }

 private:
  struct Header;
  enum class State { kStart, kFrames, kTags, kDone };

  void parse(bool atEnd);
  // Each returns false when it needs more bytes than there are.
  bool parseStart(bool atEnd);
  bool parseFrame(bool atEnd);
  bool parseTag(bool atEnd, bool afterFrames);
  void checkLayer3(const Header& header, const std::uint8_t* frame);
  void readFrameCount(const Header& header, const std::uint8_t* frame);
  void addMusic(const std::uint8_t* frame, std::size_t length);
  void damaged(std::string why);
  std::size_t available() const { return buffer_.size() - position_; }
  const std::uint8_t* at() const { return buffer_.data() + position_; }
  void consume(std::size_t bytes);

  std::vector<std::uint8_t> buffer_;
  std::size_t position_ = 0;
  std::uint64_t offset_ = 0;  // file offset of at()
  std::uint64_t skip_ = 0;    // tag bytes still to pass over
  State state_ = State::kStart;
  bool finished_ = false;

  // The stream's kind, from its first frame.
  int version_ = 0;
  int layer_ = 0;
  int sampleRateIndex_ = 0;
  bool mono_ = false;

  std::int64_t frames_ = 0;
  std::int64_t samples_ = 0;
  std::optional<std::int64_t> countedFrames_;  // from the Xing, Info or VBRI frame
  // The audio's length and check sum from the LAME extension, and what the frames after the
  // header frame gave so far.
  std::optional<std::int64_t> musicBytes_;
  std::uint16_t musicCrc_ = 0;
  std::int64_t bytesAfterHeader_ = 0;
  std::uint16_t crcAfterHeader_ = 0;
  int badFrames_ = 0;
  // Layer III main data, as one stream across frames: bytes so far, and where the last
  // frame's granules end (none after a bad frame).
  std::int64_t mainData_ = 0;
  std::optional<std::int64_t> mainDataEnd_;
  std::optional<Damage> damage_;
};

}  // namespace platform
