/*
 * Checks which photos the import takes over from an old database, and how their fields, files and
 * sessions arrive in the new one. The first test covers the rule for file names alone; the others
 * load a script, run the complete import and look up the new objects through the handler's map
 * from old to new ids. The last one starts from an older schema, so it also covers the upgrade
 * steps that run on the old file before the import.
 */
#include <gtest/gtest.h>

#include "src/database/classic/vx_classic_migration_workers.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "tests/src/database/classic/classic_fixture.h"

namespace kv::test {
namespace {

using Worker = VXClassicMigrationWorkerDBGeoImage;

TEST(ClassicGeoImageNameTest, OnlyPlainNamesArePhotoFiles) {
  // Leading dots and a tilde are fine as long as the name stays a single path component.
  // Separators, the empty name and the two directory names are not. The last case passes its
  // length, because without it the string would end at the NUL and become the plain name "a".
  const struct {
    std::string name;
    bool plain;
  } cases[] = {
      {"view.jpg", true},
      {"..view.jpg", true},
      {"~x.jpg", true},
      {"", false},
      {".", false},
      {"..", false},
      {"../x", false},
      {"a/b.jpg", false},
      {"/etc/passwd", false},
      {"x/", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Worker::isPlainFileName(c.name), c.plain) << c.name;
}

class ClassicGeoImageImportTest : public ClassicImportTest {
 protected:
  void importAll() {
    // Has to match the schema of the loaded script: 36 here, 16 in the test of the older
    // installation.
    defaults()->setInteger(36, "version");
    handler = VXClassicMigrationHandler::create();
    runToEnd(handler);
  }
  std::shared_ptr<VXDatabaseSession> sessionOfOldId(std::int64_t oldId) {
    auto found = VXDatabaseSession::findByObjectId(
        handler->migratedObjectId(VXMigrationInfoDBSessionIds, oldId));
    // A failed lookup and an unknown id both end up as a null pointer, so callers test one thing
    // only.
    return found ? *found : nullptr;
  }
  // Kept after the run because it holds the id map that sessionOfOldId() reads.
  std::shared_ptr<VXClassicMigrationHandler> handler;
};

TEST_F(ClassicGeoImageImportTest, PhotosOfImportedSessionsWithPlainNamesArrive) {
  loadFixture("classic_v36.sql");
  exec(
      "INSERT INTO geoimagedata (note, width, height, filesize, timestamp, filename, session_id) "
      "VALUES ('No file', 10, 20, 30, 1388535200.9, NULL, 10)");
  importAll();
  EXPECT_EQ(delegate->succeeded, 1);
  auto park = sessionOfOldId(10);
  ASSERT_TRUE(park);
  auto photos = park->geoImageInfo()->geoImages();
  // "../x" and the photo of a session that was not imported are left out.
  ASSERT_EQ(photos.size(), 2u);
  // The same count over the whole store shows that the photos left out were not saved without a
  // session either.
  EXPECT_EQ(found(VXDatabaseGeoImage::findAll()).size(), 2u);
  const auto& view = photos[0];
  EXPECT_EQ(view->note(), "View");
  EXPECT_EQ(view->imageWidth(), 640);
  EXPECT_EQ(view->imageHeight(), 480);
  EXPECT_EQ(view->fileSize(), 12345);
  // The old file counts seconds and the new one milliseconds. The photo added above has a
  // fraction, and 1388535200.9 must become 1388535200900 without losing it.
  EXPECT_EQ(view->unixTimestamp(), 1388535000000);
  EXPECT_EQ(view->sessionDuration(), 600000);
  EXPECT_FLOAT_EQ(view->sessionDistance(), 1500.5f);
  ASSERT_TRUE(view->location());
  EXPECT_DOUBLE_EQ(view->location()->coordinate.latitude, 52.505);
  EXPECT_DOUBLE_EQ(view->location()->coordinate.longitude, 13.405);
  EXPECT_EQ(view->globalGeoImageId(), 0);
  // The bare name from the old file is placed in the images folder, and the path is stored
  // relative to the home directory.
  EXPECT_EQ(view->filePath(), "~/Documents/images/view.jpg");
  EXPECT_EQ(view->session()->objectId(), park->objectId());

  const auto& noFile = photos[1];
  EXPECT_EQ(noFile->note(), "No file");
  EXPECT_EQ(noFile->unixTimestamp(), 1388535200900);
  // A missing file name does not drop the photo; it is kept with an empty path.
  EXPECT_EQ(noFile->filePath(), "");
}

TEST_F(ClassicGeoImageImportTest, OldInstallationAtVersionSixteenImportsThroughTheLadder) {
  loadFixture("classic_v16.sql");
  defaults()->setInteger(16, "version");
  handler = VXClassicMigrationHandler::create();
  runToEnd(handler);
  EXPECT_EQ(delegate->succeeded, 1);
  EXPECT_TRUE(delegate->errors.empty());
  auto users = found(VXDatabaseUser::findAll());
  ASSERT_EQ(users.size(), 1u);
  // The imported account keeps its password, and the sessions below must point to its new id, not
  // to the old one.
  EXPECT_EQ(users[0]->password(), "classic-pw");
  auto first = sessionOfOldId(1);
  auto second = sessionOfOldId(2);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->userObjectId(), users[0]->objectId());
  EXPECT_EQ(first->sportType(), 0);
  EXPECT_EQ(second->sportType(), 1);
  EXPECT_EQ(first->endUnixTimestamp(), 1388538000000);
  // The photo of width 0 was removed by the ladder.
  auto photos = first->geoImageInfo()->geoImages();
  ASSERT_EQ(photos.size(), 1u);
  EXPECT_EQ(photos[0]->filePath(), "~/Documents/images/b.jpg");
  auto workouts = found(VXDatabaseWorkout::findAll());
  ASSERT_EQ(workouts.size(), 2u);  // the default one is not the user's
  auto tenK = handler->migratedObjectId(VXMigrationInfoDBWorkoutIds, 3);
  auto w = VXDatabaseWorkout::findByObjectId(tenK);
  // Two checks: the first for the lookup itself, the second for an object with that id.
  ASSERT_TRUE(w && *w);
  EXPECT_DOUBLE_EQ((*w)->totalDistance(), 10000);  // the ladder's 10K fix
}

}  // namespace
}  // namespace kv::test
