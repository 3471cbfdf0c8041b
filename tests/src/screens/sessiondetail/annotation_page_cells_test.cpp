// The annotation pages' cell set-up alone: the cell each shared row kind gets, what a note's and
// a chooser's cell are tied to, and which rows it leaves to the page.
#include "src/screens/sessiondetail/vx_annotation_page_cells.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ui/lists/collection_view.h"
#include "src/screens/sessiondetail/vx_after_session_cells.h"
#include "src/screens/sessiondetail/vx_annotation_cells.h"
#include "src/screens/sessiondetail/vx_annotation_choosers.h"
#include "src/screens/sessiondetail/vx_annotation_editor.h"
#include "src/screens/sessiondetail/vx_annotation_note_keyboard.h"
#include "src/screens/sessiondetail/vx_annotation_rows.h"
#include "src/screens/sessiondetail/vx_section_boxes.h"
#include "src/uikit/views/vx_expand_collection_view_cell.h"
#include "tests/src/screens/sessiondetail/after_session_fixture.h"

namespace kv::test {
namespace {

using platform::ui::IndexPath;

// Does nothing on a pick; the tests need just an object whose address they can find again in a
// chooser cell's delegate.
class ChooserDelegate : public VXExpandCollectionViewCellDelegate {
 public:
  void collectionViewCellDidSelectPosition(VXExpandCollectionViewCell&, long) override {}
};

// Calls the cell set-up directly, on a list no page owns. Rows, choosers, keyboard and editor are
// the fixture's own, so a test can look into them after a cell was made and see what it was tied
// to.
class AnnotationPageCellsTest : public AfterSessionTest {
 protected:
  // The identifier handed to the cell set-up as the picker's. The tests pass it with no row to get
  // the wheels' cell, and 0 for the other rows.
  static constexpr std::int64_t kPicker = 7;

  void SetUp() override {
    AfterSessionTest::SetUp();
    session = finishedRun();
    rows.load(session.get());
    list = std::make_shared<platform::ui::CollectionView>(
        platform::graphics::Rect(0, 0, 375, 667),
        std::make_shared<platform::ui::CollectionViewFlowLayout>());
    // No page stands behind this list, so the cell kinds are registered here, before a test asks
    // for the first cell.
    VXAnnotationPageCells::registerCells(*list);
    cells.session = session;
    cells.chooserDelegate = delegate;
  }
  // The outer optional tells whether the row is one of the shared kinds: empty means the page must
  // make the cell itself. The pointer inside is the cell, so tests check the optional first and
  // then cast what it holds.
  std::optional<std::shared_ptr<platform::ui::CollectionViewCell>> cellOf(
      const std::shared_ptr<VXSessionDetailData>& row,
      std::int64_t identifier = 0) {
    return cells.cellFor(*list, row, identifier, IndexPath::forItem(0, 0));
  }

  std::shared_ptr<VXDatabaseSession> session;
  VXAnnotationRows rows;
  VXAnnotationChoosers choosers;
  VXAnnotationNoteKeyboard keyboard;
  // The editor has no host here: the weak pointer is empty, and these tests look at which text
  // view it holds, not at what it reports.
  std::shared_ptr<VXAnnotationEditor> editor =
      std::make_shared<VXAnnotationEditor>(std::weak_ptr<VXAnnotationEditorHost>());
  std::shared_ptr<ChooserDelegate> delegate = std::make_shared<ChooserDelegate>();
  // Built from the members above, which must stay declared before it: members are initialised in
  // the order of declaration, and this one takes them as arguments.
  VXAnnotationPageCells cells{rows, kPicker, choosers, keyboard, editor};
  std::shared_ptr<platform::ui::CollectionView> list;
};

// Each shared row kind gets its cell, saying what it shows; the page's own rows get none.
TEST_F(AnnotationPageCellsTest, EachSharedRowKindGetsItsCell) {
  struct Case {
    // A pointer to a member, not a row: the table names the field and each case reads it from the
    // rows that SetUp loaded.
    std::shared_ptr<VXSessionDetailData> VXAnnotationRows::*row;
    std::string label;
  };
  for (const Case& c :
       {Case{&VXAnnotationRows::weather, "Weather"},
        Case{&VXAnnotationRows::temperature, "Temperature"}, Case{&VXAnnotationRows::wind, "Wind"},
        Case{&VXAnnotationRows::humidity, "Humidity"}}) {
    SCOPED_TRACE(c.label);
    auto cell = cellOf(rows.*c.row);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(std::dynamic_pointer_cast<VXSessionDetailWeatherSectionCell>(*cell));
    EXPECT_EQ((*cell)->accessibilityLabel(), c.label);
  }
  for (const Case& c :
       {Case{&VXAnnotationRows::feeling, "Feeling"}, Case{&VXAnnotationRows::surface, "Surface"}}) {
    SCOPED_TRACE(c.label);
    auto cell = cellOf(rows.*c.row);
    ASSERT_TRUE(cell);
    auto chooser = std::dynamic_pointer_cast<VXExpandCollectionViewCell>(*cell);
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->accessibilityLabel(), c.label);
    EXPECT_EQ(choosers.rowOfCell(chooser.get()), rows.*c.row) << "a pick finds its row";
    EXPECT_EQ(chooser->delegate(), delegate);
  }
  // With no row the identifier alone decides: 7 gives the picker's cell, while 0 further down
  // gives none.
  auto picker = cellOf(nullptr, kPicker);
  ASSERT_TRUE(picker);
  EXPECT_TRUE(std::dynamic_pointer_cast<VXPickerCollectionViewCell>(*picker));

  EXPECT_FALSE(cellOf(rows.cheers)) << "the page's own row";
  EXPECT_FALSE(cellOf(rows.friends)) << "the page's own row";
  EXPECT_FALSE(cellOf(nullptr)) << "no row";
}

// The note's cell is the one the editor types into and the keyboard sizes.
TEST_F(AnnotationPageCellsTest, TheNotesCellIsTiedToTheEditorAndTheKeyboard) {
  // Checked before the cell is asked for, so that the same check afterwards proves that making the
  // cell tied it to the keyboard.
  EXPECT_FALSE(keyboard.hasNoteCell());
  auto cell = cellOf(rows.note);
  ASSERT_TRUE(cell);
  auto note = std::dynamic_pointer_cast<VXAdditionalInfoNoteCell>(*cell);
  ASSERT_TRUE(note);
  EXPECT_TRUE(keyboard.hasNoteCell());
  ASSERT_TRUE(editor->noteTextView());
  EXPECT_EQ(editor->noteTextView(), note->textView.lock());
  EXPECT_GE(keyboard.noteSize().height, VXAnnotationNoteKeyboard::kMinNoteHeight);
}

// The strip's room is a header over the first section only.
TEST_F(AnnotationPageCellsTest, TheStripsHeaderOnlyOverTheFirstSection) {
  const std::string header = platform::ui::kCollectionElementKindSectionHeader;
  EXPECT_TRUE(std::dynamic_pointer_cast<VXParallaxCollectionViewHeader>(
      VXAnnotationPageCells::header(*list, header, IndexPath::forItem(0, 0))));
  // Item 0 of section 1 is refused for its section; the footer below is refused for its kind,
  // although it is in section 0.
  EXPECT_FALSE(VXAnnotationPageCells::header(*list, header, IndexPath::forItem(0, 1)));
  EXPECT_FALSE(VXAnnotationPageCells::header(
      *list, platform::ui::kCollectionElementKindSectionFooter, IndexPath::forItem(0, 0)));
}

}  // namespace
}  // namespace kv::test
