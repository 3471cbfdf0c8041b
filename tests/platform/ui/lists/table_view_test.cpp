/*
 * Checks the basic behaviour of a table view: cell reuse, geometry, header titles, batch updates,
 * selection, swipe to delete, scrolling and cells from nibs. Rows serves as both data source and
 * delegate, with nested string vectors as the model and a log of the calls it receives. A test
 * edits the model, then either reloads the table or describes the same change to it, and reads
 * back cells, rectangles and counts. The two must agree: an update that does not fit the model is
 * refused with an error, and the table falls back on what the data source says.
 */
#include "platform/ui/lists/table_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/ui_test_util.h"

namespace platform::ui {
namespace {

// Rows without an entry in heights, and footers while footerHeight is empty, answer nullopt and
// leave the size to the table. footerHeight applies to every section alike.
struct Rows : TableViewDataSource, TableViewDelegate {
  std::vector<std::vector<std::string>> sections;
  std::vector<std::string> log;
  std::map<IndexPath, double> heights;
  std::optional<double> footerHeight;
  // Counts the cells handed out, reused ones included, so a difference between two readings tells
  // how many rows the table asked for.
  int cellsBuilt = 0;
  bool refuseSelection = false;

  int numberOfSectionsInTableView(TableView&) override { return static_cast<int>(sections.size()); }
  int tableViewNumberOfRowsInSection(TableView&, int s) override {
    return static_cast<int>(sections[s].size());
  }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& t,
                                                                const IndexPath& p) override {
    auto cell = t.dequeueReusableCellWithIdentifier("Cell", p);
    cell->textLabel()->setText(sections[p.section][p.row]);
    ++cellsBuilt;
    return cell;
  }
  std::string headerPrefix = "Section ";
  // Every section has a title, so its header takes up room unless the section header height is set
  // to 0.
  std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, int s) override {
    return headerPrefix + std::to_string(s);
  }
  std::optional<double> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath& p) override {
    auto it = heights.find(p);
    return it == heights.end() ? std::nullopt : std::optional<double>(it->second);
  }
  std::optional<double> tableViewHeightForFooterInSection(TableView&, int) override {
    return footerHeight;
  }
  // Returning nullopt vetoes the selection. The call is logged first, so a refused tap still
  // leaves its willSelect entry.
  std::optional<IndexPath> tableViewWillSelectRowAtIndexPath(TableView&,
                                                             const IndexPath& p) override {
    log.push_back("willSelect " + p.description());
    if (refuseSelection)
      return std::nullopt;
    return p;
  }
  void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath& p) override {
    log.push_back("didSelect " + p.description());
  }
  void tableViewDidDeselectRowAtIndexPath(TableView&, const IndexPath& p) override {
    log.push_back("didDeselect " + p.description());
  }
  void tableViewCommitEditingStyleForRowAtIndexPath(TableView& t,
                                                    TableViewCellEditingStyle style,
                                                    const IndexPath& p) override {
    log.push_back("commit " + p.description());
    // The model loses the row before the table hears of it, because the table compares its new row
    // count with the data source.
    sections[p.section].erase(sections[p.section].begin() + p.row);
    EXPECT_TRUE(t.deleteRowsAtIndexPaths({p}, TableViewRowAnimation::Left).ok());
  }
};

// Counts from 0, so numbered(2, "c") gives "c0" and "c1".
std::vector<std::string> numbered(int n, const std::string& prefix = "row ") {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i)
    out.push_back(prefix + std::to_string(i));
  return out;
}

// Starts with one section of 100 rows, far more than fit on screen. Several tests replace the
// sections and must then call reloadData.
struct TableViewTest : test::UiTest {
  std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 320, 480));
  std::shared_ptr<TableView> table = std::make_shared<TableView>(Rect(0, 0, 320, 480));
  std::shared_ptr<Rows> rows = std::make_shared<Rows>();
  TouchSynthesizer touch{*window};

  TableViewTest() {
    window->makeKeyAndVisible();
    window->addSubview(table);
    table->registerClassForCellReuseIdentifier<TableViewCell>("Cell");
    rows->sections = {numbered(100)};
    table->setDelegate(rows);
    table->setDataSource(rows);
    // With no header above the first section, row n starts at n * 44, which the tap points and
    // offsets below rely on.
    table->setSectionHeaderHeight(0);
  }
  std::string textAt(const IndexPath& p) {
    auto c = table->cellForRowAtIndexPath(p);
    return c ? c->textLabel()->text() : "<none>";
  }
};

