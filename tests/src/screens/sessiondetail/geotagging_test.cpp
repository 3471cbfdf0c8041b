/*
 * Checks how a photo becomes a geo image of a session: it is resized and stored, a camera original
 * is also copied to the photo library with its GPS tags, and a running session gets the new
 * image's id. Most tests go through store(), which starts the controller and turns the run loop
 * until the completion has run. The controller sees location, session state and size limit through
 * environment callbacks that read fixture fields, so a test sets those fields before it stores.
 * The last tests reach the same controller through an image picker and a page that receives its
 * result.
 */
#include <gtest/gtest.h>
#include <libexif/exif-data.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/image_io.h"
#include "platform/ui/window.h"
#include "src/database/objects/vx_database_geo_image.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/helpers/geotag.h"
#include "src/screens/sessiondetail/vx_geotagging_controller.h"
#include "src/session/geotagging/vx_geo_image_files.h"
#include "tests/src/database/database_fixture.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using platform::graphics::Bitmap;
using platform::graphics::Image;
using platform::graphics::Size;

namespace kv::test {
namespace {

// The value of one GPS tag of a JPEG's EXIF block; nullopt without one.
std::optional<std::string> libraryGpsTag(const platform::Data& jpeg, int tag) {
  ExifData* exif = exif_data_new_from_data(jpeg.data(), static_cast<unsigned>(jpeg.size()));
  if (!exif)
    return std::nullopt;
  std::optional<std::string> text;
  // Tag numbers are unique only within a directory (the latitude reference shares its number with
  // an interoperability tag), so the search is limited to the GPS one. A missing tag gives a null
  // entry and thus nullopt.
  if (ExifEntry* entry =
          exif_content_get_entry(exif->ifd[EXIF_IFD_GPS], static_cast<ExifTag>(tag))) {
    char value[256];
    exif_entry_get_value(entry, value, sizeof value);
    text = value;
  }
  // The entry belongs to the EXIF data, so its text is copied out before this release.
  exif_data_unref(exif);
  return text;
}

// A photo of the pixel size: a gradient, so resizing has something to do.
std::shared_ptr<Image> cameraPhoto(int width, int height) {
  // Red grows from left to right and green from top to bottom, while blue stays at 0x40 and alpha
  // is opaque. At x = 1632 of 3264 red is 1632 * 255 / 3264 = 127.
  Bitmap bitmap(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bitmap.setPixel(x, y,
                      0xff000000u | ((x * 255 / width) << 16) | ((y * 255 / height) << 8) | 0x40);
  return Image::withBitmap(std::move(bitmap), 1);
}

class GeotaggingTest : public DatabaseTest {
 protected:
  // The callbacks capture the fixture and read its fields when they are called, so changing fix,
  // sessionActive or maxSize after this set-up still takes effect.
  void SetUp() override {
    DatabaseTest::SetUp();
    VXSavedPhotosAlbum::setFolder((album.path() / "Photos").string());
    session = VXDatabaseSession::createObject();
    ASSERT_TRUE(session);
    ASSERT_TRUE(session->save());
    environment.mostRecentLocation = [this] { return fix; };
    environment.sessionIsActive = [this] { return sessionActive; };
    environment.addLiveGeoImage = [this](const std::string& id) {
      handedToLiveTracking.push_back(id);
    };
    environment.maxGeoImageSize = [this] { return maxSize; };
  }
  void TearDown() override {
    VXSavedPhotosAlbum::setFolder({});
    DatabaseTest::TearDown();
  }
  // The age counts back from the virtual clock, not from real time, so a fix doesn't grow older
  // while a slow test runs.
  platform::Location freshFix(double ageSeconds = 5) {
    return platform::Location({52.5163, 13.3777}, 34, 8, 4,
                              platform::Date(clock->now() - ageSeconds));
  }
  // Stores the photo and waits for the completion (and for the library copy
  // when one is expected).
  std::optional<std::shared_ptr<VXDatabaseGeoImage>> store(
      std::shared_ptr<const Image> photo,
      VXGeotaggingController::SourceType source,
      bool releaseController = false,
      size_t libraryFiles = 0) {
    auto controller = std::make_shared<VXGeotaggingController>(environment);
    controller->sourceType = source;
    // Two levels of result: an empty optional means the completion hasn't run within the wait,
    // while a null pointer inside it means it ran and nothing was stored.
    std::optional<std::shared_ptr<VXDatabaseGeoImage>> result;
    controller->resizeAndSaveGeotaggingPhoto(std::move(photo), "Summit", session,
                                             [&](const auto& stored) { result = stored; });
    // Drops the test's own reference before the run loop turns, so the work that is left must not
    // depend on the caller keeping the controller.
    if (releaseController)
      controller.reset();
    // The library copy may land after the completion, so a caller that expects one has to pass its
    // count. With 0 only the completion is awaited.
    platform::RunLoop::main().runUntil(
        [&] { return result.has_value() && libraryPhotos().size() >= libraryFiles; }, 60);
    return result;
  }
  // With the error code a missing folder yields an empty list instead of an exception; tests that
  // expect no copy rely on this.
  std::vector<fs::path> libraryPhotos() const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(album.path() / "Photos", ec))
      out.push_back(e.path());
    return out;
  }
  static platform::Data fileData(const fs::path& path) {
    auto data = platform::readFile(path.string());
    return data ? *data : platform::Data();
  }
  // The stored photo's file, decoded.
  static std::optional<Bitmap> storedPixels(const VXDatabaseGeoImage& geoImage) {
    // Gives nullopt both when the stored path can't be resolved and when the file isn't a readable
    // JPEG.
    auto path = geotagging::expandedPathInsideHome(geoImage.filePath());
    if (!path)
      return std::nullopt;
    auto decoded = platform::graphics::decodeJpeg(fileData(*path));
    if (!decoded)
      return std::nullopt;
    return decoded->bitmap;
  }

