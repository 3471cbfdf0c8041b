/*
 * Answers queries by reading the library's lists afresh on each call, then filtering, sorting and
 * grouping them; no result is kept. Predicates fall into two kinds by property name, those on
 * playlists and those on items, and each kind is ignored or applied depending on what is being
 * tested. items() and collections() build on each other: grouped by playlist, items() flattens
 * collections(), and otherwise collections() groups what items() returns. The grouping test at the
 * top of both is what stops them from calling each other forever.
 */
#include "platform/media/media_query.h"

#include <algorithm>
#include <map>

#include "platform/foundation/text.h"
#include "platform/media/media_library.h"

namespace platform {

namespace {

std::string folded(std::string_view s) {
  return text::folded(s, text::kCaseInsensitive);
}

bool sameNumber(const Value& a, const Value& b) {
  if (a.isReal() || b.isReal())
    return a.doubleValue() == b.doubleValue();
  // Ids are unsigned 64-bit; callers may hand them over as signed numbers.
  auto bits = [](const Value& v) {
    // Comparing bit patterns lets a signed id match its unsigned form: -1 equals
    // 18446744073709551615.
    return v.type() == Value::Type::UInt ? v.unsignedLongLongValue()
                                         : static_cast<std::uint64_t>(v.integerValue());
  };
  return bits(a) == bits(b);
}

// Sorted by case-folded title (then id, so the order is total).
void sortByTitle(std::vector<std::shared_ptr<MediaItem>>& items) {
  // Folding each title once up front saves doing it in every comparison. std::move is just a cast
  // here, so the title is still read from a valid pointer before emplace_back takes it over.
  std::vector<std::pair<std::string, std::shared_ptr<MediaItem>>> keyed;
  keyed.reserve(items.size());
  for (auto& item : items)
    keyed.emplace_back(folded(item->title()), std::move(item));
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first)
      return a.first < b.first;
    // std::sort is not stable, so without this tie-break songs of equal title could change places
    // between calls.
    return a.second->persistentID() < b.second->persistentID();
  });
  items.clear();
  for (auto& entry : keyed)
    items.push_back(std::move(entry.second));
}

}  // namespace

std::shared_ptr<MediaPropertyPredicate> MediaPropertyPredicate::predicateWithValue(
    Value value,
    std::string property,
    MediaPredicateComparison comparison) {
  return std::shared_ptr<MediaPropertyPredicate>(
      new MediaPropertyPredicate(std::move(value), std::move(property), comparison));
}

bool MediaPropertyPredicate::matches(const Value& actual) const {
  if (comparison_ == MediaPredicateComparison::kContains) {
    // A number or a null matches no kContains predicate, whatever its printed form would be.
    if (!actual.isString() || !value_.isString())
      return false;
    return text::contains(actual.asString(), value_.asString(), text::kCaseInsensitive);
  }
  // Numbers are handled before the general comparison so that a signed and an unsigned value of
  // the same number match.
  if (actual.isNumber() && value_.isNumber())
    return sameNumber(actual, value_);
  // A null predicate value selects what has no value for the property, such as items with an empty
  // artist.
  if (actual.isNull() || value_.isNull())
    return actual.isNull() && value_.isNull();
  return actual == value_;
}

MediaQuery::MediaQuery(std::vector<std::shared_ptr<MediaPropertyPredicate>> filterPredicates)
    : predicates_(std::move(filterPredicates)) {}

namespace {
std::shared_ptr<MediaQuery> groupedQuery(MediaGrouping grouping) {
  auto query = std::make_shared<MediaQuery>();
  query->setGroupingType(grouping);
  return query;
}
}  // namespace

std::shared_ptr<MediaQuery> MediaQuery::songsQuery() {
  return groupedQuery(MediaGrouping::kTitle);
}
std::shared_ptr<MediaQuery> MediaQuery::albumsQuery() {
  return groupedQuery(MediaGrouping::kAlbum);
}
std::shared_ptr<MediaQuery> MediaQuery::artistsQuery() {
  return groupedQuery(MediaGrouping::kArtist);
}
std::shared_ptr<MediaQuery> MediaQuery::playlistsQuery() {
  return groupedQuery(MediaGrouping::kPlaylist);
}

void MediaQuery::addFilterPredicate(std::shared_ptr<MediaPropertyPredicate> predicate) {
  // Null is dropped because the filter loops dereference each predicate unchecked.
  if (predicate)
    predicates_.push_back(std::move(predicate));
}

void MediaQuery::removeFilterPredicate(const std::shared_ptr<MediaPropertyPredicate>& predicate) {
  // Compares pointers, so a separately built predicate with the same content stays, while repeats
  // of this very object all go.
  std::erase(predicates_, predicate);
}