TEST_F(TableViewTest, OnlyVisibleRowsHaveCellsAndCellsAreReused) {
  rows->sections = {numbered(100)};
  table->setSectionHeaderHeight(0);  // plain headers of titled sections take this height
  table->reloadData();
  auto visible = table->indexPathsForVisibleRows();
  // 480 / 44 is about 10.9, so the eleventh row shows only in part but still needs a cell.
  ASSERT_EQ(visible.size(), 11u);  // 480 / 44
  EXPECT_EQ(visible.front(), IndexPath::forRow(0, 0));
  EXPECT_EQ(textAt(IndexPath::forRow(10, 0)), "row 10");
  EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath::forRow(50, 0)), nullptr);
  EXPECT_EQ(table->contentSize().height, 4400);

  std::set<TableViewCell*> distinct;
  // 3920 is the last offset, 4400 - 480. Steps of 20 are shorter than a row, so no row is skipped
  // on the way down.
  for (double y = 0; y <= 3920; y += 20) {
    table->setContentOffset(Point{0, y});
    for (auto& c : table->visibleCells())
      distinct.insert(c.get());
  }
  // Eleven or twelve rows can be on screen at once, so 13 leaves room for barely one spare cell.
  EXPECT_LE(distinct.size(), 13u);  // the pool serves every row
  EXPECT_EQ(textAt(IndexPath::forRow(99, 0)), "row 99");
  EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath::forRow(0, 0)), nullptr);
  for (auto& c : table->visibleCells()) {
    // Goes from cell to path and back to rectangle and text, which would expose a reused cell that
    // kept its old place or content.
    auto p = table->indexPathForCell(c.get());
    ASSERT_TRUE(p);
    EXPECT_EQ(c->frame(), table->rectForRowAtIndexPath(*p));
    EXPECT_EQ(c->textLabel()->text(), "row " + std::to_string(p->row));
  }
}

TEST_F(TableViewTest, GeometryFollowsHeightsHeadersAndFooters) {
  rows->sections = {numbered(3), numbered(2)};
  rows->heights[IndexPath::forRow(1, 0)] = 100;
  rows->footerHeight = 10;
  table->setSectionHeaderHeight(22);
  auto header = std::make_shared<View>(Rect(0, 0, 320, 50));
  table->setTableHeaderView(header);
  table->reloadData();
  // The table header takes 0 to 50. Then come the section header to 72, the rows to 116, 216 and
  // 260, and the footer to 270, where section 1 begins.
  EXPECT_EQ(table->rectForSection(0), Rect(0, 50, 320, 22 + 44 + 100 + 44 + 10));
  EXPECT_EQ(table->rectForRowAtIndexPath(IndexPath::forRow(2, 0)), Rect(0, 216, 320, 44));
  EXPECT_EQ(table->rectForHeaderInSection(1).minY(), 270);
  EXPECT_EQ(table->rectForFooterInSection(1), Rect(0, 270 + 22 + 88, 320, 10));
  // Row 1 is the tall one and spans 116 to 216, so y = 150 falls inside it. With rows of equal
  // height the same point would hit row 2's range or beyond.
  EXPECT_EQ(table->indexPathForRowAtPoint(Point{10, 150}), IndexPath::forRow(1, 0));
  EXPECT_EQ(table->indexPathForRowAtPoint(Point{10, 280}), std::nullopt);  // a header
  EXPECT_EQ(table->indexPathForRowAtPoint(Point{10, 5000}), std::nullopt);
  auto h = std::dynamic_pointer_cast<TableViewHeaderFooterView>(table->headerViewForSection(1));
  ASSERT_TRUE(h);
  EXPECT_EQ(h->textLabel()->text(), "Section 1");
  EXPECT_EQ(header->frame(), Rect(0, 0, 320, 50));
}

