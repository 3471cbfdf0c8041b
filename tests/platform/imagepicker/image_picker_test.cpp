/*
 * Tests the image picker end to end: listing a folder, decoding thumbnails, scrolling and tapping
 * the grid, cropping, changing folders and saving a picture with its location. The fixture fills a
 * temporary folder and stores its path in the user defaults, which a picker reads when
 * constructed, so a test that needs another folder sets it first. Tests drive the picker by direct
 * calls or synthetic touches and turn the main run loop; results then show in a recording
 * delegate, the picker's state or a screen snapshot. Snapshots cover the whole screen, so windows
 * are hidden once a test is done with them.
 */
#include "platform/imagepicker/image_picker_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_io.h"
#include "platform/imagepicker/photo_library.h"
#include "platform/ui/application.h"
#include "platform/ui/lists/scroll_view.h"
#include "platform/ui/render.h"
#include "platform/ui/window.h"
#include "platform/ui/window_host.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/child_process.h"
#include "tests/support/reference_image.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace platform::imagepicker {
namespace {

namespace fs = std::filesystem;

// A picture of four coloured quarters, so crops and thumbnails show where they came from.
graphics::Bitmap quarters(int w, int h) {
  // Halves use integer division, so for an odd size the right and bottom quarters get the extra
  // pixel: 33 x 21 splits into 16 and 17 columns, 10 and 11 rows.
  graphics::Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.setPixel(x, y,
                 x < w / 2 ? (y < h / 2 ? 0xffd03020u : 0xff2060d0u)
                           : (y < h / 2 ? 0xff30a040u : 0xfff0c020u));
  return b;
}

// The stream is a temporary and closes at the end of the statement, so the bytes are on file
// before a caller sets the write time or lists the folder.
void writeBytes(const fs::path& p, const Data& d) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(d.data()), long(d.size()));
}

// The whole screen: the picker hides the status bar, so no clock shows.
::testing::AssertionResult matchesReference(const graphics::Bitmap& screen,
                                            const std::string& name) {
  return kv::test::matchesReferenceImage(screen, "imagepicker/" + name);
}

// Keeps what the picker reported. The flags are never reset, so a test that expects no pick has to
// check that before it makes a real one.
struct Recorder : ImagePickerControllerDelegate {
  void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController&,
                                                          const Value& i) override {
    info = i;
    picked = true;
  }
  void imagePickerControllerDidCancel(ImagePickerController&) override { cancelled = true; }
  Value info;
  bool picked = false, cancelled = false;
};

