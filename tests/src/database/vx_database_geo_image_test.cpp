/*
 * Checks the photo records of a session: their upload state, their archived location, and what
 * deleting them does to the photo on disk. The records live in the database stack of the
 * DatabaseTest fixture, and the photos are small real files. A location goes into its record as a
 * keyed archive and reads as none when that archive cannot be decoded. Deletion runs from the
 * image info of a session to its images and from each image to its file, with the app home as the
 * limit.
 */
#include "src/database/objects/vx_database_geo_image.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/foundation/app_home.h"
#include "platform/foundation/keyed_archive.h"
#include "src/database/objects/vx_database_session_records.h"
#include "tests/src/database/database_fixture.h"

namespace kv::test {
namespace {

using namespace platform;
namespace fs = std::filesystem;

class VXDatabaseGeoImageTest : public DatabaseTest {
 protected:
  // Creates the parent folders first, because ofstream does not. The temporary stream closes at
  // the end of its statement, so the file is complete on return.
  static fs::path writePhoto(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "jpeg";
    return path;
  }
};

TEST_F(VXDatabaseGeoImageTest, UploadStateAndFileName) {
  auto image = VXDatabaseGeoImage::createObject();
  const struct {
    std::optional<std::int64_t> id;
    bool uploaded;
  } cases[] = {{std::nullopt, false}, {0, false}, {-1, false}, {1, true}};
  // One image runs through all rows, so the row without an id has to come first, while the id is
  // still unset. Of the ids tried, only the one above zero counts as uploaded.
  for (const auto& c : cases) {
    if (c.id)
      image->setGlobalGeoImageId(*c.id);
    EXPECT_EQ(image->isUploaded(), c.uploaded) << c.id.value_or(-99);
  }
  image->setFileName("~/Documents/p.jpg");
  EXPECT_EQ(image->filePath(), "~/Documents/p.jpg");
  // Both arguments name the same value: the property and the attribute it is stored under.
  EXPECT_EQ(image->value("filePath", "fileName").asString(), "~/Documents/p.jpg");
  image->setFileSize(2048);
  EXPECT_EQ(image->value("fileSize", "imageSizeInBytes").intValue(), 2048);
}

TEST_F(VXDatabaseGeoImageTest, LocationRoundTripsThroughItsArchive) {
  auto image = VXDatabaseGeoImage::createObject();
  EXPECT_EQ(image->location(), std::nullopt);
  const Location where({48.3069, 14.2858}, 266.5, 5, 8, 90, 3.2, Date(1700000000.25));
  image->setLocation(where);
  ASSERT_TRUE(image->save());
  const std::string id = image->objectId();
  // Only the id is carried over. Finding the record through a new stack shows that the location
  // comes from the store and not from an object in memory.
  dropStack();
  ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
  auto again = found(VXDatabaseGeoImage::findByObjectId(id));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->location(), where);
  again->setLocation(std::nullopt);
  EXPECT_EQ(again->location(), std::nullopt);
}

TEST_F(VXDatabaseGeoImageTest, DamagedLocationArchiveReadsAsNone) {
  auto archived =
      KeyedArchiver::archivedDataWithRootObject(toObjectValue(Location({1, 2}, 3, 4, 5, Date(6))));
  ASSERT_TRUE(archived);
  Data cut(archived->begin(), archived->begin() + archived->size() / 2);
  const Value stored[] = {Value(cut),
                          Value(Data{}),
                          Value(Data{0xff, 0x00, 0x13}),
                          Value("not a location"),
                          Value(Array{Value(1)}),
                          Value::dictionary({{"latitude", Value("x")}})};
  for (const auto& v : stored)
    EXPECT_EQ(VXGeoImageLocationFromArchive(v), std::nullopt) << v.debugDescription();
  // The whole archive decodes, so the failures above come from the damage and not from the reader.
  EXPECT_EQ(VXGeoImageLocationFromArchive(Value(*archived))->coordinate, (Coordinate2D{1, 2}));

  auto image = VXDatabaseGeoImage::createObject();
  // Puts the cut archive straight into the attribute, which setLocation() has no way to do.
  image->setValue("location", Value(cut));
  EXPECT_EQ(image->location(), std::nullopt);
}

TEST_F(VXDatabaseGeoImageTest, DeleteRemovesTheFileOnlyInsideTheAppHome) {
  const fs::path home = appHome();
  const fs::path inside = writePhoto(home / "Documents" / "photos" / "a.jpg");
  // Lies next to the app home, not in it; the process id keeps parallel runs from sharing the
  // file.
  const fs::path outside =
      writePhoto(home.parent_path() / ("outside-" + std::to_string(::getpid()) + ".jpg"));
  struct Case {
    std::string stored;
    fs::path file;
    bool removed;
  } cases[] = {
      {"~/Documents/photos/a.jpg", inside, true},
      {outside.string(), outside, false},
      {"~/Documents/../../" + outside.filename().string(), outside, false},
      {"relative/" + outside.filename().string(), outside, false},
  };
  // The third path starts in the home, but its two ".." climb from Documents to the home and on to
  // its parent, where the outside photo lies. Where the file is kept, the record still goes and
  // deleteObject() still returns true.
  for (const auto& c : cases) {
    auto image = VXDatabaseGeoImage::createObject();
    image->setFilePath(c.stored);
    ASSERT_TRUE(image->save());
    EXPECT_TRUE(image->deleteObject()) << c.stored;
    EXPECT_EQ(!fs::exists(c.file), c.removed) << c.stored;
  }
  EXPECT_EQ(found(VXDatabaseGeoImage::findAll()).size(), 0u);
  // The outside photo survives all four rows, so the test has to remove it.
  fs::remove(outside);

  // A missing file does not stop the deletion of the record.
  auto image = VXDatabaseGeoImage::createObject();
  image->setFilePath("~/Documents/photos/gone.jpg");
  ASSERT_TRUE(image->save());
  EXPECT_TRUE(image->deleteObject());
  EXPECT_EQ(found(VXDatabaseGeoImage::findAll()).size(), 0u);
}

TEST_F(VXDatabaseGeoImageTest, InfoListsInOrderAndDeletesPhotosWithTheirFiles) {
  auto session = VXDatabaseSession::createObject();
  session->setGlobalId(321);
  ASSERT_TRUE(session->save());
  auto info = session->geoImageInfo();
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->geoImages().empty());

