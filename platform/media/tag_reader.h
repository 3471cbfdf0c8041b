#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace platform::media_detail {

// The tags of one music file, as the library keeps them.
struct TagInfo {
  std::string title;
  std::string artist;
  std::string albumTitle;
  std::string albumArtist;
  std::int64_t trackNumber = 0;
  bool hasPicture = false;
};

// Reads the file's tags (ID3v2, Vorbis comments, FLAC, RIFF INFO, ...). A format
// without tags gives empty fields; a file whose tags cannot be parsed gives an
// error naming it.
Result<TagInfo> readTags(const std::filesystem::path& path);

// The embedded picture (the front cover when there are several), or none. Pictures
// larger than kMaxPictureBytes count as none.
inline constexpr std::size_t kMaxPictureBytes = 16u << 20;
std::optional<Data> readEmbeddedPicture(const std::filesystem::path& path);

}  // namespace platform::media_detail