// Each test gets a new fixture object with its own folder and recorder, but the user defaults, the
// main run loop and the application are shared by the whole process.
class ImagePickerTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The reference images contain text, so they can
  // match only when the same fonts are used on every machine.
  static void SetUpTestSuite() { ASSERT_TRUE(kv::test::useBundledFonts()); }
  void SetUp() override {
    fs::create_directories(library());
    // The fixture: a JPEG, a PNG, a damaged JPEG, a link to a picture outside,
    // a text file and a PNG that claims 20000 x 20000 pixels.
    writeBytes(library() / "a_run.jpg", *graphics::encodeJpeg(quarters(400, 300), 0.9));
    writeBytes(library() / "b_map.png", *graphics::encodePng(quarters(120, 200)));
    // This file must pass the listing and fail later, in the decoder. The scan starts at 2 to skip
    // the opening ff d8 marker and cuts at ff da, the start-of-scan marker; the size stands before
    // that point and stays readable.
    Data damaged = *graphics::encodeJpeg(quarters(400, 300), 0.9);
    // The headers are whole; the picture data is gone.
    for (size_t i = 2; i + 1 < damaged.size(); ++i)
      if (damaged[i] == 0xff && damaged[i + 1] == 0xda) {
        damaged.resize(i);
        break;
      }
    writeBytes(library() / "c_damaged.jpg", damaged);
    // The target is a sound JPEG, so if the picture is absent from the grid, the link is the
    // reason and not the content.
    writeBytes(dir_.path() / "outside.jpg", *graphics::encodeJpeg(quarters(50, 50), 0.9));
    fs::create_symlink(dir_.path() / "outside.jpg", library() / "d_link_out.jpg");
    std::ofstream(library() / "e_notes.txt") << "not a picture";
    Data huge = *graphics::encodePng(quarters(2, 2));
    // A PNG starts with an 8-byte signature, then a 4-byte length and a 4-byte type, which puts
    // the width at byte 16 and the height at byte 20. Both are big-endian: 00 00 4e 20 is 20000.
    for (int i : {16, 20}) {  // IHDR width and height
      huge[i] = 0, huge[i + 1] = 0, huge[i + 2] = 0x4e, huge[i + 3] = 0x20;
    }
    writeBytes(library() / "f_huge.png", huge);
    // Newest first: the run, then the map.
    auto now = fs::file_time_type::clock::now();
    fs::last_write_time(library() / "a_run.jpg", now);
    fs::last_write_time(library() / "b_map.png", now - std::chrono::hours(1));
    UserDefaults::standardUserDefaults()->setObject(library().string(), kLibraryFolderSettingKey);
  }
  // Settings left behind would choose the folder or enable the camera in the next test. The run
  // loop is drained here because recorder_ and dir_ still exist; they are destroyed only after
  // TearDown.
  void TearDown() override {
    UserDefaults::standardUserDefaults()->removeObjectForKey(kLibraryFolderSettingKey);
    UserDefaults::standardUserDefaults()->removeObjectForKey(kCameraFolderSettingKey);
    RunLoop::main().runUntilIdle();
  }
  fs::path library() const { return dir_.path() / "Pictures"; }

  // Shows the controller just long enough for one snapshot. It doesn't wait for thumbnails, so it
  // suits screens without pending ones, such as the editor or an empty grid.
  graphics::Bitmap render(std::shared_ptr<ui::ViewController> controller) {
    auto window = show(controller);
    graphics::Bitmap out = snapshot();
    window->setHidden(true);
    return out;
  }
  // The caller holds the returned window for as long as it should stay on screen, and hides it
  // afterwards.
  std::shared_ptr<ui::Window> show(std::shared_ptr<ui::ViewController> controller) {
    auto window = std::make_shared<ui::Window>();
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    RunLoop::main().runUntilIdle();
    return window;
  }
  // Queued work, such as layout, runs first so that the picture shows the settled state. The
  // compositor draws the screen and not one window, so a window left visible by earlier code could
  // appear in it.
  static graphics::Bitmap snapshot() {
    RunLoop::main().runUntilIdle();
    ui::ScreenCompositor compositor;
    compositor.render();
    return compositor.bitmap();
  }
  // Thumbnails are decoded on workers; the grid is complete once none is pending.
  static void waitForThumbnails(ImagePickerController& picker) {
    // A failed ASSERT returns from this helper only; the calling test goes on with the failure
    // recorded. The second run lets work queued by the last thumbnail finish before a snapshot.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return picker.pendingThumbnails() == 0; }, 20));
    RunLoop::main().runUntilIdle();
  }
  // Numbered plain pictures, newest first by number, in a folder of their own.
  void numberedLibrary(int count) {
    fs::path folder = dir_.path() / "Many";
    fs::create_directories(folder);
    auto now = fs::file_time_type::clock::now();
    for (int i = 0; i < count; ++i) {
      graphics::Bitmap b(64, 64);
      std::uint32_t colour = 0xff000000u | std::uint32_t((i * 53) % 256) << 16 |
                             std::uint32_t((i * 97) % 256) << 8 | std::uint32_t(255 - i * 6);
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
          b.setPixel(x, y, colour);
      char name[32];
      std::snprintf(name, sizeof name, "p%02d.png", i);
      writeBytes(folder / name, *graphics::encodePng(b));
      fs::last_write_time(folder / name, now - std::chrono::minutes(i));
    }
    // Replaces the folder that SetUp stored, so this helper must be called before the picker is
    // constructed.
    UserDefaults::standardUserDefaults()->setObject(folder.string(), kLibraryFolderSettingKey);
  }

  // Declared first, so it is in place before the other members are built and outlives them.
  ScopedVirtualClock clock_;
  kv::test::TempDir dir_{"kv-picker"};
  std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
};

