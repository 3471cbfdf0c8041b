/*
 * Drives a collection view in a 320 by 480 window through its flow layout, scrolling, batch
 * updates, decorations and taps. One object serves as data source and delegate: tests change its
 * counts and sizes, have the view reload or update, then compare frames, visible cells and the
 * calls it logged. The view keeps its own idea of the counts, so a change in the data has to be
 * followed by a reload or matched by batch edits. Completion handlers and touches are followed up
 * by draining the run loop.
 */
#include "platform/ui/lists/collection_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui {
namespace {

// Counts hold one entry per section, so their length is the number of sections. The log records
// cell requests and selections in the order they arrive.
struct Items : CollectionViewDataSource, CollectionViewDelegateFlowLayout {
  std::vector<int> counts{5};
  std::map<IndexPath, Size> sizes;
  std::vector<std::string> log;

  int numberOfSectionsInCollectionView(CollectionView&) override {
    return static_cast<int>(counts.size());
  }
  int collectionViewNumberOfItemsInSection(CollectionView&, int s) override { return counts[s]; }
  std::shared_ptr<CollectionViewCell> collectionViewCellForItemAtIndexPath(
      CollectionView& cv,
      const IndexPath& p) override {
    log.push_back("cell " + p.description());
    return cv.dequeueReusableCellWithReuseIdentifierForIndexPath("Cell", p);
  }
  std::shared_ptr<CollectionReusableView>
  collectionViewViewForSupplementaryElementOfKindAtIndexPath(CollectionView& cv,
                                                             const std::string& kind,
                                                             const IndexPath& p) override {
    return cv.dequeueReusableSupplementaryViewOfKindWithReuseIdentifierForIndexPath(kind, "Head",
                                                                                    p);
  }
  std::optional<Size> collectionViewLayoutSizeForItemAtIndexPath(CollectionView&,
                                                                 CollectionViewLayout&,
                                                                 const IndexPath& p) override {
    auto it = sizes.find(p);
    // An item without an entry returns no size, which leaves it at the layout's general item size.
    return it == sizes.end() ? std::nullopt : std::optional<Size>(it->second);
  }
  void collectionViewDidSelectItemAtIndexPath(CollectionView&, const IndexPath& p) override {
    log.push_back("select " + p.description());
  }
};

struct CollectionViewTest : test::UiTest {
  std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 320, 480));
  std::shared_ptr<CollectionViewFlowLayout> flow = std::make_shared<CollectionViewFlowLayout>();
  std::shared_ptr<CollectionView> cv = std::make_shared<CollectionView>(Rect(0, 0, 320, 480), flow);
  std::shared_ptr<Items> items = std::make_shared<Items>();

  CollectionViewTest() {
    window->makeKeyAndVisible();
    window->addSubview(cv);
    // The identifiers registered here must match those the data source dequeues with, so
    // registration comes before the data source is set.
    cv->registerClassForCellWithReuseIdentifier<CollectionViewCell>("Cell");
    cv->registerClassForSupplementaryViewOfKind<CollectionReusableView>(
        kCollectionElementKindSectionHeader, "Head");
    cv->setDelegate(items);
    cv->setDataSource(items);
  }
  // An item without attributes gives the null rectangle, so a missing item shows up as a failed
  // comparison instead of a null dereference.
  Rect frameOf(int item, int section = 0) {
    auto a = cv->layoutAttributesForItemAtIndexPath(IndexPath::forItem(item, section));
    return a ? a->frame : Rect::null();
  }
};

