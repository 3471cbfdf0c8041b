#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"
#include "platform/graphics/geometry.h"

namespace platform {

namespace graphics {
class Image;
}

inline constexpr const char* kMediaErrorDomain = "com.kestravon.platform.media";

enum class MediaError : std::int64_t {
  kUnreadableFile = 1,  // a music file or playlist that cannot be read or decoded
  kBadTags = 2,         // tags that cannot be parsed
  kBadArtwork = 3,      // an embedded picture that is no image
  kNoMusicFolder = 4,
};

// Item properties, as the library's queries and valueForProperty know them.
inline constexpr const char* kMPMediaItemPropertyPersistentID = "persistentID";
inline constexpr const char* kMPMediaItemPropertyMediaType = "mediaType";
inline constexpr const char* kMPMediaItemPropertyTitle = "title";
inline constexpr const char* kMPMediaItemPropertyArtist = "artist";
inline constexpr const char* kMPMediaItemPropertyAlbumTitle = "albumTitle";
inline constexpr const char* kMPMediaItemPropertyAlbumArtist = "albumArtist";
inline constexpr const char* kMPMediaItemPropertyAlbumPersistentID = "albumPersistentID";
inline constexpr const char* kMPMediaItemPropertyAlbumTrackNumber = "albumTrackNumber";
inline constexpr const char* kMPMediaItemPropertyPlaybackDuration = "playbackDuration";
inline constexpr const char* kMPMediaItemPropertyArtwork = "artwork";
inline constexpr const char* kMPMediaItemPropertyAssetURL = "assetURL";
inline constexpr const char* kMPMediaItemPropertyIsCloudItem = "isCloudItem";
// Playlist properties.
inline constexpr const char* kMPMediaPlaylistPropertyPersistentID = "playlistPersistentID";
inline constexpr const char* kMPMediaPlaylistPropertyName = "name";

// Media types (a bit set on the phone; a music folder holds only music).
enum MediaType : std::int64_t {
  kMPMediaTypeMusic = 1,
  kMPMediaTypePodcast = 2,
  kMPMediaTypeAudioBook = 4,
  kMPMediaTypeAnyAudio = 0xff,
};

// An item's embedded picture. The picture is read from the file only when an image
// is asked for.
class MediaItemArtwork : public Object {
 public:
  // Bytes of a PNG or JPEG picture (scripted items).
  explicit MediaItemArtwork(Data picture);
  // The picture embedded in a music file.
  explicit MediaItemArtwork(std::filesystem::path file);
  std::string className() const override { return "MPMediaItemArtwork"; }

  // The picture drawn to fill `size` (points) at the main screen's scale; nullptr
  // (and a warning naming the file) when there is no picture or it is no image.
  std::shared_ptr<graphics::Image> imageWithSize(graphics::Size size) const;
  // The picture's own size in points; zero when it cannot be read.
  graphics::Rect bounds() const;

 private:
  std::shared_ptr<graphics::Image> picture() const;
  std::optional<Data> data_;
  std::filesystem::path file_;
};

// What an item is made of; the library builds items from it (scripted libraries
// too). Durations are whole milliseconds.
struct MediaItemInfo {
  std::uint64_t persistentID = 0;
  std::int64_t mediaType = kMPMediaTypeMusic;
  std::string title;
  std::string artist;
  std::string albumTitle;
  std::string albumArtist;
  std::uint64_t albumPersistentID = 0;
  std::int64_t albumTrackNumber = 0;
  std::int64_t playbackDuration = 0;
  std::optional<URL> assetURL;  // none for cloud items
  bool isCloudItem = false;
  std::shared_ptr<MediaItemArtwork> artwork;
};

// One song of the library. Immutable.
class MediaItem : public Object {
 public:
  explicit MediaItem(MediaItemInfo info) : info_(std::move(info)) {}
  std::string className() const override { return "MPMediaItem"; }

  std::uint64_t persistentID() const { return info_.persistentID; }
  std::int64_t mediaType() const { return info_.mediaType; }
  const std::string& title() const { return info_.title; }
  const std::string& artist() const { return info_.artist; }
  const std::string& albumTitle() const { return info_.albumTitle; }
  const std::string& albumArtist() const { return info_.albumArtist; }
  std::uint64_t albumPersistentID() const { return info_.albumPersistentID; }
  std::int64_t albumTrackNumber() const { return info_.albumTrackNumber; }
  // Whole milliseconds.
  std::int64_t playbackDuration() const { return info_.playbackDuration; }
  const std::optional<URL>& assetURL() const { return info_.assetURL; }
  bool isCloudItem() const { return info_.isCloudItem; }
  std::shared_ptr<MediaItemArtwork> artwork() const { return info_.artwork; }

  // The property as a dynamic value (ids unsigned, the duration in milliseconds,
  // the artwork an object, the asset URL its string); null for unknown names and
  // empty texts.
  Value valueForProperty(const std::string& property) const;
  const MediaItemInfo& info() const { return info_; }

 private:
  MediaItemInfo info_;
};

// An ordered group of items (an album, a title group, a queue).
class MediaItemCollection : public Object {
 public:
  explicit MediaItemCollection(std::vector<std::shared_ptr<MediaItem>> items)
      : items_(std::move(items)) {}
  static std::shared_ptr<MediaItemCollection> collectionWithItems(
      std::vector<std::shared_ptr<MediaItem>> items) {
    return std::make_shared<MediaItemCollection>(std::move(items));
  }
  std::string className() const override { return "MPMediaItemCollection"; }

  const std::vector<std::shared_ptr<MediaItem>>& items() const { return items_; }
  std::size_t count() const { return items_.size(); }
  // The first item, or nullptr.
  std::shared_ptr<MediaItem> representativeItem() const;
  // The union of the items' media types.
  std::int64_t mediaTypes() const;

 private:
  std::vector<std::shared_ptr<MediaItem>> items_;
};

// A named playlist (an M3U file of the music folder, or scripted).
class MediaPlaylist : public MediaItemCollection {
 public:
  MediaPlaylist(std::uint64_t persistentID,
                std::string name,
                std::vector<std::shared_ptr<MediaItem>> items)
      : MediaItemCollection(std::move(items)),
        persistentID_(persistentID),
        name_(std::move(name)) {}
  std::string className() const override { return "MPMediaPlaylist"; }

  std::uint64_t persistentID() const { return persistentID_; }
  const std::string& name() const { return name_; }
  Value valueForProperty(const std::string& property) const;

 private:
  std::uint64_t persistentID_;
  std::string name_;
};

// Stable non-zero ids: the same text gives the same id in every run. Zero and the
// all-ones value (which callers use as "no item") are never given.
std::uint64_t mediaPersistentID(std::string_view kind, std::string_view text);

}  // namespace platform
