// The annotation editor model both editors use, alone: the note as typed, the weather and
// temperature wheels, the strip's photos, the add-photo sheet, the take-photo hint and where a
// list scrolls for the keyboard.
#include "src/screens/sessiondetail/vx_annotation_editor.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/user_defaults.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui/window.h"
#include "src/screens/sessiondetail/vx_annotation_cells.h"
#include "src/screens/sessiondetail/vx_annotation_note_keyboard.h"
#include "src/uikit/pickers/vx_weight_temperature_pickers.h"
#include "tests/src/screens/sessiondetail/sessiondetail_fixture.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

using platform::graphics::Bitmap;
using platform::graphics::Image;

// What the editor told its screen.
class RecordingEditorHost : public VXAnnotationEditorHost {
 public:
  std::vector<std::pair<std::string, bool>> notes;
  std::vector<std::int64_t> weathers;
  std::vector<double> temperatures;
  int began = 0;
  std::shared_ptr<platform::ui::ViewController> presenter;
  void annotationNoteChanged(const std::string& note, bool ended) override {
    notes.emplace_back(note, ended);
  }
  void annotationNoteBegan() override { ++began; }
  void annotationWeatherChosen(std::int64_t weather) override { weathers.push_back(weather); }
  void annotationTemperatureChosen(double celsius) override { temperatures.push_back(celsius); }
  std::shared_ptr<platform::ui::ViewController> annotationPresenter() override { return presenter; }
};