  // A fixed time makes the GPS date stamp in the camera test predictable.
  platform::ScopedVirtualClock clock{1700000000.0};
  TempDir album;
  std::shared_ptr<VXDatabaseSession> session;
  VXGeotaggingEnvironment environment;
  std::optional<platform::Location> fix;
  bool sessionActive = false;
  std::int32_t maxSize = 800;
  std::vector<std::string> handedToLiveTracking;
};

// A positive limit only shrinks: 3264x2448 at 800 becomes 800x600 (2448 * 800 / 3264 = 600), and
// 640x480 stays as it is. Zero or a negative limit fits the longer side to 800 even if that
// enlarges the photo, so 400x300 becomes 800x600. The 4000x10 case gives a height of 10 * 800 /
// 4000 = 2.
TEST(GeotaggingSizeTest, FitsTheLongerSideInPixels) {
  struct Case {
    Size pixels;
    std::int32_t limit;
    Size stored;
  };
  const Case cases[] = {
      {{3264, 2448}, 800, {800, 600}}, {{2448, 3264}, 800, {600, 800}},
      {{640, 480}, 800, {640, 480}},   {{400, 300}, 0, {800, 600}},
      {{400, 300}, -3, {800, 600}},    {{1000, 1000}, 1600, {1000, 1000}},
      {{4000, 10}, 800, {800, 2}},     {{3264, 2448}, 1600, {1600, 1200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pixels.width << "x" << c.pixels.height << " " << c.limit);
    EXPECT_EQ(geotaggingStoredPixelSize(c.pixels, c.limit), c.stored);
  }
}

TEST_F(GeotaggingTest, CameraPhotoIsStoredSmallAndItsOriginalGoesToTheLibraryWithTheFix) {
  fix = freshFix();
  auto stored =
      store(cameraPhoto(3264, 2448), VXGeotaggingController::SourceType::Camera, false, 1);
  ASSERT_TRUE(stored);
  ASSERT_TRUE(*stored);
  const auto& geoImage = **stored;
  EXPECT_EQ(geoImage.imageWidth(), 800);
  EXPECT_EQ(geoImage.imageHeight(), 600);
  auto pixels = storedPixels(geoImage);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->width(), 800);  // pixels, not points at the screen's scale
  EXPECT_EQ(pixels->height(), 600);
  EXPECT_EQ(geoImage.note(), "Summit");
  ASSERT_TRUE(geoImage.location());
  EXPECT_DOUBLE_EQ(geoImage.location()->coordinate.latitude, 52.5163);
  ASSERT_EQ(session->geoImageInfo()->geoImages().size(), 1u);
  auto library = libraryPhotos();
  ASSERT_EQ(library.size(), 1u);
  const auto jpeg = fileData(library[0]);
  auto full = platform::graphics::decodeJpeg(jpeg);
  ASSERT_TRUE(full);
  // The library copy keeps the full width, although the session's own file was reduced to 800.
  EXPECT_EQ(full->bitmap.width(), 3264);
  // Both coordinates of the fix are positive, which EXIF writes as north and east references
  // beside unsigned values.
  EXPECT_EQ(libraryGpsTag(jpeg, EXIF_TAG_GPS_LATITUDE_REF), "N");
  EXPECT_EQ(libraryGpsTag(jpeg, EXIF_TAG_GPS_LONGITUDE_REF), "E");
  EXPECT_EQ(libraryGpsTag(jpeg, EXIF_TAG_GPS_DATE_STAMP), "2023:11:14");
  EXPECT_TRUE(handedToLiveTracking.empty());  // no session running
}

TEST_F(GeotaggingTest, LibraryPhotoIsStoredAsItIsAndNotCopied) {
  fix = freshFix();
  auto stored = store(cameraPhoto(640, 480), VXGeotaggingController::SourceType::PhotoLibrary);
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->imageWidth(), 640);
  EXPECT_EQ((*stored)->imageHeight(), 480);
  EXPECT_TRUE(libraryPhotos().empty());
}

