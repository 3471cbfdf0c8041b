// A shown window lets the run loop go idle: a setter given the value a view
// already has asks for no layout and no drawing, and a layout pass that sets
// unchanged values asks for no other pass.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/image.h"
#include "platform/graphics/path.h"
#include "platform/ui/animation.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/indicators.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/picker_view.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/controls/text_field.h"
#include "platform/ui/controls/value_controls.h"
#include "platform/ui/layer.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/lists/scroll_view.h"
#include "platform/ui/lists/table_view_cell.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/ui_test_util.h"
#include "tests/support/idle_probe.h"

namespace platform::ui {
namespace {

std::shared_ptr<const Image> idleTestImage(int side, std::uint32_t argb) {
  return Image::withBitmap(graphics::Bitmap(side, side, argb), 2);
}

// Gives fixed answers, the same titles for both wheels, so nothing about the rows changes between
// passes. The "wheel row" step selects row 12 of component 1 and needs these counts to stay above
// those indexes.
class IdleTestWheels : public PickerViewDataSource, public PickerViewDelegate {
 public:
  int numberOfComponentsInPickerView(PickerView&) override { return 2; }
  int pickerViewNumberOfRowsInComponent(PickerView&, int) override { return 60; }
  std::optional<std::string> pickerViewTitleForRow(PickerView&, int row, int) override {
    return std::to_string(row);
  }
};

// One of each kind of view a layout pass commonly restyles. Each step sets one
// property to the value it always sets; layoutSubviews runs every step.
class IdleTestGallery : public View {
 public:
  using Step = std::pair<std::string, std::function<void()>>;

  // The same size as the window that IdleTest::show makes, so the gallery fills it.
  IdleTestGallery() : View(Rect(0, 0, 375, 667)) {}

  // Constraints hold their views weakly: the gallery is owned before they are made.
  static std::shared_ptr<IdleTestGallery> make() {
    auto gallery = std::make_shared<IdleTestGallery>();
    gallery->setUp();
    return gallery;
  }

  // Builds the tree, then runs each step once so that the values are in place before the first
  // layout. The order matters: steps() uses the two constraints kept in `width` and `left`, which
  // are null until they are made here.
  void setUp() {
    for (auto& v : std::vector<std::shared_ptr<View>>{plain, label, button, image, shape, scroll,
                                                      segments, slider, toggle, progress, spinner,
                                                      field, cell, wheels, pinned, stack})
      addSubview(v);
    // `scrolled` belongs inside the scroll view, so it is missing from the list of direct subviews
    // above.
    scroll->addSubview(scrolled);
    // The layers' frames are set here only; the steps restyle the layers but do not move them.
    shapeLayer->setFrame(Rect(0, 0, 20, 20));
    gradient->setFrame(Rect(20, 0, 20, 20));
    text->setFrame(Rect(40, 0, 60, 20));
    shape->layer()->addSublayer(shapeLayer);
    shape->layer()->addSublayer(gradient);
    shape->layer()->addSublayer(text);
    // Leaves the placing of `pinned` to the four constraints below: 10 from the leading edge, 600
    // from the top, 40 wide and 20 high. With its autoresizing mask translated as well, they would
    // have to agree with constraints made from its frame.
    pinned->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Kept in a field, as `left` is, because the constraint steps set it again later. With no
    // second item the constant alone is the width, here 40, and the "constraint constant" step
    // must repeat that number.
    width = LayoutConstraint::constraintWithItem(pinned.get(), LayoutAttribute::Width,
                                                 LayoutRelation::Equal, nullptr,
                                                 LayoutAttribute::NotAnAttribute, 1, 40);
    left = LayoutConstraint::constraintWithItem(pinned.get(), LayoutAttribute::Leading,
                                                LayoutRelation::Equal, this,
                                                LayoutAttribute::Leading, 1, 10);
    addConstraints(*this, {width, left,
                           LayoutConstraint::constraintWithItem(pinned.get(), LayoutAttribute::Top,
                                                                LayoutRelation::Equal, this,
                                                                LayoutAttribute::Top, 1, 600),
                           LayoutConstraint::constraintWithItem(
                               pinned.get(), LayoutAttribute::Height, LayoutRelation::Equal,
                               nullptr, LayoutAttribute::NotAnAttribute, 1, 20)});
    // The source is in place before the steps first run, since selecting row 12 needs wheels that
    // have rows.
    wheels->setDataSource(wheelSource);
    wheels->setDelegate(wheelSource);
    // Added in the order the two stacking steps ask for, `back` below and `front` above, so those
    // steps find nothing to reorder.
    stack->addSubview(back);
    stack->addSubview(front);
    // Styled once before it shows, without animations: its layout passes set
    // values the views already have.
    Transaction::begin();
    Transaction::setDisableActions(true);
    for (auto& [name, step] : steps())
      step();
    Transaction::commit();
  }