TEST_F(ImagePickerTest, TheGridShowsOnlyThePicturesOfTheFolder) {
  auto picker = std::make_shared<ImagePickerController>();
  std::vector<std::string> names;
  // Read before any decode result is delivered. The link, the text file and the huge PNG are
  // already left out by the listing, while the damaged JPEG is still in. Sorting makes this check
  // independent of the write times.
  for (const auto& item : picker->items())
    names.push_back(fs::path(item.path).filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a_run.jpg", "b_map.png", "c_damaged.jpg"}));
  auto window = show(picker);
  waitForThumbnails(*picker);
  // The damaged JPEG leaves the grid once its thumbnail fails to decode.
  std::vector<std::string> shown;
  // Not sorted this time, so the comparison also proves that the newest picture comes first.
  for (const auto& item : picker->items())
    shown.push_back(fs::path(item.path).filename().string());
  EXPECT_EQ(shown, (std::vector<std::string>{"a_run.jpg", "b_map.png"}));
  EXPECT_TRUE(matchesReference(snapshot(), "picker_grid.png"));
  window->setHidden(true);
}

// Setting the source lists the folder again; the same rows on screen still get their thumbnails.
TEST_F(ImagePickerTest, ThumbnailsArriveAfterTheSourceIsSetAgain) {
  auto picker = std::make_shared<ImagePickerController>();
  // The constructor has already listed the folder and asked for thumbnails, so this is a second
  // listing on top of the first. The count is checked before the run loop turns, which shows that
  // the new requests are made at once.
  picker->setSourceType(ImagePickerControllerSourceType::PhotoLibrary);
  EXPECT_GT(picker->pendingThumbnails(), 0u);
  auto window = show(picker);
  waitForThumbnails(*picker);
  EXPECT_TRUE(matchesReference(snapshot(), "picker_grid.png"));
  window->setHidden(true);
}

TEST_F(ImagePickerTest, ADragScrollsTheGridAndATapPicksThePictureUnderIt) {
  numberedLibrary(40);
  auto picker = std::make_shared<ImagePickerController>();
  picker->setDelegate(recorder_);
  auto window = show(picker);
  waitForThumbnails(*picker);
  ASSERT_EQ(picker->items().size(), 40u);
  auto& scroll = picker->gridScrollView();
  EXPECT_EQ(scroll.contentOffset().y, 0);

  // A slow drag up by 200 points: the grid follows the finger, and no glide follows.
  ui::TouchSynthesizer touch(*window);
  // Ten steps of 20 points, 0.05 apart, move the finger from 560 to 360. The pause of 0.5 before
  // lifting lets the measured speed fall to zero; without it the grid could glide on and the
  // offset would not be exactly 200.
  auto finger = touch.down(ui::Point(180, 560));
  for (int step = 1; step <= 10; ++step) {
    touch.move(finger, ui::Point(180, 560 - 20 * step));
    ui::TouchSynthesizer::wait(0.05);
  }
  ui::TouchSynthesizer::wait(0.5);
  touch.up(finger);
  RunLoop::main().runUntilIdle();
  EXPECT_DOUBLE_EQ(scroll.contentOffset().y, 200);
  EXPECT_FALSE(recorder_->picked) << "a drag picks nothing";
  // Scrolling brought new rows on screen, and their thumbnails must arrive before the snapshot.
  waitForThumbnails(*picker);
  EXPECT_TRUE(matchesReference(snapshot(), "picker_grid_scrolled.png"));

  // Row 2 (items 8 to 11) now starts 200 points higher: tap its third tile.
  double pitch = (375.0 - 3) / 4 + 1;
  // Comes to 64 + 1 + 188 + 47 - 200 = 100, and x below is 188 + 47 = 235, inside the third
  // column. Row 2 times 4 plus column 2 gives item 10, which the URL check expects.
  double y = 64 + 1 + 2 * pitch + pitch / 2 - 200;
  touch.tap(ui::Point(2 * pitch + pitch / 2, y));
  RunLoop::main().runUntilIdle();
  ASSERT_TRUE(recorder_->picked);
  EXPECT_EQ(recorder_->info[kImagePickerControllerReferenceURL].asString(),
            URL::fileURL(picker->items()[10].path).absoluteString());
  window->setHidden(true);
}

TEST_F(ImagePickerTest, ATapBetweenTilesOrBelowTheLastRowPicksNothing) {
  numberedLibrary(8);
  auto picker = std::make_shared<ImagePickerController>();
  picker->setDelegate(recorder_);
  auto window = show(picker);
  ui::TouchSynthesizer touch(*window);
  double pitch = (375.0 - 3) / 4 + 1;
  // With a pitch of 94 this is x = 93.5, between the first tile's edge at 93 and the next tile at
  // 94. The height of 104 is within the first row, so only the gap can make the tap miss.
  touch.tap(ui::Point(pitch - 0.5, 64 + 40));    // the gap after the first column
  // Eight pictures fill two rows, which end near y = 252; this tap is at 347.
  touch.tap(ui::Point(40, 64 + 1 + 3 * pitch));  // below the last row
  RunLoop::main().runUntilIdle();
  EXPECT_FALSE(recorder_->picked);
  // Same height as the first tap but inside a tile. It proves that taps reach the grid, so the
  // missing picks above mean something.
  touch.tap(ui::Point(40, 64 + 40));
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(recorder_->picked);
  waitForThumbnails(*picker);
  window->setHidden(true);
}

// Thumbnails wait for a free core in screen order. After a fast scroll to the end
// those of the first screen that had not started are never decoded: the damaged
// pictures among them stay in the grid, while those already under way leave it.
TEST_F(ImagePickerTest, AFastScrollDropsThumbnailsThatHadNotStarted) {
  fs::path folder = dir_.path() / "Scrolled";
  fs::create_directories(folder);
  Data damaged = *graphics::encodeJpeg(quarters(64, 64), 0.9);
  // The same cut as in SetUp: headers whole, picture data gone, so a decode fails and removes the
  // item.
  for (size_t i = 2; i + 1 < damaged.size(); ++i) {
    if (damaged[i] == 0xff && damaged[i + 1] == 0xda) {
      damaged.resize(i);
      break;
    }
  }
  Data good = *graphics::encodePng(quarters(64, 64));
  // 28 is seven rows of four tiles. Every picture of the first screen is damaged, so each decode
  // that runs there removes one item and can be counted.
  constexpr int kPictures = 120, kDamaged = 28;  // the first screen, newest first
  auto now = fs::file_time_type::clock::now();
  for (int i = 0; i < kPictures; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, i < kDamaged ? "p%03d.jpg" : "p%03d.png", i);
    writeBytes(folder / name, i < kDamaged ? damaged : good);
    fs::last_write_time(folder / name, now - std::chrono::minutes(i));
  }
  UserDefaults::standardUserDefaults()->setObject(folder.string(), kLibraryFolderSettingKey);

  auto picker = std::make_shared<ImagePickerController>();
  ASSERT_EQ(picker->items().size(), size_t(kPictures));
  // Read straight after construction, before the run loop can deliver anything. It must equal the
  // first screen exactly, which shows that rows further down are not requested yet.
  size_t firstScreen = picker->pendingThumbnails();
  EXPECT_EQ(firstScreen, size_t(kDamaged));
  auto& scroll = picker->gridScrollView();
  // The largest offset, content height less visible height. The run loop has not turned since
  // construction, so no result has been handled before the jump.
  scroll.setContentOffset(ui::Point(0, scroll.contentSize().height - scroll.bounds().height()));
  waitForThumbnails(*picker);
  // Only damaged pictures leave the grid, so the number missing is the number of first-screen
  // decodes that had started.
  size_t left = size_t(kPictures) - picker->items().size();
  EXPECT_GE(left, 1u) << "the decodes under way finish";
  // With 28 or more cores all of them may have started before the scroll, and the upper bound
  // would then prove nothing.
  if (std::thread::hardware_concurrency() < kDamaged) {
    EXPECT_LE(left, size_t(std::thread::hardware_concurrency()));
  }
  // The pictures now on screen are sound ones, and they must have survived at the end of the list.
  for (size_t i = picker->items().size() - 8; i < picker->items().size(); ++i)
    EXPECT_EQ(fs::path(picker->items()[i].path).extension(), ".png");
}

