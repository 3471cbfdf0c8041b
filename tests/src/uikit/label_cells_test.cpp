/*
 * Feeds settings models to cells loaded by nib name and checks what each row shows, from
 * constraint constants and frames to drawn pixels. cell() loads a cell and gives it the size of a
 * row, updateWithModel() fills it, and a layout pass comes before frames or pictures are read.
 * Several tests keep one cell over many models, so an update must also undo what the last one
 * left. Circle pictures are judged by counting draws and comparing image pointers.
 */
#include "src/uikit/cells/vx_label_cells.h"

#include <gtest/gtest.h>

#include "platform/ui/render.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "tests/src/uikit/uikit_test_util.h"

namespace {

using platform::graphics::Bitmap;
using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::graphics::Size;

// A plus sign on transparent ground, 16 points.
std::shared_ptr<const Image> plusIcon() {
  Bitmap b(32, 32);
  // The test against 3 holds for columns and rows 14 to 18, so each bar is 5 pixels wide;
  // everything else has alpha 0.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      b.setPixel(x, y, (std::abs(x - 16) < 3 || std::abs(y - 16) < 3) ? 0xff000000u : 0);
  return Image::withBitmap(b, 2);
}

template <typename T>
std::shared_ptr<T> cell(const char* name) {
  // A cell of another class casts to null. EXPECT reports it under the nib's name, since ASSERT
  // can't be used in a function that returns a value.
  auto c = std::dynamic_pointer_cast<T>(VXLabelCell::cellFromNib(name));
  EXPECT_TRUE(c) << name;
  if (c)
    c->setFrame(Rect(0, 0, 320, 44));
  return c;
}

class LabelCellsTest : public kv::test::UikitTest {
 protected:
  // gtest builds a new fixture for each test, so no circle drawn in one test is found in the cache
  // by another, and draw counts don't depend on test order.
  std::shared_ptr<VXCircleIconCache> cache = std::make_shared<VXCircleIconCache>(50);
};

// Every cell of the family, one row each, as a settings screen shows them.
TEST_F(LabelCellsTest, EveryLabelCellPicture) {
  auto column = std::make_shared<platform::ui::View>(Rect(0, 0, 320, 7 * 44));
  column->setBackgroundColor(Color::whiteColor());
  auto add = [&](std::shared_ptr<VXLabelCell> c, const VXSettingsCell& model) {
    c->updateWithModel(model);
    // The count of rows already added gives the position, so the frame is set before addSubview:
    // the third row sits at 2 * 44 = 88.
    c->setFrame(Rect(0, double(column->subviews().size()) * 44, 320, 44));
    column->addSubview(c);
  };
  VXSettingsCell plain(1);
  plain.title = "Units";
  plain.imageName = "ic_arrow_left";
  plain.showDisclosureIcon = true;
  add(cell<VXLabelCell>("VXLabelCell"), plain);
  VXSettingsCell toggle(3);
  toggle.title = "Auto pause";
  toggle.image = plusIcon();
  toggle.drawCircleAroundIcon = true;
  toggle.switchOn = true;
  toggle.imageCache = cache;
  add(cell<VXLabelSwitchCell>("VXLabelSwitchCell"), toggle);
  VXSettingsCell subline;
  subline.title = "Voice coach";
  subline.sublineText = "Every kilometre";
  subline.showDisclosureIcon = true;
  add(cell<VXLabelSublineCell>("VXLabelSublineCell"), subline);
  VXSettingsCell segments;
  segments.title = "Distance";
  segments.segments = {"km", "mi", "nm"};
  segments.selectedSegmentIndex = 1;
  add(cell<VXLabelSegmentCell>("VXLabelSegmentCell"), segments);
  VXSettingsCell button(6);
  button.title = "Connect";
  button.buttonImage = colorWith(*plusIcon(), Color::whiteColor());
  add(cell<VXLabelButtonCell>("VXLabelButtonCell"), button);
  VXSettingsCell slider;
  slider.title = "Volume";
  slider.sliderValue = 0.6f;
  add(cell<VXLabelSliderCell>("VXLabelSliderCell"), slider);
  VXSettingsCell value(1);
  value.title = "Weight";
  value.valueText = "72.5 kg";
  value.showDisclosureIcon = true;
  add(cell<VXLabelValueCell>("VXLabelValueCell"), value);
  column->layoutIfNeeded();
  auto picture = platform::ui::snapshotLayer(*column->layer(), 2)->bitmap();
  EXPECT_TRUE(kv::test::matchesUikitReference(picture, "label_cells.png"));
}

// Where the title goes for each kind of icon, and what the right side shows.
TEST_F(LabelCellsTest, IconsAndTheRightSideFollowTheModel) {
  auto accessory = std::make_shared<platform::ui::View>(Rect(0, 0, 20, 20));
  struct Case {
    const char* name;
    bool image, imageName, circle, disclosure, custom;
    double iconSize, titleLeft, disclosureWidth, titleRight;
    bool disclosureShown;
  };
  const Case cases[] = {
      {"no icon: the title at the cell's padding alone", false, false, false, false, false, 0, 0, 0,
       0, false},
      {"named icon: 16 points and the padding", false, true, false, false, false, 16, 12, 0, 0,
       false},
      {"image wins over the name", true, true, false, true, false, 16, 12, 13, 12, true},
      {"circle icon: the circle's width", true, false, true, true, false, 29, 12, 13, 12, true},
      {"a custom accessory takes the disclosure's place", false, false, false, true, true, 0, 0, 0,
       0, true},
  };
  auto c = cell<VXLabelCell>("VXLabelCell");
  // One cell goes through all cases without prepareForReuse, so an update must reset what the case
  // before set: after the circle icon, the custom accessory row expects an icon size of 0 again.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    VXSettingsCell model;
    model.title = "Row";
    if (k.image)
      model.image = plusIcon();
    if (k.imageName)
      model.imageName = "ic_arrow_left";
    model.drawCircleAroundIcon = k.circle;
    model.showDisclosureIcon = k.disclosure;
    if (k.custom)
      model.customAccessoryView = accessory;
    c->updateWithModel(model);
    c->layoutIfNeeded();
    EXPECT_EQ(c->iconSize(), k.iconSize);
    EXPECT_EQ(c->titleLabelLeftPaddingConstraint.lock()->constant(), k.titleLeft);
    EXPECT_EQ(c->disclosureIconWidthConstraint.lock()->constant(), k.disclosureWidth);
    EXPECT_EQ(c->titleLabelRightPaddingConstraint.lock()->constant(), k.titleRight);
    // With a custom accessory the disclosure view isn't hidden but has width 0, so it takes no
    // room in the row.
    EXPECT_EQ(!c->disclosureIconImageView.lock()->isHidden(), k.disclosureShown);
    EXPECT_EQ(c->accessoryView(), k.custom ? accessory : nullptr);
    // The first 12 is the cell's own left padding: the title starts at 12 without an icon, at 12 +
    // 16 + 12 = 40 with a plain one and at 12 + 29 + 12 = 53 with a circle. The separator inset
    // must equal that position.
    EXPECT_EQ(c->titleLabel()->frame().minX(), 12 + k.iconSize + k.titleLeft);
    EXPECT_EQ(c->separatorInset().left, c->titleLabel()->frame().minX());
    // Only a plain image reaches the view as the same object; a circle icon is a newly drawn
    // picture. The case with both image and name proves here that the image wins.
    if (k.image && !k.circle) {
      EXPECT_EQ(c->iconImageView.lock()->image(), model.image);
    }
  }
}