std::shared_ptr<MediaLibrary> MediaQuery::library() const {
  // The default is looked up at each call, so a query without its own library follows a newly
  // installed one.
  return library_ ? library_ : MediaLibrary::defaultMediaLibrary();
}

namespace {
bool isPlaylistProperty(const std::string& property) {
  return property == kMPMediaPlaylistPropertyPersistentID ||
         property == kMPMediaPlaylistPropertyName;
}
}  // namespace

bool MediaQuery::itemPasses(const MediaItem& item) const {
  // Predicates combine with "and", and an empty list lets every item through. Playlist predicates
  // count as passed here, since an item has no such property and would otherwise fail them.
  return std::all_of(predicates_.begin(), predicates_.end(), [&](const auto& p) {
    return isPlaylistProperty(p->property()) || p->matches(item.valueForProperty(p->property()));
  });
}

bool MediaQuery::playlistPasses(const MediaPlaylist& playlist) const {
  bool anyItemPredicate = false;
  for (const auto& p : predicates_) {
    if (isPlaylistProperty(p->property())) {
      if (!p->matches(playlist.valueForProperty(p->property())))
        return false;
    } else {
      anyItemPredicate = true;
    }
  }
  // Without this return an empty playlist would fail, because any_of over no items is false. So an
  // empty playlist passes as long as no item predicate is set.
  if (!anyItemPredicate)
    return true;
  // One and the same item must pass all item predicates; a title match in one song and an artist
  // match in another do not add up.
  return std::any_of(playlist.items().begin(), playlist.items().end(),
                     [&](const auto& item) { return itemPasses(*item); });
}

std::vector<std::shared_ptr<MediaItem>> MediaQuery::items() const {
  std::vector<std::shared_ptr<MediaItem>> out;
  if (grouping_ == MediaGrouping::kPlaylist) {
    // Playlist order is kept, and a song that is in two playlists appears twice.
    for (const auto& collection : collections())
      out.insert(out.end(), collection->items().begin(), collection->items().end());
    return out;
  }
  for (const auto& item : library()->items()) {
    if (itemPasses(*item))
      out.push_back(item);
  }
  sortByTitle(out);
  return out;
}

std::vector<std::shared_ptr<MediaItemCollection>> MediaQuery::collections() const {
  std::vector<std::shared_ptr<MediaItemCollection>> out;
  if (grouping_ == MediaGrouping::kPlaylist) {
    auto playlists = library()->playlists();
    // The list is a copy, so sorting leaves the library's own order alone. Playlists whose folded
    // names are equal keep that order.
    std::stable_sort(playlists.begin(), playlists.end(), [](const auto& a, const auto& b) {
      return folded(a->name()) < folded(b->name());
    });
    for (const auto& playlist : playlists) {
      if (playlistPasses(*playlist))
        out.push_back(playlist);
    }
    return out;
  }
  // Already sorted by title, so members enter their groups in title order.
  const auto items = this->items();
  // Groups keyed by a sort key (folded name, then id so equal names stay apart).
  std::map<std::pair<std::string, std::uint64_t>, std::vector<std::shared_ptr<MediaItem>>> groups;
  for (const auto& item : items) {
    switch (grouping_) {
      case MediaGrouping::kAlbum:
        // Two albums called "Greatest Hits" with different album ids become neighbouring groups
        // instead of one.
        groups[{folded(item->albumTitle()), item->albumPersistentID()}].push_back(item);
        break;
      case MediaGrouping::kArtist:
        // Items carry no artist id, so one is derived from the name.
        groups[{folded(item->artist()), mediaPersistentID("artist", item->artist())}].push_back(
            item);
        break;
      case MediaGrouping::kAlbumArtist: {
        const std::string& who = item->albumArtist().empty() ? item->artist() : item->albumArtist();
        groups[{folded(who), mediaPersistentID("artist", who)}].push_back(item);
        break;
      }
      // These items bypass the map and keep their title order, one collection each; the loop over
      // groups then has nothing to add.
      default:
        out.push_back(MediaItemCollection::collectionWithItems({item}));
        break;
    }
  }
  // The map iterates in key order, which puts the groups in order of folded name.
  for (auto& [key, members] : groups) {
    if (grouping_ == MediaGrouping::kAlbum) {
      // Being stable, the sort keeps title order among equal track numbers. Tracks 2, 0, 1 come
      // out as 0, 1, 2, so songs with number 0 lead.
      std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) {
        return a->albumTrackNumber() < b->albumTrackNumber();
      });
    }
    out.push_back(MediaItemCollection::collectionWithItems(std::move(members)));
  }
  return out;
}

}  // namespace platform