TEST_F(ImagePickerTest, ThePickerHidesTheStatusBarWhateverItShows) {
  auto picker = std::make_shared<ImagePickerController>();
  picker->setSourceType(ImagePickerControllerSourceType::PhotoLibrary);
  EXPECT_TRUE(picker->prefersStatusBarHidden());
  // The picker names no child to answer in its place, so its own answer holds whichever controller
  // is on top.
  EXPECT_EQ(picker->childViewControllerForStatusBarHidden(), nullptr);
  // A plain navigation controller is the contrast: hiding the bar belongs to the picker and is not
  // inherited from its base behaviour.
  ui::NavigationController plain;
  EXPECT_FALSE(plain.prefersStatusBarHidden());

  // Presented over a screen: the status bar goes, the picker's bar moves to the
  // very top, whole; dismissed, the status bar and the screen's bar come back.
  auto& app = ui::Application::shared();
  auto screen = std::make_shared<ui::ViewController>();
  auto nav = std::make_shared<ui::NavigationController>(screen);
  auto window = show(nav);
  screen->presentViewController(picker, false, nullptr);
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(app.isStatusBarHidden());
  EXPECT_EQ(picker->navigationBar()->frame(), graphics::Rect(0, 0, 375, 44));
  EXPECT_EQ(picker->navigationBar()->topAttachedHeight(), 0);
  picker->dismissViewControllerAnimated(false, nullptr);
  RunLoop::main().runUntilIdle();
  EXPECT_FALSE(app.isStatusBarHidden());
  // Back at y = 20, below the status bar, where the picker's own bar was at 0.
  EXPECT_EQ(nav->navigationBar()->frame(), graphics::Rect(0, 20, 375, 44));
  window->setHidden(true);
}

