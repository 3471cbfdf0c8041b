/*
 * Drives a table view in editing mode and checks its controls, row dragging, row animations,
 * height estimates and cell highlighting. One object is both data source and delegate: the tests
 * fill its fields, act on the table through taps, drags or direct calls, then compare its log and
 * the texts on screen. Its string vector is the model, and it changes before the table is told of
 * an insert or delete, so that the counts the table reads back fit the update. Animations follow
 * the test clock, so a test advances time before it checks where rows came to rest.
 */
#include "platform/ui/lists/table_view.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/ui/layer.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui {
namespace {

// The index sets and the height map are keyed by row number alone, so they describe places and not
// particular rows: after a delete, the next row inherits the setting of the place it moves into.
struct Editable : TableViewDataSource, TableViewDelegate {
  std::vector<std::string> rows;
  std::set<int> movable;
  std::set<int> inserting;  // rows with the plus control
  // While empty, the delegate accepts whatever place the drag proposes.
  std::optional<IndexPath> redirect;
  std::vector<std::string> log;
  std::map<int, double> heights;
  // Counts questions, not answers: a row without an entry in heights still adds one.
  int heightAsks = 0;

  int tableViewNumberOfRowsInSection(TableView&, int) override {
    return static_cast<int>(rows.size());
  }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& t,
                                                                const IndexPath& p) override {
    auto cell = t.dequeueReusableCellWithIdentifier("Cell", p);
    cell->textLabel()->setText(rows[p.row]);
    return cell;
  }
  bool tableViewCanMoveRowAtIndexPath(TableView&, const IndexPath& p) override {
    return movable.count(p.row) > 0;
  }
  TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(TableView&,
                                                                   const IndexPath& p) override {
    return inserting.count(p.row) ? TableViewCellEditingStyle::Insert
                                  : TableViewCellEditingStyle::Delete;
  }
  void tableViewCommitEditingStyleForRowAtIndexPath(TableView& t,
                                                    TableViewCellEditingStyle style,
                                                    const IndexPath& p) override {
    bool insert = style == TableViewCellEditingStyle::Insert;
    log.push_back(std::string(insert ? "insert " : "delete ") + p.description());
    if (insert) {
      // The new row goes below the tapped one. A tap on row 4 of five rows puts "added" at index
      // 5, the end, and the path given to the table must name that same index.
      rows.insert(rows.begin() + p.row + 1, "added");
      EXPECT_TRUE(t.insertRowsAtIndexPaths({IndexPath::forRow(p.row + 1, 0)},
                                           TableViewRowAnimation::Automatic)
                      .ok());
    } else {
      rows.erase(rows.begin() + p.row);
      EXPECT_TRUE(t.deleteRowsAtIndexPaths({p}, TableViewRowAnimation::Fade).ok());
    }
  }
  IndexPath tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(
      TableView&,
      const IndexPath& from,
      const IndexPath& proposed) override {
    log.push_back("target " + from.description() + " " + proposed.description());
    return redirect ? *redirect : proposed;
  }
  void tableViewMoveRowAtIndexPathToIndexPath(TableView&,
                                              const IndexPath& from,
                                              const IndexPath& to) override {
    log.push_back("move " + from.description() + " " + to.description());
    // The row is copied out before the erase, and to.row counts places in the list without it.
    // Moving 1 to 3 in 0 1 2 3 4 5 leaves 0 2 3 4 5, and inserting at 3 gives 0 2 3 1 4 5.
    auto row = rows[from.row];
    rows.erase(rows.begin() + from.row);
    rows.insert(rows.begin() + to.row, row);
  }
  std::optional<double> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath& p) override {
    ++heightAsks;
    auto it = heights.find(p.row);
    return it == heights.end() ? std::nullopt : std::optional<double>(it->second);
  }
};