TEST_F(CollectionViewTest, FlowLayoutPlacesItemsInLines) {
  struct Case {
    const char* name;
    std::function<void(CollectionViewFlowLayout&, Items&)> setUp;
    std::vector<std::pair<IndexPath, Rect>> expected;
    Size contentSize;
  };
  std::vector<Case> cases = {
      {"three 100-wide items fill a line evenly, the rest wrap",
       [](CollectionViewFlowLayout& f, Items& i) {
         // Three items leave 320 - 300 = 20 points, split into two gaps of 10. The last two leave
         // 120 in a single gap, so the fifth item starts at 220. The second line starts at 50 + 10
         // = 60.
         f.setItemSize(Size{100, 50});
         i.counts = {5};
       },
       {{IndexPath::forItem(0, 0), Rect(0, 0, 100, 50)},
        {IndexPath::forItem(1, 0), Rect(110, 0, 100, 50)},
        {IndexPath::forItem(2, 0), Rect(220, 0, 100, 50)},
        {IndexPath::forItem(3, 0), Rect(0, 60, 100, 50)},
        {IndexPath::forItem(4, 0), Rect(220, 60, 100, 50)}},
       Size{320, 110}},
      {"insets, header and a lone item centred",
       [](CollectionViewFlowLayout& f, Items& i) {
         f.setItemSize(Size{100, 50});
         // The insets are top, left, bottom, right. Section 0 is 40 + 10 + 50 + 30 = 130 tall, so
         // section 1's items start at 130 + 40 + 10 = 180. The lone item is centred in the 280
         // points between the side insets: 20 + (280 - 100) / 2 = 110.
         f.setSectionInset(EdgeInsets{10, 20, 30, 20});
         f.setHeaderReferenceSize(Size{0, 40});
         i.counts = {1, 2};
       },
       {{IndexPath::forItem(0, 0), Rect(110, 50, 100, 50)},
        {IndexPath::forItem(0, 1), Rect(20, 40 + 130 + 10, 100, 50)},
        {IndexPath::forItem(1, 1), Rect(200, 180, 100, 50)}},
       Size{320, 260}},
      {"sizes from the delegate; a line is as tall as its tallest item",
       [](CollectionViewFlowLayout& f, Items& i) {
         f.setItemSize(Size{150, 40});
         f.setMinimumLineSpacing(5);
         i.counts = {3};
         i.sizes[IndexPath::forItem(1, 0)] = Size{150, 80};
       },
       {{IndexPath::forItem(0, 0), Rect(0, 20, 150, 40)},
        {IndexPath::forItem(1, 0), Rect(170, 0, 150, 80)},
        {IndexPath::forItem(2, 0), Rect(85, 85, 150, 40)}},
       Size{320, 125}},
      {"horizontal scrolling fills columns",
       [](CollectionViewFlowLayout& f, Items& i) {
         // Lines now run downwards: two 200-tall items in 480 leave a gap of 80, so the second
         // starts at 280. The fifth item is alone in the third column and centred at (480 - 200) /
         // 2 = 140.
         f.setScrollDirection(CollectionViewScrollDirection::Horizontal);
         f.setItemSize(Size{100, 200});
         f.setMinimumLineSpacing(0);
         i.counts = {5};
       },
       {{IndexPath::forItem(0, 0), Rect(0, 0, 100, 200)},
        {IndexPath::forItem(1, 0), Rect(0, 280, 100, 200)},
        {IndexPath::forItem(2, 0), Rect(100, 0, 100, 200)},
        {IndexPath::forItem(4, 0), Rect(200, 140, 100, 200)}},
       Size{300, 480}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    *items = Items();
    // The reset just above assigns into the same object the collection view was given, so sizes
    // from an earlier case are gone while the view still asks the right source.
    c.setUp(*layout, *items);
    cv->setCollectionViewLayout(layout);
    cv->reloadData();
    for (auto& [p, r] : c.expected)
      EXPECT_EQ(frameOf(p.item(), p.section), r) << p.description();
    EXPECT_EQ(cv->contentSize(), c.contentSize);
  }
}

TEST_F(CollectionViewTest, OnlyVisibleItemsAreBuiltAndHeadersShow) {
  flow->setItemSize(Size{100, 100});
  flow->setHeaderReferenceSize(Size{0, 30});
  items->counts = {300};
  cv->reloadData();
  // 30 + 5 lines of 110 reach past 480: 15 items.
  EXPECT_EQ(cv->visibleCells().size(), 15u);
  EXPECT_TRUE(
      cv->visibleSupplementaryView(kCollectionElementKindSectionHeader, IndexPath::forItem(0, 0)));
  cv->scrollToItemAtIndexPath(IndexPath::forItem(150, 0), kCollectionViewScrollPositionTop, false);
  EXPECT_EQ(cv->contentOffset().y, 30 + 50 * 110);
  EXPECT_TRUE(cv->cellForItemAtIndexPath(IndexPath::forItem(150, 0)));
  EXPECT_FALSE(cv->cellForItemAtIndexPath(IndexPath::forItem(0, 0)));
  EXPECT_FALSE(
      cv->visibleSupplementaryView(kCollectionElementKindSectionHeader, IndexPath::forItem(0, 0)));
}

TEST_F(CollectionViewTest, BatchUpdatesCheckCountsAndComplete) {
  flow->setItemSize(Size{100, 100});
  items->counts = {4};
  cv->reloadData();
  // Kept to prove later that the insertion moves this very cell instead of building another.
  auto third = cv->cellForItemAtIndexPath(IndexPath::forItem(2, 0));
  std::vector<bool> done;
  Status st = cv->performBatchUpdates(
      [&] {
        // The data changes inside the block together with the edits that describe it: 4 items plus
        // 1 inserted make 5, and the new section brings its own single item.
        items->counts = {5, 1};
        cv->insertItemsAtIndexPaths({IndexPath::forItem(0, 0)});
        cv->insertSections({1});
      },
      [&](bool finished) { done.push_back(finished); });
  ASSERT_TRUE(st.ok());
  EXPECT_TRUE(done.empty());  // completion on the next turn
  test::drainRunLoop();
  EXPECT_EQ(done, (std::vector<bool>{true}));
  EXPECT_EQ(cv->cellForItemAtIndexPath(IndexPath::forItem(3, 0)), third);
  EXPECT_EQ(cv->numberOfItemsInSection(1), 1);

  // The data source is left untouched on purpose: deleting one of 5 items should leave 4, yet it
  // still reports 5. The mismatch comes back as an error, and the completion hears false before
  // the call returns, with no run loop turn between.
  st = cv->performBatchUpdates([&] { cv->deleteItemsAtIndexPaths({IndexPath::forItem(0, 0)}); },
                               [&](bool finished) { done.push_back(finished); });
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().domain, kListUpdateErrorDomain);
  EXPECT_EQ(done, (std::vector<bool>{true, false}));
  EXPECT_EQ(cv->visibleCells().size(), 6u);  // reloaded from the data source
}

