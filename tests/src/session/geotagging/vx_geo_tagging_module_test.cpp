/*
 * Checks how photos are saved, uploaded one after another in a chain, and merged with the photos a
 * server session brings. The fixture answers the upload route itself: it records the request, may
 * refuse it or run a hook, and otherwise hands out the next asset ID. Tests create photos with
 * photo(), run the chain with runChain(), and then compare the recorded requests, the delegate's
 * calls and the global IDs in the database. A global ID of 0 means a photo is still waiting, a
 * positive one that it was uploaded, and -1 that it was given up.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/file_manager.h"
#include "platform/graphics/image_io.h"
#include "src/session/geotagging/vx_geo_image_files.h"
#include "src/session/geotagging/vx_geo_tagging_module.h"
#include "tests/src/session/sync_fixture.h"

namespace kv::test {
namespace {

// Turns the delegate callbacks into strings in the order they arrive, so a test can compare the
// whole sequence at once. The lock lets callbacks come from a different thread than the one
// reading.
class RecordingUploaderDelegate : public VXGeoImageUploaderDelegate {
 public:
  void willStartUploadingGeoImageWithObjectId(const std::string& id) override { add("will " + id); }
  void didUploadGeoImageWithObjectId(const std::string& id) override { add("did " + id); }
  void failedUploadingGeoImageWithObjectId(const std::string& id, const platform::Error&) override {
    add("failed " + id);
  }
  // Hands out the list and empties it under one lock, so a second call returns just what came in
  // between.
  std::vector<std::string> take() {
    std::lock_guard lock(mutex);
    return std::exchange(calls, {});
  }

 private:
  void add(std::string call) {
    std::lock_guard lock(mutex);
    calls.push_back(std::move(call));
  }
  std::mutex mutex;
  std::vector<std::string> calls;
};

// The default size of 40 by 30 is what the upload test expects in the width and height fields.
std::shared_ptr<platform::graphics::Image> picture(int width = 40, int height = 30) {
  return platform::graphics::Image::withBitmap(
      platform::graphics::Bitmap(width, height, 0xff336699));
}

// Adds the geotagging module to the sync fixture, wired to the same engine, users, sync and
// session modules, and plays the server for photo uploads.
class GeoTaggingTest : public SessionSyncTest {
 public:
  void SetUp() override {
    SessionSyncTest::SetUp();
    geo = std::make_shared<VXGeoTaggingModule>();
    geo->networkEngine = engine;
    geo->syncModule = sync;
    geo->userModule = users;
    geo->setSessionModule(module);
    geo->setDelegate(uploads);
    // The request is recorded before it can be refused, so refused uploads show up in
    // uploadedStamps() too. A refused one uses up no asset ID.
    server.on("POST", syncPath("/assets/upload"), [this](const RecordedRequest& r) {
      std::lock_guard lock(mutex);
      received.push_back(r);
      const std::string stamp = field(r, "recordingTimestamp");
      if (refused.count(stamp))
        return Reply::withStatus(500);
      // The hook runs with the mutex held, so it must not call uploadedStamps(), which locks the
      // same non-recursive mutex.
      if (onUpload)
        onUpload();
      return Reply::jsonValue(platform::Value::dictionary({{"assetId", nextAssetId++}}));
    });
  }
  void TearDown() override {
    // A running chain still uses the module and the server, so it has to end before either goes
    // away.
    waitForChain();
    geo.reset();
    SessionSyncTest::TearDown();
  }

  // A missing field and an empty one both come back as an empty string.
  static std::string field(const RecordedRequest& r, const std::string& name) {
    for (const auto& f : r.formFields)
      if (f.name == name)
        return f.content;
    return {};
  }
  // Returns the timestamps in order of arrival. They serve the tests as short names for the
  // photos.
  std::vector<std::string> uploadedStamps() {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const auto& r : received)
      out.push_back(field(r, "recordingTimestamp"));
    return out;
  }
  std::shared_ptr<VXGeoImageUploaderDelegate> uploadsDelegate() { return uploads; }

  // Writes the picture file and its record, then ties the photo to the session. The timestamp
  // decides the upload order and is also the key used in refused. Both records are saved here,
  // because the chain works from the database.
  std::shared_ptr<VXDatabaseGeoImage> photo(VXDatabaseSession& session, std::int64_t timestamp) {
    auto p = geotagging::createAndSaveFromImage(*picture());
    EXPECT_TRUE(p);
    p->setUnixTimestamp(timestamp);
    p->setLocation(platform::Location(52.5, 13.4));
    session.geoImageInfo()->addGeoImage(*p);
    EXPECT_TRUE(session.save());
    EXPECT_TRUE(p->save());
    return p;
  }
  // Runs the main loop until the chain is done, for at most 60 seconds.
  void waitForChain() {
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !geo->syncing(); }, 60));
  }
  void runChain() {
    geo->startUpload();
    waitForChain();
  }
  // Reads the record anew, so it shows what was saved and not what a test's own object holds. The
  // lookup can fail as a whole or find nothing; both give -99, which differs from 0 and from the
  // -1 of an orphan.
  std::int64_t serverIdOf(const std::string& objectId) {
    auto found = VXDatabaseGeoImage::findByObjectId(objectId);
    return found && *found ? (*found)->globalGeoImageId() : -99;
  }

  std::shared_ptr<VXGeoTaggingModule> geo;
  std::shared_ptr<RecordingUploaderDelegate> uploads =
      std::make_shared<RecordingUploaderDelegate>();
  // Guards what the server's handler shares with the test while uploads run.
  std::mutex mutex;
  std::vector<RecordedRequest> received;
  // Timestamps, as text, whose upload is answered with status 500.
  std::set<std::string> refused;
  std::function<void()> onUpload;
  // The first accepted photo gets 5000, the third 5002.
  std::int64_t nextAssetId = 5000;
};

TEST_F(GeoTaggingTest, OldestPhotoFirstWithItsFileAndFacts) {
  auto session = storedSession(1400000000000, 900);
  // Created in the order 3, 1, 2, so neither the order of creation nor that of the records would
  // pass as the order by timestamp.
  auto p3 = photo(*session, 3);
  auto p1 = photo(*session, 1);
  auto p2 = photo(*session, 2);
  p1->setNote("summit");
  ASSERT_TRUE(p1->save());
  // The bytes are read before the upload, to be compared with what the server received.
  const auto p1Bytes = platform::FileManager::defaultManager()
                           .contentsAtPath(platform::expandTilde(p1->filePath()))
                           .value();
  runChain();
  EXPECT_EQ(uploadedStamps(), (std::vector<std::string>{"1", "2", "3"}));
  // The uploads do not overlap: a photo's "did" comes before the next one's "will".
  EXPECT_EQ(uploads->take(),
            (std::vector<std::string>{"will " + p1->objectId(), "did " + p1->objectId(),
                                      "will " + p2->objectId(), "did " + p2->objectId(),
                                      "will " + p3->objectId(), "did " + p3->objectId()}));
  EXPECT_EQ(serverIdOf(p1->objectId()), 5000);
  EXPECT_EQ(serverIdOf(p3->objectId()), 5002);
  std::lock_guard lock(mutex);
  const auto& first = received.at(0);
  EXPECT_EQ(field(first, "runSessionId"), "900");
  EXPECT_EQ(field(first, "description"), "summit");
  EXPECT_EQ(field(first, "width"), "40");
  EXPECT_EQ(field(first, "height"), "30");
  // The size sent is that of the encoded file, not of the bitmap.
  EXPECT_EQ(field(first, "assetSize"), std::to_string(p1Bytes.size()));
  EXPECT_EQ(field(first, "latitude"), "52.500000");
  EXPECT_EQ(field(first, "asset"), std::string(p1Bytes.begin(), p1Bytes.end()));
}

TEST_F(GeoTaggingTest, ARefusedPhotoDoesNotBlockTheOthers) {
  auto session = storedSession(1400000000000, 900);
  auto p1 = photo(*session, 1);
  auto p2 = photo(*session, 2);
  auto p3 = photo(*session, 3);
  refused.insert("2");
  runChain();
  EXPECT_EQ(uploadedStamps(), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_GT(serverIdOf(p1->objectId()), 0);
  // The refused photo keeps its 0, and this is what makes the next chain pick it up again.
  EXPECT_EQ(serverIdOf(p2->objectId()), 0);
  EXPECT_GT(serverIdOf(p3->objectId()), 0);
  const auto calls = uploads->take();
  // Two calls for the first photo and the "will" of the second come before it, hence index 3.
  EXPECT_EQ(calls.at(3), "failed " + p2->objectId());
  // The next chain (after the next sync) tries it again.
  refused.clear();
  geo->syncModuleDidFinishSync(*sync);
  waitForChain();
  EXPECT_GT(serverIdOf(p2->objectId()), 0);
  // Three requests from the first chain and one retry: the photos already uploaded are not sent
  // again.
  EXPECT_EQ(uploadedStamps().size(), 4u);
}

TEST_F(GeoTaggingTest, OnlyUploadedSessionsOfTheUserAndOrphansAreDropped) {
  // A session ID of 0 stands for a session the server does not know yet, so its photo has nothing
  // to be attached to.
  auto notUploaded = storedSession(1400000000000, 0);
  auto other = VXDatabaseUser::createObject();
  other->setGlobalId(777);
  ASSERT_TRUE(other->save());
  auto theirs = storedSession(1400000000000, 901, other);
  auto mine = storedSession(1400000000000, 902);
  auto waiting = photo(*notUploaded, 1);
  auto foreign = photo(*theirs, 2);
  // This photo is saved without being added to a session, which makes it an orphan.
  auto orphan = geotagging::createAndSaveFromImage(*picture());
  orphan->setUnixTimestamp(3);
  ASSERT_TRUE(orphan->save());
  auto ok = photo(*mine, 4);
  runChain();
  EXPECT_EQ(uploadedStamps(), (std::vector<std::string>{"4"}));
  // The photo of the unsent session and that of the other user are passed over but stay at 0; the
  // orphan alone is marked with -1 and so leaves the queue for good.
  EXPECT_EQ(serverIdOf(waiting->objectId()), 0);
  EXPECT_EQ(serverIdOf(foreign->objectId()), 0);
  EXPECT_EQ(serverIdOf(orphan->objectId()), -1);
  EXPECT_GT(serverIdOf(ok->objectId()), 0);
}

TEST_F(GeoTaggingTest, APhotoWhoseFileVanishedGoesWithoutItsPicture) {
  auto session = storedSession(1400000000000, 900);
  auto p = photo(*session, 1);
  // Just the file goes; the record still names its path.
  std::filesystem::remove(platform::expandTilde(p->filePath()));
  runChain();
  EXPECT_GT(serverIdOf(p->objectId()), 0);
  std::lock_guard lock(mutex);
  ASSERT_EQ(received.size(), 1u);
  // The upload is still made and still yields an ID, so a lost file does not hold the photo in the
  // queue.
  EXPECT_EQ(field(received[0], "asset"), "");
  EXPECT_EQ(field(received[0], "assetSize"), "0");
}

TEST_F(GeoTaggingTest, ASyncStopsTheChainAfterThePhotoInFlightAndItsEndRestartsIt) {
  auto session = storedSession(1400000000000, 900);
  auto p1 = photo(*session, 1);
  auto p2 = photo(*session, 2);
  // Announces a sync from inside the first upload, that is, while a photo is in flight.
  onUpload = [this] { geo->syncModuleWillBeginSync(*sync); };
  runChain();
  // The photo in flight is finished and gets its ID; the second one is not begun.
  EXPECT_GT(serverIdOf(p1->objectId()), 0);
  EXPECT_EQ(serverIdOf(p2->objectId()), 0);
  // The request to cancel is cleared once the chain has stopped; left set, it would also cancel
  // the chain started later.
  EXPECT_FALSE(geo->shouldCancel());
  // With the hook still in place the next chain would be stopped in the same way.
  onUpload = nullptr;
  // No chain while the session sync runs; the sync's end starts it.
  fake.setAnswer([this](const platform::Value&) {
    geo->startUpload();
    EXPECT_FALSE(geo->syncing());
    return Reply::json(R"({"sessions":[],"syncedUntil":1})");
  });
  geo->frameworkDidFinishStartup();
  ASSERT_TRUE(runSync());
  waitForChain();
  EXPECT_GT(serverIdOf(p2->objectId()), 0);
}

TEST_F(GeoTaggingTest, ServerPhotosMergeByIdWithinTheirSession) {
  auto session = storedSession(1400000000000, 900);
  auto local = photo(*session, 1);
  // The same ID as the first server photo below, in the same server session, so these two have to
  // be merged.
  local->setGlobalGeoImageId(77);
  ASSERT_TRUE(local->save());
  const std::string localFile = platform::expandTilde(local->filePath());
  ASSERT_TRUE(std::filesystem::exists(localFile));
  // This photo has ID 78 but belongs to server session 950, so the 78 arriving for session 900
  // must not touch it.
  auto elsewhere = photo(*storedSession(1400000000000, 950), 2);
  elsewhere->setGlobalGeoImageId(78);
  ASSERT_TRUE(elsewhere->save());

  VXNetworkSession network;
  network.globalSessionId = 900;
  network.geoImages = std::vector<VXNetworkGeoImage>{};
  // One photo to merge, one whose ID exists in a different session, and one without an ID.
  for (auto [id, note] : std::vector<std::pair<std::int64_t, const char*>>{
           {77, "from server"}, {78, "another session's id"}, {0, "no id"}}) {
    VXNetworkGeoImage p;
    // For 0 the field stays unset, which is how a photo without an ID arrives.
    if (id)
      p.globalImageId = id;
    p.note = note;
    p.remoteUrl = "https://example.invalid/p/" + std::to_string(id);
    p.latitude = 48.1;
    p.longitude = 11.5;
    network.geoImages->push_back(p);
  }
  // A second database object for server session 900: the match goes by the global session ID, not
  // by the object that owns the photo.
  auto downloaded = VXDatabaseSession::createObject();
  downloaded->setGlobalId(900);
  geo->writeNetworkObject(network, downloaded);

  // Looked up again, because the merge need not have changed the object held in local.
  auto merged = VXDatabaseGeoImage::findByObjectId(local->objectId()).value();
  EXPECT_EQ(merged->note(), "from server");
  // The server's picture replaces the local one: the path is emptied, the file deleted, and the
  // remote URL takes over.
  EXPECT_EQ(merged->filePath(), "");
  EXPECT_EQ(merged->remoteUrl(), "https://example.invalid/p/77");
  EXPECT_NEAR(merged->location()->coordinate.latitude, 48.1, 1e-9);
  EXPECT_FALSE(std::filesystem::exists(localFile));
  // One record with this ID means the photo was merged and not added a second time.
  EXPECT_EQ(VXDatabaseGeoImage::findAllByProperty("globalGeoImageId", platform::Value(77))->size(),
            1u);
  // Photo 78 of another server session stays as it was; the downloaded session gets its own.
  auto untouched = VXDatabaseGeoImage::findByObjectId(elsewhere->objectId()).value();
  EXPECT_NE(untouched->note(), "another session's id");
  auto added = downloaded->geoImageInfo()->geoImages();
  // Just 78 was added here: 77 went into the existing record, and the photo without an ID was left
  // out.
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0]->globalGeoImageId(), 78);
}

TEST_F(GeoTaggingTest, PhotosSavedAtOneClockReadingGetTheirOwnFiles) {
  // Two paths are asked for without a file being written in between, so the second must differ
  // even though nothing exists yet under the first.
  auto a = geotagging::newFilePath();
  auto b = geotagging::newFilePath();
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  for (const auto& path : {*a, *b}) {
    // Finding the prefix at position 0 means the path starts with "~/", so it has to go through
    // expandTilde() before it reaches the file system.
    EXPECT_EQ(path.rfind("~/", 0), 0u) << path;
    const std::filesystem::path expanded = platform::expandTilde(path);
    EXPECT_EQ(expanded.parent_path().filename(), "images");
    EXPECT_EQ(expanded.extension(), ".jpg");
  }
  auto first = geotagging::createAndSaveFromImage(*picture(40, 30));
  auto second = geotagging::createAndSaveFromImage(*picture(20, 10));
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->filePath(), second->filePath());
  auto decoded =
      platform::graphics::decodeImage(platform::FileManager::defaultManager()
                                          .contentsAtPath(platform::expandTilde(first->filePath()))
                                          .value());
  ASSERT_TRUE(decoded);
  // A width of 40 shows that the second picture, 20 wide, did not overwrite the first file.
  EXPECT_EQ(decoded->bitmap.width(), 40);
  EXPECT_EQ(first->fileSize(), static_cast<std::int32_t>(std::filesystem::file_size(
                                   platform::expandTilde(first->filePath()))));
}

TEST_F(GeoTaggingTest, SessionPhotoCarriesWhereAndWhenItWasTaken) {
  start();
  auto session = module->currentSession();
  // Moves the clock away from the session's start, so the photo's time cannot be mistaken for it.
  clock.advance(30);
  auto p =
      geotagging::saveGeoTaggingImage(*session, *picture(), "view", platform::Location(47.0, 8.0));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->note(), "view");
  // The clock counts seconds, the timestamp milliseconds.
  EXPECT_EQ(p->unixTimestamp(), static_cast<std::int64_t>(clock->now() * 1000));
  EXPECT_EQ(p->sessionDuration(), session->duration());
  EXPECT_EQ(p->globalGeoImageId(), 0);
  // The photo is attached to the session by the save itself, with no further call.
  auto photos = session->geoImageInfo()->geoImages();
  ASSERT_EQ(photos.size(), 1u);
  EXPECT_EQ(photos[0]->objectId(), p->objectId());
  EXPECT_NEAR(photos[0]->location()->coordinate.longitude, 8.0, 1e-9);
}

TEST_F(GeoTaggingTest, PhotosAreWrittenOnAGlobalQueue) {
  std::shared_ptr<VXDatabaseGeoImage> made;
  bool called = false;
  geotagging::createFromImage(
      picture(30, 20),
      [&](const std::shared_ptr<VXDatabaseGeoImage>& p) {
        // Records whether the callback ran on the main thread, not merely that it ran. It is set
        // before made, which the loop below waits for.
        called = platform::isMainThread();
        made = p;
      },
      nullptr);
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return made != nullptr; }, 60));
  EXPECT_TRUE(called);
  EXPECT_EQ(made->imageWidth(), 30);
  const std::string first = made->filePath();

  // A picture downloaded later gets a file of its own.
  geotagging::saveDownloadedImage(made->objectId(), picture(12, 8));
  // The call returns before the picture is stored, so the record is polled until the new width of
  // 12 appears.
  ASSERT_TRUE(platform::RunLoop::main().runUntil(
      [&] {
        auto again = VXDatabaseGeoImage::findByObjectId(made->objectId());
        return again && *again && (*again)->imageWidth() == 12;
      },
      60));
  auto again = VXDatabaseGeoImage::findByObjectId(made->objectId()).value();
  EXPECT_NE(again->filePath(), first);
  EXPECT_TRUE(std::filesystem::exists(platform::expandTilde(again->filePath())));
}

TEST_F(GeoTaggingTest, NoFolderNoPhotoAndNoRecord) {
  const auto folder = std::filesystem::path(platform::applicationSupportDirectory()) / "images";
  // The folder is removed and a plain file put under its name, so it cannot be created again.
  std::filesystem::remove_all(folder);
  { std::ofstream blocker(folder); }
  const auto before = VXDatabaseGeoImage::findAll()->size();
  EXPECT_FALSE(geotagging::newFilePath());
  EXPECT_FALSE(geotagging::createAndSaveFromImage(*picture()));
  // A picture that could not be written must not leave a record pointing to nothing.
  EXPECT_EQ(VXDatabaseGeoImage::findAll()->size(), before);
  // Takes the blocking file away, so the folder can be created again.
  std::filesystem::remove(folder);
}

}  // namespace
}  // namespace kv::test
