#include "platform/graphics/text.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <utility>

#include "platform/graphics/image.h"
#include "platform/graphics/image_context.h"
#include "tests/platform/graphics/graphics_test_util.h"
#include "tests/support/bundled_fonts.h"

namespace platform::graphics {
namespace {

class TextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(kv::test::useBundledFonts()); }
  static Font font(double size, const char* name = "HelveticaNeue") {
    return *Font::fontWithName(name, size);
  }
};

struct Columns {
  int first, last;
};

// Columns of a bitmap that hold any painted pixel, or {-1, -1}.
Columns paintedColumns(const Bitmap& b) {
  int first = -1, last = -1;
  for (int x = 0; x < b.width(); ++x)
    for (int y = 0; y < b.height(); ++y)
      if (alphaOf(b.pixel(x, y)) > 0) {
        if (first < 0)
          first = x;
        last = x;
      }
  return {first, last};
}

TEST_F(TextTest, FontNamesMapToTheHelveticaFamily) {
  struct Case {
    const char* name;
    int weight;
    bool italic;
    const char* family;  // that renders it
  } cases[] = {{"HelveticaNeue", Font::kRegular, false, "Roboto"},
               {"HelveticaNeue-Bold", Font::kBold, false, "Roboto"},
               {"HelveticaNeue-Light", Font::kLight, false, "Roboto"},
               {"HelveticaNeue-Medium", Font::kMedium, false, "Roboto"},
               {"HelveticaNeue-UltraLight", Font::kUltraLight, false, "Roboto"},
               {"HelveticaNeue-BoldItalic", Font::kBold, true, "Roboto"},
               {"Helvetica-Oblique", Font::kRegular, true, "Roboto"},
               {"HelveticaNeue-CondensedBold", Font::kBold, false, "Roboto Condensed"},
               {"Roboto", Font::kRegular, false, "Roboto"}};
  for (const auto& c : cases) {
    auto f = Font::fontWithName(c.name, 17);
    ASSERT_TRUE(f.has_value()) << c.name;
    EXPECT_EQ(f->fontName(), c.name);
    EXPECT_EQ(f->renderFamily(), c.family) << c.name;
    EXPECT_EQ(f->weight(), c.weight) << c.name;
    EXPECT_EQ(f->isItalic(), c.italic) << c.name;
    EXPECT_EQ(f->pointSize(), 17);
  }
  EXPECT_FALSE(Font::fontWithName("NoSuchFace-Bold", 12).has_value());
  EXPECT_FALSE(Font::fontWithName("", 12).has_value());
  EXPECT_EQ(Font::systemFontOfSize(14).familyName(), "Helvetica Neue");
  EXPECT_EQ(Font::boldSystemFontOfSize(14).weight(), Font::kBold);
  EXPECT_EQ(font(10).fontWithSize(20).pointSize(), 20);
}

// A picture test that lacks a font file says which one, and keeps the fonts it had
// rather than drawing with another face.
TEST_F(TextTest, AMissingFontFileIsNamed) {
  auto files = kv::test::bundledFontFiles();
  files.push_back("/nonexistent/fonts/Roboto-Hairline.ttf");
  auto result = kv::test::useFontFiles(files);
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("/nonexistent/fonts/Roboto-Hairline.ttf"),
            std::string::npos)
      << result.message();
  EXPECT_EQ(font(17).renderFamily(), "Roboto");
  EXPECT_NEAR(sizeWithFont("Hello World", font(20)).width, 102.734, 1e-3);
}

// The Helvetica faces keep the phone's line metrics whatever face renders them; the
// ink heights are the rendering face's.
TEST_F(TextTest, MetricsOfTheBundledFont) {
  Font f = font(20);
  EXPECT_NEAR(f.ascender(), 19.04, 1e-3);
  EXPECT_NEAR(f.descender(), -4.26, 1e-3);
  EXPECT_NEAR(f.leading(), 0.56, 1e-3);
  EXPECT_NEAR(f.lineHeight(), 23.86, 1e-3);
  EXPECT_NEAR(f.capHeight(), 14.219, 1e-3);
  EXPECT_NEAR(f.xHeight(), 10.566, 1e-3);
  EXPECT_NEAR(font(17).lineHeight(), 20.281, 1e-3);
}

// Ink across the stem of an "l" at 40 points, halfway up, in pixels: how dark a
// face draws.
double stemWidth(const Font& f) {
  TextAttributes attrs;
  attrs.font = f.fontWithSize(40);
  auto ctx = Context::createImageContext(Size{40, 60}, 1, false);
  drawAtPoint(*ctx, "l", {10, 0}, attrs);
  const Bitmap& b = ctx->bitmap();
  int row = static_cast<int>(attrs.font->ascender()) - 10;
  double ink = 0;
  for (int x = 0; x < b.width(); ++x)
    ink += alphaOf(b.pixel(x, row)) / 255.0;
  return ink;
}

