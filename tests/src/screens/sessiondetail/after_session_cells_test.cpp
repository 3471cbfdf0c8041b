/*
 * Checks the photo cell and the picker cell of the after-session screen. Photos are stored with
 * addGeoImage before showCell hands the session to the cell, which then loads them from their
 * files or downloads them from the server double. Two waits matter: waitForLoop ends when the
 * photos have been handed to the loaders, waitForImages when enough pictures have arrived. Both
 * turn the main run loop, which the loading needs to get on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/app_home.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/image_io.h"
#include "src/database/objects/vx_database_geo_image.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/resources/vx_image_loader.h"
#include "src/screens/sessiondetail/vx_after_session_cells.h"
#include "src/uikit/pickers/vx_rate_pickers.h"
#include "src/uikit/pickers/vx_weight_temperature_pickers.h"
#include "tests/src/database/database_fixture.h"
#include "tests/src/screens/sessiondetail/strip_fixture.h"
#include "tests/support/idle_probe.h"
#include "tests/support/server_double.h"

namespace fs = std::filesystem;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace kv::test {
namespace {

// Counts the add requests; `answers` false plays a delegate without the method.
class AddPhotoDelegate : public VXAfterSessionGeoImageCellDelegate {
 public:
  bool answers = true;
  int requests = 0;
  bool afterSessionGeoImageCellWantsToAddGeoImage(VXAfterSessionGeoImageCell&) override {
    if (!answers)
      return false;
    ++requests;
    return true;
  }
};

// Returns the bytes as a string, so that the same picture can be written to a file or served as a
// reply. A failed encoding gives an empty string.
std::string afterSessionJpeg(int width, int height, double hue) {
  auto picture = landscapePicture(width, height, hue);
  auto data = platform::graphics::encodeJpeg(picture->bitmap(), 0.9);
  return data ? std::string(data->begin(), data->end()) : std::string();
}

// A database with one session, the picture pages' fixture around it.
class AfterSessionCellsTest : public StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    ASSERT_TRUE(VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed()));
    // The image cache is shared by the whole process, so it is emptied before and after each test
    // to keep pictures of one test out of the next.
    VXImageLoader::resetImageCache();
    session = VXDatabaseSession::createObject();
    ASSERT_TRUE(session && session->save());
  }
  void TearDown() override {
    // The cell and the session go before the database is reset, so that neither outlives the store
    // it works on.
    cell.reset();
    session.reset();
    VXImageLoader::resetImageCache();
    VXDatabase::reset();
    StripTest::TearDown();
  }
  // A stored photo of the session with a file (its bytes) and a remote address.
  std::shared_ptr<VXDatabaseGeoImage> addGeoImage(const std::optional<std::string>& fileBytes,
                                                  const std::string& remote = "") {
    auto geoImage = VXDatabaseGeoImage::createObject();
    // No value means no file at all, while an empty string makes a file of zero bytes; the tests
    // use both cases.
    if (fileBytes) {
      const fs::path folder = fs::path(platform::applicationSupportDirectory()) / "images";
      fs::create_directories(folder);
      // The counter gives each photo of a test its own file name.
      const fs::path file = folder / ("photo-" + std::to_string(++files) + ".jpg");
      std::ofstream(file, std::ios::binary) << *fileBytes;
      // Stored paths are in the short form with a tilde, so a reader has to expand them before
      // opening the file.
      geoImage->setFilePath(platform::abbreviateWithTilde(file.string()));
    }
    geoImage->setRemoteUrl(remote);
    session->geoImageInfo()->addGeoImage(*geoImage);
    EXPECT_TRUE(geoImage->save());
    EXPECT_TRUE(session->save());
    return geoImage;
  }
  // The cell as the after-session screen sets it up, in a shown window.
  void showCell() {
    showStrip(0);
    cell = cellFromNib<VXAfterSessionGeoImageCell>("VXAfterSessionGeoImageCell",
                                                   Rect(0, 64, 375, 180));
    ASSERT_TRUE(cell);
    page->view()->addSubview(cell);
    cell->setParentViewController(page);
    cell->delegate = addDelegate;
    // The session comes last, when the cell already has its parent controller and its delegate.
    cell->setSession(session);
    window->layoutIfNeeded();
  }
  void waitForLoop() {
    // The result is dropped, so running into the 30 seconds fails only in the checks that follow.
    platform::RunLoop::main().runUntil([&] { return !cell->sessionGeoImagesLoopIsRunning(); }, 30);
  }
  // Counts pictures that have arrived, so a photo that can't be loaded never adds to it; ask only
  // for as many as can succeed. False means the time ran out.
  bool waitForImages(size_t n) {
    return platform::RunLoop::main().runUntil([&] { return cell->sessionImages().size() >= n; },
                                              30);
  }

  std::shared_ptr<VXDatabaseSession> session;
  std::shared_ptr<VXAfterSessionGeoImageCell> cell;
  std::shared_ptr<AddPhotoDelegate> addDelegate = std::make_shared<AddPhotoDelegate>();
  int files = 0;
};

TEST_F(AfterSessionCellsTest, StoredPhotosLoadFromTheirFiles) {
  auto first = addGeoImage(afterSessionJpeg(90, 60, 0.5));
  auto second = addGeoImage(afterSessionJpeg(60, 90, 0.7));
  showCell();
  // Read before the wait for the pictures: this counts the photos stored with the session, not
  // those that have arrived.
  EXPECT_EQ(cell->numberOfLoadedGeoImages(), 2);
  ASSERT_TRUE(waitForImages(2));
  waitForLoop();
  ASSERT_EQ(cell->picturesView()->imageCells().size(), 2u);
  EXPECT_EQ(cell->picturesView()->datasource().size(), 2u);
  // The first photo is 90 x 60 and this one 60 x 90, so the size shows that the picture is filed
  // under the right id.
  EXPECT_EQ(cell->sessionImages().at(second->objectId())->size(), (Size{60, 90}));
  EXPECT_EQ(cell->storedGeoImageIds(),
            (std::vector<std::string>{first->objectId(), second->objectId()}));
}

TEST_F(AfterSessionCellsTest, APhotoStillLoadingLeavesItsPageEmpty) {
  addGeoImage(afterSessionJpeg(90, 60, 0.5));
  addGeoImage(std::nullopt);  // no file, no address: never arrives
  showCell();
  ASSERT_TRUE(waitForImages(1));
  waitForLoop();
  // The photo that never arrives still has its page, so the pages keep the order and number of the
  // stored photos.
  EXPECT_EQ(cell->photos()->picturesViewNumberOfItemsInView(*cell->picturesView()), 2);
  EXPECT_TRUE(cell->photos()->picturesViewImageForItemAtIndex(*cell->picturesView(), 0));
  EXPECT_FALSE(cell->photos()->picturesViewImageForItemAtIndex(*cell->picturesView(), 1));
  EXPECT_TRUE(cell->picturesView()->imageCells()[1]->activityIndicator()->isAnimating());
  // Added photos follow the stored ones.
  auto added = landscapePicture(30, 20, 0.1);
  cell->addNewImageToPicturesView(added);
  // Index 2 comes right after the two stored photos; index 3 is past the end and gives no image.
  EXPECT_EQ(cell->photos()->picturesViewImageForItemAtIndex(*cell->picturesView(), 2), added);
  EXPECT_FALSE(cell->photos()->picturesViewImageForItemAtIndex(*cell->picturesView(), 3));
}

TEST_F(AfterSessionCellsTest, DownloadedPhotoIsWrittenBack) {
  ServerDouble server;
  const std::string jpeg = afterSessionJpeg(120, 80, 0.6);
  server.get("/photo.jpg", Reply::bytes(jpeg, "image/jpeg"));
  auto geoImage = addGeoImage(std::nullopt, server.url("/photo.jpg"));
  showCell();
  ASSERT_TRUE(waitForImages(1));
  // Looked up by id to see what the download wrote to the record, which started with only an
  // address. The result is checked twice, once for the query and once for the object in it.
  auto found = VXDatabaseGeoImage::findByObjectId(geoImage->objectId());
  ASSERT_TRUE(found && *found);
  const auto& stored = **found;
  EXPECT_EQ(stored.imageWidth(), 120);
  EXPECT_EQ(stored.imageHeight(), 80);
  // The size of the bytes as served, not of the decoded picture.
  EXPECT_EQ(stored.fileSize(), static_cast<std::int32_t>(jpeg.size()));
  ASSERT_FALSE(stored.filePath().empty());
  EXPECT_TRUE(fs::exists(platform::expandTilde(stored.filePath())));
}

TEST_F(AfterSessionCellsTest, BadPhotosStayLoadingAndWriteNothing) {
  ServerDouble server;
  server.get("/missing.jpg", Reply::withStatus(404));
  server.get("/garbage.jpg", Reply::bytes("<html>no photo</html>", "image/jpeg"));
  // The good photo is added first and takes page 0, so bad[i] is on page i + 1 below.
  auto good = addGeoImage(afterSessionJpeg(90, 60, 0.5));
  std::vector<std::shared_ptr<VXDatabaseGeoImage>> bad = {
      addGeoImage(std::string()),                        // empty file
      addGeoImage(std::string("not a picture at all")),  // no image
      addGeoImage(std::nullopt, server.url("/missing.jpg")),
      addGeoImage(std::nullopt, server.url("/garbage.jpg"))};
  showCell();
  ASSERT_TRUE(waitForImages(1));
  waitForLoop();
  // Only two of the four bad photos have an address, so two requests are all that can be expected.
  platform::RunLoop::main().runUntil([&] { return server.requestCount() >= 2; }, 30);
  // Let the failed downloads come back.
  platform::RunLoop::main().runUntil([] { return false; }, 0.5);
  EXPECT_EQ(cell->sessionImages().size(), 1u);
  EXPECT_TRUE(cell->sessionImages().count(good->objectId()));
  for (size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(cell->photos()->picturesViewImageForItemAtIndex(*cell->picturesView(),
                                                                 static_cast<std::int32_t>(i + 1)));
    auto found = VXDatabaseGeoImage::findByObjectId(bad[i]->objectId());
    ASSERT_TRUE(found && *found);
    // Zero is what a record has before any photo is read, so neither the bad files nor the bad
    // replies have written to it.
    EXPECT_EQ((*found)->imageWidth(), 0);
    EXPECT_EQ((*found)->fileSize(), 0);
  }
}

TEST_F(AfterSessionCellsTest, AddButtonWaitsForTheLoopAndADelegate) {
  addGeoImage(afterSessionJpeg(90, 60, 0.5));
  showCell();
  ASSERT_TRUE(cell->sessionGeoImagesLoopIsRunning());
  // This press has to come before the run loop turns again, or the handing over could already be
  // finished and the request would count.
  cell->takeGeoImagePressed();  // still handing the photos to the loaders
  EXPECT_EQ(addDelegate->requests, 0);
  waitForLoop();
  cell->takeGeoImagePressed();
  EXPECT_EQ(addDelegate->requests, 1);
  addDelegate->answers = false;
  // The cell does ask the delegate here, but it declines, so the count stays at 1.
  cell->takeGeoImagePressed();
  EXPECT_EQ(addDelegate->requests, 1);
}

TEST_F(AfterSessionCellsTest, StripIsBuiltOnceAndReuseEmptiesIt) {
  showCell();
  waitForLoop();
  auto strip = cell->picturesView();
  ASSERT_TRUE(strip);
  // Setting the same parent again must keep the strip, as a second one would lose the pages of the
  // first.
  cell->setParentViewController(page);
  EXPECT_EQ(cell->picturesView(), strip);
  // Passes if the button is either hidden or disabled; with no photo in the strip it just must not
  // be usable there.
  EXPECT_FALSE(strip->addButton()->isEnabled() && !strip->addButton()->isHidden());
  cell->addNewImageToPicturesView(landscapePicture(30, 20, 0.1));
  EXPECT_FALSE(strip->addButton()->isHidden());
  cell->prepareForReuse();
  EXPECT_FALSE(cell->session());
  EXPECT_TRUE(cell->addedSessionImages().empty());
  // The photo added above is gone too, so a reused cell starts with no pages from the session
  // before.
  EXPECT_EQ(cell->photos()->picturesViewNumberOfItemsInView(*strip), 0);
  EXPECT_TRUE(strip->addButton()->isHidden());
}

// Type 2 gives the heart-rate picker, type 0 the one for weather and temperature, and type 1 none.
// Each setType replaces the picker, even for the same type, and the picker fills the cell and
// follows its frame.
TEST_F(AfterSessionCellsTest, PickerCellHostsANewPickerPerType) {
  VXPickerCollectionViewCell picker(Rect(0, 0, 320, 162));
  EXPECT_EQ(VXPickerCollectionViewCell::cellIdentifier(), "kVXPickerCollectionViewCellIdentifier");
  EXPECT_EQ(picker.backgroundColor(), VXStyleSheet::globalStyleSheet()->cardBgColor());
  picker.setType(2);
  auto first = std::dynamic_pointer_cast<VXHeartRatePickerView>(picker.pickerView());
  ASSERT_TRUE(first);
  picker.setType(2);
  // Holding the first picker keeps its address from being used again, so different pointers really
  // mean a new picker.
  EXPECT_NE(picker.pickerView(), first);
  EXPECT_EQ(first->superview(), nullptr);
  picker.setType(0);
  EXPECT_TRUE(std::dynamic_pointer_cast<VXWeatherAndTemperaturePickerView>(picker.pickerView()));
  EXPECT_EQ(picker.pickerView()->frame(), Rect(0, 0, 320, 162));
  picker.setFrame(Rect(0, 0, 375, 200));
  EXPECT_EQ(picker.pickerView()->frame(), Rect(0, 0, 375, 200));
  picker.setType(1);
  EXPECT_FALSE(picker.pickerView());
  // The type is kept even when there is no picker for it.
  EXPECT_EQ(picker.type(), 1u);
}

TEST_F(AfterSessionCellsTest, PhotoCellLooksRight) {
  for (auto language : {DetailLanguage::English, DetailLanguage::German}) {
    useLanguage(language);
    const std::string s = suffix(language);
    showCell();
    waitForLoop();
    // The cell lies at y 64 and is 180 points high; at two pixels per point that is a crop of 750
    // x 360 starting at row 128.
    EXPECT_TRUE(matchesReference(croppedBitmap(picture(), 0, 64 * 2, 750, 180 * 2), "sessiondetail",
                                 "after_session_empty" + s + ".png", 6));
    cell->addNewImageToPicturesView(landscapePicture(750, 500, 0.62, 2));
    advance(0.3);
    EXPECT_TRUE(matchesReference(croppedBitmap(picture(), 0, 64 * 2, 750, 180 * 2), "sessiondetail",
                                 "after_session_photo" + s + ".png", 6));
    // Dropped here so that the next language starts from a cell newly loaded from the nib.
    cell.reset();
  }
}

TEST_F(AfterSessionCellsTest, PhotoCellSettles) {
  addGeoImage(afterSessionJpeg(90, 60, 0.5));
  showCell();
  ASSERT_TRUE(waitForImages(1));
  // Both waits come before the probe, so that no photo is still on its way when it starts.
  waitForLoop();
  expectSettles(clock, *window, 6);
}

}  // namespace
}  // namespace kv::test
