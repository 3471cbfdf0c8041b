#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "platform/media/media_item.h"

namespace platform {

class MediaLibrary;

enum class MediaPredicateComparison : std::int64_t { kEqualTo = 0, kContains = 1 };

// A filter of a query: property (item or playlist property) compared with a value.
// Numbers compare as numbers (a Bool as 0 or 1), texts exactly, or as a
// case-insensitive substring for kContains.
class MediaPropertyPredicate : public Object {
 public:
  static std::shared_ptr<MediaPropertyPredicate> predicateWithValue(
      Value value,
      std::string property,
      MediaPredicateComparison comparison = MediaPredicateComparison::kEqualTo);
  std::string className() const override { return "MPMediaPropertyPredicate"; }

  const Value& value() const { return value_; }
  const std::string& property() const { return property_; }
  MediaPredicateComparison comparisonType() const { return comparison_; }
  bool matches(const Value& actual) const;

 private:
  MediaPropertyPredicate(Value value, std::string property, MediaPredicateComparison comparison)
      : value_(std::move(value)), property_(std::move(property)), comparison_(comparison) {}
  Value value_;
  std::string property_;
  MediaPredicateComparison comparison_;
};

enum class MediaGrouping : std::int64_t {
  kTitle = 0,
  kAlbum = 1,
  kArtist = 2,
  kAlbumArtist = 3,
  kComposer = 4,  // not in the tags kept here: groups by title
  kGenre = 5,     // likewise
  kPlaylist = 6,
  kPodcastTitle = 7,  // likewise
};

// A query over a library (the default one unless set): item predicates select
// items, playlist predicates playlists.
//
// Grouping by playlist gives the playlists that pass the playlist predicates and
// hold at least one item passing the item predicates; each keeps all its items, as
// the phone's playlists do (callers filter cloud items themselves). Other groupings
// give the items that pass, grouped: by album (albums by title, songs by track
// number), by artist, by album artist, or one collection per item (title).
class MediaQuery : public Object {
 public:
  explicit MediaQuery(std::vector<std::shared_ptr<MediaPropertyPredicate>> filterPredicates = {});
  static std::shared_ptr<MediaQuery> songsQuery();      // grouped by title
  static std::shared_ptr<MediaQuery> albumsQuery();     // grouped by album
  static std::shared_ptr<MediaQuery> artistsQuery();    // grouped by artist
  static std::shared_ptr<MediaQuery> playlistsQuery();  // grouped by playlist
  std::string className() const override { return "MPMediaQuery"; }

  const std::vector<std::shared_ptr<MediaPropertyPredicate>>& filterPredicates() const {
    return predicates_;
  }
  void setFilterPredicates(std::vector<std::shared_ptr<MediaPropertyPredicate>> predicates) {
    predicates_ = std::move(predicates);
  }
  void addFilterPredicate(std::shared_ptr<MediaPropertyPredicate> predicate);
  void removeFilterPredicate(const std::shared_ptr<MediaPropertyPredicate>& predicate);

  MediaGrouping groupingType() const { return grouping_; }
  void setGroupingType(MediaGrouping grouping) { grouping_ = grouping; }

  // Library asked (nullptr: the default library at the time of asking).
  void setLibrary(std::shared_ptr<MediaLibrary> library) { library_ = std::move(library); }

  // The matching items: sorted by title, or, grouped by playlist, the playlists'
  // items in order.
  std::vector<std::shared_ptr<MediaItem>> items() const;
  // The groups; MediaPlaylist objects when grouped by playlist.
  std::vector<std::shared_ptr<MediaItemCollection>> collections() const;

 private:
  std::shared_ptr<MediaLibrary> library() const;
  bool itemPasses(const MediaItem& item) const;
  bool playlistPasses(const MediaPlaylist& playlist) const;

  std::vector<std::shared_ptr<MediaPropertyPredicate>> predicates_;
  MediaGrouping grouping_ = MediaGrouping::kTitle;
  std::shared_ptr<MediaLibrary> library_;
};

}  // namespace platform