TEST_F(ImagePickerTest, NoCameraUnlessACameraFolderIsSet) {
  EXPECT_FALSE(
      ImagePickerController::isSourceTypeAvailable(ImagePickerControllerSourceType::Camera));
  EXPECT_TRUE(
      ImagePickerController::isSourceTypeAvailable(ImagePickerControllerSourceType::PhotoLibrary));
  // The first check relies on this key being absent, which is why TearDown removes it after each
  // test.
  UserDefaults::standardUserDefaults()->setObject(library().string(), kCameraFolderSettingKey);
  EXPECT_TRUE(
      ImagePickerController::isSourceTypeAvailable(ImagePickerControllerSourceType::Camera));
}

// Without a folder of its own the library is the desktop's pictures folder as its folder
// settings name it (user-dirs.dirs), translated ("$HOME/Bilder") or moved anywhere.
TEST_F(ImagePickerTest, TheLibraryIsThePicturesFolderOfTheDesktopsFolderSettings) {
  // SetUp's explicit folder would take precedence over the desktop's settings and hide what is
  // tested here.
  UserDefaults::standardUserDefaults()->removeObjectForKey(kLibraryFolderSettingKey);
  const fs::path home = dir_.path() / "home";
  fs::create_directories(home / ".config");
  fs::create_directories(home / "Bilder");
  writeBytes(home / "Bilder" / "trail.png", *graphics::encodePng(quarters(40, 30)));
  kv::test::ScopedEnv homeEnv("HOME", home.c_str());
  // Passing null keeps values of the machine that runs the tests from deciding where the settings
  // file or the pictures folder is looked for.
  kv::test::ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  kv::test::ScopedEnv pictures("XDG_PICTURES_DIR", nullptr);
  struct Case {
    const char* line;  // of user-dirs.dirs; null: no file
    // Neither home / "Pictures" nor /srv/photos is created by this test; libraryFolder() has to
    // name the folder whether or not it exists.
    fs::path folder;
  } cases[] = {
      {nullptr, home / "Pictures"},
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"", home / "Bilder"},
      {"XDG_PICTURES_DIR=\"/srv/photos\"", "/srv/photos"},
      // Set to the home itself: the user turned the folder off.
      {"XDG_PICTURES_DIR=\"$HOME/\"", home / "Pictures"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line ? c.line : "no file");
    // Removing a file that isn't there is no error, so the first round passes too. Each case
    // starts without a file, and libraryFolder() must read the settings afresh on each call.
    fs::remove(home / ".config" / "user-dirs.dirs");
    // The comment line and the music entry come first, so the lookup has to skip lines that don't
    // concern it.
    if (c.line)
      std::ofstream(home / ".config" / "user-dirs.dirs")
          << "# written by xdg-user-dirs-update\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n"
          << c.line << "\n";
    EXPECT_EQ(fs::path(libraryFolder()), c.folder);
  }
  // The picker shows that folder's pictures.
  std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  auto picker = std::make_shared<ImagePickerController>();
  ASSERT_EQ(picker->items().size(), 1u);
  EXPECT_EQ(fs::path(picker->items()[0].path).filename(), "trail.png");
}