struct TableEditingTest : test::UiTest {
  std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 320, 480));
  std::shared_ptr<TableView> table = std::make_shared<TableView>(Rect(0, 0, 320, 480));
  std::shared_ptr<Editable> source = std::make_shared<Editable>();
  // Built from *window, so it has to stay declared after window.
  TouchSynthesizer touch{*window};

  // The cell class is registered before the data source is set, because the source dequeues "Cell"
  // as soon as the table asks for a row. Six rows of 44 take 264 of the 480 points, so the whole
  // list is on screen without scrolling.
  TableEditingTest() {
    window->makeKeyAndVisible();
    window->addSubview(table);
    table->registerClassForCellReuseIdentifier<TableViewCell>("Cell");
    for (int i = 0; i < 6; ++i)
      source->rows.push_back("row " + std::to_string(i));
    table->setDelegate(source);
    table->setDataSource(source);
    table->layoutIfNeeded();
  }
  // Drains on both sides of the step: work already queued runs at the old time, and work that
  // falls due runs before the caller checks.
  void advance(double s) {
    test::drainRunLoop();
    clock.advance(s);
    test::drainRunLoop();
  }
  std::vector<std::string> shownTexts() {
    std::vector<std::string> out;
    // The cell is used without a null check, which relies on visible rows having cells.
    for (auto& p : table->indexPathsForVisibleRows())
      out.push_back(table->cellForRowAtIndexPath(p)->textLabel()->text());
    return out;
  }
  // Reads the value as animated at this moment, not the final one the view already holds. The
  // fallback of -1e9 lies far outside the positions and opacities used here.
  static double presented(const std::shared_ptr<View>& v, const char* key) {
    return valueOr<double>(v->layer()->presentationValueForKey(key), -1e9);
  }
};

TEST_F(TableEditingTest, EditingShowsControlsAndTheirTapsDeleteOrInsert) {
  source->movable = {1, 2};
  source->inserting = {4};
  auto cell0 = table->cellForRowAtIndexPath(IndexPath::forRow(0, 0));
  EXPECT_FALSE(cell0->editingControl());
  table->setEditing(true, false);
  // Cells take on their controls and shifted content here, so the checks below need this layout.
  table->layoutIfNeeded();
  EXPECT_EQ(cell0->editingStyle(), TableViewCellEditingStyle::Delete);
  ASSERT_TRUE(cell0->editingControl());
  EXPECT_FALSE(cell0->reorderControl());
  EXPECT_TRUE(table->cellForRowAtIndexPath(IndexPath::forRow(1, 0))->reorderControl());
  EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath::forRow(4, 0))->editingStyle(),
            TableViewCellEditingStyle::Insert);
  EXPECT_EQ(cell0->contentView()->frame().minX(), kTableViewCellEditingControlWidth);

  // Minus: the delete button comes up, its tap commits.
  table->handleTapAt(Point{10, 22});
  // The first tap only asks for confirmation. The empty log shows that the data source has not
  // been called yet.
  EXPECT_TRUE(cell0->showingDeleteConfirmation());
  EXPECT_TRUE(source->log.empty());
  // Lands on the delete button at the right end of row 0, which removes "row 0" and moves the
  // others up by one.
  table->handleTapAt(Point{300, 22});
  // Plus: commits at once.
  table->handleTapAt(Point{10, 4 * 44 + 22});  // the styles follow the rows' new places
  // After the delete, index 4 holds "row 5" and is still in the inserting set, so its control
  // inserts. That is why the second entry reads {0, 4} and "added" follows "row 5".
  EXPECT_EQ(source->log, (std::vector<std::string>{"delete {0, 0}", "insert {0, 4}"}));
  advance(1);
  EXPECT_EQ(shownTexts(),
            (std::vector<std::string>{"row 1", "row 2", "row 3", "row 4", "row 5", "added"}));

  table->setEditing(false, false);
  for (auto& c : table->visibleCells()) {
    EXPECT_FALSE(c->editingControl());
    EXPECT_FALSE(c->reorderControl());
  }
}