std::shared_ptr<Image> editorTestPicture(std::uint32_t colour) {
  Bitmap bitmap(8, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      bitmap.setPixel(x, y, colour);
  return Image::withBitmap(std::move(bitmap), 1);
}

class AnnotationEditorTest : public SessionDetailTest {
 protected:
  void SetUp() override {
    SessionDetailTest::SetUp();
    host->presenter = std::make_shared<platform::ui::ViewController>();
    show(host->presenter);
    editor = std::make_shared<VXAnnotationEditor>(host);
  }
  void TearDown() override {
    editor.reset();
    host->presenter.reset();
    SessionDetailTest::TearDown();
  }
  // A note's text view in the shown screen, attached to the editor.
  std::shared_ptr<VXTextView> noteView() {
    auto text = std::make_shared<VXTextView>(platform::graphics::Rect(10, 100, 300, 40));
    host->presenter->view()->addSubview(text);
    editor->attachNoteTextView(text);
    return text;
  }

  std::shared_ptr<RecordingEditorHost> host = std::make_shared<RecordingEditorHost>();
  std::shared_ptr<VXAnnotationEditor> editor;
};

// Every key reaches the screen as the note shows; the return key ends the note without
// becoming part of it, and the end is told once.
TEST_F(AnnotationEditorTest, TheNoteFollowsEveryKeyAndReturnEndsIt) {
  editor->setNote("Easy");
  auto text = noteView();
  EXPECT_EQ(text->text(), "Easy");
  editor->startNote();
  settle();
  ASSERT_TRUE(text->isFirstResponder());
  EXPECT_TRUE(editor->isEditingNote());
  EXPECT_EQ(host->began, 1);
  // The cursor goes to the end: keys add to the note.
  for (const char* key : {" ", "h", "i"})
    text->insertText(key);
  text->insertText("\n");
  settle();
  EXPECT_FALSE(text->isFirstResponder());
  EXPECT_FALSE(editor->isEditingNote());
  EXPECT_EQ(editor->note(), "Easy hi");
  EXPECT_EQ(host->notes,
            (std::vector<std::pair<std::string, bool>>{
                {"Easy ", false}, {"Easy h", false}, {"Easy hi", false}, {"Easy hi", true}}));
}

// Whatever ends the typing, the last key is part of the note: the end is told with the text as
// it shows, also when the text view's text changed without a key (a paste, a correction).
TEST_F(AnnotationEditorTest, TheLastKeystrokeIsKeptWhenTheTypingEndsWithoutReturn) {
  auto text = noteView();
  editor->startNote();
  settle();
  ASSERT_TRUE(text->isFirstResponder());
  for (const char* key : {"H", "i", "l", "l"})
    text->insertText(key);
  editor->endNote();
  settle();
  EXPECT_FALSE(editor->isEditingNote());
  EXPECT_EQ(editor->note(), "Hill");
  ASSERT_FALSE(host->notes.empty());
  EXPECT_EQ(host->notes.back(), (std::pair<std::string, bool>{"Hill", true}));
  EXPECT_EQ(host->notes[host->notes.size() - 2], (std::pair<std::string, bool>{"Hill", false}));

  editor->startNote();
  settle();
  text->setText("Hill repeats");  // set without a key
  text->insertText("!");
  editor->endNote();
  settle();
  EXPECT_EQ(editor->note(), "Hill repeats!");
  EXPECT_EQ(host->notes.back(), (std::pair<std::string, bool>{"Hill repeats!", true}));
}

// The wheels open at the session's weather and temperature (none yet: the first weather and 0,
// nothing stored) and tell the screen what the user turns; another picker with the same tag is
// not the editor's.
TEST_F(AnnotationEditorTest, TheWheelsShowTheSessionsWeatherAndTellWhatIsTurned) {
  struct Case {
    const char* what;
    std::int64_t weather;
    std::optional<double> temperature;
    double shownWeather, shownTemperature;
  } cases[] = {
      {"nothing set", 0, std::nullopt, 1, 0},
      {"cloudy and cold", 2, -4.0, 2, -4},
      {"sunny and hot", 1, 31.0, 1, 31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto wheels = std::make_shared<VXWeatherAndTemperaturePickerView>(
        platform::graphics::Rect(0, 0, 320, 216));
    host->presenter->view()->addSubview(wheels);
    editor->attachWeatherPicker(*wheels, c.weather, c.temperature, 1);
    EXPECT_EQ(wheels->weatherPicker()->currentValue(), c.shownWeather);
    EXPECT_EQ(wheels->temperaturePicker()->currentValue(), c.shownTemperature);
    EXPECT_EQ(wheels->weatherPicker()->tag(), 1);
    EXPECT_EQ(wheels->temperaturePicker()->tag(), 2);
    EXPECT_TRUE(host->weathers.empty());
    EXPECT_TRUE(host->temperatures.empty());
    wheels->removeFromSuperview();
  }
  auto wheels =
      std::make_shared<VXWeatherAndTemperaturePickerView>(platform::graphics::Rect(0, 0, 320, 216));
  host->presenter->view()->addSubview(wheels);
  editor->attachWeatherPicker(*wheels, 0, std::nullopt);
  // A row down on each wheel, as a finger turns it.
  wheels->weatherPicker()->pickerView()->userSelectRow(2, 0);
  const int zero = wheels->temperaturePicker()->pickerView()->selectedRowInComponent(0);
  wheels->temperaturePicker()->pickerView()->userSelectRow(zero + 1, 0);
  EXPECT_EQ(host->weathers, (std::vector<std::int64_t>{3}));
  ASSERT_EQ(host->temperatures.size(), 1u);
  EXPECT_EQ(host->temperatures[0], wheels->temperaturePicker()->currentValue());
  EXPECT_NE(host->temperatures[0], 0);
  auto other = std::make_shared<VXBasePickerView>();
  other->setTag(0);
  editor->pickerViewDidChangeCurrentValue(*other, 5, 0);
  EXPECT_EQ(host->weathers.size(), 1u);
  EXPECT_EQ(host->temperatures.size(), 1u);
}

// The take-photo hint shows once, in the window, pointing where asked; typing the note puts it
// away, and it can show again after.
TEST_F(AnnotationEditorTest, ThePhotoHintShowsOnceAndTypingPutsItAway) {
  editor->showPhotoHint(platform::graphics::Rect(100, 200, 1, 1), 7);
  auto hint = editor->photoHint();
  ASSERT_TRUE(hint);
  EXPECT_EQ(hint->tag(), 7);
  EXPECT_EQ(hint->titleText(), "A picture's worth...");
  EXPECT_EQ(hint->superview(), window.get());
  editor->showPhotoHint(platform::graphics::Rect(10, 20, 1, 1));
  EXPECT_EQ(editor->photoHint(), hint);
  auto text = noteView();
  editor->startNote();
  settle();
  EXPECT_FALSE(editor->photoHint());
  EXPECT_EQ(hint->superview(), nullptr);
  editor->endNote();
  editor->showPhotoHint(platform::graphics::Rect(100, 200, 1, 1));
  EXPECT_TRUE(editor->photoHint());
  EXPECT_NE(editor->photoHint(), hint);
  editor->hidePhotoHint();
  settle();
  EXPECT_FALSE(editor->photoHint());
}

// The strip's photos: added ones follow the stored; one that could not be stored leaves,
// also when that is known before it showed; every change is told.
TEST_F(AnnotationEditorTest, AddedPhotosFollowAndOneNotStoredLeaves) {
  auto photos = std::make_shared<VXAnnotationPhotos>();
  int changes = 0;
  photos->onChange = [&] { ++changes; };
  photos->load(nullptr, true);
  EXPECT_FALSE(photos->isLoading());
  EXPECT_EQ(photos->count(), 0);
  const auto a = editorTestPicture(0xff0000ffu), b = editorTestPicture(0xff00ff00u),
             c = editorTestPicture(0xffff0000u);
  const auto first = photos->add(a);
  const auto early = photos->reserveId();
  photos->remove(early);  // not stored before the picker was gone
  EXPECT_FALSE(photos->add(b, early));
  const auto last = photos->reserveId();
  EXPECT_TRUE(photos->add(c, last));
  EXPECT_EQ(photos->count(), 2);
  EXPECT_EQ(photos->imageAt(0), a);
  EXPECT_EQ(photos->imageAt(1), c);
  EXPECT_EQ(photos->imageAt(2), nullptr);
  EXPECT_EQ(photos->imageAt(-1), nullptr);
  photos->remove(first);
  EXPECT_EQ(photos->count(), 1);
  EXPECT_EQ(photos->imageAt(0), c);
  EXPECT_EQ(changes, 3);
}

// Take Photo is offered only where there is a camera; the choice always.
TEST_F(AnnotationEditorTest, TheSheetOffersTakePhotoOnlyWithACamera) {
  EXPECT_EQ(VXAnnotationEditor::addPhotoButtonTitles(false),
            (std::vector<std::string>{"Choose Photo"}));
  EXPECT_EQ(VXAnnotationEditor::addPhotoButtonTitles(true),
            (std::vector<std::string>{"Take Photo", "Choose Photo"}));
  TempDir camera("kv-editor-camera");
  auto defaults = platform::UserDefaults::standardUserDefaults();
  for (bool withCamera : {false, true}) {
    SCOPED_TRACE(withCamera);
    if (withCamera)
      defaults->setObject(platform::Value(camera.path().string()),
                          platform::imagepicker::kCameraFolderSettingKey);
    editor->addPhotoPressed();
    auto sheet = editor->photoSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->numberOfButtons(), withCamera ? 3 : 2);
    EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->firstOtherButtonIndex()),
              withCamera ? "Take Photo" : "Choose Photo");
    sheet->tapButtonAtIndex(sheet->cancelButtonIndex());
    settle();
    EXPECT_FALSE(editor->photoSheet());
    EXPECT_FALSE(host->presenter->presentedViewController());
  }
  defaults->removeObjectForKey(platform::imagepicker::kCameraFolderSettingKey);
}