// Grouped tables show their header titles in capitals, accented letters included;
// plain tables keep them as given.
TEST_F(TableViewTest, GroupedHeadersAreCapitalisedLetterByLetter) {
  // The ß becomes two letters in capitals, so the title grows, and the ä, ü and dash take more
  // than one byte in UTF-8. Converting byte by byte would not give the expected text.
  rows->headerPrefix = "Straßenläufe für Ältere – ähnliche ";
  rows->sections = {numbered(2)};
  auto grouped = std::make_shared<TableView>(Rect(0, 0, 320, 480), TableViewStyle::Grouped);
  grouped->registerClassForCellReuseIdentifier<TableViewCell>("Cell");
  window->addSubview(grouped);
  // Both tables share one data source, so a difference between the titles can come only from the
  // table style.
  for (auto* t : {table.get(), grouped.get()}) {
    t->setDataSource(rows);
    t->setSectionHeaderHeight(30);
    t->reloadData();
  }
  auto header = [](TableView& t) {
    auto h = std::dynamic_pointer_cast<TableViewHeaderFooterView>(t.headerViewForSection(0));
    return h ? h->textLabel()->text() : "<none>";
  };
  EXPECT_EQ(header(*grouped), "STRASSENLÄUFE FÜR ÄLTERE – ÄHNLICHE 0");
  EXPECT_EQ(header(*table), "Straßenläufe für Ältere – ähnliche 0");
}

TEST_F(TableViewTest, ValidBatchKeepsCellsOfSurvivingRows) {
  // Eight rows before the batch and ten after it, 440 points, fit on screen throughout. No cell is
  // dropped or built merely because of scrolling.
  rows->sections = {numbered(5, "a"), numbered(3, "b")};
  table->reloadData();
  auto cellA1 = table->cellForRowAtIndexPath(IndexPath::forRow(1, 0));
  ASSERT_TRUE(cellA1);
  int built = rows->cellsBuilt;

  // Between beginUpdates and endUpdates the changes are collected, and their sum is compared with
  // the model at the end. The model may therefore be edited step by step in between.
  table->beginUpdates();
  rows->sections[0].insert(rows->sections[0].begin(), "new");
  EXPECT_TRUE(
      table->insertRowsAtIndexPaths({IndexPath::forRow(0, 0)}, TableViewRowAnimation::Fade));
  // Inserting "new" has pushed the old row 3 to index 4 in the model. The table is still told 3,
  // because deletes in a batch use the numbering from before it, while inserts use the numbering
  // after it.
  rows->sections[0].erase(rows->sections[0].begin() + 4);  // old row 3
  EXPECT_TRUE(
      table->deleteRowsAtIndexPaths({IndexPath::forRow(3, 0)}, TableViewRowAnimation::Fade));
  rows->sections.insert(rows->sections.begin() + 1, numbered(2, "c"));
  EXPECT_TRUE(table->insertSections({1}, TableViewRowAnimation::Fade));
  Status st = table->endUpdates();
  ASSERT_TRUE(st.ok()) << st.error().localizedDescription();

  EXPECT_EQ(table->numberOfSections(), 3);
  EXPECT_EQ(table->numberOfRowsInSection(0), 5);
  // Old row 1 has one insert above it, and the delete came below it, so it ends up at row 2 with
  // the cell it had.
  EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath::forRow(2, 0)), cellA1);
  EXPECT_EQ(textAt(IndexPath::forRow(0, 0)), "new");
  EXPECT_EQ(textAt(IndexPath::forRow(4, 0)), "a4");
  EXPECT_EQ(textAt(IndexPath::forRow(1, 1)), "c1");
  EXPECT_EQ(textAt(IndexPath::forRow(0, 2)), "b0");
  // Only the inserted rows were asked for anew.
  EXPECT_EQ(rows->cellsBuilt - built, 3);

  // Moves and reloads.
  std::swap(rows->sections[2][0], rows->sections[2][2]);
  EXPECT_TRUE(table->moveRowAtIndexPath(IndexPath::forRow(0, 2), IndexPath::forRow(2, 2)).ok());
  // The row count stays the same, so the table cannot notice this change by itself. The reload
  // makes it ask for the row again.
  rows->sections[0][0] = "fresh";
  EXPECT_TRUE(
      table->reloadRowsAtIndexPaths({IndexPath::forRow(0, 0)}, TableViewRowAnimation::None));
  EXPECT_EQ(textAt(IndexPath::forRow(0, 0)), "fresh");
}

