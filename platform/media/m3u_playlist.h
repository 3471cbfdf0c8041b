#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"

namespace platform {

// One entry of an M3U playlist as written: a path or URL, with the #EXTINF title
// and length (seconds, -1 when not given) when there was one.
struct M3UEntry {
  std::string location;
  std::string title;
  std::int64_t durationSeconds = -1;
};

struct M3UPlaylist {
  std::string name;  // #PLAYLIST:, else empty
  std::vector<M3UEntry> entries;
};

// Parses plain or extended M3U (UTF-8, an optional byte-order mark, LF or CRLF).
// Never fails: lines it does not understand are left out. At most kMaxM3UEntries
// entries are kept.
inline constexpr std::size_t kMaxM3UEntries = 100000;
M3UPlaylist parseM3U(std::string_view text);

// A playlist file of a music folder with its entries resolved to files of that
// folder, in order, nested playlists expanded in place.
struct ResolvedPlaylist {
  std::string name;                  // #PLAYLIST:, else the file's stem
  std::vector<std::string> files;    // relative to the folder, '/'-separated
  std::vector<std::string> skipped;  // why entries were left out
};

// Entries that leave the folder (absolute paths elsewhere, "..", symlinks out,
// URLs other than file:), that are missing, or that include a playlist already
// being expanded (a loop) are left out and listed in `skipped`. The error names a
// playlist file that cannot be read or is larger than kMaxM3UBytes.
inline constexpr std::size_t kMaxM3UBytes = 4u << 20;
Result<ResolvedPlaylist> resolveM3UFile(const std::filesystem::path& file,
                                        const std::filesystem::path& folder);

// Whether a file name is a playlist (.m3u, .m3u8).
bool isM3UFile(const std::filesystem::path& path);

}  // namespace platform
