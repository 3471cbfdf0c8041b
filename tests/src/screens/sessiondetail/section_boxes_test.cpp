/*
 * Lays out collection views whose sections are given as width fractions and heights, and checks
 * the background box that the layout computes behind each section. BoxesSource answers as data
 * source and as flow delegate; listOf connects it to a view and lays the view out at once, so a
 * test can read sectionRects or query attributes straight away. Header and insets, where a test
 * needs them, must be set on the source before that call. The last two tests use a full page, once
 * for a picture comparison and once to see that it comes to rest.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/view_controller.h"
#include "src/screens/sessiondetail/vx_section_boxes.h"
#include "tests/src/screens/sessiondetail/sessiondetail_fixture.h"
#include "tests/support/idle_probe.h"

using platform::graphics::EdgeInsets;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::CollectionElementCategory;
using platform::ui::CollectionView;
using platform::ui::CollectionViewCell;
using platform::ui::CollectionViewLayout;
using platform::ui::IndexPath;

namespace kv::test {
namespace {

// Sections of items given as fractions of the width and heights.
struct BoxItem {
  // Relative to the collection view's full width, without insets: 0.25 in a 375 point list is
  // 93.75.
  double widthFraction;
  double height;
};
using BoxSections = std::vector<std::vector<BoxItem>>;

class BoxesSource : public platform::ui::CollectionViewDataSource,
                    public platform::ui::CollectionViewDelegateFlowLayout {
 public:
  BoxSections sections;
  // Used for section 0 alone, as are the insets below. While empty, and for the other sections,
  // the delegate answers nullopt and the layout's own values apply.
  std::optional<Size> header;
  std::optional<EdgeInsets> insets;

  int numberOfSectionsInCollectionView(CollectionView&) override {
    return static_cast<int>(sections.size());
  }
  int collectionViewNumberOfItemsInSection(CollectionView&, int s) override {
    return static_cast<int>(sections[s].size());
  }
  std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(
      CollectionView& cv,
      const IndexPath& p) override {
    // Needs a class registered under "cell", which both listOf and threeSectionPage do before they
    // set the data source.
    auto cell = cv.dequeueReusableCellWithReuseIdentifierForIndexPath("cell", p);
    // Clear cells let the boxes behind them show in the picture.
    cell->setBackgroundColor(platform::graphics::Color::clearColor());
    return cell;
  }
  std::optional<Size> collectionViewLayoutSizeForItemAtIndexPath(CollectionView& cv,
                                                                 CollectionViewLayout&,
                                                                 const IndexPath& p) override {
    // Read from the current bounds at each call, so the same sections can be laid out at several
    // widths.
    const auto& item = sections[p.section][p.row];
    return Size{cv.bounds().size.width * item.widthFraction, item.height};
  }
  std::optional<Size> collectionViewLayoutReferenceSizeForHeaderInSection(CollectionView&,
                                                                          CollectionViewLayout&,
                                                                          int s) override {
    return s == 0 ? header : std::nullopt;
  }
  std::optional<EdgeInsets> collectionViewLayoutInsetForSectionAtIndex(CollectionView&,
                                                                       CollectionViewLayout&,
                                                                       int s) override {
    return s == 0 ? insets : std::nullopt;
  }
};

class SectionBoxesTest : public SessionDetailTest {
 protected:
  // A layout passed in keeps its own insets. The default one has them zeroed, so that the first
  // box starts at the origin and its height is that of the rows alone.
  std::shared_ptr<CollectionView> listOf(
      const BoxSections& sections,
      double width = 375,
      std::shared_ptr<VXBackgroundBoxCollectionViewFlowLayout> layout = nullptr) {
    if (!layout) {
      layout = VXBackgroundBoxCollectionViewFlowLayout::init();
      layout->setSectionInset(EdgeInsets{});
    }
    source->sections = sections;
    auto cv = std::make_shared<CollectionView>(Rect(0, 0, width, 667), layout);
    cv->registerClassForCellWithReuseIdentifier<CollectionViewCell>("cell");
    cv->setDataSource(source);
    cv->setDelegate(source);
    // The layout pass fills the section rectangles, and callers read them as soon as this returns.
    cv->layoutIfNeeded();
    return cv;
  }
  // Owned by the fixture, so it outlives the lists made in a test and can be prepared before
  // listOf is called.
  std::shared_ptr<BoxesSource> source = std::make_shared<BoxesSource>();
};

TEST_F(SectionBoxesTest, BoxHeightsFollowTheRows) {
  // Three of these have to share one row despite rounding in the division; if the third item
  // wrapped, the box would be a row too high.
  const double third = 1.0 / 3;
  struct Case {
    const char* name;
    double width;
    std::vector<BoxItem> items;
    double height;
  };
  // A row is as high as its tallest item, and the box is the sum of its rows. Full, full, two
  // halves, full gives 75 + 90 + 75 + 170 = 410, and the thirds of 80, 60 and 75 give 80.
  // Fractions are dropped row by row: 44.6 twice gives 44 + 44 = 88, not 89.
  const Case cases[] = {
      {"three full rows", 375, {{1, 75}, {1, 90}, {1, 170}}, 335},
      {"four quarters", 375, {{0.25, 75}, {0.25, 75}, {0.25, 75}, {0.25, 75}}, 75},
      {"full, full, two halves, full",
       375,
       {{1, 75}, {1, 90}, {0.5, 75}, {0.5, 75}, {1, 170}},
       410},
      {"no items", 375, {}, 0},
      // Packing by hand counted three rows here and two on the wider screen.
      {"six thirds",
       375,
       {{third, 75}, {third, 75}, {third, 75}, {third, 75}, {third, 75}, {third, 75}},
       150},
      {"three thirds, 428 pt", 428, {{third, 75}, {third, 75}, {third, 75}}, 75},
      {"three thirds, 320 pt", 320, {{third, 80}, {third, 60}, {third, 75}}, 80},
      {"fractional heights", 375, {{1, 44.6}, {1, 44.6}}, 88},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto cv = listOf({c.items}, c.width);
    auto layout = std::dynamic_pointer_cast<VXBackgroundBoxCollectionViewFlowLayout>(
        cv->collectionViewLayout());
    // A section without items still has an entry, with height 0, so a lookup by section number
    // finds one.
    ASSERT_EQ(layout->sectionRects().count(0), 1u);
    EXPECT_EQ(layout->sectionRects().at(0), Rect(0, 0, c.width, c.height));
  }
}

TEST_F(SectionBoxesTest, HeaderAndInsetPlaceTheFirstBox) {
  source->header = Size{375, 221};
  source->insets = EdgeInsets{6, 0, 4, 0};
  auto layout = VXBackgroundBoxCollectionViewFlowLayout::init();
  layout->setSectionInset(EdgeInsets{3, 10, 3, 12});
  auto cv = listOf({{{0.5, 75}}, {{0.45, 40}, {0.45, 40}}}, 375, layout);
  const auto& boxes = layout->sectionRects();
  // The top is the header's 221 plus the delegate's inset of 6. The sides come from the layout's
  // own insets, not the delegate's zeros: x is 10 and the width is 375 - 10 - 12 = 353. The insets
  // lie outside the box.
  EXPECT_EQ(boxes.at(0), Rect(10, 227, 353, 75));
  // Section 1: no header of its own, the layout's insets.
  EXPECT_EQ(boxes.at(1), Rect(10, 227 + 75 + 4 + 3, 353, 40));
}

// Boxes exist for vertical scrolling alone; here both the rectangles and a direct request for a
// decoration view come back empty.
TEST_F(SectionBoxesTest, HorizontalLayoutHasNoBoxes) {
  auto layout = VXBackgroundBoxCollectionViewFlowLayout::init();
  layout->setScrollDirection(platform::ui::CollectionViewScrollDirection::Horizontal);
  listOf({{{0.5, 75}}}, 375, layout);
  EXPECT_TRUE(layout->sectionRects().empty());
  EXPECT_FALSE(layout->layoutAttributesForDecorationViewOfKindAtIndexPath("x", IndexPath{0, 0}));
}

TEST_F(SectionBoxesTest, QueriesAnswerBoxesBehindAndContentInFront) {
  auto cv = listOf({{{1, 100}}, {{1, 100}}, {{1, 100}}});
  auto layout = std::dynamic_pointer_cast<VXBackgroundBoxCollectionViewFlowLayout>(
      cv->collectionViewLayout());
  // A rectangle over section 1 only misses the boxes of 0 and 2.
  auto attributes = layout->layoutAttributesForElementsInRect(Rect(0, 120, 375, 60));
  std::vector<int> boxSections;
  int cells = 0;
  for (const auto& a : attributes) {
    // Boxes have z index 0 and the content 1, which keeps the background behind the cells whatever
    // order the attributes arrive in.
    if (a.category == CollectionElementCategory::DecorationView) {
      EXPECT_EQ(a.kind, "VXCollectionViewSectionBackground");
      EXPECT_EQ(a.zIndex, 0);
      EXPECT_EQ(a.indexPath.row, 0);
      boxSections.push_back(a.indexPath.section);
    } else {
      EXPECT_EQ(a.zIndex, 1);
      ++cells;
    }
  }
  EXPECT_EQ(boxSections, std::vector<int>{1});
  EXPECT_EQ(cells, 1);
  EXPECT_EQ(layout->layoutAttributesForItemAtIndexPath(IndexPath{2, 0})->zIndex, 1);
  // The section alone decides: the unknown kind and row 3 are ignored, and the answer carries the
  // layout's own kind and the box of section 2. A section past the end gives nothing.
  auto box = layout->layoutAttributesForDecorationViewOfKindAtIndexPath("other", IndexPath{2, 3});
  ASSERT_TRUE(box);
  EXPECT_EQ(box->kind, "VXCollectionViewSectionBackground");
  EXPECT_EQ(box->frame, Rect(0, 200, 375, 100));
  EXPECT_FALSE(layout->layoutAttributesForDecorationViewOfKindAtIndexPath("x", IndexPath{3, 0}));
}

// The two ways of making the layout start with different insets: init takes half the sheet's
// minimum padding above and below, while initWithCoder uses a fixed 50 and 5.
TEST_F(SectionBoxesTest, InitialisersSetTheirInsets) {
  auto made = VXBackgroundBoxCollectionViewFlowLayout::init();
  const double padding = VXStyleSheet::globalStyleSheet()->minimumPadding().value_or(0);
  EXPECT_EQ(made->sectionInset(), (EdgeInsets{padding / 2, 0, padding / 2, 0}));
  EXPECT_EQ(made->minimumLineSpacing(), 0);
  EXPECT_EQ(made->minimumInteritemSpacing(), 0);
  auto coded = VXBackgroundBoxCollectionViewFlowLayout::initWithCoder();
  EXPECT_EQ(coded->sectionInset(), (EdgeInsets{50, 0, 5, 0}));
  auto view = coded->makeDecorationView("VXCollectionViewSectionBackground");
  auto background = std::dynamic_pointer_cast<VXCollectionViewSectionBackground>(view);
  ASSERT_TRUE(background);
  EXPECT_TRUE(background->topSeparator()->disableOriginAdjustment());
  EXPECT_FALSE(background->bottomSpeparator()->disableOriginAdjustment());
}

TEST_F(SectionBoxesTest, ParallaxHeaderIsClearAndTouchable) {
  VXParallaxCollectionViewHeader header(Rect(0, 0, 375, 180));
  EXPECT_EQ(header.backgroundColor(), platform::graphics::Color::clearColor());
  EXPECT_TRUE(header.isUserInteractionEnabled());
  EXPECT_TRUE(header.isOpaque());
}

// Three sections on the page background, as the after-session screen shows them.
std::shared_ptr<CollectionView> threeSectionPage(const std::shared_ptr<BoxesSource>& source) {
  // Unlike listOf, this keeps the insets that init sets, so the boxes stand apart as on a page,
  // and it leaves the layout pass to the caller.
  auto layout = VXBackgroundBoxCollectionViewFlowLayout::init();
  source->sections = {{{1.0 / 3, 75}, {1.0 / 3, 75}, {1.0 / 3, 75}},
                      {{1, 45}, {1, 45}},
                      {{0.5, 60}, {0.5, 60}, {1, 45}}};
  auto cv = std::make_shared<CollectionView>(Rect(0, 0, 375, 420), layout);
  cv->setBackgroundColor(VXStyleSheet::globalStyleSheet()->bgColorGrey());
  cv->registerClassForCellWithReuseIdentifier<CollectionViewCell>("cell");
  cv->setDataSource(source);
  cv->setDelegate(source);
  return cv;
}

TEST_F(SectionBoxesTest, BoxesBehindThreeSectionsLookRight) {
  auto cv = threeSectionPage(source);
  cv->layoutIfNeeded();
  // One box for each section, counted before the comparison so that a missing box is reported as
  // such.
  EXPECT_EQ(cv->visibleDecorationViews().size(), 3u);
  EXPECT_TRUE(matchesDetailReference(*cv, "boxes_three_sections"));
}

TEST_F(SectionBoxesTest, PageOfBoxesSettles) {
  auto controller = std::make_shared<platform::ui::ViewController>();
  show(controller);
  controller->view()->addSubview(threeSectionPage(source));
  expectSettles(clock, *window, 6);
}

}  // namespace
}  // namespace kv::test
