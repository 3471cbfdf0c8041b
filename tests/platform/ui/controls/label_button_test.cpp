/*
 * Checks labels, buttons and image views through the shared ControlsTest fixture, from measured
 * sizes down to drawn pixels. Sizes, fonts, state values and frames are read back directly, while
 * finished drawings are compared with stored pictures. Button touches go through a window and
 * leave a list of event names whose order is checked, and image animation moves only as the test
 * advances the fixture's clock. Two helpers serve these tests: one makes plain coloured images,
 * the other finds where drawn text begins.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/graphics/image_context.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "tests/platform/ui/controls/controls_test_util.h"

namespace platform::ui {
namespace {

using test::ControlsTest;

// Each call makes a new image, so tests can tell two of the same size apart by pointer, as the
// animation test does with red and green.
std::shared_ptr<Image> solid(Size s, Color c) {
  auto ctx = graphics::Context::createImageContext(s, 1, false);
  ctx->setFillColor(c);
  ctx->fillRect(Rect(Point{}, s));
  return ctx->makeImage();
}

using LabelTest = ControlsTest;

TEST_F(LabelTest, IntrinsicSizeFollowsTextFontAndLines) {
  Label label;
  EXPECT_EQ(label.intrinsicContentSize(), (Size{0, 0}));
  label.setText("Hello world");
  Size one = label.intrinsicContentSize();
  EXPECT_GT(one.width, 60);
  // The height is rounded up to a whole point, so 20.28 gives 21 and not 20.
  EXPECT_EQ(one.height, 21);  // a 17-point line is 20.28 points tall, as on the phone
  label.setFont(Font::systemFontOfSize(34));
  // Twice the font size gives about twice the width; the tolerance leaves room for rounding, which
  // doubling `one.width` also doubles.
  EXPECT_NEAR(label.intrinsicContentSize().width, 2 * one.width, 4);

  // Multi-line text wraps at the preferred width; a line limit caps the height.
  label.setFont(Font::systemFontOfSize(17));
  label.setText("one two three four five six seven eight nine ten");
  label.setNumberOfLines(0);
  label.setPreferredMaxLayoutWidth(100);
  Size wrapped = label.intrinsicContentSize();
  EXPECT_LE(wrapped.width, 100);
  // More than 3 * 21 = 63 points means at least four lines, since three lines of 20.28 come to
  // about 61.
  EXPECT_GT(wrapped.height, 3 * one.height);
  label.setNumberOfLines(2);
  // Two lines of 20.28 make 40.56, while twice the rounded height is 42, so the two agree only
  // within a tolerance.
  EXPECT_NEAR(label.intrinsicContentSize().height, 2 * one.height, 3);

  // sizeToFit keeps the origin and takes the fitting size.
  label.setNumberOfLines(1);
  label.setFrame(Rect(5, 6, 10, 10));
  label.sizeToFit();
  EXPECT_EQ(label.frame().origin, (Point{5, 6}));
  EXPECT_EQ(label.frame().size, label.intrinsicContentSize());
}

TEST_F(LabelTest, ShrinksToFitDownToTheMinimumScale) {
  Label label(Rect(0, 0, 60, 30));
  label.setFont(Font::systemFontOfSize(20));
  label.setText("A rather long title");
  EXPECT_EQ(label.fittedFont().pointSize(), 20);  // no shrinking unless asked
  label.setAdjustsFontSizeToFitWidth(true);
  label.setMinimumScaleFactor(0.25);
  Font f = label.fittedFont();
  EXPECT_LT(f.pointSize(), 20);
  // The floor is the minimum scale times the font size: 0.25 * 20 = 5.
  EXPECT_GE(f.pointSize(), 5);
  // A second label measures the text in the fitted font on its own, so the check does not rest on
  // the shrinking label's own measure.
  Label probe;
  probe.setFont(f);
  probe.setText(label.text());
  EXPECT_LE(probe.intrinsicContentSize().width, 60);
  // The minimum wins when the text cannot fit.
  label.setMinimumScaleFactor(0.9);
  // 0.9 * 20 = 18, even though the title is still too wide for 60 points at that size.
  EXPECT_EQ(label.fittedFont().pointSize(), 18);
}

TEST_F(LabelTest, AttributedTextReplacesPlainTextAndBack) {
  Label label;
  graphics::TextAttributes big;
  big.font = Font::boldSystemFontOfSize(30);
  AttributedString s("12 km");
  // Only the "12" gets the 30-point bold font; that taller run sets the line's height, which is
  // why the plain text measured below is lower.
  s.addAttributes(0, 2, big);
  label.setAttributedText(s);
  EXPECT_EQ(label.text(), "12 km");
  double attributedHeight = label.intrinsicContentSize().height;
  label.setText("12 km");
  EXPECT_FALSE(label.attributedText());
  EXPECT_LT(label.intrinsicContentSize().height, attributedHeight);
}

TEST_F(LabelTest, DrawsCentredText) {
  auto label = std::make_shared<Label>(Rect(0, 0, 120, 30));
  label->setBackgroundColor(Color::whiteColor());
  label->setText("Kestravon");
  label->setTextAlignment(TextAlignment::Center);
  label->setTextColor(Color::rgba(0.1, 0.3, 0.8));
  EXPECT_TRUE(test::looksLike(*label, "label_centred.png"));
}

// Topmost row with ink (alpha over a quarter), or the height when none.
int firstInkedRow(const graphics::Bitmap& b) {
  // Rows are scanned from the top, so the first hit is the topmost. The threshold skips faint edge
  // pixels, and a bitmap without ink gives a row just past its last one.
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      if (graphics::alphaOf(b.pixel(x, y)) > 64)
        return y;
  return b.height();
}

// Accents over capitals reach above the cap height; a label exactly one line tall
// still shows them whole.
TEST_F(LabelTest, AccentsOverCapitalsAreDrawnWhole) {
  // No background colour is set, because firstInkedRow finds ink by alpha and an opaque background
  // would make row 0 count as inked.
  auto draw = [](const char* text, Size size) {
    auto label = std::make_shared<Label>(Rect(Point{}, size));
    label->setText(text);
    label->setFont(Font::systemFontOfSize(17));
    return label;
  };
  // The letters are spelled as UTF-8 bytes. A hex escape swallows every hex digit after it, so it
  // matters that "m" and "p" are not hex digits; a following "a" to "f" would need a split
  // literal.
  auto accented = draw("\xC3\x9Cmlaut \xC3\x84pfel", Size{});  // "Ümlaut Äpfel"
  accented->sizeToFit();
  Size size = accented->frame().size;
  EXPECT_EQ(size.height, 21);
  auto picture = accented->snapshotImage(2);
  // The plain text gets the accented label's size, so that rows in the two pictures can be
  // compared.
  auto plain = draw("Umlaut Apfel", size)->snapshotImage(2);
  int accentTop = firstInkedRow(picture->bitmap());
  int capTop = firstInkedRow(plain->bitmap());
  // At scale 2 a row is half a point, so the accents must rise at least 1.5 points above the
  // capitals.
  EXPECT_GE(capTop - accentTop, 3) << "the dieresis rows are drawn";
  EXPECT_GT(accentTop, 0) << "and nothing is cut off at the top";
  EXPECT_TRUE(test::matchesReference(picture->bitmap(), "controls/label_accents.png", 6));
}

using ButtonTest = ControlsTest;

TEST_F(ButtonTest, ValuesFallBackToTheNormalState) {
  auto b = Button::buttonWithType(ButtonType::Custom);
  b->setTitle("Go", kControlStateNormal);
  b->setTitle("Stop", kControlStateSelected);
  b->setTitleColor(Color::redColor(), kControlStateHighlighted);
  EXPECT_EQ(b->currentTitle(), "Go");
  EXPECT_EQ(*b->titleForState(kControlStateHighlighted), "Go");
  b->setSelected(true);
  EXPECT_EQ(b->currentTitle(), "Stop");
  EXPECT_EQ(b->titleLabel()->text(), "Stop");
  b->setHighlighted(true);  // selected+highlighted: selected's title, highlighted's own colour
  EXPECT_EQ(b->currentTitle(), "Stop");
  // Red was set for highlighted alone, so with selected on as well the colour is white; once
  // selected is cleared, red applies.
  EXPECT_EQ(b->currentTitleColor(), Color::whiteColor());
  b->setSelected(false);
  EXPECT_EQ(b->currentTitleColor(), Color::redColor());
  EXPECT_EQ(b->titleLabel()->textColor(), Color::redColor());

  auto sys = Button::buttonWithType(ButtonType::System);
  sys->setTitle("Save", kControlStateNormal);
  EXPECT_EQ(sys->currentTitleColor(), sys->tintColor());
  sys->setEnabled(false);
  // With no title colour set, a system button uses its tint, but not while it is disabled.
  EXPECT_NE(sys->currentTitleColor(), sys->tintColor());
}

TEST_F(ButtonTest, TouchUpInsideOnlyWhenReleasedInside) {
  auto b = std::make_shared<Button>(Rect(100, 100, 80, 40));
  auto w = windowWith(b);
  TouchSynthesizer touch(*w);
  std::vector<std::string> events;
  auto record = [&](const char* name) {
    // `name` is captured by value because record's parameter is gone when the handler runs; the
    // literals it points to live on. `events` is captured by reference and outlives the touches.
    return [&events, name](Control&, const Event*) { events.push_back(name); };
  };
  b->addTarget(record("down"), kControlEventTouchDown);
  b->addTarget(record("inside"), kControlEventTouchUpInside);
  b->addTarget(record("outside"), kControlEventTouchUpOutside);
  b->addTarget(record("exit"), kControlEventTouchDragExit);

  auto t = touch.down(Point{120, 120});
  EXPECT_TRUE(b->isHighlighted());
  touch.up(t);
  EXPECT_FALSE(b->isHighlighted());
  EXPECT_EQ(events, (std::vector<std::string>{"down", "inside"}));

  // Dragging beyond the slack unhighlights and ends outside.
  events.clear();
  t = touch.down(Point{120, 120});
  // The button ends at y = 140, so 300 is 160 points below it. The exit is recorded on this move
  // and the outside event on release.
  touch.move(t, Point{120, 300});
  EXPECT_FALSE(b->isHighlighted());
  touch.up(t);
  EXPECT_EQ(events, (std::vector<std::string>{"down", "exit", "outside"}));

  // A disabled button hears nothing.
  events.clear();
  b->setEnabled(false);
  touch.tap(Point{120, 120});
  EXPECT_TRUE(events.empty());
}

TEST_F(ButtonTest, LaysOutImageAndTitleWithInsets) {
  auto b = std::make_shared<Button>(Rect(0, 0, 200, 44));
  b->setImage(solid(Size{20, 20}, Color::redColor()), kControlStateNormal);
  b->setTitle("Start", kControlStateNormal);
  b->layoutIfNeeded();
  Rect image = b->imageView()->frame();
  Rect title = b->titleLabel()->frame();
  EXPECT_EQ(image.maxX(), title.minX());                     // side by side
  EXPECT_NEAR((image.minX() + title.maxX()) / 2, 100, 0.5);  // centred together
  EXPECT_EQ(image.midY(), 22);

  b->setImageEdgeInsets(EdgeInsets{0, 0, 0, 10});  // right inset moves it left by half
  b->layoutIfNeeded();
  EXPECT_EQ(b->imageView()->frame().minX(), image.minX() - 5);

  b->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
  b->setContentEdgeInsets(EdgeInsets{0, 8, 0, 0});
  // Clearing the image inset keeps its shift out of the next check, so that only the content inset
  // of 8 places the image.
  b->setImageEdgeInsets({});
  b->layoutIfNeeded();
  EXPECT_EQ(b->imageView()->frame().minX(), 8);

  Size fit = b->intrinsicContentSize();
  // Content insets, image and title simply add up, with no gap between image and title.
  EXPECT_EQ(fit.width, 8 + 20 + b->titleLabel()->intrinsicContentSize().width);
}

TEST_F(ButtonTest, DrawsBackgroundAndTitle) {
  auto b = std::make_shared<Button>(Rect(0, 0, 100, 36));
  b->setBackgroundImage(solid(Size{10, 10}, Color::rgba(0.2, 0.6, 0.2)), kControlStateNormal);
  b->setTitle("OK", kControlStateNormal);
  b->titleLabel()->setFont(Font::boldSystemFontOfSize(18));
  EXPECT_TRUE(test::looksLike(*b, "button_normal.png"));
  // Nothing was set for the highlighted state, so this picture shows what the button makes of its
  // normal values.
  b->setHighlighted(true);
  EXPECT_TRUE(test::looksLike(*b, "button_highlighted.png"));
}

using ImageViewTest = ControlsTest;

TEST_F(ImageViewTest, AnimationImagesCycleOnTheRunLoopClock) {
  auto red = solid(Size{4, 4}, Color::redColor());
  auto green = solid(Size{4, 4}, Color::greenColor());
  auto blue = solid(Size{8, 6}, Color::blueColor());
  auto v = std::make_shared<ImageView>(blue);
  EXPECT_EQ(v->intrinsicContentSize(), (Size{8, 6}));
  v->setAnimationImages({red, green});
  // Two images share one second, so each shows for 0.5 s: red at 0, green at 0.5, red again at 1.0
  // as the second cycle starts, and the end at 2.0.
  v->setAnimationDuration(1);
  v->setAnimationRepeatCount(2);
  v->startAnimating();
  EXPECT_EQ(v->displayedImage(), red);
  clock.advance(0.5);
  EXPECT_EQ(v->displayedImage(), green);
  clock.advance(0.5);
  EXPECT_EQ(v->displayedImage(), red);
  EXPECT_TRUE(v->isAnimating());
  clock.advance(1.0);  // second cycle over: back to the still image
  EXPECT_FALSE(v->isAnimating());
  EXPECT_EQ(v->displayedImage(), blue);
  // The layer must be back on the still image too, not just the view's answer.
  EXPECT_EQ(v->layer()->contents(), blue);
}

}  // namespace
}  // namespace platform::ui