  std::vector<fs::path> files;
  for (int i = 0; i < 3; ++i) {
    auto image = VXDatabaseGeoImage::createObject();
    const std::string name = "~/Documents/p" + std::to_string(i) + ".jpg";
    files.push_back(writePhoto(expandTilde(name)));
    image->setFilePath(name);
    // The number in the note lets the loop below see the order in which the images were added.
    image->setNote("n" + std::to_string(i));
    info->addGeoImage(*image);
  }
  ASSERT_TRUE(session->save());
  auto images = info->geoImages();
  ASSERT_EQ(images.size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(images[i]->note(), "n" + std::to_string(i));
  // An image has no session field of its own; its way to the session leads through the info it was
  // added to.
  ASSERT_TRUE(images[1]->session());
  EXPECT_EQ(images[1]->session()->objectId(), session->objectId());
  EXPECT_EQ(images[1]->globalSessionId(), 321);

  // One call removes three things: the photos on disk, their image records and the info itself.
  ASSERT_TRUE(info->deleteObject());
  for (const auto& f : files)
    EXPECT_FALSE(fs::exists(f)) << f;
  EXPECT_EQ(found(VXDatabaseGeoImage::findAll()).size(), 0u);
  EXPECT_EQ(found(VXDatabaseGeoImageInfo::findAll()).size(), 0u);

  // An image that belongs to no info answers with null and 0 instead of failing.
  auto orphan = VXDatabaseGeoImage::createObject();
  EXPECT_EQ(orphan->session(), nullptr);
  EXPECT_EQ(orphan->globalSessionId(), 0);
}

}  // namespace
}  // namespace kv::test