// The separator as drawn, in a row laid out once: it starts where the title's
// letters start, whatever icon stands before the title.
TEST_F(LabelCellsTest, TheSeparatorIsDrawnUnderTheTitle) {
  struct Case {
    const char* name;
    bool imageName, circle;
    double titleX;
  };
  const Case cases[] = {
      {"no icon", false, false, 12},
      {"named icon", true, false, 40},
      {"circle icon", false, true, 53},
  };
  constexpr int kScale = 2;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto c = cell<VXLabelCell>("VXLabelCell");
    VXSettingsCell model;
    model.title = "Units";
    if (k.imageName)
      model.imageName = "ic_arrow_left";
    if (k.circle) {
      model.image = plusIcon();
      model.drawCircleAroundIcon = true;
    }
    c->updateWithModel(model);
    c->layoutIfNeeded();
    ASSERT_EQ(c->titleLabel()->frame().minX(), k.titleX);
    Bitmap b = platform::ui::snapshotLayer(*c->layer(), kScale)->bitmap();
    // The line is the bottom row of pixels; the row above it is the cell's ground.
    const int line = b.height() - 1, ground = b.height() - 3;
    int lineStart = -1;
    // Stops at the first column where the two rows differ. Without a visible line lineStart stays
    // -1 and fails the check; with a named icon it must be 40 * 2 = 80.
    for (int x = 0; x < b.width() && lineStart < 0; ++x)
      if (b.pixel(x, line) != b.pixel(x, ground))
        lineStart = x;
    EXPECT_EQ(lineStart, int(k.titleX * kScale));
    // The title's first ink, in the band of its text.
    auto title = c->titleLabel()->frame();
    int inkStart = -1;
    // Scans column by column, so the first hit is the leftmost ink. Columns before the title's
    // frame are passed over, or the icon would be taken for a letter, and each pixel is compared
    // with the ground of its own column.
    for (int x = 0; x < b.width() && inkStart < 0; ++x)
      for (int y = int(title.minY() * kScale); y < int(title.maxY() * kScale); ++y)
        if (x >= int(title.minX() * kScale) && b.pixel(x, y) != b.pixel(x, ground)) {
          inkStart = x;
          break;
        }
    // A letter may start a little inside its frame, so up to 3 points, or 6 pixels, are allowed.
    // This lower bound also fails when no ink was found, as inkStart is then -1.
    EXPECT_GE(inkStart, lineStart);
    EXPECT_LE(inkStart, lineStart + 3 * kScale) << "the letters start over the line";
  }
}

