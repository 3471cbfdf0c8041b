/*
 * Scans a music folder into items, playlists, errors and counts, using a JSON cache to avoid
 * reading unchanged files again. The walk makes one record per music file, keyed by its path
 * relative to the folder and either taken from the cache or read fresh. Records then become items,
 * playlist entries are checked against them, and finally they are written out as the next cache.
 * That order matters, since playlists can be resolved only when the walk has found all files. A
 * bad file or playlist becomes an error entry, while an unusable folder or a cancellation fails
 * the whole run.
 */
#include "platform/media/music_folder_index.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#include "platform/audio/pcm_data.h"
#include "platform/foundation/json.h"
#include "platform/foundation/log.h"
#include "platform/foundation/text.h"
#include "platform/media/m3u_playlist.h"
#include "platform/media/tag_reader.h"

namespace platform::media_detail {

namespace fs = std::filesystem;

namespace {

// A cache with another number is ignored, so a change to the meaning or layout of the stored
// records needs a new number; otherwise old entries would be taken for new ones.
constexpr std::int64_t kCacheVersion = 1;

// One music file as the cache keeps it: what identifies its version, and what was
// read from it (or why it cannot be played).
struct FileRecord {
  std::int64_t size = -1;
  std::int64_t mtime = 0;
  std::string error;     // not playable: the reason, naming the file
  std::string tagError;  // playable, but its tags could not be read
  TagInfo tags;
  std::int64_t duration = 0;
};

Value toValue(const FileRecord& r) {
  Value v = Value::dictionary({{"size", r.size}, {"mtime", r.mtime}});
  // For an unplayable file, size, time and reason are enough: the next run can report the same
  // error without probing the file again until it changes.
  if (!r.error.empty()) {
    v.set("error", r.error);
    return v;
  }
  v.set("title", r.tags.title);
  v.set("artist", r.tags.artist);
  v.set("album", r.tags.albumTitle);
  v.set("albumArtist", r.tags.albumArtist);
  v.set("track", r.tags.trackNumber);
  v.set("picture", r.tags.hasPicture);
  v.set("duration", r.duration);
  if (!r.tagError.empty())
    v.set("tagError", r.tagError);
  return v;
}

// The keys must match those toValue() writes. A record with an error has just three of them, so
// the other fields are then read from absent keys.
FileRecord fromValue(const Value& v) {
  FileRecord r;
  r.size = v["size"].integerValue();
  r.mtime = v["mtime"].integerValue();
  r.error = v["error"].asString();
  r.tags.title = v["title"].asString();
  r.tags.artist = v["artist"].asString();
  r.tags.albumTitle = v["album"].asString();
  r.tags.albumArtist = v["albumArtist"].asString();
  r.tags.trackNumber = v["track"].integerValue();
  r.tags.hasPicture = v["picture"].boolValue();
  r.duration = v["duration"].integerValue();
  r.tagError = v["tagError"].asString();
  return r;
}

// The cache of an earlier run for this folder; empty when missing, damaged or of
// another folder (it is only a cache: the folder is read again).
std::map<std::string, FileRecord> readCache(const fs::path& cacheFile, const fs::path& folder) {
  std::map<std::string, FileRecord> out;
  std::ifstream in(cacheFile, std::ios::binary);
  if (!in)
    return out;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto parsed = JSONSerialization::JSONObjectWithData(text);
  if (!parsed) {
    logWarning("The music library cache " + cacheFile.string() +
               " is damaged; reading the folder again");
    return out;
  }
  const Value& root = *parsed;
  // Keys are relative paths, so another folder's cache could wrongly supply a record for a
  // different file that has the same relative path, size and time.
  if (root["version"].integerValue() != kCacheVersion ||
      root["folder"].asString() != folder.string())
    return out;
  for (const auto& [path, record] : root["files"].asDictionary()) {
    // A malformed entry is passed over, and its file is simply read again.
    if (record.isDictionary())
      out.emplace(path, fromValue(record));
  }
  return out;
}

void writeCache(const fs::path& cacheFile,
                const fs::path& folder,
                const std::map<std::string, FileRecord>& records) {
  Value files = Value::dictionary({});
  for (const auto& [path, record] : records)
    files.set(path, toValue(record));
  Value root = Value::dictionary({{"version", kCacheVersion}, {"folder", folder.string()}});
  root.set("files", std::move(files));
  auto text = JSONSerialization::dataWithJSONObject(root);
  if (!text) {
    logWarning("The music library cache cannot be written: " + text.error().localizedDescription());
    return;
  }
  std::error_code ec;
  fs::create_directories(cacheFile.parent_path(), ec);
  // Writing to a temporary file first means a failed write never replaces the previous cache. It
  // sits beside the target, so the rename stays within one directory.
  const fs::path temp = cacheFile.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(text->data(), static_cast<std::streamsize>(text->size()));
    // Flushing brings out write errors while the old cache is still in place. A file that could
    // not be opened ends up here too, as the stream is already in a failed state.
    if (!out.flush()) {
      fs::remove(temp, ec);
      logWarning("The music library cache " + cacheFile.string() + " cannot be written");
      return;
    }
  }
  // The inner block has closed the file by now. If the rename fails, the earlier cache stays and
  // the temporary file is removed.
  fs::rename(temp, cacheFile, ec);
  if (ec)
    fs::remove(temp, ec);
}

FileRecord readFile(const fs::path& path, std::int64_t size, std::int64_t mtime) {
  FileRecord r;
  // Size and time were taken before the read, so if the file is written meanwhile and either one
  // moves, the next run reads it again.
  r.size = size;
  r.mtime = mtime;
  // Whether the file can be decoded decides if it is playable at all; on failure the tags are not
  // even tried.
  auto probe = probeAudioFile(path);
  if (!probe) {
    r.error = probe.error().localizedDescription();
    return r;
  }
  r.duration = probe->durationMillis();
  // Bad tags do not cost the user the song: the tags stay empty, the reason is noted, and the item
  // later takes its title from the file name.
  auto tags = readTags(path);
  if (tags)
    r.tags = *tags;
  else
    r.tagError = tags.error().localizedDescription();
  return r;
}

MediaItemInfo itemFor(const fs::path& folder, const std::string& relative, const FileRecord& r) {
  MediaItemInfo info;
  const fs::path path = folder / fs::path(relative);
  // Playlist entries compute their ids with the same kind and relative path, so both places must
  // change together. The id survives moving the whole music folder but not renaming the file.
  info.persistentID = mediaPersistentID("item", relative);
  info.mediaType = kMPMediaTypeMusic;
  // Without a title tag, "Live/Song.mp3" is titled "Song".
  info.title = r.tags.title.empty() ? path.stem().string() : r.tags.title;
  info.artist = r.tags.artist;
  info.albumTitle = r.tags.albumTitle;
  info.albumArtist = r.tags.albumArtist;
  info.albumTrackNumber = r.tags.trackNumber;
  // Preferring the album artist keeps a compilation together when its songs have different
  // artists.
  const std::string& albumOwner = r.tags.albumArtist.empty() ? r.tags.artist : r.tags.albumArtist;
  // The separator keeps owner "AB" with album "C" apart from owner "A" with album "BC". Songs of
  // one owner without an album title share one album id.
  info.albumPersistentID = mediaPersistentID("album", albumOwner + '\x1f' + r.tags.albumTitle);
  info.playbackDuration = r.duration;
  info.assetURL = URL::fileURL(path.string());
  if (r.tags.hasPicture)
    info.artwork = std::make_shared<MediaItemArtwork>(path);
  return info;
}

Error mediaError(MediaError code, const std::string& text) {
  return Error(kMediaErrorDomain, static_cast<std::int64_t>(code), text);
}

}  // namespace