// An empty grid says where the picker looked and what to do, in the user's language; without
// a camera there is nothing to take a photo with, and it says so.
TEST_F(ImagePickerTest, AnEmptyGridSaysWhereItLookedAndWhatToDo) {
  const fs::path home = dir_.path() / "home";
  fs::create_directories(home / "Bilder");
  // The messages shorten the home folder to ~, so HOME must point at the temporary one for the
  // expected texts to match.
  kv::test::ScopedEnv homeEnv("HOME", home.c_str());
  UserDefaults::standardUserDefaults()->setObject((home / "Bilder").string(),
                                                  kLibraryFolderSettingKey);
  auto defaults = UserDefaults::standardUserDefaults();
  for (bool german : {false, true}) {
    SCOPED_TRACE(german ? "de" : "en");
    // Set before the picker is constructed, so that its texts come out in this language.
    defaults->setObject(Value::array({Value(german ? "de" : "en")}), "AppleLanguages");
    auto picker = std::make_shared<ImagePickerController>();
    ASSERT_TRUE(picker->items().empty());
    using Texts = std::pair<std::string, std::string>;
    const Texts expected =
        german ? Texts{"Keine Fotos",
                       "In ~/Bilder sind keine JPEG- oder PNG-Bilder. Lege deine Fotos dort ab, "
                       "oder tippe auf Ordner, um in einem anderen Ordner zu suchen."}
               : Texts{"No Photos",
                       "There are no JPEG or PNG pictures in ~/Bilder. Put your photos there, or "
                       "tap Folders to look in another folder."};
    EXPECT_EQ(picker->emptyTexts(), expected);
    EXPECT_TRUE(
        matchesReference(render(picker), german ? "picker_empty_de.png" : "picker_empty_en.png"));
    // A folder that is not there.
    defaults->setObject((home / "Gone").string(), kLibraryFolderSettingKey);
    picker = std::make_shared<ImagePickerController>();
    EXPECT_EQ(picker->emptyTexts().second,
              german ? "~/Gone kann nicht gelesen werden. Tippe auf Ordner, um einen anderen "
                       "Ordner zu wählen."
                     : "~/Gone cannot be read. Tap Folders to choose another folder.");
    // Put back so that the second language starts from the empty folder again and not from the
    // missing one.
    defaults->setObject((home / "Bilder").string(), kLibraryFolderSettingKey);
    // No camera.
    picker->setSourceType(ImagePickerControllerSourceType::Camera);
    EXPECT_EQ(picker->emptyTexts().first, german ? "Keine Kamera" : "No Camera");
    EXPECT_EQ(picker->items().size(), 0u);
    EXPECT_FALSE(picker->topViewController()->navigationItem()->leftBarButtonItem())
        << "a camera has no folders";
  }
  // TearDown doesn't clear this key, so later tests would otherwise run in German.
  defaults->removeObjectForKey("AppleLanguages");
}