TEST_F(GeotaggingTest, WithoutALimitPhotosAreFittedToEightHundred) {
  maxSize = 0;
  auto stored = store(cameraPhoto(400, 300), VXGeotaggingController::SourceType::PhotoLibrary);
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->imageWidth(), 800);
  EXPECT_EQ((*stored)->imageHeight(), 600);
}

// The copy must reach the library in each case; only the tags depend on the fix. Nine minutes is
// still fresh enough and eleven is too old, and a negative horizontal accuracy marks a fix as
// invalid.
TEST_F(GeotaggingTest, CameraOriginalIsKeptWithoutAUsableFix) {
  struct Case {
    const char* name;
    std::optional<platform::Location> fix;
    bool tagged;
  };
  auto invalid = freshFix();
  invalid.horizontalAccuracy = -1;
  const Case cases[] = {{"no fix", std::nullopt, false},
                        {"eleven minutes old", freshFix(11 * 60), false},
                        {"invalid", invalid, false},
                        {"nine minutes old", freshFix(9 * 60), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the previous case's copy; otherwise the wait for one file would be met at once and
    // the count would be off.
    fs::remove_all(album.path() / "Photos");
    fix = c.fix;
    auto stored =
        store(cameraPhoto(320, 240), VXGeotaggingController::SourceType::Camera, false, 1);
    ASSERT_TRUE(stored && *stored);
    auto library = libraryPhotos();
    ASSERT_EQ(library.size(), 1u);
    EXPECT_EQ(libraryGpsTag(fileData(library[0]), EXIF_TAG_GPS_LATITUDE_REF).has_value(), c.tagged);
  }
}

// The stored object's id must be the one handed over, which shows that both refer to the same
// image.
TEST_F(GeotaggingTest, ReleasingTheControllerEarlyStillCopiesAndHandsOver) {
  fix = freshFix();
  sessionActive = true;
  auto stored = store(cameraPhoto(320, 240), VXGeotaggingController::SourceType::Camera, true, 1);
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ(libraryPhotos().size(), 1u);
  EXPECT_EQ(handedToLiveTracking, std::vector<std::string>{(*stored)->objectId()});
}

TEST_F(GeotaggingTest, OnlyARunningSessionGetsThePhotoLive) {
  for (bool active : {true, false}) {
    handedToLiveTracking.clear();
    sessionActive = active;
    auto stored = store(cameraPhoto(64, 48), VXGeotaggingController::SourceType::PhotoLibrary);
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ(handedToLiveTracking.size(), active ? 1u : 0u);
  }
}

TEST_F(GeotaggingTest, FailedStoreGivesNothing) {
  // A file where the images folder belongs: no photo file can be written.
  const fs::path images = fs::path(platform::applicationSupportDirectory()) / "images";
  fs::remove_all(images);
  std::ofstream(images) << "not a folder";
  // The session counts as running, so the empty hand-over list below is due to the failed store
  // and not to an idle session.
  sessionActive = true;
  auto stored = store(cameraPhoto(64, 48), VXGeotaggingController::SourceType::PhotoLibrary);
  // Removed before the assertions, so that a failing one can't leave the blocking file behind.
  fs::remove(images);
  // The completion still has to run on failure, with a null image, or callers would wait forever.
  ASSERT_TRUE(stored);
  EXPECT_FALSE(*stored);
  EXPECT_TRUE(session->geoImageInfo()->geoImages().empty());
  EXPECT_TRUE(handedToLiveTracking.empty());
}

// Calls the controller directly because store() works on the fixture's session, which still
// exists.
TEST_F(GeotaggingTest, DeletedSessionGivesNothing) {
  auto gone = VXDatabaseSession::createObject();
  ASSERT_TRUE(gone->save());
  auto controller = std::make_shared<VXGeotaggingController>(environment);
  ASSERT_TRUE(gone->deleteObject());
  std::optional<std::shared_ptr<VXDatabaseGeoImage>> result;
  controller->resizeAndSaveGeotaggingPhoto(cameraPhoto(64, 48), std::nullopt, gone,
                                           [&](const auto& s) { result = s; });
  platform::RunLoop::main().runUntil([&] { return result.has_value(); }, 60);
  ASSERT_TRUE(result);
  EXPECT_FALSE(*result);
}

TEST_F(GeotaggingTest, TurnedCameraPhotoIsStoredUpright) {
  auto data = platform::readFile((testDataDir() / "sessiondetail" / "orientation6.jpg").string());
  ASSERT_TRUE(data);
  auto photo = Image::imageWithData(*data);
  ASSERT_TRUE(photo);
  auto stored = store(photo, VXGeotaggingController::SourceType::Camera, false, 1);
  ASSERT_TRUE(stored && *stored);
  auto library = platform::graphics::decodeJpeg(fileData(libraryPhotos().at(0)));
  ASSERT_TRUE(library);
  // Both copies are checked, the session's and the library's. The turn swaps the sides, so upright
  // means 48 wide and 64 high.
  for (const std::optional<Bitmap>& pixels :
       {storedPixels(**stored), std::optional<Bitmap>(library->bitmap)}) {
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->width(), 48);
    EXPECT_EQ(pixels->height(), 64);
    // The raw left half (red) is the top once turned.
    auto red = [](std::uint32_t p) { return (p >> 16) & 0xff; };
    // Row 8 lies in the top half and row 56 in the bottom half of 64 rows. The limits leave room
    // for JPEG loss instead of asking for exact colours.
    EXPECT_GT(red(pixels->pixel(24, 8)), 150u);
    EXPECT_LT(red(pixels->pixel(24, 56)), 100u);
  }
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// A screen that adds photos as the pages do: it receives the picker's result and
// hands the picture to the controller.
class PhotoAddingPage : public platform::ui::ViewController,
                        public platform::imagepicker::ImagePickerControllerDelegate {
 public:
  std::shared_ptr<VXGeotaggingController> geotagging;
  std::shared_ptr<VXDatabaseSession> session;
  std::optional<std::shared_ptr<VXDatabaseGeoImage>> stored;
  bool cancelled = false;
  void imagePickerControllerDidFinishPickingMediaWithInfo(
      platform::imagepicker::ImagePickerController&,
      const platform::Value& info) override {
    auto picture =
        info[platform::imagepicker::kImagePickerControllerOriginalImage].asObjectOf<Image>();
    dismissViewControllerAnimated(false);
    // The completion writes into this page, so the page has to live until it has run; the fixture
    // holds it for that long.
    geotagging->resizeAndSaveGeotaggingPhoto(picture, std::nullopt, session,
                                             [this](const auto& geoImage) { stored = geoImage; });
  }
  void imagePickerControllerDidCancel(platform::imagepicker::ImagePickerController&) override {
    cancelled = true;
    dismissViewControllerAnimated(false);
  }
};

class GeotaggingPickerTest : public GeotaggingTest {
 protected:
  // The base set-up comes first because it fills the environment and creates the session that the
  // page is given here. The picker finds its photos through the folder setting, so the one JPEG is
  // written before the page is shown.
  void SetUp() override {
    GeotaggingTest::SetUp();
    fs::create_directories(library.path());
    auto jpeg = platform::graphics::encodeJpeg(cameraPhoto(1200, 900)->bitmap(), 0.9);
    ASSERT_TRUE(jpeg);
    ASSERT_TRUE(platform::writeFileAtomically((library.path() / "IMG_0001.jpg").string(), *jpeg));
    platform::UserDefaults::standardUserDefaults()->setObject(
        platform::Value(library.path().string()), platform::imagepicker::kLibraryFolderSettingKey);
    window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
    page->geotagging = std::make_shared<VXGeotaggingController>(environment);
    page->session = session;
    window->setRootViewController(page);
    window->makeKeyAndVisible();
  }
  // The folder setting is removed so that later tests don't see this folder. Queued work runs out
  // while the database is still up, before the base tear-down.
  void TearDown() override {
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(
        platform::imagepicker::kLibraryFolderSettingKey);
    window->setRootViewController(nullptr);
    window.reset();
    platform::RunLoop::main().runUntilIdle();
    GeotaggingTest::TearDown();
  }
  TempDir library;
  std::shared_ptr<platform::ui::Window> window;
  std::shared_ptr<PhotoAddingPage> page = std::make_shared<PhotoAddingPage>();
};

TEST_F(GeotaggingPickerTest, ChosenLibraryPhotoIsStoredWithTheSession) {
  page->geotagging->allowsEditing = false;
  auto picker = page->geotagging->choosePhotoFromLibraryWithPresentingViewController(page);
  ASSERT_TRUE(picker);
  EXPECT_EQ(page->geotagging->sourceType, VXGeotaggingController::SourceType::PhotoLibrary);
  EXPECT_EQ(page->presentedViewController(), picker);
  ASSERT_EQ(picker->items().size(), 1u);
  picker->pickItemAtIndex(0);
  platform::RunLoop::main().runUntil([&] { return page->stored.has_value(); }, 60);
  ASSERT_TRUE(page->stored && *page->stored);
  // The 1200x900 file is reduced to the limit of 800: 900 * 800 / 1200 = 600.
  EXPECT_EQ((*page->stored)->imageWidth(), 800);
  EXPECT_EQ((*page->stored)->imageHeight(), 600);
  EXPECT_FALSE(page->presentedViewController());
  EXPECT_TRUE(libraryPhotos().empty());
}

TEST_F(GeotaggingPickerTest, CancelledPickerStoresNothing) {
  auto picker = page->geotagging->takePhotoWithPresentingViewController(page);
  EXPECT_EQ(page->geotagging->sourceType, VXGeotaggingController::SourceType::Camera);
  picker->cancel();
  platform::RunLoop::main().runUntil([&] { return page->cancelled; }, 10);
  EXPECT_TRUE(page->cancelled);
  // An empty optional, not a null image: after a cancel the controller was never asked to store.
  EXPECT_FALSE(page->stored);
  EXPECT_TRUE(session->geoImageInfo()->geoImages().empty());
}

}  // namespace
}  // namespace kv::test
