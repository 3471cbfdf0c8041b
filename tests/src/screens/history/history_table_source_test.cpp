/*
 * Runs the table source against sessions stored by the fixture and calls its data source and
 * delegate methods directly, without a screen. A test stores its sessions first and then calls
 * load(), which fills the list model, groups it by month and connects the table. What the source
 * hands on to a screen ends up in two vectors of index paths, so a test can tell a forwarded tap
 * or swipe from an ignored one.
 */
#include "src/screens/history/vx_history_table_source.h"

#include "src/screens/history/cells/vx_history_cells.h"
#include "tests/src/screens/history/history_fixture.h"

namespace kv::test {
namespace {

using platform::ui::IndexPath;

// The table source over a list model of stored sessions, on a table of its own: no screen.
class HistoryTableSourceTest : public HistoryTest {
 protected:
  // Sections are worked out from the sessions just read, so reading comes first, and the cell and
  // footer classes are registered before the reload asks for them. Sessions stored after this call
  // are not in the list.
  void load() {
    list.loadSessionsOfUser(*user);
    list.recalculateSections(kHistoryFilterMonth);
    VXHistoryTableSource::registerViews(*table);
    table->setDataSource(source);
    table->setDelegate(source);
    table->reloadData();
  }
  // Declared ahead of the source because members are initialized in this order and the source is
  // built from it. The source sees what load() puts in later, so it works on this very object.
  VXHistoryListModel list;
  std::vector<IndexPath> opened, removed;
  std::shared_ptr<VXHistoryTableSource> source = std::make_shared<VXHistoryTableSource>(
      list,
      VXHistoryTableSource::Actions{
          [this](const IndexPath& path) { opened.push_back(path); },
          [this](platform::ui::TableView&, const IndexPath& path) { removed.push_back(path); },
          nullptr, nullptr});
  std::shared_ptr<platform::ui::TableView> table =
      std::make_shared<platform::ui::TableView>(platform::graphics::Rect(0, 0, 375, 600));
};

TEST_F(HistoryTableSourceTest, RowsFollowTheSectionsAndFootersNameTheNextOne) {
  session(utc(2015, 3, 20));
  session(utc(2015, 3, 2));
  session(utc(2015, 1, 8));
  load();
  // March holds two sessions and January one; February has none and gets no section. The newest
  // month comes first.
  ASSERT_EQ(table->numberOfSections(), 2);
  EXPECT_EQ(table->numberOfRowsInSection(0), 2);
  EXPECT_EQ(table->numberOfRowsInSection(1), 1);
  EXPECT_TRUE(std::dynamic_pointer_cast<VXHistoryTableViewCell>(
      source->tableViewCellForRowAtIndexPath(*table, IndexPath::forRow(1, 0))));
  EXPECT_EQ(*source->tableViewHeightForFooterInSection(*table, 0), 35);
  EXPECT_EQ(*source->tableViewHeightForFooterInSection(*table, 1), 0) << "the last has none";
  EXPECT_FALSE(source->tableViewViewForFooterInSection(*table, 1));
  auto footer = std::dynamic_pointer_cast<VXHistoryFooterView>(
      source->tableViewViewForFooterInSection(*table, 0));
  ASSERT_TRUE(footer);
  EXPECT_EQ(footer->dateTimeLabel->text(), "January 2015");
  EXPECT_EQ(footer->nrOfSessionsLabel->text(), "1 Activity");
}

// Only a delete swipe on a listed row reaches the screen; a tap opens the row it was on.
TEST_F(HistoryTableSourceTest, TapsAndSwipesReachTheScreenForListedRowsOnly) {
  session(utc(2015, 3, 20));
  session(utc(2015, 3, 2));
  load();
  // Three calls that must be ignored: an insert on a listed row, a delete on row 2 of a section
  // with two rows, and a delete in section 1 where there is just section 0.
  source->tableViewCommitEditingStyleForRowAtIndexPath(
      *table, platform::ui::TableViewCellEditingStyle::Insert, IndexPath::forRow(0, 0));
  source->tableViewCommitEditingStyleForRowAtIndexPath(
      *table, platform::ui::TableViewCellEditingStyle::Delete, IndexPath::forRow(2, 0));
  source->tableViewCommitEditingStyleForRowAtIndexPath(
      *table, platform::ui::TableViewCellEditingStyle::Delete, IndexPath::forRow(0, 1));
  EXPECT_TRUE(removed.empty());
  source->tableViewCommitEditingStyleForRowAtIndexPath(
      *table, platform::ui::TableViewCellEditingStyle::Delete, IndexPath::forRow(1, 0));
  EXPECT_EQ(removed, (std::vector<IndexPath>{IndexPath::forRow(1, 0)}));
  // Selecting from code marks the row but opens nothing, as the single entry in the opened list
  // shows. The delegate call that follows plays the tap.
  table->selectRowAtIndexPath(IndexPath::forRow(0, 0), false,
                              platform::ui::TableViewScrollPosition::None);
  source->tableViewDidSelectRowAtIndexPath(*table, IndexPath::forRow(0, 0));
  settle();
  EXPECT_EQ(opened, (std::vector<IndexPath>{IndexPath::forRow(0, 0)}));
  EXPECT_FALSE(table->indexPathForSelectedRow()) << "the row does not stay marked";
}

}  // namespace
}  // namespace kv::test