// A reused cell shows only the new row: no old icon, no old accessory.
TEST_F(LabelCellsTest, AReusedCellNeverShowsTheOldRow) {
  auto c = cell<VXLabelCell>("VXLabelCell");
  VXSettingsCell first;
  first.title = "First";
  first.image = plusIcon();
  first.customAccessoryView = std::make_shared<platform::ui::View>(Rect(0, 0, 20, 20));
  c->updateWithModel(first);
  // The old row must really have had an icon and an accessory, or their absence at the end would
  // prove nothing.
  ASSERT_TRUE(c->iconImageView.lock()->image());
  ASSERT_TRUE(c->accessoryView());
  VXSettingsCell second;
  second.title = "Second";
  c->prepareForReuse();
  c->updateWithModel(second);
  EXPECT_EQ(c->iconImageView.lock()->image(), nullptr);
  EXPECT_EQ(c->accessoryView(), nullptr);
  EXPECT_EQ(c->titleLabel()->text(), "Second");
}

// Drawn circles are cached by image, colours and sizes: the same icon in
// another circle colour is drawn anew; without a cache every update draws.
TEST_F(LabelCellsTest, CircleIconsAreCachedByImageColourAndSize) {
  auto icon = plusIcon();
  auto c = cell<VXLabelCell>("VXLabelCell");
  // Gives the number of circles one update drew. The counter belongs to the class and not to a
  // cell, so only its difference across the call has a meaning.
  auto draws = [&](std::optional<Color> colour, bool withCache) {
    VXSettingsCell model;
    model.image = icon;
    model.drawCircleAroundIcon = true;
    model.circleColor = colour;
    if (withCache)
      model.imageCache = cache;
    size_t before = VXLabelCell::circleIconDrawCount();
    c->updateWithModel(model);
    return VXLabelCell::circleIconDrawCount() - before;
  };
  EXPECT_EQ(draws(Color::redColor(), true), 1u);
  auto red = c->iconImageView.lock()->image();
  EXPECT_EQ(draws(Color::redColor(), true), 0u) << "the second row takes it from the cache";
  EXPECT_EQ(c->iconImageView.lock()->image(), red);
  EXPECT_EQ(draws(Color::blueColor(), true), 1u) << "another colour is another picture";
  EXPECT_NE(c->iconImageView.lock()->image(), red);
  // Red is in the cache by now, yet a model that carries no cache can't use it, so both updates
  // draw.
  EXPECT_EQ(draws(Color::redColor(), false), 1u);
  EXPECT_EQ(draws(Color::redColor(), false), 1u);
  // Each pair differs in one part only, the last size of 17 against 15 and then the circle's alpha
  // of 1 against 0.5, so both parts must be in the key.
  EXPECT_NE(VXCircleIconCacheKey(*icon, Color::redColor(), Color::whiteColor(), 29, {17, 17}),
            VXCircleIconCacheKey(*icon, Color::redColor(), Color::whiteColor(), 29, {15, 15}));
  EXPECT_NE(
      VXCircleIconCacheKey(*icon, Color::redColor(), Color::whiteColor(), 29, {17, 17}),
      VXCircleIconCacheKey(*icon, Color::rgba(1, 0, 0, 0.5), Color::whiteColor(), 29, {17, 17}));
}

