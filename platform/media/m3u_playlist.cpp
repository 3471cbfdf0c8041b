/*
 * Parses M3U text into entries and resolves a playlist file to paths of files inside one folder.
 * resolveM3UFile makes both paths canonical and starts a Resolver, whose expand reads one playlist
 * and calls add for its entries; add calls expand again for a nested playlist. All levels append
 * to the same result, which keeps the files in playlist order. A failure of the outermost playlist
 * is returned as an error, while one further down only adds a line to skipped.
 */
#include "platform/media/m3u_playlist.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "platform/foundation/text.h"
#include "platform/foundation/url.h"
#include "platform/media/media_item.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The outermost playlist has depth 0, so a chain may hold nine files before the next one is
// skipped.
constexpr int kMaxNesting = 8;

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// "#EXTINF:123 tvg=x,Title" → 123 and "Title".
void parseExtInf(std::string_view rest, M3UEntry& entry) {
  // The first comma splits, so the title may itself contain commas. Without a comma the title is
  // empty and the whole rest is the head.
  const auto comma = rest.find(',');
  entry.title =
      comma == std::string_view::npos ? std::string() : text::trimmed(rest.substr(comma + 1));
  const std::string head = text::trimmed(rest.substr(0, comma));
  std::int64_t seconds = 0;
  bool negative = false, digits = false;
  std::size_t i = 0;
  if (i < head.size() && head[i] == '-') {
    negative = true;
    ++i;
  }
  for (; i < head.size() && std::isdigit(static_cast<unsigned char>(head[i])); ++i) {
    digits = true;
    // Digits past this bound are read but not added, which prevents overflow. The largest result
    // is 9,999,999,999, from 999,999,999 and one more 9, and the clamp below brings it to
    // kLongest.
    if (seconds < 1'000'000'000)
      seconds = seconds * 10 + (head[i] - '0');
  }
  constexpr std::int64_t kLongest = 1'000'000'000;  // seconds; more is no real length
  // "-1", an empty head and a head without a leading digit all give -1. "12.5" gives 12, since the
  // scan stops at the point.
  entry.durationSeconds = digits && !negative ? std::min(seconds, kLongest) : -1;
}

// Compares whole components, so "/music2/a.mp3" is not within "/music", as a string prefix test
// would claim. Both paths must be canonical, because ".." is compared like a name.
bool within(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty())
      continue;  // a trailing separator
    if (p == path.end() || *p != *f)
      return false;
  }
  return true;
}

Error playlistError(const fs::path& file, const std::string& why) {
  return Error(kMediaErrorDomain, static_cast<std::int64_t>(MediaError::kUnreadableFile),
               "The playlist " + file.string() + " " + why);
}

class Resolver {
 public:
  Resolver(fs::path folder, ResolvedPlaylist& out) : folder_(std::move(folder)), out_(out) {}

  Status expand(const fs::path& file, int depth) {
    std::error_code ec;
    // Checked before reading, so an oversized file is refused without being loaded.
    const auto size = fs::file_size(file, ec);
    if (ec)
      return playlistError(file, "cannot be read: " + ec.message());
    if (size > kMaxM3UBytes)
      return playlistError(file, "is too large");
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened has its fail bit set without end of file.
    if (!in && !in.eof())
      return playlistError(file, "cannot be read");
    const M3UPlaylist parsed = parseM3U(text);
    if (depth == 0)
      out_.name = parsed.name.empty() ? file.stem().string() : parsed.name;
    // Holds only the playlists on the current chain. Erasing the file after its entries lets one
    // playlist be included twice in a row, while including itself, directly or through others, is
    // a loop.
    open_.insert(file);
    for (const auto& entry : parsed.entries) {
      // Counts the files of all levels together, so nesting cannot get round the limit.
      if (out_.files.size() >= kMaxM3UEntries)
        break;
      add(file, entry.location, depth);
    }
    open_.erase(file);
    return {};
  }