TEST_F(TableViewTest, InconsistentBatchesAreRefusedAndTheTableRecovers) {
  // change edits the model and update describes a change to the table. In each case the two do not
  // fit, or the update names a place that does not exist or names one twice.
  struct Case {
    const char* name;
    std::function<void(Rows&)> change;
    std::function<Status(TableView&)> update;
  };
  // Some cases have matching counts on purpose. Inserting at 9 after one push_back gives 3 + 1 = 4
  // as expected, but 9 is out of range. Two rows left fit one delete out of three, yet naming row
  // 1 twice is still refused.
  std::vector<Case> cases = {
      {"delete without changing the data", [](Rows&) {},
       [](TableView& t) {
         return t.deleteRowsAtIndexPaths({IndexPath::forRow(0, 0)}, TableViewRowAnimation::None);
       }},
      {"insert past the end", [](Rows& r) { r.sections[0].push_back("x"); },
       [](TableView& t) {
         return t.insertRowsAtIndexPaths({IndexPath::forRow(9, 0)}, TableViewRowAnimation::None);
       }},
      {"delete a missing row", [](Rows& r) { r.sections[0].pop_back(); },
       [](TableView& t) {
         return t.deleteRowsAtIndexPaths({IndexPath::forRow(7, 0)}, TableViewRowAnimation::None);
       }},
      {"same row deleted twice", [](Rows& r) { r.sections[0].resize(2); },
       [](TableView& t) {
         return t.deleteRowsAtIndexPaths({IndexPath::forRow(1, 0), IndexPath::forRow(1, 0)},
                                         TableViewRowAnimation::None);
       }},
      {"section count off", [](Rows& r) { r.sections.push_back({"y"}); },
       [](TableView& t) { return t.deleteSections({0}, TableViewRowAnimation::None); }},
      {"missing section", [](Rows&) {},
       [](TableView& t) { return t.deleteSections({5}, TableViewRowAnimation::None); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Earlier cases have changed the model, so each one starts again from three rows that the
    // table has loaded.
    rows->sections = {numbered(3)};
    table->reloadData();
    ASSERT_EQ(table->visibleCells().size(), 3u);
    c.change(*rows);
    Status st = c.update(*table);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().domain, kListUpdateErrorDomain);
    EXPECT_NE(st.error().localizedDescription().find("Invalid update"), std::string::npos);
    // The table now shows what the data source says.
    ASSERT_EQ(table->numberOfSections(), static_cast<int>(rows->sections.size()));
    EXPECT_EQ(table->numberOfRowsInSection(0), static_cast<int>(rows->sections[0].size()));
    // The few rows of every case fit on screen together, so the number of visible cells must equal
    // the number of rows in the model.
    EXPECT_EQ(table->visibleCells().size(), [&] {
      size_t n = 0;
      for (auto& s : rows->sections)
        n += s.size();
      return n;
    }());
  }
}

TEST_F(TableViewTest, TapsSelectThroughTheDelegateAndSwipesDelete) {
  rows->sections = {numbered(5)};
  table->reloadData();
  table->layoutIfNeeded();
  // y = 98 lies in row 2, which spans 88 to 132.
  touch.tap(Point{100, 44 * 2 + 10});
  test::drainRunLoop();
  EXPECT_EQ(rows->log, (std::vector<std::string>{"willSelect {0, 2}", "didSelect {0, 2}"}));
  EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath::forRow(2, 0));
  EXPECT_TRUE(table->cellForRowAtIndexPath(IndexPath::forRow(2, 0))->isSelected());

  rows->log.clear();
  touch.wait(1);
  touch.tap(Point{100, 10});
  test::drainRunLoop();
  // The delegate is asked about the new row first. Only after it agrees is the old row deselected,
  // so a refusal could leave the old selection standing.
  EXPECT_EQ(rows->log, (std::vector<std::string>{"willSelect {0, 0}", "didDeselect {0, 2}",
                                                 "didSelect {0, 0}"}));
  table->deselectRowAtIndexPath(IndexPath::forRow(0, 0), false);
  EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);

  rows->log.clear();
  rows->refuseSelection = true;
  touch.wait(1);
  touch.tap(Point{100, 60});
  test::drainRunLoop();
  // No didSelect follows a refusal, and since the earlier selection was cleared above, none
  // remains.
  EXPECT_EQ(rows->log, (std::vector<std::string>{"willSelect {0, 1}"}));
  EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);

  rows->log.clear();
  touch.wait(1);
  // Moves 150 points to the left at a constant height inside row 3, so it reads as a swipe and not
  // as a scroll.
  touch.drag(Point{300, 44 * 3 + 20}, Point{150, 44 * 3 + 20}, 5, 0.1);
  test::drainRunLoop();
  EXPECT_TRUE(table->cellForRowAtIndexPath(IndexPath::forRow(3, 0))->showingDeleteConfirmation());
  EXPECT_EQ(table->contentOffset().y, 0);  // the sideways drag did not scroll
  touch.wait(1);
  touch.tap(Point{300, 44 * 3 + 20});  // on the delete button
  test::drainRunLoop();
  // Selection is still being refused, so a tap passed on as a selection would have logged
  // willSelect. The single entry shows that the swipe and the button tap stayed clear of it.
  EXPECT_EQ(rows->log, (std::vector<std::string>{"commit {0, 3}"}));
  EXPECT_EQ(table->numberOfRowsInSection(0), 4);
  EXPECT_EQ(textAt(IndexPath::forRow(3, 0)), "row 4");
}

