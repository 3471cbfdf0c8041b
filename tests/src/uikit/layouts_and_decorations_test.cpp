/*
 * Checks bar button badges, the stack layout, the flow layout lookups, the one-pixel separator and
 * the box background by building small views and comparing frames and attributes with numbers
 * worked out by hand. Layouts are mostly queried directly: a collection view gets a layout and a
 * data source, the layout is prepared, and its attributes or content size are read back. The
 * lookup test instead passes a collection view to free functions and varies its layout and
 * delegate. Case tables drive most tests, with a trace naming the failing row. The screen scale is
 * shared between tests, so the separator test puts it back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/image.h"
#include "platform/ui/lists/collection_view.h"
#include "platform/ui/screen.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "src/uikit/views/vx_backgrounds.h"
#include "src/uikit/views/vx_badge_bar_button_item.h"
#include "src/uikit/views/vx_collection_view_flow_layout.h"
#include "src/uikit/views/vx_separator_reusable_view.h"
#include "src/uikit/views/vx_stack_layout.h"
#include "tests/src/uikit/uikit_test_util.h"

namespace {

using platform::graphics::Bitmap;
using platform::graphics::EdgeInsets;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::CollectionView;
using platform::ui::CollectionViewCell;
using platform::ui::CollectionViewDelegateFlowLayout;
using platform::ui::CollectionViewFlowLayout;
using platform::ui::CollectionViewLayout;
using platform::ui::CollectionViewLayoutAttributes;
using platform::ui::IndexPath;

// The bitmap has two pixels per point and is wrapped at scale 2, so the image measures `points` on
// each side: 30 gives 60 x 60 pixels and a size of 30 x 30.
std::shared_ptr<Image> solidImage(int points, uint32_t argb) {
  return Image::withBitmap(Bitmap(points * 2, points * 2, argb), 2);
}

Point centreOf(const Rect& r) {
  return Point{r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
}

class LayoutsTest : public kv::test::UikitTest {};

// ---- badge bar button ----

TEST_F(LayoutsTest, BadgeSitsAtTheLowerRightOfTheCustomView) {
  // With an image the custom view takes the image's size, 30 x 30 here. The badge starts 15 points
  // in from the right edge and 10 up from the bottom, so (30 - 15, 30 - 10) gives (15, 20).
  auto fromImage = VXBadgeBarButtonItem::initWithImage(solidImage(30, 0xff336699),
                                                       solidImage(20, 0xffff0000), {});
  auto fromNib = std::make_shared<VXBadgeBarButtonItem>();
  fromNib->awakeFromNib();
  // Waking from a nib builds the button but no badge view; that view appears once a badge is set.
  // The nib item is 25 x 20, so the same rule puts its badge at (10, 10).
  EXPECT_EQ(fromNib->badgeImageView(), nullptr);
  fromNib->setBadge(solidImage(20, 0xffff0000));

  struct Case {
    const char* name;
    std::shared_ptr<VXBadgeBarButtonItem> item;
    Rect customView;
    Rect badge;
  };
  for (const Case& c : {Case{"image", fromImage, Rect(0, 0, 30, 30), Rect(15, 20, 20, 20)},
                        Case{"nib", fromNib, Rect(0, 0, 25, 20), Rect(10, 10, 20, 20)}}) {
    SCOPED_TRACE(c.name);
    auto& view = c.item->customView;
    // A failed ASSERT leaves the test at once, which keeps the lines below from dereferencing a
    // null view.
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->frame(), c.customView);
    ASSERT_NE(c.item->badgedButton(), nullptr);
    EXPECT_EQ(c.item->badgedButton()->frame(), c.customView);
    ASSERT_NE(c.item->badgeImageView(), nullptr);
    // The badge is 20 x 20 and reaches past the custom view: its right edge is at 35 and its
    // bottom at 40 in a 30 x 30 view.
    EXPECT_EQ(c.item->badgeImageView()->frame(), c.badge);
    // The badge lies above the button.
    ASSERT_EQ(view->subviews().size(), 2u);
    EXPECT_EQ(view->subviews()[0], c.item->badgedButton());
    EXPECT_EQ(view->subviews()[1], c.item->badgeImageView());
  }
  EXPECT_EQ(fromImage->style, platform::ui::BarButtonItemStyle::Plain);
}

TEST_F(LayoutsTest, BadgeReplacedHiddenAndImageSet) {
  auto item = VXBadgeBarButtonItem::initWithImage(solidImage(30, 0xff336699),
                                                  solidImage(20, 0xffff0000), {});
  // Holding on to the first badge view lets the test look at it again after it has been replaced.
  auto first = item->badgeImageView();
  item->setBadgeHidden(true);
  EXPECT_TRUE(first->isHidden());
  item->setBadgeHidden(false);
  EXPECT_FALSE(first->isHidden());

  auto badge = solidImage(20, 0xff00ff00);
  // Setting a badge swaps the whole image view, not just its picture: the old view leaves its
  // superview and a new one takes the same place.
  item->setBadge(badge);
  EXPECT_EQ(first->superview(), nullptr);
  ASSERT_NE(item->badgeImageView(), first);
  EXPECT_EQ(item->badgeImageView()->image(), badge);
  EXPECT_EQ(item->badgeImageView()->frame(), Rect(15, 20, 20, 20));
  // Still two subviews, the button and one badge; a count of three would mean badges pile up with
  // each replacement.
  EXPECT_EQ(item->customView->subviews().size(), 2u);

  auto picture = solidImage(30, 0xff000000);
  // A new picture has to reach two places, the item's own `image` field and the button's image for
  // the normal state, or the shown button would go stale.
  item->setImage(picture);
  EXPECT_EQ(item->image, picture);
  EXPECT_EQ(item->badgedButton()->imageForState(platform::ui::kControlStateNormal), picture);
}

// A tap on the shown button runs the item's action only while it is enabled.
TEST_F(LayoutsTest, TapsRunTheActionOnlyWhileEnabled) {
  int taps = 0;
  auto item = VXBadgeBarButtonItem::initWithImage(
      solidImage(30, 0xff336699), solidImage(20, 0xffff0000),
      [&taps](platform::ui::BarButtonItem&) { ++taps; });
  auto root = std::make_shared<platform::ui::ViewController>();
  show(root);
  item->customView->setFrame(Rect(100, 300, 30, 30));
  root->view()->addSubview(item->customView);
  window->layoutIfNeeded();
  // The point (10, 10) lies on the button but clear of the badge, which starts at (15, 20), so the
  // tap tests the button alone. Touches are sent in window coordinates, hence the conversion.
  Point middle = item->customView->convertPointToView(Point{10, 10}, window.get());
  platform::ui::TouchSynthesizer touches(*window);

  struct Step {
    bool enabled;
    // The running total, not the taps of this step: 1, then still 1 while disabled, then 2 once
    // enabled again.
    int tapsAfter;
  };
  for (const Step& s : {Step{true, 1}, Step{false, 1}, Step{true, 2}}) {
    SCOPED_TRACE(s.enabled);
    item->setEnabled(s.enabled);
    EXPECT_EQ(item->isEnabled(), s.enabled);
    // The enabled state is readable in three places, the getter, the field and the button, and
    // they have to agree after every change.
    EXPECT_EQ(item->enabled, s.enabled);
    EXPECT_EQ(item->badgedButton()->isEnabled(), s.enabled);
    touches.tap(middle);
    // Lets work queued by the tap finish before the count is read; otherwise a late action could
    // be missed or counted in the next step.
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(taps, s.tapsAfter);
  }
}

// ---- collection views ----

class Items : public platform::ui::CollectionViewDataSource {
 public:
  explicit Items(int count) : count_(count) {}
  // The section is ignored, so each section a collection view asks about has the same number of
  // items.
  int collectionViewNumberOfItemsInSection(CollectionView&, int) override { return count_; }
  std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(
      CollectionView&,
      const IndexPath&) override {
    return std::make_shared<CollectionViewCell>();
  }

 private:
  int count_;
};

// Gives a copy of the first cell attributes with this row, passing over headers and other kinds,
// or nothing if the row is absent. The section is not compared, so with several sections the first
// match wins.
std::optional<CollectionViewLayoutAttributes> find(
    const std::vector<CollectionViewLayoutAttributes>& all,
    int row) {
  for (const auto& a : all)
    if (a.category == platform::ui::CollectionElementCategory::Cell && a.indexPath.row == row)
      return a;
  return std::nullopt;
}

// Items of 40 x 40 in one column at x 40, the first centred at (60, 300).
struct StackFixture {
  std::shared_ptr<Items> items = std::make_shared<Items>(3);
  std::shared_ptr<VXStackLayout> layout = std::make_shared<VXStackLayout>();
  std::shared_ptr<CollectionView> cv;
  StackFixture() {
    layout->setItemSize(Size{40, 40});
    layout->setMinimumLineSpacing(10);
    // The side insets leave 320 - 40 - 240 = 40 points, room for one item per line. The first
    // centre is then (40 + 20, 280 + 20) = (60, 300), and each further row is 40 + 10 = 50 lower.
    layout->setSectionInset(EdgeInsets{280, 40, 0, 240});
    cv = std::make_shared<CollectionView>(Rect(0, 0, 320, 480), layout);
    cv->setDataSource(items);
    // The tests ask the layout directly, so it is prepared by hand, and only after the data source
    // is set, since the item count comes from there.
    layout->prepareLayout();
  }
};

TEST_F(LayoutsTest, StackPullsCentresTowardsTheStackCentre) {
  StackFixture f;
  // A factor of 1 leaves items where the flow layout puts them, which confirms the starting
  // centres that the later numbers are worked from.
  f.layout->setStackFactor(1);
  auto flow = f.layout->layoutAttributesForElementsInRect(Rect(0, 0, 320, 480));
  ASSERT_TRUE(find(flow, 0));
  ASSERT_EQ(centreOf(find(flow, 0)->frame), (Point{60, 300}));
  ASSERT_EQ(centreOf(find(flow, 1)->frame), (Point{60, 350}));

  f.layout->setStackFactor(0.5);
  // Each centre becomes stack centre + factor x (flow centre - stack centre). Row 0 goes to (160 -
  // 50, 100 + 100) = (110, 200), and row 1 to y = 100 + 0.5 x 250 = 225.
  f.layout->setStackCenter(Point{160, 100});
  struct Case {
    unsigned long top;
    int row;
    Point centre;
    double alpha;
    int z;
  };
  // Changing the top index moves nothing; it only gives that row full alpha and z-index 1. The
  // other rows have an alpha equal to the factor, 0.5 here, and z-index 0.
  for (const Case& c : {Case{2, 0, {110, 200}, 0.5, 0}, Case{2, 1, {110, 225}, 0.5, 0},
                        Case{0, 0, {110, 200}, 1, 1}, Case{0, 1, {110, 225}, 0.5, 0}}) {
    SCOPED_TRACE(testing::Message() << "top " << c.top << " row " << c.row);
    f.layout->setIndexOfTopElement(c.top);
    auto a = find(f.layout->layoutAttributesForElementsInRect(Rect(0, 0, 320, 480)), c.row);
    ASSERT_TRUE(a);
    EXPECT_EQ(centreOf(a->frame), c.centre);
    // Items are moved, not scaled, so the size stays that of the flow layout.
    EXPECT_EQ(a->frame.size, (Size{40, 40}));
    EXPECT_DOUBLE_EQ(a->alpha, c.alpha);
    EXPECT_EQ(a->zIndex, c.z);
  }
}

TEST_F(LayoutsTest, StackFactorZeroPilesEverythingOnTheCentre) {
  StackFixture f;
  f.layout->setStackFactor(0);
  f.layout->setStackCenter(Point{160, 100});
  f.layout->setIndexOfTopElement(1);
  auto all = f.layout->layoutAttributesForElementsInRect(Rect(0, 0, 320, 480));
  // The items under the top one are still reported although their alpha is 0; they are hidden by
  // transparency, not left out.
  ASSERT_EQ(all.size(), 3u);
  for (const auto& a : all) {
    EXPECT_EQ(centreOf(a.frame), (Point{160, 100}));
    EXPECT_DOUBLE_EQ(a.alpha, a.indexPath.row == 1 ? 1 : 0);
  }
  EXPECT_DOUBLE_EQ(f.layout->stackFactor(), 0);
  EXPECT_EQ(f.layout->stackCenter(), (Point{160, 100}));
  EXPECT_EQ(f.layout->indexOfTopElement(), 1u);
}

TEST_F(LayoutsTest, StackContentSizeIsAtLeastTheBounds) {
  struct Case {
    Size item;
    int count;
    Size expected;
  };
  // The taller of content and bounds wins: one item of 200 is raised to the 480 of the view, while
  // three of 300 keep their 900.
  for (const Case& c : {Case{{320, 200}, 1, {320, 480}}, Case{{320, 300}, 3, {320, 900}}}) {
    SCOPED_TRACE(c.count);
    auto layout = std::make_shared<VXStackLayout>();
    layout->setItemSize(c.item);
    // Spacing is cleared so the flow height is exactly item height x count; the default line
    // spacing of 10 would make the three-item case 920.
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    auto items = std::make_shared<Items>(c.count);
    auto cv = std::make_shared<CollectionView>(Rect(0, 0, 320, 480), layout);
    cv->setDataSource(items);
    layout->prepareLayout();
    // The qualified name bypasses the override and reads the plain flow size, which shows that the
    // minimum height comes from the stack layout itself.
    EXPECT_EQ(layout->CollectionViewFlowLayout::collectionViewContentSize(),
              (Size{c.item.width, c.item.height * c.count}));
    EXPECT_EQ(layout->collectionViewContentSize(), c.expected);
  }
}

// Most answers include the row or section they were asked about, so a lookup that passes the wrong
// index gives a wrong number. For section 1 the header is {7, 8 + 1} = {7, 9}.
class AnsweringDelegate : public CollectionViewDelegateFlowLayout {
 public:
  std::optional<Size> collectionViewLayoutSizeForItemAtIndexPath(CollectionView&,
                                                                 CollectionViewLayout&,
                                                                 const IndexPath& p) override {
    return Size{11, 12.0 + p.row};
  }
  std::optional<EdgeInsets> collectionViewLayoutInsetForSectionAtIndex(CollectionView&,
                                                                       CollectionViewLayout&,
                                                                       int s) override {
    return EdgeInsets{1.0 + s, 2, 3, 4};
  }
  std::optional<double> collectionViewLayoutMinimumLineSpacingForSectionAtIndex(
      CollectionView&,
      CollectionViewLayout&,
      int s) override {
    return 5.0 + s;
  }
  std::optional<double> collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(
      CollectionView&,
      CollectionViewLayout&,
      int s) override {
    return 6.0 + s;
  }
  std::optional<Size> collectionViewLayoutReferenceSizeForHeaderInSection(CollectionView&,
                                                                          CollectionViewLayout&,
                                                                          int s) override {
    return Size{7, 8.0 + s};
  }
  std::optional<Size> collectionViewLayoutReferenceSizeForFooterInSection(CollectionView&,
                                                                          CollectionViewLayout&,
                                                                          int s) override {
    return Size{9, 10.0 + s};
  }
};

// A flow delegate that overrides nothing, for the path where the delegate can be asked but has no
// answer.
class SilentDelegate : public CollectionViewDelegateFlowLayout {};
// A delegate of the general kind, which the lookups must not treat as a flow delegate.
class PlainDelegate : public platform::ui::CollectionViewDelegate {};

// A default value stands for the case where neither delegate nor layout supplies anything: both
// spacings are then 0.
struct Metrics {
  Size item;
  Size header;
  Size footer;
  EdgeInsets inset;
  double line = 0;
  double interitem = 0;
};

// Asks for item 1 of section 0, but for section 1 everywhere else. The answering delegate
// therefore gives an item of {11, 12 + 1} = {11, 13}.
Metrics lookUp(CollectionView& cv) {
  return Metrics{sizeForItemAtIndexPath(cv, IndexPath::forItem(1, 0)),
                 referenceSizeForHeaderInSection(cv, 1),
                 referenceSizeForFooterInSection(cv, 1),
                 insetForSectionAtIndex(cv, 1),
                 minimumLineSpacingForSectionAtIndex(cv, 1),
                 minimumInteritemSpacingForSectionAtIndex(cv, 1)};
}

TEST_F(LayoutsTest, FlowLayoutLookups) {
  auto flow = std::make_shared<CollectionViewFlowLayout>();
  // The numbers 30 to 41 are all different, so a lookup that reads the wrong property cannot pass
  // by chance.
  flow->setItemSize(Size{30, 31});
  flow->setHeaderReferenceSize(Size{32, 33});
  flow->setFooterReferenceSize(Size{34, 35});
  flow->setSectionInset(EdgeInsets{36, 37, 38, 39});
  flow->setMinimumLineSpacing(40);
  flow->setMinimumInteritemSpacing(41);
  // Only the item size is set; the other expected values in its case are the layout's defaults,
  // with both spacings at 10.
  auto stack = std::make_shared<VXStackLayout>();
  stack->setItemSize(Size{30, 31});
  auto other = std::make_shared<CollectionViewLayout>();

  auto answering = std::make_shared<AnsweringDelegate>();
  auto silent = std::make_shared<SilentDelegate>();
  auto plain = std::make_shared<PlainDelegate>();

  const Metrics asked{{11, 13}, {7, 9}, {9, 11}, {2, 2, 3, 4}, 6, 7};
  const Metrics ownFlow{{30, 31}, {32, 33}, {34, 35}, {36, 37, 38, 39}, 40, 41};
  struct Case {
    const char* name;
    std::shared_ptr<CollectionViewLayout> layout;
    std::shared_ptr<platform::ui::CollectionViewDelegate> delegate;
    bool isFlow;
    bool isFlowDelegate;
    Metrics expected;
  };
  // The cases spell out the order of precedence: a delegate's answer first, then the flow layout's
  // own property, then an empty value. The delegate is asked even when the layout is not a flow
  // layout.
  for (const Case& c : {
           Case{"flow, answering", flow, answering, true, true, asked},
           Case{"flow, silent", flow, silent, true, true, ownFlow},
           Case{"flow, plain delegate", flow, plain, true, false, ownFlow},
           Case{"flow, no delegate", flow, nullptr, true, false, ownFlow},
           Case{"stack, no delegate", stack, nullptr, true, false,
                Metrics{{30, 31}, {}, {}, {}, 10, 10}},
           Case{"other, answering", other, answering, false, true, asked},
           Case{"other, silent", other, silent, false, true, Metrics{}},
           Case{"other, no delegate", other, nullptr, false, false, Metrics{}},
       }) {
    SCOPED_TRACE(c.name);
    CollectionView cv(Rect(0, 0, 320, 480), c.layout);
    cv.setDelegate(c.delegate);
    EXPECT_EQ(collectionViewFlowLayout(cv) != nullptr, c.isFlow);
    EXPECT_EQ(delegateFlowLayout(cv) != nullptr, c.isFlowDelegate);
    Metrics m = lookUp(cv);
    EXPECT_EQ(m.item, c.expected.item);
    EXPECT_EQ(m.header, c.expected.header);
    EXPECT_EQ(m.footer, c.expected.footer);
    EXPECT_EQ(m.inset, c.expected.inset);
    EXPECT_DOUBLE_EQ(m.line, c.expected.line);
    EXPECT_DOUBLE_EQ(m.interitem, c.expected.interitem);
  }
}

// ---- separator and backgrounds ----

TEST_F(LayoutsTest, SeparatorBecomesOneDevicePixel) {
  auto& screen = platform::ui::Screen::mainScreen();
  // The scale belongs to the shared main screen, so the old value is kept and set again at the
  // end. The loop uses only EXPECT checks, because a failing ASSERT would return early and leave
  // the changed scale for later tests.
  const double before = screen.scale();
  for (double scale : {2.0, 3.0, 1.0}) {
    SCOPED_TRACE(scale);
    screen.setScale(scale);
    VXSeparatorReusableView view(Rect(0, 0, 320, 44));
    auto separator = std::make_shared<platform::ui::View>(Rect(15, 43, 290, 1));
    view.addSubview(separator);
    // Handing over the separator resizes it at once, with no layout pass. At scale 2 it goes from
    // y 43, height 1, to y 42.5, height 0.5, so its bottom edge sits at 43.
    view.setSeparatorView(separator);
    EXPECT_EQ(view.separatorView(), separator);
    const double p = 1 / scale;
    Rect f = separator->frame();
    EXPECT_DOUBLE_EQ(f.origin.x, 15);
    // A third of a point has no exact binary form, so the values that depend on the scale are
    // compared with a small tolerance.
    EXPECT_NEAR(f.origin.y, 43 - p, 1e-9);
    EXPECT_DOUBLE_EQ(f.size.width, 290);
    EXPECT_NEAR(f.size.height, p, 1e-9);
  }
  screen.setScale(before);
}

TEST_F(LayoutsTest, BoxBackgroundIsTheStretchedBoxAsAPattern) {
  auto box = Image::imageNamed("box_stretch");
  ASSERT_NE(box, nullptr);
  platform::ui::View view(Rect(20, 30, 100, 60));
  addBoxBackground(view);
  auto colour = view.backgroundColor();
  ASSERT_TRUE(colour.has_value());
  auto pattern = colour->pattern();
  ASSERT_NE(pattern, nullptr);
  EXPECT_EQ(pattern->size(), (Size{100, 60}));
  // The pattern is drawn at scale 1, one pixel per point, so a 100 x 60 view gives 100 x 60
  // pixels. The view's origin plays no part.
  EXPECT_DOUBLE_EQ(pattern->scale(), 1);
  EXPECT_EQ(pattern->pixelWidth(), 100);
  EXPECT_EQ(pattern->pixelHeight(), 60);

  addPictureBackground(view);
  // Compares with the pattern held from before, so a new image of the same size would not pass.
  EXPECT_EQ(view.backgroundColor()->pattern(), pattern);
}

}  // namespace