 private:
  void skip(const fs::path& file, const std::string& location, const std::string& why) {
    out_.skipped.push_back(file.filename().string() + ": " + location + " " + why);
  }

  void add(const fs::path& file, const std::string& location, int depth) {
    fs::path target;
    if (startsWith(text::asciiLowercased(location.substr(0, 7)), "file:")) {
      auto url = URL::parse(location);
      if (!url || !url->isFileURL() || url->path().empty())
        return skip(file, location, "is not a local file");
      target = url->path();
    } else if (location.find("://") != std::string::npos) {
      return skip(file, location, "is not a local file");
    } else {
      target = fs::path(location);
    }
    // Relative entries start at the playlist's own folder, not the root: "../pop/b.mp3" in
    // "/music/rock/a.m3u" means "/music/pop/b.mp3".
    if (target.is_relative())
      target = file.parent_path() / target;
    std::error_code ec;
    // Resolves symlinks and ".." before the folder test, which would otherwise judge the
    // unresolved path. A missing file passes here and is caught further down.
    target = fs::weakly_canonical(target, ec);
    if (ec)
      return skip(file, location, "cannot be found");
    if (!within(target, folder_))
      return skip(file, location, "is outside the music folder");
    if (isM3UFile(target)) {
      if (open_.count(target))
        return skip(file, location, "includes a playlist that includes it (a loop)");
      if (depth + 1 > kMaxNesting)
        return skip(file, location, "nests playlists too deeply");
      if (auto status = expand(target, depth + 1); !status)
        skip(file, location, "cannot be read");
      return;
    }
    if (!fs::is_regular_file(target, ec))
      return skip(file, location, "cannot be found");
    out_.files.push_back(target.lexically_relative(folder_).generic_string());
  }

  fs::path folder_;
  ResolvedPlaylist& out_;
  std::set<fs::path> open_;  // playlists being expanded (to stop loops)
};

}  // namespace

M3UPlaylist parseM3U(std::string_view input) {
  M3UPlaylist out;
  // Left in place, the mark would hide a '#' that opens the first line.
  if (startsWith(input, "\xEF\xBB\xBF"))
    input.remove_prefix(3);
  M3UEntry pending;
  bool havePending = false;
  while (!input.empty() && out.entries.size() < kMaxM3UEntries) {
    // CRLF yields an extra empty line between its two characters, which is skipped below.
    const auto end = input.find_first_of("\r\n");
    const std::string line = text::trimmed(input.substr(0, end));
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    if (line.empty())
      continue;
    if (line.front() == '#') {
      if (startsWith(line, "#EXTINF:")) {
        pending = {};
        parseExtInf(std::string_view(line).substr(8), pending);
        havePending = true;
      } else if (startsWith(line, "#PLAYLIST:")) {
        out.name = text::trimmed(std::string_view(line).substr(10));
      }
      continue;  // other directives and comments
    }
    // The #EXTINF data goes to the next location line, even with other directives in between; a
    // later #EXTINF replaces it, and one with no location after it is dropped.
    M3UEntry entry = havePending ? std::move(pending) : M3UEntry{};
    entry.location = std::string(line);
    out.entries.push_back(std::move(entry));
    pending = {};
    havePending = false;
  }
  return out;
}

Result<ResolvedPlaylist> resolveM3UFile(const fs::path& file, const fs::path& folder) {
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(folder, ec);
  if (ec)
    return playlistError(file, "is in a folder that cannot be read");
  const fs::path canonical = fs::weakly_canonical(file, ec);
  if (ec || !within(canonical, root))
    return playlistError(file, "is outside the music folder");
  ResolvedPlaylist out;
  Resolver resolver(root, out);
  if (auto status = resolver.expand(canonical, 0); !status)
    return status.error();
  return out;
}

bool isM3UFile(const fs::path& path) {
  const std::string ext = text::asciiLowercased(path.extension().string());
  return ext == ".m3u" || ext == ".m3u8";
}

}  // namespace platform