// The picker's picture: the edited one where editing was allowed, else (or without one) the
// original.
TEST_F(AnnotationEditorTest, ThePickedPictureIsTheEditedOneWhereEditingWasAllowed) {
  const auto original = editorTestPicture(0xff0000ffu), edited = editorTestPicture(0xff00ff00u);
  namespace ip = platform::imagepicker;
  const platform::Value both = platform::Value::dictionary(
      {{ip::kImagePickerControllerOriginalImage, platform::Value(original)},
       {ip::kImagePickerControllerEditedImage, platform::Value(edited)}});
  const platform::Value only = platform::Value::dictionary(
      {{ip::kImagePickerControllerOriginalImage, platform::Value(original)}});
  EXPECT_EQ(VXAnnotationEditor::pickedImage(both, true), edited);
  EXPECT_EQ(VXAnnotationEditor::pickedImage(both, false), original);
  EXPECT_EQ(VXAnnotationEditor::pickedImage(only, true), original);
  EXPECT_EQ(VXAnnotationEditor::pickedImage(platform::Value::dictionary({}), true), nullptr);
}

// The note's row follows its text in both editors' ways: on the pages the row reaches the text's
// bottom, never under the least height; after a session a short note keeps the taller row and
// sits lower in it, a longer one is the row's height with no inset.
TEST_F(AnnotationEditorTest, TheNotesRowFollowsItsTextInBothEditorsWays) {
  VXRegisterSessionDetailNibs();
  const std::string shortNote = "Easy";
  const std::string longNote = "A long note about the run\nwith a second line\nand a third";
  struct Case {
    const char* what;
    VXAnnotationNoteKeyboard::NoteRow row;
  } cases[] = {
      {"pages", {}},
      {"after a session", {50, 40, platform::graphics::EdgeInsets{8, 0, 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto cell = cellFromNib<VXAdditionalInfoNoteCell>(VXAdditionalInfoNoteCell::kNibName,
                                                      platform::graphics::Rect(0, 0, 375, 60));
    ASSERT_TRUE(cell);
    auto text = cell->textView.lock();
    VXAnnotationNoteKeyboard keyboard(c.row);
    keyboard.resetNoteSize(375);
    EXPECT_EQ(keyboard.noteSize().height, c.row.minHeight);
    EXPECT_FALSE(keyboard.updateNoteSize(375)) << "no cell yet";
    keyboard.setNoteCell(cell);
    text->setText(shortNote);
    keyboard.updateNoteSize(375);
    EXPECT_EQ(text->frame().size.width, cell->initialTextViewWidth);
    const double shortHeight = keyboard.noteSize().height;
    text->setText(longNote);
    EXPECT_TRUE(keyboard.updateNoteSize(375));
    EXPECT_GT(keyboard.noteSize().height, shortHeight);
    // After a session the first measure still held the short note's inset: the next one is
    // final.
    if (c.row.shortUpTo)
      keyboard.updateNoteSize(375);
    EXPECT_FALSE(keyboard.updateNoteSize(375)) << "the same text keeps the row";
    if (c.row.shortUpTo) {
      EXPECT_EQ(keyboard.noteSize().height, text->frame().size.height);
      EXPECT_EQ(text->textContainerInset().top, 0);
      text->setText(shortNote);
      keyboard.updateNoteSize(375);
      EXPECT_EQ(keyboard.noteSize().height, 50);
      EXPECT_EQ(text->textContainerInset().top, 8);
      EXPECT_EQ(keyboard.noteInset().top, 8);
    } else {
      EXPECT_EQ(keyboard.noteSize().height, text->frame().maxY());
      EXPECT_GE(shortHeight, VXAnnotationNoteKeyboard::kMinNoteHeight);
    }
  }
}

// For the keyboard a list scrolls only as far as puts the note just above it, never past the
// end of its content and never back up.
TEST_F(AnnotationEditorTest, TheListScrollsOnlySoFarThatTheNoteClearsTheKeyboard) {
  struct Case {
    const char* what;
    double noteBottom, offset, content, expected;
  } cases[] = {
      // A 600-point list, a 216-point keyboard: the note must end at 376 in sight.
      {"note clear of the keyboard", 300, 0, 1000, 0},
      {"note under the keyboard", 700, 0, 1000, 324},
      {"already scrolled further", 700, 400, 1000, 400},
      {"at the content's end", 995, 0, 1000, 616},
      {"short content", 500, 0, 500, 116},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(
        VXAnnotationEditor::offsetShowingNote(c.noteBottom, 600, 216, c.offset, c.content),
        c.expected)
        << c.what;
}

}  // namespace
}  // namespace kv::test