// Folders opens the folder chooser at the library's folder: its enclosing folder first, then
// the folders in it; taking one makes it the library, and the grid shows its pictures.
TEST_F(ImagePickerTest, AnotherFolderIsChosenAndStaysTheLibrary) {
  // Created out of alphabetical order and with a dot folder among them: the chooser must sort the
  // names itself and leave hidden folders out.
  fs::create_directories(library() / "Holiday");
  fs::create_directories(library() / ".cache");
  fs::create_directories(library() / "Alps");
  writeBytes(library() / "Holiday" / "beach.png", *graphics::encodePng(quarters(40, 30)));
  auto picker = std::make_shared<ImagePickerController>();
  auto window = show(picker);
  auto folders = picker->topViewController()->navigationItem()->leftBarButtonItem();
  ASSERT_TRUE(folders);
  EXPECT_EQ(folders->title, "Folders");
  // Calls the button's action directly, with the button as sender, as a tap would.
  folders->action(*folders);
  RunLoop::main().runUntilIdle();
  ASSERT_TRUE(picker->foldersShown());
  EXPECT_EQ(fs::path(picker->folderShown()), library());
  EXPECT_EQ(picker->folderRows(),
            (std::vector<std::string>{dir_.path().string(), (library() / "Alps").string(),
                                      (library() / "Holiday").string()}));
  // Rows are 0 for the enclosing folder, 1 for Alps and 2 for Holiday. Opening a row only moves
  // the chooser there; the library changes when the right-hand button is used.
  picker->openFolderRow(2);
  EXPECT_EQ(fs::path(picker->folderShown()), library() / "Holiday");
  auto use = picker->topViewController()->navigationItem()->rightBarButtonItem();
  ASSERT_TRUE(use);
  use->action(*use);
  RunLoop::main().runUntilIdle();
  EXPECT_FALSE(picker->foldersShown());
  EXPECT_EQ(fs::path(libraryFolder()), library() / "Holiday");
  ASSERT_EQ(picker->items().size(), 1u);
  EXPECT_EQ(fs::path(picker->items()[0].path).filename(), "beach.png");
  // A new picker starts there.
  EXPECT_EQ(std::make_shared<ImagePickerController>()->items().size(), 1u);
  window->setHidden(true);
}

TEST_F(ImagePickerTest, PickingWithoutEditingGivesTheOriginal) {
  auto picker = std::make_shared<ImagePickerController>();
  picker->setDelegate(recorder_);
  // Looked up by name, so the test doesn't depend on where the write times place the picture.
  auto at = std::find_if(picker->items().begin(), picker->items().end(),
                         [](const LibraryItem& i) { return i.path.ends_with("b_map.png"); });
  picker->pickItemAtIndex(size_t(at - picker->items().begin()));
  RunLoop::main().runUntilIdle();
  ASSERT_TRUE(recorder_->picked);
  auto original =
      recorder_->info[kImagePickerControllerOriginalImage].asObjectOf<graphics::Image>();
  ASSERT_TRUE(original);
  EXPECT_EQ(original->pixelWidth(), 120);
  EXPECT_FALSE(recorder_->info.contains(kImagePickerControllerEditedImage));
}