  // Every step, in a fixed order; the values never change.
  std::vector<Step> steps() {
    // The steps copy the colours, fonts and text they use, so they may outlive this call, but they
    // hold `this` as a plain pointer: the gallery must outlive them. Two steps that touch the same
    // property must agree on its value, or each run would change it back and forth and the tests
    // would see real work.
    auto red = Color::rgba(0.9, 0.1, 0.1), blue = Color::rgba(0.1, 0.2, 0.9);
    auto font = graphics::Font::systemFontOfSize(15, graphics::Font::kBold);
    graphics::TextAttributes attrs;
    attrs.font = font;
    attrs.foregroundColor = blue;
    graphics::AttributedString attributed("Attributed", attrs);
    return {
        {"view frame", [=, this] { plain->setFrame(Rect(10, 10, 100, 40)); }},
        {"view bounds", [=, this] { plain->setBounds(Rect(0, 0, 100, 40)); }},
        {"view centre",
         [=, this] {
           // The centre of the frame set above: 10 + 100 / 2 = 60 and 10 + 40 / 2 = 30. The bounds
           // have the frame's size too, and the transform is the identity, so frame, bounds and
           // centre describe one place. Change one and the others must follow.
           plain->setCenter(Point{60, 30});
         }},
        {"view transform", [=, this] { plain->setTransform(AffineTransform()); }},
        {"view alpha", [=, this] { plain->setAlpha(0.9); }},
        {"view hidden", [=, this] { plain->setHidden(false); }},
        {"view background colour", [=, this] { plain->setBackgroundColor(red); }},
        {"view tint colour", [=, this] { plain->setTintColor(blue); }},
        {"view content mode", [=, this] { plain->setContentMode(ContentMode::Center); }},
        {"view clips", [=, this] { plain->setClipsToBounds(true); }},
        {"subview to front", [=, this] { stack->bringSubviewToFront(front.get()); }},
        {"subview to back", [=, this] { stack->sendSubviewToBack(back.get()); }},
        {"layer corner radius", [=, this] { plain->layer()->setCornerRadius(4); }},
        {"layer border", [=, this] { plain->layer()->setBorderWidth(1); }},
        {"layer border colour", [=, this] { plain->layer()->setBorderColor(blue); }},
        {"layer shadow",
         [=, this] {
           plain->layer()->setShadowOpacity(0.5);
           plain->layer()->setShadowRadius(2);
           plain->layer()->setShadowOffset(Size{0, 1});
           plain->layer()->setShadowColor(blue);
         }},
        {"layer shadow path",
         [=, this] {
           // A new path is built on each run, so the setter can tell that nothing changed only by
           // comparing what the path holds.
           plain->layer()->setShadowPath(graphics::Path::withRect(Rect(0, 0, 100, 40)));
         }},
        {"layer custom key", [=, this] { plain->layer()->setValueForKey("progress", 0.5); }},
        {"shape path",
         [=, this] { shapeLayer->setPath(graphics::Path::withOvalInRect(Rect(0, 0, 20, 20))); }},
        {"shape colours",
         [=, this] {
           shapeLayer->setFillColor(red);
           shapeLayer->setStrokeColor(blue);
         }},
        {"shape stroke",
         [=, this] {
           shapeLayer->setLineWidth(2);
           shapeLayer->setLineCap(graphics::LineCap::Round);
           shapeLayer->setLineJoin(graphics::LineJoin::Round);
           // Like the gradient's colours and locations, the pattern is a fresh list on each run,
           // equal only in its contents.
           shapeLayer->setLineDashPattern({2, 2});
           shapeLayer->setStrokeEnd(0.75);
         }},
        {"gradient",
         [=, this] {
           gradient->setColors({red, blue});
           gradient->setLocations({0, 1});
           gradient->setStartPoint(Point{0, 0});
           gradient->setEndPoint(Point{1, 1});
         }},
        {"text layer",
         [=, this] {
           text->setString("Layer");
           // The font already has the size that setFontSize asks for, so neither setter undoes the
           // value of the other.
           text->setFont(font.fontWithSize(12));
           text->setFontSize(12);
           text->setForegroundColor(blue);
           text->setAlignmentMode(graphics::TextAlignment::Center);
           text->setWrapped(true);
         }},
        {"label frame", [=, this] { label->setFrame(Rect(10, 60, 200, 30)); }},
        {"label text", [=, this] { label->setText("Settings"); }},
        {"label font", [=, this] { label->setFont(font); }},
        {"label colours",
         [=, this] {
           label->setTextColor(red);
           label->setHighlightedTextColor(blue);
         }},
        {"label alignment", [=, this] { label->setTextAlignment(graphics::TextAlignment::Right); }},
        {"label lines",
         [=, this] {
           label->setNumberOfLines(2);
           label->setLineBreakMode(graphics::LineBreakMode::WordWrap);
           // Equal to the width in the "label frame" step, so the text wraps at the same width
           // when it is measured and when it is laid out.
           label->setPreferredMaxLayoutWidth(200);
         }},
        {"label shrinking",
         [=, this] {
           label->setAdjustsFontSizeToFitWidth(true);
           label->setMinimumScaleFactor(0.5);
         }},
        {"label state",
         [=, this] {
           label->setHighlighted(false);
           label->setEnabled(true);
         }},
        {"button frame", [=, this] { button->setFrame(Rect(10, 100, 160, 44)); }},
        {"button title", [=, this] { button->setTitle("Save", kControlStateNormal); }},
        {"button highlighted title",
         [=, this] { button->setTitle(std::nullopt, kControlStateHighlighted); }},
        {"button attributed title",
         [=, this] { button->setAttributedTitle(attributed, kControlStateSelected); }},
        {"button title colour", [=, this] { button->setTitleColor(red, kControlStateNormal); }},
        {"button image", [=, this] { button->setImage(icon, kControlStateNormal); }},
        {"button background",
         [=, this] { button->setBackgroundImage(backdrop, kControlStateNormal); }},
        {"button insets",
         [=, this] {
           // The title's left inset and the image's right inset are both 6 and open a gap between
           // the two; the three insets are set together because each bears on where the contents
           // land.
           button->setContentEdgeInsets(EdgeInsets{2, 4, 2, 4});
           button->setTitleEdgeInsets(EdgeInsets{0, 6, 0, 0});
           button->setImageEdgeInsets(EdgeInsets{0, 0, 0, 6});
         }},
        {"button alignment",
         [=, this] {
           button->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
           button->setContentVerticalAlignment(ContentVerticalAlignment::Center);
         }},
        {"button title font", [=, this] { button->titleLabel()->setFont(font); }},
        {"button state",
         [=, this] {
           // Keeps the button in its normal state, so the attributed title given for the selected
           // state is stored but not the one shown.
           button->setEnabled(true);
           button->setSelected(false);
         }},
        {"image", [=, this] { image->setImage(icon); }},
        {"image highlighted",
         [=, this] {
           image->setHighlightedImage(backdrop);
           // Not highlighted, so `icon` stays the image on show and `backdrop` is only held ready.
           image->setHighlighted(false);
         }},
        {"image frame", [=, this] { image->setFrame(Rect(200, 100, 20, 20)); }},
        {"shape view frame", [=, this] { shape->setFrame(Rect(10, 150, 100, 20)); }},
        {"scroll frame", [=, this] { scroll->setFrame(Rect(10, 180, 200, 100)); }},
        {"scroll content size",
         [=, this] {
           // As wide as the scroll view's frame and four times as high, so there is room to scroll
           // up and down but not sideways. The "scrolled content frame" step gives the subview
           // this same size.
           scroll->setContentSize(Size{200, 400});
         }},
        {"scroll content inset",
         [=, this] {
           scroll->setContentInset(EdgeInsets{10, 0, 10, 0});
         }},
        {"scroll content offset",
         [=, this] {
           // An offset within the limits: with insets of 10 the content can rest from -10 to 400 -
           // 100 + 10 = 310. A value outside them could be pulled back, and then setting it again
           // would be a real change.
           scroll->setContentOffset(Point{0, 20});
         }},
        {"scroll indicators",
         [=, this] {
           scroll->setScrollIndicatorInsets(EdgeInsets{10, 0, 10, 0});
           scroll->setShowsVerticalScrollIndicator(true);
           scroll->setShowsHorizontalScrollIndicator(false);
         }},
        {"scrolled content frame", [=, this] { scrolled->setFrame(Rect(0, 0, 200, 400)); }},
        {"segments frame", [=, this] { segments->setFrame(Rect(10, 290, 200, 29)); }},
        {"segment selected", [=, this] { segments->setSelectedSegmentIndex(1); }},
        {"segment title", [=, this] { segments->setTitle("Week", 0); }},
        {"segment width and state",
         [=, this] {
           // Segment 1 is "Month", the last of the two segments and the selected one; an index of
           // 2 would be past the end.
           segments->setWidth(0, 1);
           segments->setEnabled(true, 1);
         }},
        {"segment attributes",
         [=, this] { segments->setTitleTextAttributes(attrs, kControlStateSelected); }},
        {"slider frame", [=, this] { slider->setFrame(Rect(10, 330, 200, 31)); }},
        {"slider range and value",
         [=, this] {
           // The range goes before the value, so 4 is judged against 0 to 10 and not against
           // whatever range the slider had.
           slider->setMinimumValue(0);
           slider->setMaximumValue(10);
           slider->setValue(4);
         }},
        {"slider tints",
         [=, this] {
           slider->setMinimumTrackTintColor(red);
           slider->setMaximumTrackTintColor(blue);
           slider->setThumbTintColor(blue);
         }},
        {"slider thumb", [=, this] { slider->setThumbImage(icon, kControlStateNormal); }},
        {"switch frame", [=, this] { toggle->setFrame(Rect(220, 330, 51, 31)); }},
        {"switch",
         [=, this] {
           toggle->setOn(true);
           toggle->setOnTintColor(red);
           toggle->setThumbTintColor(blue);
         }},
        {"progress frame", [=, this] { progress->setFrame(Rect(10, 370, 200, 2)); }},
        {"progress",
         [=, this] {
           progress->setProgress(0.3);
           progress->setProgressTintColor(red);
           progress->setTrackTintColor(blue);
         }},
        {"spinner",
         [=, this] {
           // Nothing in these steps starts the spinner: a turning one would need new frames all
           // the time, and the window could not go idle.
           spinner->setFrame(Rect(220, 370, 20, 20));
           spinner->setColor(red);
           spinner->setHidesWhenStopped(true);
         }},
        {"text field frame", [=, this] { field->setFrame(Rect(10, 400, 200, 30)); }},
        {"text field",
         [=, this] {
           field->setText("Anna");
           field->setPlaceholder("Name");
           field->setFont(font);
           field->setTextColor(red);
           field->setTextAlignment(graphics::TextAlignment::Left);
           field->setBorderStyle(TextBorderStyle::RoundedRect);
         }},
        {"cell frame", [=, this] { cell->setFrame(Rect(0, 440, 375, 44)); }},
        {"cell separator inset",
         [=, this] {
           // The second number is the left inset, so the separator starts 40 points in.
           cell->setSeparatorInset(EdgeInsets{0, 40, 0, 0});
         }},
        {"cell accessory",
         [=, this] { cell->setAccessoryType(TableViewCellAccessoryType::Checkmark); }},
        {"cell label", [=, this] { cell->textLabel()->setText("Row"); }},
        {"cell state",
         [=, this] {
           // The second argument turns animation off. An animated change would go on over several
           // frames and hide whether the setter itself asked for work.
           cell->setSelected(false, false);
           cell->setHighlighted(false, false);
           cell->setEditing(false, false);
         }},
        {"wheels frame", [=, this] { wheels->setFrame(Rect(0, 490, 375, 100)); }},
        {"wheel row", [=, this] { wheels->selectRow(12, 1, false); }},
        {"constraint constant", [=, this] { width->setConstant(40); }},
        {"constraint priority", [=, this] { left->setPriority(kLayoutPriorityRequired); }},
        {"constraint active", [=, this] { left->setActive(true); }},
    };
  }