// Each Helvetica face the style sheet names renders with a face of its own weight
// and width, in the phone's line metrics: lighter faces draw thinner stems, the
// condensed ones take less room than their regular-width weights.
TEST_F(TextTest, HelveticaFacesHaveRealWeightsAndWidths) {
  struct Case {
    const char* name;
    const char* family;
    double width;  // of the sample at 17 points
    double stem;   // at 40 points
  } cases[] = {
      {"HelveticaNeue-Thin", "Roboto", 145.502, 1.067},
      {"HelveticaNeue-Light", "Roboto", 147.683, 2.333},
      {"HelveticaNeue", "Roboto", 149.842, 3.647},
      {"HelveticaNeue-Medium", "Roboto", 151.602, 4.753},
      {"HelveticaNeue-Bold", "Roboto", 152.905, 5.659},
      {"HelveticaNeue-LightCond", "Roboto Condensed", 130.253, 2.176},
      {"HelveticaNeue-Condensed", "Roboto Condensed", 132.394, 3.439},
      {"HelveticaNeue-MediumCond", "Roboto Condensed", 134.351, 4.722},
      {"HelveticaNeue-CondensedBold", "Roboto Condensed", 135.531, 5.553},
      {"HelveticaNeue-LightItalic", "Roboto", 143.476, 2.325},
  };
  std::map<std::string, double> stem, width;
  for (const auto& c : cases) {
    Font f = font(17, c.name);
    EXPECT_EQ(f.renderFamily(), c.family) << c.name;
    EXPECT_NEAR(f.lineHeight(), 20.281, 1e-3) << c.name;
    width[c.name] = sizeWithFont("Kestravon 10:42 km", f).width;
    stem[c.name] = stemWidth(f);
    EXPECT_NEAR(width[c.name], c.width, 0.01) << c.name;
    EXPECT_NEAR(stem[c.name], c.stem, 0.01) << c.name;
  }
  // Darker by weight, whichever family draws it.
  const char* byWeight[] = {"HelveticaNeue-Thin", "HelveticaNeue-Light", "HelveticaNeue",
                            "HelveticaNeue-Medium", "HelveticaNeue-Bold"};
  for (size_t i = 1; i < std::size(byWeight); ++i)
    EXPECT_GT(stem[byWeight[i]], stem[byWeight[i - 1]] + 0.5) << byWeight[i];
  EXPECT_GT(stem["HelveticaNeue-MediumCond"], stem["HelveticaNeue-LightCond"] + 1);
  EXPECT_GT(stem["HelveticaNeue-CondensedBold"], stem["HelveticaNeue-Condensed"] + 1);
  // Narrower than the same weight at full width.
  for (auto [cond, full] : {std::pair{"HelveticaNeue-LightCond", "HelveticaNeue-Light"},
                            {"HelveticaNeue-Condensed", "HelveticaNeue"},
                            {"HelveticaNeue-MediumCond", "HelveticaNeue-Medium"},
                            {"HelveticaNeue-CondensedBold", "HelveticaNeue-Bold"}})
    EXPECT_LT(width[cond], 0.9 * width[full]) << cond;
}

TEST_F(TextTest, MeasuresSingleLinesAndWrappedRects) {
  Size s = sizeWithFont("Hello World", font(20));
  EXPECT_NEAR(s.width, 102.734, 1e-3);
  EXPECT_NEAR(s.height, 23.86, 1e-3);
  EXPECT_NEAR(sizeWithFont("Hello World", font(20, "HelveticaNeue-Bold")).width, 104.238, 1e-3);
  EXPECT_EQ(sizeWithFont("", font(20)).width, 0);

  TextAttributes attrs;
  attrs.font = font(20);
  // Unlimited height: three words, each too wide to share a 70-point line.
  Rect wrapped = boundingRectWithSize("Hello World again", Size{70, 1e9},
                                      kStringDrawingUsesLineFragmentOrigin, attrs);
  EXPECT_NEAR(wrapped.size.height, 3 * 23.86, 1e-3);
  EXPECT_LE(wrapped.size.width, 70.0);
  EXPECT_EQ(wrapped.origin, (Point{0, 0}));
  // Without the line-fragment option the text stays on one line.
  Rect single = boundingRectWithSize("Hello World again", Size{70, 1e9}, 0, attrs);
  EXPECT_NEAR(single.size.height, 23.86, 1e-3);
  EXPECT_GT(single.size.width, 70.0);
  // Line spacing adds between lines.
  ParagraphStyle spaced;
  spaced.lineSpacing = 4;
  attrs.paragraphStyle = spaced;
  EXPECT_NEAR(boundingRectWithSize("Hello World again", Size{70, 1e9},
                                   kStringDrawingUsesLineFragmentOrigin, attrs)
                  .size.height,
              3 * 23.86 + 2 * 4, 1e-3);
}

