/*
 * Checks media queries against a scripted library, so no files are involved. The fixture installs
 * a small fixed set of songs and playlists as the default library, which queries use when given no
 * other. Tests then combine predicates with a grouping and compare the titles that come back.
 * Predicates in one query must all match, and the expected order depends on the grouping: by title
 * for songs, by album title and then track for albums, by name for playlists.
 */
#include "platform/media/media_query.h"

#include <gtest/gtest.h>

#include "platform/media/media_library.h"

namespace platform {
namespace {

MediaItemInfo song(std::uint64_t id,
                   std::string title,
                   std::string album,
                   std::uint64_t albumID,
                   std::int64_t track,
                   bool cloud = false,
                   std::int64_t type = kMPMediaTypeMusic) {
  MediaItemInfo info;
  info.persistentID = id;
  info.title = std::move(title);
  // Has to come before the next line, which moves album away and would leave nothing to append.
  info.artist = "Artist " + album;
  info.albumTitle = std::move(album);
  info.albumPersistentID = albumID;
  info.albumTrackNumber = track;
  info.playbackDuration = 180000;
  info.isCloudItem = cloud;
  info.mediaType = type;
  return info;
}

// The content is chosen so that orders differ: ids do not follow titles, one title is in lower
// case, and the album with the higher id sorts first. Playlist 7001 also names id 99, which no
// song has, and one song's id is above the signed 64-bit range.
class MediaQueryTest : public testing::Test {
 protected:
  void SetUp() override {
    library_ = MediaLibrary::scriptedLibrary(
        {song(11, "Beta", "Blue", 100, 2), song(12, "alpha", "Blue", 100, 1),
         song(13, "Gamma", "Amber", 200, 1), song(14, "Cloud song", "Amber", 200, 2, true),
         song(15, "Talk", "Show", 300, 1, false, kMPMediaTypePodcast),
         song(0xfedcba9876543210ull, "Big id", "Blue", 100, 3)},
        {{7001, "Run", {13, 11, 99}}, {7002, "Cloudy", {14}}, {7003, "empty", {}}});
    MediaLibrary::setDefaultMediaLibrary(library_);
  }
  // Clears the process-wide default, so the scripted songs do not leak into other tests.
  void TearDown() override { MediaLibrary::setDefaultMediaLibrary(nullptr); }

  static std::vector<std::string> titles(const std::vector<std::shared_ptr<MediaItem>>& items) {
    std::vector<std::string> out;
    for (const auto& item : items)
      out.push_back(item->title());
    return out;
  }
  // Without a comparison argument the predicate tests equality.
  static std::shared_ptr<MediaPropertyPredicate> where(Value value, const char* property) {
    return MediaPropertyPredicate::predicateWithValue(std::move(value), property);
  }