  // Counts the passes and, while restyleInLayout is set, runs the steps inside the pass. That is
  // the hard case: a setter that asks for layout although its value is unchanged marks the gallery
  // again during its own pass, so another pass follows, and so on without end.
  void layoutSubviews() override {
    View::layoutSubviews();
    ++layouts;
    if (restyleInLayout)
      for (auto& [name, step] : steps())
        step();
  }

  // Must be switched off before the window shows when a test runs the steps itself; otherwise the
  // layout pass runs them too and a request could not be traced to one step.
  bool restyleInLayout = true;
  int layouts = 0;
  std::shared_ptr<View> plain = std::make_shared<View>();
  std::shared_ptr<View> stack = std::make_shared<View>(Rect(300, 10, 40, 40));
  std::shared_ptr<View> back = std::make_shared<View>(Rect(0, 0, 20, 20));
  // Overlaps `back` between 10 and 20 on both axes, so their order decides what is seen there.
  std::shared_ptr<View> front = std::make_shared<View>(Rect(10, 10, 20, 20));
  std::shared_ptr<Label> label = std::make_shared<Label>();
  std::shared_ptr<Button> button = std::make_shared<Button>();
  std::shared_ptr<ImageView> image = std::make_shared<ImageView>();
  std::shared_ptr<View> shape = std::make_shared<View>();
  std::shared_ptr<ShapeLayer> shapeLayer = ShapeLayer::layer();
  std::shared_ptr<GradientLayer> gradient = GradientLayer::layer();
  std::shared_ptr<TextLayer> text = TextLayer::layer();
  std::shared_ptr<ScrollView> scroll = std::make_shared<ScrollView>();
  std::shared_ptr<View> scrolled = std::make_shared<View>();
  // Segment 0 starts with the title that the "segment title" step sets again.
  std::shared_ptr<SegmentedControl> segments =
      std::make_shared<SegmentedControl>(std::vector<std::string>{"Week", "Month"});
  std::shared_ptr<Slider> slider = std::make_shared<Slider>();
  std::shared_ptr<Switch> toggle = std::make_shared<Switch>();
  std::shared_ptr<ProgressView> progress = std::make_shared<ProgressView>();
  std::shared_ptr<ActivityIndicatorView> spinner = std::make_shared<ActivityIndicatorView>();
  std::shared_ptr<TextField> field = std::make_shared<TextField>();
  std::shared_ptr<TableViewCell> cell = std::make_shared<TableViewCell>();
  std::shared_ptr<PickerView> wheels = std::make_shared<PickerView>();
  // Held by the gallery itself, so the source lives as long as the picker that asks it for rows.
  std::shared_ptr<IdleTestWheels> wheelSource = std::make_shared<IdleTestWheels>();
  std::shared_ptr<View> pinned = std::make_shared<View>();
  // Null until setUp makes them, so the steps cannot be run on a gallery that was constructed
  // without make().
  LayoutConstraintPtr width, left;
  // Both images are made once and kept, so each run of a step passes the same object and not
  // merely an equal picture.
  std::shared_ptr<const Image> icon = idleTestImage(24, 0xff2060c0);
  std::shared_ptr<const Image> backdrop = idleTestImage(8, 0xffe0e0e0);
};

// What a change left asking for work: layers that need layout or drawing, and
// whether the window's picture was marked changed.
std::string askedFor(Layer& root) {
  // Starts with what the probe reports about layout, then adds the layers waiting to be drawn and
  // last the window's redraw, parted by commas. An empty string means that nothing was asked for,
  // which is what the tests compare with.
  std::string out = kv::test::viewsAskingForWork(root);
  // A std::function, because the lambda calls itself for the sublayers and needs a name to do so.
  // Returning at a hidden layer skips the whole tree below it.
  std::function<void(const Layer&)> drawing = [&](const Layer& l) {
    if (l.isHidden())
      return;  // not drawn until it shows
    if (l.needsDisplay())
      out += std::string(out.empty() ? "" : ", ") + "drawing of " +
             (l.delegate() ? kv::test::idleProbeTypeName(typeid(*l.delegate())) : "a layer");
    for (auto& s : l.sublayers())
      drawing(*s);
  };
  drawing(root);
  // Taking the rectangle also resets it, so asking twice gives different answers: a second call
  // reports only what was marked since the first. The layers' own needsDisplay flags are merely
  // read here and remain set.
  if (!root.takeDirtyRect().isNull())
    out += std::string(out.empty() ? "" : ", ") + "a redraw of the window";
  return out;
}

// Holds a gallery that is styled but not yet shown. A test may first change restyleInLayout, then
// calls show(), and uses drawAll() to reach a quiet state from which new requests can be told
// apart.
class IdleTest : public test::UiTest {
 protected:
  // Runs no passes itself, so a test can count them from the very first one.
  void show() {
    window = std::make_shared<Window>(Rect(0, 0, 375, 667));
    window->addSubview(gallery);
    window->makeKeyAndVisible();
  }
  // Lays out and draws everything there is, so only new requests remain.
  ::testing::AssertionResult drawAll() {
    // The passes come first, as they may mark the window changed; the mark is then taken away
    // before the result is looked at, so it is gone even when the window never settled.
    auto idle = kv::test::passesUntilIdle(clock, *window);
    window->layer()->takeDirtyRect();
    if (!idle)
      return ::testing::AssertionFailure() << "never idle: " << idle.busy;
    return ::testing::AssertionSuccess();
  }
  // A window that never settles must not keep the loop busy for the next checks.
  void TearDown() override {
    if (window)
      window->setHidden(true);
    // The window goes before the gallery it shows, and the base class cleans up last, when neither
    // is held here any more.
    window.reset();
    gallery.reset();
    test::UiTest::TearDown();
  }

