/*
 * Exercises bitmaps, the PNG and JPEG codecs, loading from files and drawing, mostly by sending a
 * small bitmap of known pixels through a codec or a context and reading pixels back. The codec
 * functions report failure as a result with an error, while the Image factories return null. Two
 * pieces of process-wide state matter: the pool of kept pixel buffers, emptied before memory is
 * measured, and the main screen scale, which the file test saves and restores. The geotag test
 * also runs the exiftool program through the shell.
 */
#include "platform/graphics/image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics/image_context.h"
#include "platform/graphics/image_io.h"
#include "tests/platform/graphics/graphics_test_util.h"
#include "tests/support/temp_dir.h"

namespace platform::graphics {
namespace {

using test::bitmapOf;
using test::hex;
using test::kBlue;
using test::kGreen;
using test::kRed;
using test::pixelNear;

// The temporary stream closes at the end of the statement, so the bytes are flushed before a
// caller opens the file again.
void writeFile(const std::filesystem::path& p, const Data& d) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(d.data()), d.size());
}

// A file that cannot be opened reads as an empty string.
std::string readText(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(BitmapTest, CopiesMovesAndReusesBuffers) {
  // Large enough for the recycled buffers, in sizes that share one and that do not.
  for (auto [w, h] : {std::pair{3, 2}, std::pair{400, 300}, std::pair{1000, 700}}) {
    // Adds the width to failure messages, since the loop runs the same checks for three sizes.
    SCOPED_TRACE(w);
    Bitmap filled(w, h, 0xff102030);
    EXPECT_EQ(hex(filled.pixel(w - 1, h - 1)), "ff102030");
    EXPECT_TRUE(filled.isOpaque());
    Bitmap clear(w, h);
    EXPECT_EQ(clear.pixel(w / 2, h / 2), 0u);
    EXPECT_FALSE(clear.isOpaque());

    // A copy into a bitmap of the same size lands in its own buffer: a drawing
    // surface over that buffer still sees the pixels.
    const std::uint32_t* buffer = clear.data();
    clear = filled;
    EXPECT_EQ(clear.data(), buffer);
    EXPECT_EQ(clear, filled);
    // Writing to the copy must leave the source alone: the assignment copies pixels and shares no
    // buffer.
    clear.setPixel(0, 0, kRed);
    EXPECT_NE(clear, filled);

    Bitmap moved = std::move(clear);
    // A move hands over the buffer itself, so the address stays the same and the source ends up
    // empty.
    EXPECT_EQ(moved.data(), buffer);
    EXPECT_TRUE(clear.empty());  // NOLINT(bugprone-use-after-move): the moved-from state
    EXPECT_EQ(moved.pixel(0, 0), kRed);
  }
  // A buffer let go is handed out again cleared.
  { Bitmap dirty(600, 500, kBlue); }
  // The same size as the dropped bitmap, so that its blue buffer is a candidate for reuse.
  Bitmap fresh(600, 500);
  // Samples a diagonal: the last step is y = 495, x = 595, still inside the width of 600.
  for (int y = 0; y < 500; y += 99)
    EXPECT_EQ(fresh.pixel(y + 100, y), 0u);
  EXPECT_EQ(fresh.pixel(599, 499), 0u);
}

// Kilobytes of this process's memory in use (resident, not a mapped file's).
long residentOwnKB() {
  // Linux lists memory here one field per line; the eight characters of the label are skipped, and
  // stol ignores the padding before the number and the unit after it.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("RssAnon:", 0) == 0)
      return std::stol(line.substr(8));
  // Without the field both readings are -1, their difference is 0, and the growth check in the
  // memory test fails.
  return -1;
}

// Buffers kept for reuse leave the process when they are given back, not just once the pool is
// full: 60 MB of screen-sized bitmaps drawn and dropped cost nothing after the release.
TEST(BitmapTest, KeptBuffersLeaveTheProcessWhenReleased) {
  // Buffers left over from earlier tests would be counted in the starting figure and then reused,
  // hiding the growth measured below.
  releaseKeptPixelBuffers();
  const long before = residentOwnKB();
  {
    // The vector lives in its own block so that all its bitmaps are gone before the second
    // release.
    std::vector<Bitmap> frames;
    for (int i = 0; i < 15; ++i)
      frames.emplace_back(1000, 1000, 0xff000000u | static_cast<std::uint32_t>(i));
    // 15 bitmaps of 1000 * 1000 * 4 bytes come to about 58,600 KB. The nonzero fill matters: pages
    // that are never written need not count as resident.
    EXPECT_GE(residentOwnKB() - before, 50'000);
  }
  releaseKeptPixelBuffers();
  // The allowance of 5,000 KB covers unrelated allocations; a pool still holding even two of the
  // bitmaps would exceed it.
  EXPECT_LT(residentOwnKB() - before, 5'000);
  // And a bitmap made afterwards is whole and cleared as ever.
  Bitmap fresh(1000, 1000);
  EXPECT_EQ(fresh.pixel(999, 999), 0u);
}

TEST(ImageCodecTest, PngRoundTripKeepsEveryPixel) {
  // Includes a clear and a half-transparent pixel. PNG stores colour not multiplied by alpha, and
  // 0x80 red at 0x80 alpha converts to full red and back without loss.
  Bitmap b = bitmapOf(3, 2, {kRed, kGreen, kBlue, 0, 0x80800000, 0xff123456});
  auto png = encodePng(b);
  ASSERT_TRUE(png.ok());
  auto decoded = decodeImage(*png);
  ASSERT_TRUE(decoded.ok()) << decoded.error().localizedDescription();
  EXPECT_EQ(decoded->bitmap, b);
  auto img = Image::imageWithData(*png, 2);
  ASSERT_NE(img, nullptr);
  // Points are pixels divided by scale: 3 by 2 pixels at scale 2 is 1.5 by 1.
  EXPECT_EQ(img->size(), (Size{1.5, 1}));
  // Encoding the decoded image again must give the same bytes, so neither step may lose or add
  // anything.
  EXPECT_EQ(PNGRepresentation(*img), *png);
}

TEST(ImageCodecTest, JpegRoundTripIsCloseAndQualityMatters) {
  Bitmap b(16, 16, 0xff3080c0);
  // The white line gives the encoder detail to discard, so quality affects the size. It lies
  // outside the 8 by 8 block holding (2, 2), the pixel compared below.
  for (int x = 0; x < 16; ++x)
    b.setPixel(x, 8, 0xffffffff);
  auto best = encodeJpeg(b, 1.0), worst = encodeJpeg(b, 0.1);
  ASSERT_TRUE(best.ok() && worst.ok());
  EXPECT_LT(worst->size(), best->size());
  auto decoded = decodeImage(*best);
  ASSERT_TRUE(decoded.ok());
  // With no orientation stored, the value is 1, meaning upright.
  EXPECT_EQ(decoded->exifOrientation, 1);
  EXPECT_TRUE(pixelNear(decoded->bitmap.pixel(2, 2), 0xff3080c0, 3));
  // Alpha is dropped: a clear image encodes as black.
  auto clear = decodeImage(*encodeJpeg(Bitmap(8, 8), 0.8));
  EXPECT_TRUE(pixelNear(clear->bitmap.pixel(4, 4), 0xff000000, 2));
}

// Scaled in eighths to the smallest size that keeps both sides at the minimum;
// sides round up, as the decoder rounds them.
TEST(ImageCodecTest, AScaledJpegDecodeKeepsBothSidesAtLeastTheMinimum) {
  auto jpeg = *encodeJpeg(Bitmap(800, 600, kRed), 0.9);
  auto odd = *encodeJpeg(Bitmap(801, 601, kRed), 0.9);
  // For 800 by 600 and a minimum of 76, one eighth gives 100 by 75, too short, so two eighths are
  // used: 200 by 150. A minimum of 0, or one larger than the picture, gives full size. For 801 by
  // 601, three eighths is 300.4 by 225.4, rounded up to 301 by 226; that meets 226, but 227 needs
  // four eighths.
  struct Case {
    const Data* jpeg;
    int minimumSide, width, height;
  } cases[] = {{&jpeg, 0, 800, 600},   {&jpeg, 60, 100, 75},    {&jpeg, 75, 100, 75},
               {&jpeg, 76, 200, 150},  {&jpeg, 150, 200, 150},  {&jpeg, 151, 300, 225},
               {&jpeg, 226, 400, 300}, {&jpeg, 301, 500, 375},  {&jpeg, 451, 700, 525},
               {&jpeg, 526, 800, 600}, {&jpeg, 5000, 800, 600}, {&odd, 226, 301, 226},
               {&odd, 227, 401, 301}};
  for (const auto& c : cases) {
    auto decoded = decodeJpeg(*c.jpeg, c.minimumSide);
    ASSERT_TRUE(decoded.ok()) << c.minimumSide;
    EXPECT_EQ(decoded->bitmap.width(), c.width) << c.minimumSide;
    EXPECT_EQ(decoded->bitmap.height(), c.height) << c.minimumSide;
    // Still the picture, only smaller.
    std::uint32_t centre = decoded->bitmap.pixel(c.width / 2, c.height / 2);
    // Tests the red byte with a loose bound, because JPEG does not keep colours exactly.
    EXPECT_GT((centre >> 16) & 0xff, 200u) << c.minimumSide;
  }
  // A PNG has no scaled decode: it comes back whole.
  EXPECT_EQ(decodeImage(*encodePng(Bitmap(64, 48, kRed)), 10)->bitmap.width(), 64);
}

// A one-channel JPEG comes out as opaque grey, whole or scaled.
TEST(ImageCodecTest, AGreyJpegDecodesToOpaqueGrey) {
  std::ifstream in(kv::test::testDataDir() / "graphics/grey_64x48.jpg", std::ios::binary);
  // The extra parentheses around the first iterator stop this from being parsed as a function
  // declaration.
  Data grey((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(grey.empty());
  for (int minimumSide : {0, 20}) {
    auto decoded = decodeImage(grey, minimumSide);
    ASSERT_TRUE(decoded.ok()) << minimumSide;
    const Bitmap& b = decoded->bitmap;
    // For a minimum of 20, three eighths of 48 is 18, too small, so four eighths are used: 32 by
    // 24.
    EXPECT_EQ(b.width(), minimumSide ? 32 : 64);
    EXPECT_EQ(b.height(), minimumSide ? 24 : 48);
    // Dark on the left half, light on the right.
    EXPECT_TRUE(pixelNear(b.pixel(b.width() / 8, b.height() / 2), 0xff282828, 3)) << minimumSide;
    // Seven eighths across is column 56 of 64 or 28 of 32, well away from the dark-to-light edge
    // where JPEG ringing would disturb the value.
    EXPECT_TRUE(pixelNear(b.pixel(b.width() * 7 / 8, b.height() / 2), 0xffc8c8c8, 3))
        << minimumSide;
    EXPECT_TRUE(b.isOpaque());
  }
}

TEST(ImageCodecTest, BadDataGivesClearErrors) {
  auto png = *encodePng(Bitmap(4, 4, kRed));
  auto jpeg = *encodeJpeg(Bitmap(4, 4, kRed), 0.9);
  // Bytes that match no known signature are an unknown format; a file cut short still has its
  // signature and counts as corrupt.
  struct Case {
    const char* name;
    Data data;
    std::int64_t code;
  } cases[] = {
      {"empty", {}, kImageErrorUnknownFormat},
      {"text", {'h', 'e', 'l', 'l', 'o'}, kImageErrorUnknownFormat},
      {"truncated png", Data(png.begin(), png.begin() + png.size() / 2), kImageErrorCorrupt},
      {"truncated jpeg", Data(jpeg.begin(), jpeg.begin() + 20), kImageErrorCorrupt},
  };
  for (const auto& c : cases) {
    auto r = Image::decode(c.data);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().domain, kImageErrorDomain);
    EXPECT_EQ(r.error().code, c.code) << c.name << ": " << r.error().localizedDescription();
    // The factory gives null for the same data, so callers that need the reason must use decode.
    EXPECT_EQ(Image::imageWithData(c.data), nullptr);
  }
  EXPECT_TRUE(encodePng(Bitmap()).error().code == kImageErrorEncode);
}

TEST(ImageFileTest, PrefersTheScreensScaleVariant) {
  kv::test::TempDir dir;
  writeFile(dir / "icon.png", *encodePng(Bitmap(10, 10, kRed)));
  writeFile(dir / "icon@2x.png", *encodePng(Bitmap(20, 20, kBlue)));
  writeFile(dir / "only.png", *encodePng(Bitmap(10, 10, kGreen)));
  // The scale is global, so it is put back below to keep later tests independent.
  double saved = mainScreenScale();
  setMainScreenScale(2);
  auto icon = Image::imageWithContentsOfFile((dir / "icon.png").string());
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->scale(), 2);
  EXPECT_EQ(icon->size(), (Size{10, 10}));
  EXPECT_EQ(icon->bitmap().pixel(0, 0), kBlue);
  auto only = Image::imageWithContentsOfFile((dir / "only.png").string());
  ASSERT_NE(only, nullptr);
  // With no @2x file beside it, the plain file is used at scale 1 even on a 2x screen.
  EXPECT_EQ(only->scale(), 1);
  auto named2x = Image::imageWithContentsOfFile((dir / "icon@2x.png").string());
  // A suffix in the requested path itself sets the scale.
  EXPECT_EQ(named2x->scale(), 2);
  setMainScreenScale(1);
  EXPECT_EQ(Image::imageWithContentsOfFile((dir / "icon.png").string())->scale(), 1);
  setMainScreenScale(saved);
  EXPECT_EQ(Image::imageWithContentsOfFile((dir / "missing.png").string()), nullptr);
}

TEST(ImageDrawTest, OrientationTurnsTheBitmapWhenDrawn) {
  auto img = Image::withBitmap(bitmapOf(2, 1, {kRed, kBlue}));
  // In a single row, a half turn and a mirror both swap the two pixels, so Down and UpMirrored
  // expect the same result. Right and Left turn the row into a column, swapping width and height.
  struct Case {
    ImageOrientation o;
    Size size;
    std::uint32_t first, second;  // the two displayed pixels, in reading order
  } cases[] = {{ImageOrientation::Up, {2, 1}, kRed, kBlue},
               {ImageOrientation::Down, {2, 1}, kBlue, kRed},
               {ImageOrientation::UpMirrored, {2, 1}, kBlue, kRed},
               {ImageOrientation::Right, {1, 2}, kRed, kBlue},
               {ImageOrientation::Left, {1, 2}, kBlue, kRed}};
  for (const auto& c : cases) {
    auto oriented = img->withScale(1, c.o);
    EXPECT_EQ(oriented->size(), c.size);
    auto ctx = Context::createImageContext(c.size, 1, false);
    oriented->drawInRect(*ctx, Rect({0, 0}, c.size));
    const Bitmap& b = ctx->bitmap();
    EXPECT_EQ(hex(b.pixel(0, 0)), hex(c.first)) << static_cast<int>(c.o);
    // The second pixel is to the right in a wide result and below in a tall one.
    EXPECT_EQ(hex(c.size.width > 1 ? b.pixel(1, 0) : b.pixel(0, 1)), hex(c.second));
  }
}

TEST(ImageDrawTest, NinePartStretchAndTile) {
  // 4x3: corners R/G/B/black, middle column pair (a, b) to show tiling.
  const std::uint32_t a = 0xff111111, bb = 0xff222222, k = 0xff000000;
  auto img = Image::withBitmap(bitmapOf(4, 3,
                                        {kRed, a, bb, kGreen,  //
                                         a, a, bb, bb,         //
                                         kBlue, a, bb, k}));
  // Insets of 1 leave a middle of 2 by 1 pixels. In the 8 by 5 target the corners stay one pixel
  // each and the middle grows to 6 by 3.
  auto stretched = img->resizableImageWithCapInsets({1, 1, 1, 1}, ResizingMode::Stretch);
  EXPECT_TRUE(stretched->isResizable());
  auto ctx = Context::createImageContext(Size{8, 5}, 1, false);
  stretched->drawInRect(*ctx, Rect(0, 0, 8, 5));
  const Bitmap& s = ctx->bitmap();
  EXPECT_EQ(s.pixel(0, 0), kRed);
  EXPECT_EQ(s.pixel(7, 0), kGreen);
  EXPECT_EQ(s.pixel(0, 4), kBlue);
  EXPECT_EQ(s.pixel(7, 4), k);
  EXPECT_EQ(s.pixel(0, 2), a);  // left edge stretched down
  EXPECT_EQ(s.pixel(7, 2), bb);

  auto tiled = img->resizableImageWithCapInsets({1, 1, 1, 1}, ResizingMode::Tile);
  auto t = Context::createImageContext(Size{8, 3}, 1, false);
  tiled->drawInRect(*t, Rect(0, 0, 8, 3));
  // The six columns between the corners hold the a, b pair three times; the dots are the red and
  // green corners.
  std::string top;
  for (int x = 0; x < 8; ++x)
    top += t->bitmap().pixel(x, 0) == a ? 'a' : t->bitmap().pixel(x, 0) == bb ? 'b' : '.';
  EXPECT_EQ(top, ".ababab.");
  // A plain image still draws scaled as a whole.
  auto plain = Context::createImageContext(Size{8, 6}, 1, false);
  // Without interpolation each source pixel becomes an exact 2 by 2 block, so (1, 1) is still red.
  plain->setInterpolationQuality(InterpolationQuality::None);
  img->drawInRect(*plain, Rect(0, 0, 8, 6));
  EXPECT_EQ(plain->bitmap().pixel(1, 1), kRed);
  EXPECT_EQ(plain->bitmap().pixel(7, 5), k);
}

TEST(ImageCodecTest, GeotaggedJpegReadsBackWithExiftool) {
  GpsMetadata gps;
  // South, west and below sea level are all negative here; EXIF stores unsigned magnitudes with
  // separate reference fields, so the signs must end up in those.
  gps.latitude = -33.856784;
  gps.longitude = -11.5;
  gps.altitude = -12.5;
  gps.dop = 5;
  gps.timestamp = Date(1426325213.5);  // 2015-03-14 09:26:53.5 UTC
  auto jpeg = encodeJpegWithGps(Bitmap(8, 8, kRed), 1.0, gps);
  ASSERT_TRUE(jpeg.ok()) << jpeg.error().localizedDescription();
  ASSERT_TRUE(Image::imageWithData(*jpeg) != nullptr);
  kv::test::TempDir dir;
  auto path = dir / "photo.jpg";
  writeFile(path, *jpeg);
  std::string cmd =
      "exiftool -n -s -GPSVersionID -GPSLatitudeRef -GPSLatitude -GPSLongitudeRef "
      "-GPSLongitude -GPSAltitudeRef -GPSAltitude -GPSTimeStamp -GPSDateStamp "
      "-GPSDOP '" +
      path.string() + "' > '" + (dir / "out.txt").string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // Compares the whole output as text, so field order and number formatting count too.
  EXPECT_EQ(readText(dir / "out.txt"),
            readText(kv::test::testDataDir() / "graphics/geotag_exiftool.txt"));

  // A JPEG whose EXIF block says "rotate 90 degrees clockwise" loads turned.
  writeFile(dir / "wide.jpg", *encodeJpeg(Bitmap(4, 2, kRed), 0.9));
  std::string rotate =
      "exiftool -q -overwrite_original -n -Orientation=6 '" + (dir / "wide.jpg").string() + "'";
  // Orientation 6 is edited into the file without touching the pixels, which stay 4 by 2; only the
  // loaded image reports 2 by 4.
  ASSERT_EQ(std::system(rotate.c_str()), 0);
  auto turned = Image::imageWithContentsOfFile((dir / "wide.jpg").string());
  ASSERT_NE(turned, nullptr);
  EXPECT_EQ(turned->imageOrientation(), ImageOrientation::Right);
  EXPECT_EQ(turned->size(), (Size{2, 4}));

  GpsMetadata bad;
  // Latitude ends at 90 degrees; a value beyond it must fail the encode instead of being clamped.
  bad.latitude = 91;
  EXPECT_FALSE(encodeJpegWithGps(Bitmap(2, 2), 1, bad).ok());
}

}  // namespace
}  // namespace platform::graphics