TEST_F(ImagePickerTest, TheEditorKeepsASquareCrop) {
  auto picker = std::make_shared<ImagePickerController>();
  picker->setAllowsEditing(true);
  picker->setDelegate(recorder_);
  auto at = std::find_if(picker->items().begin(), picker->items().end(),
                         [](const LibraryItem& i) { return i.path.ends_with("a_run.jpg"); });
  // With editing allowed this opens the crop editor and reports nothing yet; choose() does the
  // reporting.
  picker->pickItemAtIndex(size_t(at - picker->items().begin()));
  // The picture is 400 x 300, so the largest square has side 300 and starts at x = (400 - 300) / 2
  // = 50.
  EXPECT_EQ(picker->cropRect(), graphics::Rect(50, 0, 300, 300)) << "the centre square first";
  EXPECT_TRUE(matchesReference(render(picker), "picker_editor.png"));
  // Wider than the picture and off its edge: clamped to a square inside it.
  picker->setCropRect(graphics::Rect(300, 200, 500, 150));
  // The shorter side, 150, becomes the square's side. The origin is then pulled back to 400 - 150
  // = 250 and 300 - 150 = 150.
  EXPECT_EQ(picker->cropRect(), graphics::Rect(250, 150, 150, 150));
  picker->choose();
  RunLoop::main().runUntilIdle();
  ASSERT_TRUE(recorder_->picked);
  auto edited = recorder_->info[kImagePickerControllerEditedImage].asObjectOf<graphics::Image>();
  ASSERT_TRUE(edited);
  EXPECT_EQ(edited->pixelWidth(), 150);
  EXPECT_EQ(edited->pixelHeight(), 150);
  EXPECT_EQ(recorder_->info[kImagePickerControllerCropRect]["width"].integerValue(), 150);
  // The full picture is delivered beside the crop, still 400 pixels wide.
  EXPECT_EQ(recorder_->info[kImagePickerControllerOriginalImage]
                .asObjectOf<graphics::Image>()
                ->pixelWidth(),
            400);
}

TEST_F(ImagePickerTest, CancelIsReportedOnce) {
  auto picker = std::make_shared<ImagePickerController>();
  picker->setDelegate(recorder_);
  picker->cancel();
  // Comes before the run loop has turned and names an existing item, so the picker must ignore it
  // because it was cancelled, not because there is nothing to pick.
  picker->pickItemAtIndex(0);
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(recorder_->cancelled);
  EXPECT_FALSE(recorder_->picked);
}

TEST_F(ImagePickerTest, ASavedPictureCarriesItsLocationInANewFile) {
  graphics::GpsMetadata gps;
  gps.latitude = 48.2082;
  // Negative on purpose: Exif stores the size of the angle and its E or W reference separately, so
  // a lost reference would come back as a positive number.
  gps.longitude = -16.3738;
  auto first = saveImageToLibraryWithLocation(quarters(64, 48), gps, library().string());
  auto second = saveImageToLibraryWithLocation(quarters(64, 48), gps, library().string());
  ASSERT_TRUE(first && second);
  // Two saves with identical arguments must not overwrite each other.
  EXPECT_NE(*first, *second);
  // -n prints plain signed numbers and -s3 prints values without tag names, which is the form
  // sscanf reads below.
  auto read =
      kv::test::runProcess({"exiftool", "-n", "-s3", "-GPSLatitude", "-GPSLongitude", *first});
  if (read.exitStatus < 0)
    GTEST_SKIP() << "exiftool is not installed";
  double lat = 0, lon = 0;
  ASSERT_EQ(std::sscanf(read.output.c_str(), "%lf %lf", &lat, &lon), 2) << read.output;
  // The tolerance allows for rounding when degrees are stored as fractions.
  EXPECT_NEAR(lat, 48.2082, 1e-4);
  EXPECT_NEAR(lon, -16.3738, 1e-4);
}

TEST(ImageHeaderTest, SizesComeFromTheHeaderOnly) {
  // Width and height differ in both samples, so swapped values would fail.
  auto png = *graphics::encodePng(quarters(7, 5));
  EXPECT_EQ(imageSizeFromHeader(png), std::make_pair(7, 5));
  auto jpeg = *graphics::encodeJpeg(quarters(33, 21), 0.8);
  EXPECT_EQ(imageSizeFromHeader(jpeg), std::make_pair(33, 21));
  EXPECT_FALSE(imageSizeFromHeader(Data{'G', 'I', 'F', '8'}));
  // A JPEG start and an ff e0 segment whose length is 1. The length counts its own two bytes, so a
  // value below 2 can't be valid and the reader must give up.
  EXPECT_FALSE(imageSizeFromHeader(Data{0xff, 0xd8, 0xff, 0xe0, 0x00, 0x01}));
  EXPECT_FALSE(imageSizeFromHeader(Data{}));
}

}  // namespace
}  // namespace platform::imagepicker