  // Made while the fixture is being constructed, which is before the test framework calls SetUp,
  // so building the gallery must not rely on anything prepared there.
  std::shared_ptr<IdleTestGallery> gallery = IdleTestGallery::make();
  std::shared_ptr<Window> window;
};

// Runs the steps one at a time on a quiet window and checks three kinds of request after each:
// layout, drawing and work posted to the run loop. The values were already set in setUp, so a
// request means that the setter did not notice it was given the same value.
TEST_F(IdleTest, ASetterGivenTheValueItHasAsksForNothing) {
  gallery->restyleInLayout = false;
  show();
  auto steps = gallery->steps();
  ASSERT_TRUE(drawAll());
  // Without this quiet start, leftovers from showing the window would be blamed on the first step.
  ASSERT_EQ(askedFor(*window->layer()), "");
  for (auto& [name, step] : steps) {
    step();
    // Stored because asking resets the window's redraw mark; the check and the branch below must
    // use the same answer.
    std::string asked = askedFor(*window->layer());
    EXPECT_EQ(asked, "") << name;
    EXPECT_EQ(RunLoop::main().runOnce(), 0u) << name << " posted work";
    // After a failure the flags left behind would make the following steps fail too. Drawing again
    // keeps the report to the steps at fault, and the test stops if the window cannot become
    // quiet.
    if (!asked.empty()) {
      ASSERT_TRUE(drawAll());  // the next step starts from a quiet window
    }
  }
}

// Here the steps run from layoutSubviews, so unchanged values are set in the middle of a pass. The
// window must settle in a few passes, stay idle while the clock moves on, and wake for exactly one
// layout when asked.
TEST_F(IdleTest, ALayoutPassThatSetsUnchangedValuesStaysQuiet) {
  show();
  auto idle = kv::test::passesUntilIdle(clock, *window);
  ASSERT_TRUE(idle) << "still busy: " << idle.busy;
  EXPECT_LE(idle.passes, 3);
  // The first pass sets the values; a second one may follow for what they changed.
  EXPECT_LE(gallery->layouts, 2);
  // One or two layouts are both accepted above, so the later checks compare with the number
  // reached and not with a fixed one.
  int layouts = gallery->layouts;
  EXPECT_EQ(kv::test::staysIdleFor(clock, *window, 60), "");
  EXPECT_EQ(gallery->layouts, layouts);

  // Asked for layout, it lays out once more and the window settles again.
  gallery->setNeedsLayout();
  idle = kv::test::passesUntilIdle(clock, *window);
  ASSERT_TRUE(idle) << "still busy: " << idle.busy;
  EXPECT_EQ(gallery->layouts, layouts + 1);
}

// Guards the other side of skipping equal values: a title set twice may be ignored, but a new font
// on the title label must still change the button's measured width. It is checked first on a
// button outside a window, then in a layout.
TEST_F(IdleTest, AButtonFollowsItsTitlesFontThoughItsTitleStaysTheSame) {
  auto button = std::make_shared<Button>();
  button->setTitle("Save", kControlStateNormal);
  double before = button->intrinsicContentSize().width;
  // Repeats the title before the font changes, so a size remembered for "Save" would be found out
  // by the wider text.
  button->setTitle("Save", kControlStateNormal);
  button->titleLabel()->setFont(graphics::Font::systemFontOfSize(30));
  EXPECT_GT(button->intrinsicContentSize().width, before);
  // In a layout the button grows with its font.
  show();
  // The button gets constraints for its leading edge and top only. Its width is then left to its
  // intrinsic size, so a larger font shows up in the frame.
  button->setTranslatesAutoresizingMaskIntoConstraints(false);
  gallery->addSubview(button);
  addConstraints(*gallery, {LayoutConstraint::constraintWithItem(
                                button.get(), LayoutAttribute::Leading, LayoutRelation::Equal,
                                gallery.get(), LayoutAttribute::Leading, 1, 200),
                            LayoutConstraint::constraintWithItem(
                                button.get(), LayoutAttribute::Top, LayoutRelation::Equal,
                                gallery.get(), LayoutAttribute::Top, 1, 620)});
  ASSERT_TRUE(drawAll());
  // Measured after a full draw with the 30 point font; the change to 40 must ask for layout by
  // itself, since nothing here calls setNeedsLayout.
  double shown = button->frame().width();
  button->titleLabel()->setFont(graphics::Font::systemFontOfSize(40));
  ASSERT_TRUE(drawAll());
  EXPECT_GT(button->frame().width(), shown);
}

// A cell that moves its separator from its own layout pass (under its title, say)
// sees it drawn there at once, and asks for no second pass.
class IdleTestInsetCell : public TableViewCell {
 public:
  // The base class lays out first, then the inset is set, so the cell's own value wins in each
  // pass. If the setter asked for layout here as it does from outside, the cell would still need
  // layout when its pass ends.
  void layoutSubviews() override {
    TableViewCell::layoutSubviews();
    ++layouts;
    setSeparatorInset(EdgeInsets{0, 52, 0, 0});
  }
  int layouts = 0;
};

// Follows the separator through two sizes and one change from outside. The layout count goes 1, 2,
// 3: one pass for each cause, and none that the cell's own setter adds.
TEST_F(IdleTest, ACellMovesItsSeparatorAtOnceWhenItsLayoutSetsTheInset) {
  auto cell = std::make_shared<IdleTestInsetCell>();
  cell->setFrame(Rect(0, 0, 320, 44));
  cell->layoutIfNeeded();
  EXPECT_FALSE(cell->needsLayout());
  EXPECT_EQ(cell->layouts, 1);
  std::shared_ptr<View> line;
  // The separator is known only by its height of half a point; if several subviews had that
  // height, the last would be taken. The pointer is kept, so the later checks follow this same
  // view.
  for (auto& v : cell->subviews())
    if (v->frame().height() == 0.5)
      line = v;
  ASSERT_TRUE(line);
  // Starts at the inset of 52 and runs to the right edge, 320 - 52 = 268 wide; it lies on the
  // bottom edge, at 44 - 0.5 = 43.5.
  EXPECT_EQ(line->frame(), Rect(52, 43.5, 268, 0.5));
  cell->setFrame(Rect(0, 0, 300, 60));
  cell->layoutIfNeeded();
  // The same sums for the new size: 300 - 52 = 248 wide, at 60 - 0.5 = 59.5.
  EXPECT_EQ(line->frame(), Rect(52, 59.5, 248, 0.5));
  EXPECT_EQ(cell->layouts, 2);
  // Set from outside (a table's inset), the cell lays out again and has the last word.
  cell->setSeparatorInset(EdgeInsets{0, 15, 0, 0});
  // The line moves to 15 at once, before a pass. Unlike the call made inside layoutSubviews, this
  // one also leaves the cell needing layout, and that pass puts the inset back to 52.
  EXPECT_EQ(line->frame().minX(), 15);
  EXPECT_TRUE(cell->needsLayout());
  cell->layoutIfNeeded();
  EXPECT_EQ(line->frame().minX(), 52);
  EXPECT_EQ(cell->layouts, 3);
}

}  // namespace
}  // namespace platform::ui