class BadgeLayout : public CollectionViewFlowLayout {
 public:
  BadgeLayout() {
    registerDecorationView("badge", [] {
      auto v = std::make_shared<CollectionReusableView>();
      v->setBackgroundColor(Color::redColor());
      return v;
    });
  }
  int prepared = 0;
  void prepareLayout() override {
    // The flow layout's own preparation has to run as well, since the cells are still placed by
    // it; the counter only shows how often a pass happened.
    CollectionViewFlowLayout::prepareLayout();
    ++prepared;
  }
  std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(
      const Rect& rect) const override {
    auto out = CollectionViewFlowLayout::layoutAttributesForElementsInRect(rect);
    auto badge = CollectionViewLayoutAttributes::forDecoration("badge", IndexPath{0, 0});
    badge.frame = Rect(0, 0, 20, 20);
    badge.zIndex = 10;
    // The badge is reported only for areas it touches, just as the base layout is asked for the
    // elements of one area.
    if (badge.frame.intersects(rect))
      out.push_back(badge);
    return out;
  }
};

TEST_F(CollectionViewTest, SubclassedLayoutsAddDecorationsAboveCells) {
  auto layout = std::make_shared<BadgeLayout>();
  layout->setItemSize(Size{100, 100});
  cv->setCollectionViewLayout(layout);
  cv->layoutIfNeeded();
  EXPECT_EQ(layout->prepared, 1);
  auto decorations = cv->visibleDecorationViews();
  ASSERT_EQ(decorations.size(), 1u);
  EXPECT_EQ(decorations[0]->frame(), Rect(0, 0, 20, 20));
  EXPECT_EQ(cv->subviews().back(), decorations[0]);  // z-index 10 lies over the cells
  // Invalidating only marks the layout as stale; the count rises to 2 with the next layout pass.
  layout->invalidateLayout();
  cv->layoutIfNeeded();
  EXPECT_EQ(layout->prepared, 2);
}

TEST_F(CollectionViewTest, TapsSelectItems) {
  flow->setItemSize(Size{100, 100});
  cv->layoutIfNeeded();
  // The first layout has already logged its cell requests; clearing them lets the exact comparison
  // below also show that a tap requests no new cells.
  items->log.clear();
  TouchSynthesizer touch(*window);
  // Items are 100 wide with gaps of 10, so item 1 covers 110 to 210 across and the point falls
  // inside it.
  touch.tap(Point{150, 50});
  test::drainRunLoop();
  EXPECT_EQ(items->log, (std::vector<std::string>{"select {0, 1}"}));
  EXPECT_EQ(cv->indexPathsForSelectedItems(), (std::vector<IndexPath>{IndexPath::forItem(1, 0)}));
  EXPECT_TRUE(cv->cellForItemAtIndexPath(IndexPath::forItem(1, 0))->isSelected());
}

}  // namespace
}  // namespace platform::ui
