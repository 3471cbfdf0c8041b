/*
 * Saves a small generated image through the geotag helper and reads the JPEG back from a temporary
 * album folder, then loads a PNG by name from a temporary main bundle. The fixture redirects the
 * process-wide photo album and resets it afterwards, so the two settings must stay paired. Photos
 * are found by their running name, IMG_0001.JPG first, and their GPS block is read with libexif.
 */
#include <gtest/gtest.h>
#include <libexif/exif-data.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/bundle.h"
#include "platform/foundation/date.h"
#include "platform/foundation/file_manager.h"
#include "platform/graphics/image_io.h"
#include "src/framework/helpers/geotag.h"
#include "src/framework/helpers/image_named_content.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::graphics::Bitmap;
using platform::graphics::Image;

// The text of one GPS tag of a JPEG's EXIF block; nullopt without one.
std::optional<std::string> gpsTag(const platform::Data& jpeg, ExifTag tag) {
  ExifData* exif = exif_data_new_from_data(jpeg.data(), static_cast<unsigned>(jpeg.size()));
  if (!exif)
    return std::nullopt;
  std::optional<std::string> text;
  if (ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_GPS], tag)) {
    char value[256];
    exif_entry_get_value(entry, value, sizeof value);
    // Copied into a string before the unref below, because the entry belongs to the EXIF data and
    // goes away with it.
    text = value;
  }
  exif_data_unref(exif);
  return text;
}

class GeotagTest : public testing::Test {
 protected:
  void SetUp() override { VXSavedPhotosAlbum::setFolder((album.path() / "Photos").string()); }
  void TearDown() override { VXSavedPhotosAlbum::setFolder({}); }
  // An absent or unreadable file comes back as empty data, so the emptiness checks in the tests
  // double as checks that a photo was written.
  platform::Data photo(const std::string& name) {
    auto data = platform::readFile((album.path() / "Photos" / name).string());
    return data ? *data : platform::Data();
  }
  std::shared_ptr<Image> image = Image::withBitmap(Bitmap(8, 6, 0xff3366cc));
  kv::test::TempDir album;
};

TEST_F(GeotagTest, SavesTheJpegWithTheFixInItsGpsBlock) {
  // EXIF keeps coordinates as magnitudes plus a letter: -33.8568 needs "S" and 151.2153 needs "E".
  // The milliseconds are 22:13:20 UTC on 14 November 2023, so a date stamp in local time would
  // read the 15th in zones two or more hours ahead.
  const platform::Location fix({-33.8568, 151.2153}, 12.5, 5.0, 3.0,
                               platform::Date::fromMillis(1700000000000));
  saveImageToLibraryWithLocation(*image, fix);
  const platform::Data jpeg = photo("IMG_0001.JPG");
  ASSERT_FALSE(jpeg.empty());
  EXPECT_TRUE(platform::graphics::decodeJpeg(jpeg).ok());
  EXPECT_EQ(gpsTag(jpeg, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE_REF)), "S");
  EXPECT_EQ(gpsTag(jpeg, static_cast<ExifTag>(EXIF_TAG_GPS_LONGITUDE_REF)), "E");
  EXPECT_EQ(gpsTag(jpeg, static_cast<ExifTag>(EXIF_TAG_GPS_DATE_STAMP)), "2023:11:14");
  EXPECT_TRUE(gpsTag(jpeg, static_cast<ExifTag>(EXIF_TAG_GPS_DOP)));
  EXPECT_TRUE(gpsTag(jpeg, static_cast<ExifTag>(EXIF_TAG_GPS_ALTITUDE)));

  saveImageToLibraryWithLocation(*image, fix);
  EXPECT_FALSE(photo("IMG_0002.JPG").empty()) << "each save adds a photo";
}

TEST_F(GeotagTest, WithoutALocationNothingIsSaved) {
  saveImageToLibraryWithLocation(*image, std::nullopt);
  EXPECT_FALSE(fs::exists(album.path() / "Photos" / "IMG_0001.JPG"));
}

// A fix that cannot be written as GPS data still leaves the photo, without it.
TEST_F(GeotagTest, FallsBackToThePlainSave) {
  // Latitude -180 lies outside the range -90 to 90, so this fix has no valid GPS form.
  const platform::Location invalid({-180, -180}, 0, -1, -1, platform::Date::fromMillis(0));
  saveImageToLibraryWithLocation(*image, invalid);
  const platform::Data jpeg = photo("IMG_0001.JPG");
  ASSERT_FALSE(jpeg.empty());
  EXPECT_TRUE(platform::graphics::decodeJpeg(jpeg).ok());
  EXPECT_EQ(gpsTag(jpeg, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE_REF)), std::nullopt);
}

TEST(ImageNamedContentTest, ReadsThePngOfTheMainBundleEachTime) {
  kv::test::TempDir bundleDir;
  auto png = platform::graphics::encodePng(Bitmap(4, 2, 0xff00ff00));
  ASSERT_TRUE(png.ok());
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // the bundle is searched.
  std::ofstream(bundleDir / "badge.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  platform::Bundle::setMainBundle(platform::Bundle::bundleWithPath(bundleDir.path().string()));

  auto first = imageNamedContent("badge");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->pixelWidth(), 4);
  auto second = imageNamedContent("badge");
  // The first image is still held here, so its address cannot be reused and unequal pointers do
  // mean two objects.
  EXPECT_NE(first, second) << "not served from a cache";
  EXPECT_EQ(imageNamedContent("missing"), nullptr);
  EXPECT_EQ(imageNamedContent("badge.png"), nullptr) << "the name comes without extension";
  platform::Bundle::setMainBundle(nullptr);
}

}  // namespace
