/*
 * Runs the image helpers on small in-memory bitmaps and on named icons, then reads pixels, sizes
 * and object identity back from the results. Tinted icons go through one shared cache, so two
 * equal image pointers stand for a cache hit. Sizes and frames are in points while pixel lookups
 * use the bitmap, so an index is the point times the scale. Sign placement is checked through view
 * frames, ink masks and reference pictures.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/context.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/render.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/image/vx_image_view_overlay.h"
#include "tests/src/uikit/uikit_test_util.h"

namespace kv::test {
namespace {

using platform::graphics::Bitmap;
using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Size;

// The side is in points and is cut to whole pixels after scaling: square(10, c) is a 20 by 20
// bitmap whose size() is 10 by 10.
std::shared_ptr<Image> square(double side, std::uint32_t argb, double scale = 2) {
  int px = static_cast<int>(side * scale);
  return Image::withBitmap(Bitmap(px, px, argb), scale);
}

using ImageExtensionsTest = UikitTest;

TEST_F(ImageExtensionsTest, ColourKeys) {
  struct Case {
    std::optional<Color> colour;
    std::optional<std::string> key;
  } cases[] = {
      {Color::rgba(1, 0, 0), "ff0000"},
      {Color::rgba(0.999, 0.5, 0), "fe7f00"},
      {Color::whiteColor(), "ffffff"},
      {Color::white(0.5, 0.2), "7f7f7f"},
      {std::nullopt, std::nullopt},
      {Color::patternImage(square(1, 0xff000000)), std::nullopt},
  };
  // Components are cut down, not rounded: 0.999 * 255 = 254.7 gives fe and 0.5 * 255 = 127.5 gives
  // 7f. Alpha leaves no trace in this value, as the grey with alpha 0.2 shows; only the cache key
  // below adds it.
  for (auto& c : cases)
    EXPECT_EQ(hexValuesFromUIColor(c.colour), c.key);
  EXPECT_EQ(tintedImageCacheKey("ic_detail_disclosure", Color::rgba(1, 0, 0)),
            "ic_detail_disclosure+ff0000+ff");
}

// Two tints that differ only in alpha are two cache entries with two pictures.
TEST_F(ImageExtensionsTest, AlphaIsPartOfTheTintCacheKey) {
  auto opaque = imageNamed("ic_detail_disclosure", Color::rgba(1, 0, 0, 1));
  auto faint = imageNamed("ic_detail_disclosure", Color::rgba(1, 0, 0, 0.5));
  ASSERT_TRUE(opaque && faint);
  EXPECT_NE(opaque, faint);
  EXPECT_EQ(opaque, imageNamed("ic_detail_disclosure", Color::rgba(1, 0, 0, 1)));
  // The strongest pixel of an icon carries the tint's own alpha: 255 for 1, and 127.5 for 0.5,
  // where the tolerance accepts 127 as well as 128.
  std::uint32_t maxAlpha[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    const Bitmap& b = (i ? faint : opaque)->bitmap();
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x)
        maxAlpha[i] = std::max(maxAlpha[i], platform::graphics::alphaOf(b.pixel(x, y)));
  }
  EXPECT_EQ(maxAlpha[0], 255u);
  EXPECT_NEAR(maxAlpha[1], 128, 1);
  // A name without an image gives null, and that failure leaves no entry under its key.
  EXPECT_EQ(imageNamed("no_such_icon", Color::redColor()), nullptr);
  EXPECT_FALSE(sharedImageCache().objectForKey(tintedImageCacheKey("no_such_icon", Color::redColor())));
  EXPECT_EQ(sharedImageCache().countLimit(), kVXTintedImageCacheLimit);
}

TEST_F(ImageExtensionsTest, TintKeepsTheShapeAndScale) {
  Bitmap b(4, 2);
  b.setPixel(0, 0, 0xff102030);
  b.setPixel(1, 0, 0x80080808);
  // Only the source's alpha survives the tint: the grey of the second pixel is dropped, and full
  // blue times its alpha 0x80 gives 0x80 in the blue channel. A pixel never set stays clear.
  auto tinted = colorWith(*Image::withBitmap(b, 2), Color::rgba(0, 0, 1));
  ASSERT_TRUE(tinted);
  EXPECT_EQ(tinted->scale(), 2);
  EXPECT_EQ(tinted->bitmap().pixel(0, 0), 0xff0000ffu);
  EXPECT_EQ(tinted->bitmap().pixel(1, 0), 0x80000080u);  // premultiplied
  EXPECT_EQ(tinted->bitmap().pixel(2, 0), 0u);
}

TEST_F(ImageExtensionsTest, CombineExamples) {
  auto a = square(10, 0xffff0000), big = square(20, 0xff00ff00), c = square(10, 0xff0000ff);
  EXPECT_EQ(combinedImageWithImages({a}, 3), a);
  EXPECT_EQ(combinedImageWithImages({}, 3), nullptr);
  // Orientations 8 and 9 are not accepted, which shows as a zero total size and as a null image.
  EXPECT_EQ(totalSizeForImages({a, big, c}, 9), (Size{0, 0}));
  EXPECT_EQ(combinedImageWithImages({a, big}, 8), nullptr);
  struct Case {
    int orientation;
    Size total;
    // Top left corners, in points, of the red, green and blue squares. Sides add up along the row,
    // 10 + 20 + 10 = 40, and a smaller image is centred across it, at (20 - 10) / 2 = 5.
    // Orientations 3 and 7 run left to right, 2 right to left, 0 bottom to top and 1 top to
    // bottom.
    platform::graphics::Point firstAt, bigAt, lastAt;
  } cases[] = {
      {3, {40, 20}, {0, 5}, {10, 0}, {30, 5}},
      {7, {40, 20}, {0, 5}, {10, 0}, {30, 5}},
      {2, {40, 20}, {30, 5}, {10, 0}, {0, 5}},
      {0, {20, 40}, {5, 30}, {0, 10}, {5, 0}},
      {1, {20, 40}, {5, 0}, {0, 10}, {5, 30}},
  };
  for (auto& t : cases) {
    auto out = combinedImageWithImages({a, big, c}, t.orientation);
    ASSERT_TRUE(out) << t.orientation;
    EXPECT_EQ(out->size(), t.total) << t.orientation;
    // Turns a point inside one square into a pixel at scale 2: the corner {0, 5} with an offset of
    // 1 is read at pixel (2, 12).
    auto at = [&](platform::graphics::Point p, double dx, double dy) {
      return out->bitmap().pixel(static_cast<int>((p.x + dx) * 2), static_cast<int>((p.y + dy) * 2));
    };
    EXPECT_EQ(at(t.firstAt, 1, 1), 0xffff0000u) << t.orientation;
    EXPECT_EQ(at(t.bigAt, 1, 1), 0xff00ff00u) << t.orientation;
    EXPECT_EQ(at(t.lastAt, 9, 9), 0xff0000ffu) << t.orientation;
  }
}

TEST_F(ImageExtensionsTest, ResizeAndRoundExamples) {
  auto wide = Image::withBitmap(Bitmap(100, 75, 0xff336699), 1);
  // The other side follows from the aspect ratio and is cut to whole points: 75 * 50 / 100 = 37.5
  // becomes 37. The result has scale 2 though the source has 1.
  auto half = resizedImageWithWidth(*wide, 50);
  ASSERT_TRUE(half);
  EXPECT_EQ(half->size(), (Size{50, 37}));
  EXPECT_EQ(half->scale(), 2);
  EXPECT_EQ(resizedImageWithHeight(*wide, 30)->size(), (Size{40, 30}));
  EXPECT_EQ(resizedImageWithSize(*wide, Size{0, 10}), nullptr);
  EXPECT_EQ(resizedImageWithSize(*wide, Size{10000, 10}), nullptr);  // over 16384 pixels

  // Upright: the top row stays at the top.
  Bitmap marked(4, 4, 0xffffffff);
  for (int x = 0; x < 4; ++x)
    marked.setPixel(x, 0, 0xffff0000);
  auto resized = resizedImageWithSize(*Image::withBitmap(marked, 1), Size{4, 4});
  EXPECT_EQ(resized->bitmap().pixel(4, 0), 0xffff0000u);
  EXPECT_EQ(resized->bitmap().pixel(4, 7), 0xffffffffu);

  auto disc = roundedImage(*square(20, 0xff000000));
  ASSERT_TRUE(disc);
  EXPECT_EQ(disc->bitmap().pixel(0, 0), 0u);
  EXPECT_EQ(disc->bitmap().pixel(20, 20), 0xff000000u);
  EXPECT_EQ(roundedImage(*Image::withBitmap(Bitmap(0, 0))), nullptr);
}

TEST_F(ImageExtensionsTest, BlurPresetsGiveAPictureOfTheSameSize) {
  auto image = square(30, 0xff204080);
  for (auto& blurred : {applyLightBlur(*image), applyExtraLightBlur(*image),
                        applyDarkEffect(*image), applyTintBlurWithColor(*image, Color::redColor())}) {
    ASSERT_TRUE(blurred);
    EXPECT_EQ(blurred->size(), image->size());
  }
  // The tint blur replaces the colour's alpha by 0.6 and takes the colour out.
  auto tinted = applyTintBlurWithColor(*image, Color::rgba(1, 0, 0, 1));
  // This is the centre of the 60 by 60 bitmap. The source's red is only 0x20, or 32, so a value
  // above 150 has to come from the tint.
  auto p = tinted->bitmap().pixel(30, 30);
  EXPECT_GT(platform::graphics::redOf(p), 150u);
}

TEST_F(ImageExtensionsTest, StatisticIconsPutAMarkerOverTheBase) {
  // Signs hang on the name's ending: _max and _desc bring one, while _average and a bare name
  // bring none.
  struct Case {
    const char* name;
    size_t markers;
  } cases[] = {{"ic_values_speed_max", 1},
               {"ic_values_elevation_desc", 1},
               {"ic_values_heartrate_average", 0},
               {"ic_values_speed", 0}};
  for (auto& c : cases) {
    platform::ui::ImageView view(platform::graphics::Rect(0, 0, 24, 24));
    setImageNamed(view, c.name, Color::redColor(), false);
    setImageNamed(view, c.name, Color::redColor(), false);  // twice: still one marker
    EXPECT_EQ(view.subviews().size(), c.markers) << c.name;
    EXPECT_EQ(view.contentMode(), platform::ui::ContentMode::ScaleAspectFit);
  }
  auto holder = std::make_shared<platform::ui::ViewController>();
  show(holder);
  auto shown = std::make_shared<platform::ui::ImageView>(platform::graphics::Rect(0, 0, 48, 48));
  holder->view()->addSubview(shown);
  auto& view = *shown;
  setImageNamed(view, "ic_values_speed_max", Color::rgba(0, 0.4, 0.8), false);
  window->layoutIfNeeded();
  ASSERT_EQ(view.subviews().size(), 1u);
  // The sign is half the base's size, in its middle.
  EXPECT_EQ(view.subviews()[0]->frame(), platform::graphics::Rect(12, 12, 24, 24));
  auto picture = imageOfView(view);
  ASSERT_TRUE(picture);
  EXPECT_TRUE(matchesUikitReference(picture->bitmap(), "statistic_icon.png"));
}

// An icon drawn into a picture before it was ever shown has its sign in place.
TEST_F(ImageExtensionsTest, AStatisticIconDrawnBeforeItIsShownHasItsSignInPlace) {
  auto view = std::make_shared<platform::ui::ImageView>(platform::graphics::Rect(0, 0, 24, 24));
  setImageNamed(*view, "ic_values_elevation_asc", Color::blackColor());
  // The view has no window and gets no layout call here, so the sign must be in place by the time
  // imageOfView returns: half of 24 is 12, offset by 6.
  auto picture = imageOfView(*view);
  ASSERT_TRUE(picture);
  ASSERT_EQ(view->subviews().size(), 1u);
  EXPECT_EQ(view->subviews()[0]->frame(), platform::graphics::Rect(6, 6, 12, 12));
  EXPECT_EQ(picture->size(), (Size{24, 24}));
}

// Every base with every sign, all in one colour: the sign stands in the base's
// free middle and touches none of its lines, so each icon reads at a glance.
TEST_F(ImageExtensionsTest, StatisticSignsStandClearOfTheirBase) {
  auto holder = std::make_shared<platform::ui::ViewController>();
  show(holder);
  const char* const bases[] = {"ic_values_heartrate", "ic_values_speed", "ic_values_pace",
                               "ic_values_elevation"};
  const char* const signs[] = {"_avg", "_max", "_min", "_asc", "_desc"};
  constexpr double kSide = 48, kGap = 12;
  auto sheet = std::make_shared<platform::ui::View>(
      platform::graphics::Rect(0, 0, 5 * (kSide + kGap) + kGap, 4 * (kSide + kGap) + kGap));
  sheet->setBackgroundColor(Color::whiteColor());
  holder->view()->addSubview(sheet);
  std::vector<std::shared_ptr<platform::ui::ImageView>> icons;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 5; ++col) {
      auto icon = std::make_shared<platform::ui::ImageView>(platform::graphics::Rect(
          kGap + col * (kSide + kGap), kGap + row * (kSide + kGap), kSide, kSide));
      setImageNamed(*icon, std::string(bases[row]) + signs[col], Color::rgba(0, 0.4, 0.8), false);
      sheet->addSubview(icon);
      icons.push_back(icon);
    }
  window->layoutIfNeeded();
  // Ink of the base alone and of the sign alone, drawn where the icon draws them.
  auto ink = [](platform::ui::View& v) {
    auto b = platform::ui::snapshotLayer(*v.layer(), 2)->bitmap();
    // One flag per pixel in row order, so two masks of the same view can be compared index by
    // index. The threshold of 64 drops the faint edge pixels of smoothed lines.
    std::vector<bool> out(size_t(b.width() * b.height()));
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x)
        out[size_t(y * b.width() + x)] = platform::graphics::alphaOf(b.pixel(x, y)) > 64;
    return out;
  };
  // Icons were appended row by row with five signs to a row, so i / 5 finds the base and i % 5 the
  // sign: 7 is ic_values_speed with _min.
  for (size_t i = 0; i < icons.size(); ++i) {
    auto& icon = *icons[i];
    SCOPED_TRACE(std::string(bases[i / 5]) + signs[i % 5]);
    ASSERT_EQ(icon.subviews().size(), 1u);
    auto sign = icon.subviews()[0];
    auto image = icon.image();
    // Each part is drawn with the other taken away, in the same view, so both masks share one
    // pixel grid. The sign must be back before the image goes, and the image back afterwards,
    // because the whole sheet is drawn below.
    sign->setHidden(true);
    auto base = ink(icon);
    sign->setHidden(false);
    icon.setImage(nullptr);
    auto marker = ink(icon);
    icon.setImage(image);
    // signInk gives the overlap check its meaning: a sign that drew nothing would also overlap
    // nothing.
    size_t both = 0, signInk = 0;
    for (size_t p = 0; p < base.size(); ++p) {
      signInk += marker[p];
      both += base[p] && marker[p];
    }
    EXPECT_GT(signInk, 100u) << "the sign shows";
    EXPECT_EQ(both, 0u) << "the sign touches the base";
  }
  auto picture = platform::ui::snapshotLayer(*sheet->layer(), 2)->bitmap();
  EXPECT_TRUE(matchesUikitReference(picture, "statistic_icons_all.png"));
}

}  // namespace
}  // namespace kv::test
