#include "src/uikit/views/vx_expand_collection_view_cell.h"

#include <gtest/gtest.h>

#include "src/uikit/views/vx_small_views.h"
#include "tests/src/uikit/uikit_test_util.h"

namespace {

using platform::graphics::Bitmap;
using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;

std::shared_ptr<const Image> dot(uint32_t argb) {
  Bitmap b(40, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      b.setPixel(x, y, argb);
  return Image::withBitmap(b, 2);
}

// The owning screen: widens the cell on a tap, narrows it when told the choice.
struct Screen : VXExpandCollectionViewCellDelegate, platform::ui::CollectionViewDelegate {
  std::vector<long> reported;
  std::weak_ptr<VXExpandCollectionViewCell> cell;
  Rect collapsed, expanded;
  int cellTaps = 0;
  void collectionViewCellDidSelectPosition(VXExpandCollectionViewCell& c, long position) override {
    reported.push_back(position);
    c.setFrame(collapsed);
  }
  void collectionViewDidSelectItemAtIndexPath(platform::ui::CollectionView&,
                                              const platform::ui::IndexPath&) override {
    ++cellTaps;
    if (auto c = cell.lock())
      c->setFrame(expanded);
  }
};

class ExpandCellTest : public kv::test::UikitTest {
 protected:
  void SetUp() override {
    UikitTest::SetUp();
    for (uint32_t c : {0xffd03020u, 0xff30a040u, 0xff2060d0u, 0xfff0c020u, 0xff808080u})
      images.push_back({dot(c), dot(c | 0x00101010u)});
    screen->collapsed = Rect(100, 0, 64, 50);
    screen->expanded = Rect(0, 0, 320, 50);
    auto root = std::make_shared<platform::ui::ViewController>();
    show(root);
    cell = std::make_shared<VXExpandCollectionViewCell>(screen->collapsed);
    screen->cell = cell;
    cell->setDelegate(screen);
    root->view()->addSubview(cell);
  }
  void tapOption(long position) {
    auto b = cell->options()[size_t(position)];
    Point p = b->convertPointToView(Point{b->bounds().midX(), b->bounds().midY()}, nullptr);
    platform::ui::TouchSynthesizer(*window).tap(p);
  }
  // Expands, lets the pictures settle.
  void expand(Rect to) {
    cell->setFrame(to);
    window->layoutIfNeeded();
    settle();
  }
  size_t optionsShown() const {
    size_t n = 0;
    for (auto& b : cell->options())
      n += b->superview() == cell.get();
    return n;
  }

  std::vector<VXExpandCollectionViewCell::ImagePair> images;
  std::shared_ptr<Screen> screen = std::make_shared<Screen>();
  std::shared_ptr<VXExpandCollectionViewCell> cell;
};

// Five pictures, no choice: the middle one shows unselected; expanding springs the
// others into a row; picking the middle one reports 2, picking it again in a
// later expansion clears the choice.
TEST_F(ExpandCellTest, TheExpansionSequence) {
  cell->setSeperatorColor(Color::lightGrayColor());
  cell->setImages(images, -1);
  EXPECT_EQ(cell->selectedPosition(), 2);
  EXPECT_TRUE(cell->initialSelectionIsEmpty());
  EXPECT_FALSE(cell->isPositionSelected(2));
  EXPECT_EQ(optionsShown(), 1u);
  EXPECT_EQ(cell->deltaCenterPoint(), (Point{132, 25}));
  EXPECT_EQ(cell->initCenterPoint(), (Point{32, 25}));

  cell->setFrame(screen->expanded);
  window->layoutIfNeeded();
  // The chosen picture first moves from where it was on screen to its slot.
  auto chosen = cell->options()[2];
  EXPECT_TRUE(cell->animationMode());
  EXPECT_FALSE(cell->isExpanded());
  auto shownX = [&] {
    return platform::ui::valueOr<Point>(chosen->layer()->presentationValueForKey("position"), {}).x;
  };
  EXPECT_EQ(chosen->center(), (Point{160, 25}));
  EXPECT_NEAR(shownX(), 132, 1e-9);
  EXPECT_EQ(cell->seperatorView(), nullptr);
  clock.advance(0.2);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_GT(shownX(), 132);
  EXPECT_LT(shownX(), 160);
  EXPECT_FALSE(cell->isExpanded()) << "the row springs out after the move";
  settle();
  EXPECT_TRUE(cell->isExpanded());
  EXPECT_TRUE(cell->animationMode());
  EXPECT_EQ(optionsShown(), 5u);
  EXPECT_FALSE(cell->animator()->isRunning()) << "the row came to rest";
  const double slots[] = {32, 96, 160, 224, 288};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(cell->coordinates()[i].x, slots[i], 1e-9);
    EXPECT_NEAR(cell->options()[i]->center().x, slots[i], 1.0) << i;
    EXPECT_NEAR(cell->options()[i]->center().y, 25, 1.0) << i;
  }
  // Laid out again while expanded: nothing moves.
  Point before = cell->options()[0]->center();
  cell->setNeedsLayout();
  window->layoutIfNeeded();
  EXPECT_EQ(cell->options()[0]->center(), before);

  tapOption(2);
  settle();
  EXPECT_EQ(screen->reported, (std::vector<long>{2}));
  EXPECT_TRUE(cell->isPositionSelected(2));
  EXPECT_FALSE(cell->isExpanded());
  EXPECT_FALSE(cell->animationMode());
  EXPECT_EQ(optionsShown(), 1u);
  EXPECT_EQ(chosen->center(), cell->initCenterPoint());
  ASSERT_TRUE(cell->seperatorView());
  EXPECT_EQ(cell->seperatorView()->frame(), Rect(63, 10, 1, 30));

  // A second expansion, narrower: slots for the new width; the same picture again clears it.
  screen->expanded = Rect(0, 0, 250, 50);
  expand(screen->expanded);
  EXPECT_NEAR(cell->coordinates()[4].x, 225, 1e-9);
  EXPECT_NEAR(cell->options()[4]->center().x, 225, 1.0);
  tapOption(2);
  settle();
  EXPECT_EQ(screen->reported, (std::vector<long>{2, -1}));
  EXPECT_FALSE(cell->isPositionSelected(2));
}

// Another picture is picked; a non-deselectable cell reports its choice again.
TEST_F(ExpandCellTest, PickingAnotherPictureAndNonDeselectableCells) {
  cell->setImages(images, 1);
  EXPECT_TRUE(cell->isPositionSelected(1));
  EXPECT_EQ(cell->deltaCenterPoint(), (Point{132, 25}));
  expand(screen->expanded);
  tapOption(4);
  settle();
  EXPECT_EQ(screen->reported, (std::vector<long>{4}));
  EXPECT_FALSE(cell->isPositionSelected(1));
  EXPECT_TRUE(cell->isPositionSelected(4));
  EXPECT_TRUE(cell->isDeselected());
  cell->setDeselectable(false);
  expand(screen->expanded);
  tapOption(4);
  settle();
  EXPECT_EQ(screen->reported, (std::vector<long>{4, 4}));
  EXPECT_EQ(cell->seperatorView(), nullptr) << "no colour, no separator";
}

// In a collection view, a tap on the collapsed cell selects the item; the screen
// widens the cell and it expands.
TEST_F(ExpandCellTest, ATapOnTheCollapsedCellSelectsTheItem) {
  struct Source : platform::ui::CollectionViewDataSource {
    std::shared_ptr<VXExpandCollectionViewCell> cell;
    int collectionViewNumberOfItemsInSection(platform::ui::CollectionView&, int) override {
      return 1;
    }
    std::shared_ptr<platform::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
        platform::ui::CollectionView&,
        const platform::ui::IndexPath&) override {
      return cell;
    }
  };
  auto layout = std::make_shared<platform::ui::CollectionViewFlowLayout>();
  layout->setItemSize({64, 50});
  auto cv = std::make_shared<platform::ui::CollectionView>(Rect(0, 100, 320, 60), layout);
  auto source = std::make_shared<Source>();
  auto grid = std::make_shared<VXExpandCollectionViewCell>(Rect(0, 0, 64, 50));
  source->cell = grid;
  cv->setDataSource(source);
  cv->setDelegate(screen);
  window->rootViewController()->view()->addSubview(cv);
  window->layoutIfNeeded();
  ASSERT_EQ(grid->superview() != nullptr, true);
  grid->setImages(images, 0);
  cell = grid;
  screen->cell = grid;
  screen->expanded = Rect(0, grid->frame().minY(), 320, 50);
  tapOption(0);
  settle();
  EXPECT_EQ(screen->cellTaps, 1);
  EXPECT_TRUE(grid->isExpanded());
}

// The cell holds its delegate weakly; a refill and reuse leave no old pictures.
TEST_F(ExpandCellTest, WeakDelegateReuseAndBadInput) {
  std::weak_ptr<Screen> weak = screen;
  screen.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(cell->delegate(), nullptr);
  cell->setImages(images, 3);
  cell->setImages(images, 9);  // outside the pictures: no choice, the middle one
  EXPECT_EQ(cell->selectedPosition(), 2);
  EXPECT_TRUE(cell->initialSelectionIsEmpty());
  EXPECT_EQ(optionsShown(), 1u);
  cell->prepareForReuse();
  EXPECT_EQ(optionsShown(), 0u);
  cell->setImages({}, -1);
  EXPECT_TRUE(cell->isDeselected());
  cell->setFrame(Rect(0, 0, 320, 50));
  window->layoutIfNeeded();  // nothing to expand
  EXPECT_FALSE(cell->isExpanded());
  cell->setImages({{dot(0xff000000u)}}, 0);  // a pair missing its selected picture
  EXPECT_EQ(optionsShown(), 1u);
}

}  // namespace