TEST_F(TextTest, AttributedRangesSetFontsAndColours) {
  AttributedString text("12.3 km");
  TextAttributes big, small;
  big.font = font(20);
  big.foregroundColor = Color::redColor();
  small.font = font(10);
  small.foregroundColor = Color::blueColor();
  text.addAttributes(0, 4, big);
  text.addAttributes(4, 100, small);  // clamped to the text
  EXPECT_EQ(text.runs().back().length, 3u);
  EXPECT_EQ(text.attributesAt(5).font->pointSize(), 10);
  Size whole = boundingRectWithSize(text, Size{1e9, 1e9}, 0).size;
  double expected = sizeWithFont("12.3", font(20)).width + sizeWithFont(" km", font(10)).width;
  EXPECT_NEAR(whole.width, expected, 0.01);
  EXPECT_NEAR(whole.height, 23.86, 1e-3);  // the larger font's line

  auto ctx = Context::createImageContext(Size{80, 24}, 1, false);
  drawAtPoint(*ctx, text, {0, 0});
  bool red = false, blue = false;
  const Bitmap& b = ctx->bitmap();
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      std::uint32_t p = b.pixel(x, y);
      if (alphaOf(p) > 128 && redOf(p) == alphaOf(p) && blueOf(p) == 0)
        red = red || x < 40;
      if (alphaOf(p) > 128 && blueOf(p) == alphaOf(p) && redOf(p) == 0)
        blue = blue || x >= 40;
    }
  EXPECT_TRUE(red);
  EXPECT_TRUE(blue);
}

TEST_F(TextTest, DrawsAlignedAndTruncatedWithinTheRect) {
  TextAttributes attrs;
  attrs.font = font(20);
  ParagraphStyle style;
  auto columns = [&](TextAlignment align, LineBreakMode mode, const char* text, double width) {
    style.alignment = align;
    style.lineBreakMode = mode;
    attrs.paragraphStyle = style;
    auto ctx = Context::createImageContext(Size{200, 30}, 1, false);
    drawInRect(*ctx, text, Rect(10, 5, width, 20), attrs);
    return paintedColumns(ctx->bitmap());
  };
  auto left = columns(TextAlignment::Left, LineBreakMode::WordWrap, "Hi", 180);
  auto right = columns(TextAlignment::Right, LineBreakMode::WordWrap, "Hi", 180);
  auto centre = columns(TextAlignment::Center, LineBreakMode::WordWrap, "Hi", 180);
  EXPECT_GE(left.first, 10);
  EXPECT_LT(left.last, 40);
  EXPECT_GT(right.first, 150);
  EXPECT_LE(right.last, 190);
  EXPECT_GT(centre.first, left.first + 50);
  EXPECT_LT(centre.last, right.last - 50);
  // A long text truncated at the tail stays inside the rectangle's width.
  auto truncated =
      columns(TextAlignment::Left, LineBreakMode::TruncateTail, "Hello World and more words", 60);
  EXPECT_GE(truncated.first, 10);
  EXPECT_LE(truncated.last, 70);
  EXPECT_GT(truncated.last, 50);
  // A text of several lines in a rectangle of one (a long title) ends that line with the
  // ellipsis, whatever its fonts (one smaller where it begins, as Pango guesses the lines that fit
  // from there): the last ink stands low, where the dots sit, not as high as a letter's.
  {
    style.alignment = TextAlignment::Left;
    style.lineBreakMode = LineBreakMode::TruncateTail;
    TextAttributes small = attrs, large = attrs;
    small.font = font(8);
    small.paragraphStyle = style;
    large.font = font(40);
    large.paragraphStyle = style;
    AttributedString title("* Contact the Kestravon support team", small);
    title.addAttributes(2, title.length() - 2, large);
    const double line = boundingRectWithSize(title, Size{1e6, 1e6}, 0).size.height;
    auto ctx = Context::createImageContext(Size{300, 80}, 1, false);
    drawInRect(*ctx, title, Rect(0, 0, 280, line));
    const Bitmap& b = ctx->bitmap();
    const int last = paintedColumns(b).last;
    ASSERT_GT(last, 0);
    int highest = b.height();
    for (int x = last - 3; x <= last; ++x)
      for (int y = 0; y < b.height(); ++y)
        if (alphaOf(b.pixel(x, y)) > 64)
          highest = std::min(highest, y);
    EXPECT_GT(highest, line * 0.6) << "no ellipsis at the end";
  }
  // Drawing into an image context through the current-context stack.
  beginImageContextWithOptions(Size{30, 30}, false, 2);
  drawAtPoint(*currentContext(), "A", {0, 0}, attrs);
  auto img = imageFromCurrentImageContext();
  endImageContext();
  auto cols = paintedColumns(img->bitmap());
  EXPECT_GE(cols.first, 0);
  EXPECT_LT(cols.last, 30);  // about 13 points wide at scale 2
}

}  // namespace
}  // namespace platform::graphics