TEST_F(TableEditingTest, DraggingTheReorderControlMovesTheRowThroughDelegateAndDataSource) {
  source->movable = {1};
  table->setEditing(true, false);
  table->layoutIfNeeded();
  auto moving = table->cellForRowAtIndexPath(IndexPath::forRow(1, 0));

  // A drag that does not start on a grip scrolls or does nothing; row 0 cannot move.
  EXPECT_FALSE(table->beginReorderAt(Point{300, 22}));
  // Row 1 may move, but x = 100 is outside its grip at the right edge.
  EXPECT_FALSE(table->beginReorderAt(Point{100, 44 + 22}));

  // Goes from the middle of row 1, y = 66, to the middle of row 3, y = 154.
  touch.drag(Point{300, 44 + 22}, Point{300, 3 * 44 + 22}, 8, 0.2);
  test::drainRunLoop();
  ASSERT_FALSE(source->log.empty());
  EXPECT_EQ(source->log.back(), "move {0, 1} {0, 3}");
  // rfind with position 0 tests for a prefix. Only the origin is fixed, since the first place
  // proposed depends on how far the drag had come.
  EXPECT_EQ(source->log.front().rfind("target {0, 1} ", 0), 0u);
  EXPECT_EQ(table->contentOffset().y, 0);  // the list did not scroll
  advance(1);
  // The very same cell object must now stand at row 3: a move carries the cell along and does not
  // build a new one.
  EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath::forRow(3, 0)), moving);
  EXPECT_EQ(moving->frame(), table->rectForRowAtIndexPath(IndexPath::forRow(3, 0)));
  EXPECT_EQ(shownTexts(),
            (std::vector<std::string>{"row 0", "row 2", "row 3", "row 1", "row 4", "row 5"}));

  // The delegate's answer wins over the proposed place; an answer out of range
  // leaves the row where it was.
  struct Case {
    IndexPath redirect;
    std::vector<std::string> expected;
  };
  // The second case starts from the first one's result. Index 3 holds "row 1" at first and goes to
  // 0, giving 1 0 2 3. Then index 3 holds "row 3", and the answer 9 leaves that order as it is.
  for (const Case& c : {Case{IndexPath::forRow(0, 0), {"row 1", "row 0", "row 2", "row 3"}},
                        Case{IndexPath::forRow(9, 0), {"row 1", "row 0", "row 2", "row 3"}}}) {
    source->movable = {3, 0};
    source->redirect = c.redirect;
    // The movable set has just changed, so editing is left and entered again before the grip of
    // row 3 is used.
    table->setEditing(false);
    table->setEditing(true);
    ASSERT_TRUE(table->beginReorderAt(Point{300, 3 * 44 + 10}));
    // y = 220 is the top of row 5, far from row 0, so a row landing at 0 can only come from the
    // redirect.
    table->reorderDragTo(Point{300, 5 * 44});
    table->endReorder();
    advance(1);
    auto texts = shownTexts();
    // The cases differ only in the first four rows, so the rest is cut off before comparing.
    texts.resize(4);
    EXPECT_EQ(texts, c.expected);
  }
}

TEST_F(TableEditingTest, RowAnimationsMoveDeletedAndInsertedRowsOnTheClock) {
  struct Case {
    TableViewRowAnimation animation;
    const char* key;  // what moves: "position.x", "position.y" or "opacity"
    double sign;      // where it goes when deleted, from its resting value
  };
  const Case cases[] = {
      {TableViewRowAnimation::Fade, "opacity", -1},
      {TableViewRowAnimation::Automatic, "opacity", -1},
      {TableViewRowAnimation::Left, "position.x", -1},
      {TableViewRowAnimation::Right, "position.x", 1},
      {TableViewRowAnimation::Top, "position.y", -1},
      {TableViewRowAnimation::Bottom, "position.y", 1},
      {TableViewRowAnimation::None, "opacity", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.animation));
    source->rows = {"a", "b", "c", "d"};
    table->reloadData();
    table->layoutIfNeeded();
    auto leaving = table->cellForRowAtIndexPath(IndexPath::forRow(1, 0));
    // Taken before the delete as the reference for both halves of the case: the new row goes in at
    // index 1 again, so it must come to rest at the same value.
    double rest = presented(leaving, c.key);
    source->rows.erase(source->rows.begin() + 1);
    ASSERT_TRUE(table->deleteRowsAtIndexPaths({IndexPath::forRow(1, 0)}, c.animation).ok());
    // Without an animation the cell is gone at once. Otherwise it stays in the table until its
    // animation ends.
    if (c.sign == 0) {
      EXPECT_NE(leaving->superview(), table.get());
    } else {
      EXPECT_EQ(leaving->superview(), table.get());
      advance(0.15);
      // Multiplying by the sign makes one check fit both directions. A fade from 1 to 0.5 gives
      // (0.5 - 1) * -1 = 0.5, which passes.
      EXPECT_GT((presented(leaving, c.key) - rest) * c.sign, 0.1);
      advance(0.2);
      EXPECT_NE(leaving->superview(), table.get());
      EXPECT_EQ(leaving->alpha(), 1);  // ready for reuse
    }
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"a", "c", "d"}));

    source->rows.insert(source->rows.begin() + 1, "new");
    ASSERT_TRUE(table->insertRowsAtIndexPaths({IndexPath::forRow(1, 0)}, c.animation).ok());
    auto arriving = table->cellForRowAtIndexPath(IndexPath::forRow(1, 0));
    ASSERT_TRUE(arriving);
    // Time has not moved yet, so the arriving row must still be displaced, on the same side a
    // deleted row leaves towards.
    test::drainRunLoop();
    if (c.sign != 0) {
      EXPECT_GT((presented(arriving, c.key) - rest) * c.sign, 0.1);
    }
    advance(0.4);
    EXPECT_DOUBLE_EQ(presented(arriving, c.key), rest);
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"a", "new", "c", "d"}));
  }
}