bool isMusicFileName(const fs::path& path) {
  static const char* const kExtensions[] = {".wav", ".wave", ".flac", ".ogg", ".oga", ".mp3",
                                            ".aif", ".aiff", ".aifc", ".au",  ".caf", ".opus",
                                            ".m4a", ".aac",  ".wma",  ".w64", ".rf64"};
  // Lowercasing lets "Song.MP3" through. Just the last extension counts, so "song.mp3.part" is
  // refused.
  const std::string ext = text::asciiLowercased(path.extension().string());
  return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                     [&](const char* e) { return ext == e; });
}

Result<FolderIndex> indexMusicFolder(const fs::path& folderIn,
                                     const fs::path& cacheFile,
                                     const std::atomic<bool>& cancelled) {
  std::error_code ec;
  // The resolved path makes the cache's folder check independent of how the folder was spelled,
  // and it is the base for the relative keys. Resolving may succeed for a path that does not
  // exist, hence the separate directory test.
  const fs::path folder = fs::weakly_canonical(folderIn, ec);
  if (ec || !fs::is_directory(folder, ec))
    return mediaError(MediaError::kNoMusicFolder,
                      "The music folder " + folderIn.string() + " cannot be read");
  FolderIndex index;
  std::map<std::string, FileRecord> cache = readCache(cacheFile, folder);
  std::map<std::string, FileRecord> records;
  std::vector<fs::path> playlistFiles;

  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec)
    return mediaError(MediaError::kNoMusicFolder,
                      "The music folder " + folder.string() + " cannot be read: " + ec.message());
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) {
      index.errors.push_back(mediaError(
          MediaError::kUnreadableFile, "Part of the music folder cannot be read: " + ec.message()));
      ec.clear();
      break;
    }
    // Tested at every entry so that the library's destructor is not held up by a long scan.
    // Returning here leaves the old cache file untouched.
    if (cancelled)
      return mediaError(MediaError::kNoMusicFolder, "Indexing was cancelled");
    const fs::path& path = it->path();
    // Hidden files and folders (".thumbnails", editors' temporary files) are not music.
    if (path.filename().string().starts_with(".")) {
      // Skipping the entry alone would still let the walk descend, and "a.mp3" inside
      // ".thumbnails" would count as music.
      if (it->is_directory(ec))
        it.disable_recursion_pending();
      continue;
    }
    // Only regular files: a symbolic link may lead out of the folder.
    if (!it->is_regular_file(ec) || it->is_symlink(ec))
      continue;
    if (isM3UFile(path)) {
      // Set aside until the walk ends, because a playlist may name files that have not been
      // reached yet.
      playlistFiles.push_back(path);
      continue;
    }
    if (!isMusicFileName(path))
      continue;
    ++index.stats.filesSeen;
    // For folder "/m", the file "/m/A/x.mp3" gets the key "A/x.mp3", with forward slashes on every
    // platform.
    const std::string relative = path.lexically_relative(folder).generic_string();
    const auto size = static_cast<std::int64_t>(it->file_size(ec));
    // A raw tick count of the file clock, used just to test for equality with an earlier run and
    // not as a date.
    const auto mtime =
        static_cast<std::int64_t>(it->last_write_time(ec).time_since_epoch().count());
    auto cached = cache.find(relative);
    // Both size and time must match. Records of unplayable files count as hits too, so their
    // errors are repeated from the cache.
    if (cached != cache.end() && cached->second.size == size && cached->second.mtime == mtime) {
      ++index.stats.fromCache;
      records.emplace(relative, std::move(cached->second));
    } else {
      ++index.stats.read;
      records.emplace(relative, readFile(path, size, mtime));
    }
  }

  // The map is ordered by relative path, so items come out in the same order however the file
  // system lists them. Unplayable files give no item but stay in the records, and so in the cache.
  for (const auto& [relative, record] : records) {
    if (!record.error.empty()) {
      index.errors.push_back(mediaError(MediaError::kUnreadableFile, record.error));
      continue;
    }
    if (!record.tagError.empty())
      index.errors.push_back(mediaError(MediaError::kBadTags, record.tagError));
    index.items.push_back(itemFor(folder, relative, record));
  }

  // Directory listing order is unspecified; sorting gives the playlists a steady order.
  std::sort(playlistFiles.begin(), playlistFiles.end());
  for (const auto& file : playlistFiles) {
    auto resolved = resolveM3UFile(file, folder);
    if (!resolved) {
      index.errors.push_back(resolved.error());
      continue;
    }
    MediaPlaylistInfo playlist;
    // The id comes from the playlist's path, so editing its entries or its name keeps the id,
    // while renaming the file changes it.
    playlist.persistentID =
        mediaPersistentID("playlist", file.lexically_relative(folder).generic_string());
    playlist.name = resolved->name;
    for (const auto& relative : resolved->files) {
      // An entry counts only if the walk recorded that file and it is playable; names of hidden
      // files or symbolic links find no record and drop out. Order and repeats are kept.
      auto record = records.find(relative);
      if (record != records.end() && record->second.error.empty())
        playlist.itemIDs.push_back(mediaPersistentID("item", relative));
    }
    for (const auto& why : resolved->skipped)
      logInfo("Playlist entry left out: " + why);
    index.playlists.push_back(std::move(playlist));
  }
  index.stats.items = index.items.size();
  index.stats.playlists = index.playlists.size();
  // Files deleted since the last run have no record and so leave the cache here. A failed write
  // does not fail the run, since the index is already complete.
  writeCache(cacheFile, folder, records);
  return index;
}

}  // namespace platform::media_detail