  std::shared_ptr<MediaLibrary> library_;
};

TEST_F(MediaQueryTest, EqualityFiltersSelectItemsSortedByTitle) {
  struct Case {
    std::vector<std::shared_ptr<MediaPropertyPredicate>> predicates;
    std::vector<std::string> titles;
  };
  // With no predicates everything comes back, sorted without regard to case, so \"alpha\" precedes
  // \"Beta\". Numbers also match flags: 0 selects songs that are not in the cloud. Equality
  // respects case, so \"gamma\" finds nothing, while the contains comparison ignores it and
  // \"AMM\" finds \"Gamma\".
  const Case cases[] = {
      {{}, {"alpha", "Beta", "Big id", "Cloud song", "Gamma", "Talk"}},
      {{where(Value(false), kMPMediaItemPropertyIsCloudItem),
        where(Value(1), kMPMediaItemPropertyMediaType)},
       {"alpha", "Beta", "Big id", "Gamma"}},
      {{where(Value(13), kMPMediaItemPropertyPersistentID)}, {"Gamma"}},
      // Ids above the signed range, given as the unsigned number or its signed bits.
      {{where(Value(0xfedcba9876543210ull), kMPMediaItemPropertyPersistentID)}, {"Big id"}},
      {{where(Value(static_cast<long long>(0xfedcba9876543210ull)),
              kMPMediaItemPropertyPersistentID)},
       {"Big id"}},
      {{where(Value("Amber"), kMPMediaItemPropertyAlbumTitle)}, {"Cloud song", "Gamma"}},
      {{where(Value(200), kMPMediaItemPropertyAlbumPersistentID),
        where(Value(0), kMPMediaItemPropertyIsCloudItem)},
       {"Gamma"}},
      {{where(Value(42), kMPMediaItemPropertyPersistentID)}, {}},
      {{where(Value("gamma"), kMPMediaItemPropertyTitle)}, {}},
      {{MediaPropertyPredicate::predicateWithValue(Value("AMM"), kMPMediaItemPropertyTitle,
                                                   MediaPredicateComparison::kContains)},
       {"Gamma"}},
  };
  for (const auto& c : cases) {
    MediaQuery query(c.predicates);
    EXPECT_EQ(titles(query.items()), c.titles) << c.predicates.size();
  }
}

TEST_F(MediaQueryTest, AlbumGroupingOrdersAlbumsByTitleAndSongsByTrack) {
  auto query = MediaQuery::albumsQuery();
  query->addFilterPredicate(where(Value(false), kMPMediaItemPropertyIsCloudItem));
  query->addFilterPredicate(where(Value(kMPMediaTypeMusic), kMPMediaItemPropertyMediaType));
  EXPECT_EQ(query->groupingType(), MediaGrouping::kAlbum);
  const auto albums = query->collections();
  // Of three albums, \"Show\" drops out because its only song is a podcast. \"Amber\" comes before
  // \"Blue\" by title although its id is higher, and loses its cloud song to the filter.
  ASSERT_EQ(albums.size(), 2u);
  EXPECT_EQ(titles(albums[0]->items()), (std::vector<std::string>{"Gamma"}));
  EXPECT_EQ(titles(albums[1]->items()), (std::vector<std::string>{"alpha", "Beta", "Big id"}));
  EXPECT_EQ(albums[1]->representativeItem()->albumPersistentID(), 100u);

  auto byID = MediaQuery::albumsQuery();
  byID->addFilterPredicate(where(Value(200), kMPMediaItemPropertyAlbumPersistentID));
  ASSERT_EQ(byID->collections().size(), 1u);
  // Track order shows here: by title \"Cloud song\" would come first, but it is track 2 and
  // \"Gamma\" is track 1.
  EXPECT_EQ(titles(byID->collections()[0]->items()),
            (std::vector<std::string>{"Gamma", "Cloud song"}));
}

TEST_F(MediaQueryTest, PlaylistGroupingKeepsWholePlaylists) {
  auto query = MediaQuery::playlistsQuery();
  // Pins the numeric value, so reordering the enumeration would fail here.
  EXPECT_EQ(static_cast<int>(query->groupingType()), 6);
  // The cast is unchecked and holds only because playlist grouping returns MediaPlaylist objects;
  // it must not be used on the collections of other groupings.
  auto names = [](const std::vector<std::shared_ptr<MediaItemCollection>>& collections) {
    std::vector<std::string> out;
    for (const auto& c : collections)
      out.push_back(std::static_pointer_cast<MediaPlaylist>(c)->name());
    return out;
  };
  // Without a filter even the playlist with no songs is listed, and sorting ignores case:
  // \"empty\" stands between the two capitalized names.
  EXPECT_EQ(names(query->collections()), (std::vector<std::string>{"Cloudy", "empty", "Run"}));
  // Unknown ids in a playlist are left out; the rest keep their order.
  auto run = std::static_pointer_cast<MediaPlaylist>(query->collections()[2]);
  EXPECT_EQ(titles(run->items()), (std::vector<std::string>{"Gamma", "Beta"}));
  EXPECT_EQ(run->valueForProperty(kMPMediaPlaylistPropertyPersistentID).unsignedLongLongValue(),
            7001u);

  // Item filters pick playlists with a matching item, which keep all their items.
  query->addFilterPredicate(where(Value(false), kMPMediaItemPropertyIsCloudItem));
  // \"Cloudy\" holds only the cloud song and \"empty\" has nothing that could match, so one
  // playlist is left.
  EXPECT_EQ(names(query->collections()), (std::vector<std::string>{"Run"}));
  query->addFilterPredicate(where(Value(7002), kMPMediaPlaylistPropertyPersistentID));
  // Item and playlist predicates must both hold: 7002 fails the cloud filter, and \"Run\" fails
  // the id.
  EXPECT_TRUE(query->collections().empty());
}

TEST_F(MediaQueryTest, TitleGroupingGivesOneCollectionPerSongAndScriptedChangesShow) {
  auto query = MediaQuery::songsQuery();
  query->addFilterPredicate(where(Value(14), kMPMediaItemPropertyPersistentID));
  ASSERT_EQ(query->collections().size(), 1u);
  auto cloud = query->collections()[0]->representativeItem();
  EXPECT_TRUE(cloud->isCloudItem());
  // A cloud song has no local file, so both the accessor and the property report no URL.
  EXPECT_FALSE(cloud->assetURL());
  EXPECT_TRUE(cloud->valueForProperty(kMPMediaItemPropertyAssetURL).isNull());

  // Replaces all songs and playlists. The query made earlier is asked again and finds nothing,
  // which shows that it evaluates the library anew and does not keep its first result.
  library_->setScriptedContent({song(21, "New", "N", 1, 1)}, {});
  EXPECT_TRUE(query->collections().empty());
  EXPECT_EQ(titles(MediaQuery::songsQuery()->items()), (std::vector<std::string>{"New"}));
}

}  // namespace
}  // namespace platform