// The segments show exactly the model's titles, never fewer than the nib's two.
TEST_F(LabelCellsTest, SegmentsShowExactlyTheModelsTitles) {
  auto c = cell<VXLabelSegmentCell>("VXLabelSegmentCell");
  auto control = c->segmentedControl.lock();
  auto titles = [&] {
    std::vector<std::string> t;
    for (size_t i = 0; i < control->numberOfSegments(); ++i)
      t.push_back(control->titleForSegmentAtIndex(i));
    return t;
  };
  struct Case {
    std::vector<std::string> model;
    std::vector<std::string> shown;
  };
  // The order of the cases matters, as one control runs through them. Four titles shrink to two
  // segments, and a lone title leaves "y" in second place because the case before put it there; an
  // empty list changes nothing.
  const Case cases[] = {
      {{"km", "mi", "nm"}, {"km", "mi", "nm"}},
      {{"km", "mi", "nm"}, {"km", "mi", "nm"}},  // updated again: not inserted twice
      {{"a", "b", "c", "d"}, {"a", "b", "c", "d"}},
      {{"x", "y"}, {"x", "y"}},
      {{"only"}, {"only", "y"}},  // the nib's second segment keeps its title
      {{}, {"only", "y"}},
  };
  for (const auto& k : cases) {
    VXSettingsCell model;
    model.segments = k.model;
    c->updateWithModel(model);
    EXPECT_EQ(titles(), k.shown);
  }
}

TEST_F(LabelCellsTest, ControlsShowTheModelAndTheSwitchSpinnerEndsOnReuse) {
  auto toggle = cell<VXLabelSwitchCell>("VXLabelSwitchCell");
  VXSettingsCell model;
  model.switchOn = true;
  toggle->updateWithModel(model);
  EXPECT_TRUE(toggle->enabledSwitch.lock()->isOn());
  EXPECT_EQ(toggle->enabledSwitch.lock()->onTintColor(),
            VXStyleSheet::globalStyleSheet()->switchTintColor());
  EXPECT_EQ(toggle->selectionStyle(), platform::ui::TableViewCellSelectionStyle::None);
  // Starting the spinner hides the switch. A cell reused in that state must come back with the
  // switch visible and the spinner stopped, or the next row would seem to be loading.
  toggle->startLoadingIndicatorAnimation();
  EXPECT_TRUE(toggle->enabledSwitch.lock()->isHidden());
  EXPECT_TRUE(toggle->loadingIndicator.lock()->isAnimating());
  toggle->prepareForReuse();
  EXPECT_FALSE(toggle->enabledSwitch.lock()->isHidden());
  EXPECT_FALSE(toggle->loadingIndicator.lock()->isAnimating());

  auto slider = cell<VXLabelSliderCell>("VXLabelSliderCell");
  model.sliderValue = 0.25f;
  slider->updateWithModel(model);
  EXPECT_FLOAT_EQ(float(slider->slider.lock()->value()), 0.25f);

  auto value = cell<VXLabelValueCell>("VXLabelValueCell");
  model.valueText = "5 km";
  value->updateWithModel(model);
  EXPECT_EQ(value->valueLabel.lock()->text(), "5 km");
  EXPECT_EQ(value->valueLabel.lock()->textColor(),
            *VXStyleSheet::globalStyleSheet()->fontColorGrey());

  // The table dequeues every cell of the family under its class name.
  platform::ui::TableView table(Rect(0, 0, 320, 400));
  // Registration comes before the dequeue. Each name has to give its own subclass and not just
  // some VXLabelCell, which className() confirms; the reuse identifier is the same string.
  VXLabelCell::registerCells(table);
  for (const char* name :
       {"VXLabelCell", "VXLabelSwitchCell", "VXLabelSublineCell", "VXLabelSegmentCell",
        "VXLabelButtonCell", "VXLabelSliderCell", "VXLabelValueCell"}) {
    auto dequeued = table.dequeueReusableCellWithIdentifier(name);
    ASSERT_TRUE(dequeued) << name;
    EXPECT_EQ(dequeued->className(), name);
    EXPECT_EQ(dequeued->reuseIdentifier(), name);
  }
}

}  // namespace