TEST_F(TableViewTest, ScrollToRowAndSelectWithPosition) {
  table->reloadData();
  table->scrollToRowAtIndexPath(IndexPath::forRow(50, 0), TableViewScrollPosition::Top, false);
  EXPECT_EQ(table->contentOffset().y, 50 * 44);
  table->scrollToRowAtIndexPath(IndexPath::forRow(99, 0), TableViewScrollPosition::Top, false);
  EXPECT_EQ(table->contentOffset().y, 4400 - 480);  // clamped at the end
  table->selectRowAtIndexPath(IndexPath::forRow(20, 0), false, TableViewScrollPosition::Middle);
  // The middle of row 20 is 20 * 44 + 22 = 902. Taking off half the table's height, 240, gives the
  // offset 662.
  EXPECT_EQ(table->contentOffset().y, 20 * 44 + 22 - 240);
  EXPECT_TRUE(table->cellForRowAtIndexPath(IndexPath::forRow(20, 0))->isSelected());
}

// Records that awakeFromNib was called, and its type tells a cell from the nib apart from a plain
// TableViewCell.
class NibCell : public TableViewCell {
 public:
  using TableViewCell::TableViewCell;
  bool awoke = false;
  void awakeFromNib() override { awoke = true; }
};

TEST_F(TableViewTest, CellsFromRegisteredNibsAwake) {
  NibRegistry::shared().registerNib("ListTestCell", [](const std::shared_ptr<Object>&) {
    NibContents c;
    c.view = std::make_shared<NibCell>();
    return c;
  });
  // "Cell" already stands for a class registered by the fixture. The later nib registration has to
  // win, which the cast to NibCell below confirms.
  table->registerNibForCellReuseIdentifier("ListTestCell", "Cell");
  table->reloadData();
  auto cell =
      std::dynamic_pointer_cast<NibCell>(table->cellForRowAtIndexPath(IndexPath::forRow(0, 0)));
  ASSERT_TRUE(cell);
  EXPECT_TRUE(cell->awoke);
  // The factory creates the cell without an identifier, so the table must have supplied it.
  // Without one the cell could not be matched to "Cell" for reuse.
  EXPECT_EQ(cell->reuseIdentifier(), "Cell");
  // An identifier with neither a class nor a nib gives null and not a default cell.
  EXPECT_EQ(table->dequeueReusableCellWithIdentifier("Unknown"), nullptr);
}

}  // namespace
}  // namespace platform::ui