TEST_F(TableEditingTest, WithAnEstimateOnlyLaidOutRowsAreMeasured) {
  source->rows.clear();
  for (int i = 0; i < 1000; ++i) {
    source->rows.push_back("row " + std::to_string(i));
    source->heights[i] = 60;
  }
  // The fixture's own layout has already asked for heights, so counting starts afresh.
  source->heightAsks = 0;
  table->setEstimatedRowHeight(44);
  table->reloadData();
  table->layoutIfNeeded();
  EXPECT_LE(source->heightAsks, 12);  // 480 / 44 rows at most, never the thousand
  auto visible = table->indexPathsForVisibleRows();
  ASSERT_EQ(visible.size(), 8u);  // measured at 60
  EXPECT_EQ(table->rectForRowAtIndexPath(IndexPath::forRow(7, 0)), Rect(0, 420, 320, 60));
  // The rows first found at the estimate were measured too; the rest keep it.
  EXPECT_EQ(table->rectForRowAtIndexPath(IndexPath::forRow(12, 0)), Rect(0, 11 * 60 + 44, 320, 44));
  double height = table->contentSize().height;
  EXPECT_EQ(height, 11 * 60 + 989 * 44);

  int asked = source->heightAsks;
  table->setContentOffset(Point{0, 2000});
  table->layoutIfNeeded();
  EXPECT_LT(source->heightAsks - asked, 20);
  // Newly shown rows swap their estimate of 44 for the measured 60, so the content grows by 16 for
  // each.
  EXPECT_GT(table->contentSize().height, height);
  for (auto& c : table->visibleCells())
    EXPECT_EQ(c->frame().height(), 60);

  // Without an estimate every height is asked up front.
  source->heightAsks = 0;
  // Zero turns the estimate off, and 1000 rows of 60 make 60000.
  table->setEstimatedRowHeight(0);
  table->reloadData();
  table->layoutIfNeeded();
  EXPECT_GE(source->heightAsks, 1000);
  EXPECT_EQ(table->contentSize().height, 60000);
}

// Needs no table: selecting a cell passes the highlight on to its labels and image. It is
// deselected before the style changes to None, so the last check starts from an unhighlighted
// title.
TEST_F(TableEditingTest, CellsUseTheControlsAndHighlightTheirTextWhenSelected) {
  auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "x");
  std::shared_ptr<Label> title = cell->textLabel();
  std::shared_ptr<ImageView> image = cell->imageView();
  title->setText("Title");
  title->setHighlightedTextColor(Color::whiteColor());
  cell->detailTextLabel()->setText("Detail");
  cell->setSelected(true);
  EXPECT_TRUE(title->isHighlighted());
  EXPECT_TRUE(cell->detailTextLabel()->isHighlighted());
  EXPECT_TRUE(image->isHighlighted());
  cell->setSelected(false);
  EXPECT_FALSE(title->isHighlighted());
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  cell->setSelected(true);
  EXPECT_FALSE(title->isHighlighted());
}

}  // namespace
}  // namespace platform::ui
