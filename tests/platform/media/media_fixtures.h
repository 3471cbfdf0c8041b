#pragma once

// Music files written and tagged by the tests themselves (libsndfile for the audio,
// TagLib for the tags), for the media tests and the indexing benchmark.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/value.h"

namespace kv::test {

struct TaggedSong {
  std::string title{};
  std::string artist{};
  std::string album{};
  std::string albumArtist{};
  int track = 0;
  std::optional<platform::Data> picture{};  // PNG or JPEG bytes (or anything, to test bad ones)
  double seconds = 0.25;
  int sampleRate = 8000;
  int channels = 1;
};

// Writes the audio (format by extension: .wav, .flac, .ogg, .mp3) and tags it.
void writeTaggedSong(const std::filesystem::path& path, const TaggedSong& song);

// A PNG of one colour.
platform::Data solidPng(int width, int height, std::uint32_t argb);

// Writes text (or any bytes) to a file.
void writeBytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace kv::test
