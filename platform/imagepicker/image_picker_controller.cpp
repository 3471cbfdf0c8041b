/*
 * Shows a folder's pictures as a scrolling grid and hands the picked one, with a square cut from
 * it when editing is on, to a delegate. reload() lists the folder and calls Grid::show(); the grid
 * reports its rows on screen through onVisibleRange, loadThumbnails() queues what lacks a
 * thumbnail, startDecodes() sends that to the global queue, and thumbnailLoaded() takes results
 * back on the main queue. Workers get copies and leave the picker's state alone, so its containers
 * carry no lock. A pick decodes the full picture and reaches finish() directly or through the
 * editor.
 */
#include "platform/imagepicker/image_picker_controller.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <thread>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/url.h"
#include "platform/graphics/image.h"
#include "platform/ui/bar_items.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/lists/scroll_view.h"
#include "platform/ui/lists/table_view.h"
#include "platform/ui/lists/table_view_cell.h"

namespace platform::imagepicker {

namespace {

// The picker is the system's: it speaks the phone's language, not the app's strings.
std::string systemText(const std::string& english) {
  const auto languages = Locale::preferredLanguages();
  // Only the first preferred language counts: "de-AT" gives German, while a list of "en", "de"
  // gives English.
  if (languages.empty() || languages.front().rfind("de", 0) != 0)
    return english;
  static const std::map<std::string, std::string> german{
      {"Photos", "Fotos"},
      {"Cancel", "Abbrechen"},
      {"Move and Scale", "Bewegen und skalieren"},
      {"Choose", "Auswählen"},
      {"Folders", "Ordner"},
      {"Use This Folder", "Diesen Ordner nehmen"},
      {"Enclosing Folder", "Übergeordneter Ordner"},
      {"No Photos", "Keine Fotos"},
      {"There are no JPEG or PNG pictures in %@. Put your photos there, or tap Folders to look "
       "in another folder.",
       "In %@ sind keine JPEG- oder PNG-Bilder. Lege deine Fotos dort ab, oder tippe auf Ordner, "
       "um in einem anderen Ordner zu suchen."},
      {"%@ cannot be read. Tap Folders to choose another folder.",
       "%@ kann nicht gelesen werden. Tippe auf Ordner, um einen anderen Ordner zu wählen."},
      {"No Camera", "Keine Kamera"},
      {"There is no camera to take a photo with here. Choose a photo from a folder instead.",
       "Hier gibt es keine Kamera für ein Foto. Wähle stattdessen ein Foto aus einem Ordner."}};
  // The English text is the key, so rewording it at a call site without changing the table makes
  // German users see English.
  auto it = german.find(english);
  return it == german.end() ? english : it->second;
}

// The folder as a user reads it: the home as "~".
std::string shownFolder(const std::string& folder) {
  const char* home = std::getenv("HOME");
  const std::string h = home ? home : "";
  // The character after the home must be a slash or the end: with HOME=/home/u, "/home/u/Pictures"
  // becomes "~/Pictures" but "/home/user2" stays whole. A home of "/" is left out because it would
  // match every absolute path.
  if (!h.empty() && h != "/" && folder.rfind(h, 0) == 0 &&
      (folder.size() == h.size() || folder[h.size()] == '/'))
    return "~" + folder.substr(h.size());
  return folder;
}

// Replaces the first "%@" only, and does not search the inserted value, so a folder name that
// contains "%@" comes out unchanged.
std::string filled(std::string format, const std::string& value) {
  if (auto at = format.find("%@"); at != std::string::npos)
    format.replace(at, 2, value);
  return format;
}

constexpr int kColumns = 4;
constexpr double kGap = 1;
constexpr double kScreenWidth = 375, kScreenHeight = 667, kTop = 64;
constexpr int kThumbnailPixels = 186;  // a tile at scale 2
// Thumbnails kept beyond each end of the rows on screen, for scrolling back.
constexpr size_t kThumbnailsKeptAround = 56;

// Copies row by row with no bounds check, so the rectangle must lie inside the image. Both places
// that set crop_ see to that, and give whole numbers, so the casts to int lose nothing.
graphics::Bitmap cropped(const graphics::Bitmap& image, const graphics::Rect& r) {
  int x0 = int(r.minX()), y0 = int(r.minY()), w = int(r.width()), h = int(r.height());
  graphics::Bitmap out(w, h);
  for (int y = 0; y < h; ++y)
    std::copy(image.row(y0 + y) + x0, image.row(y0 + y) + x0 + w, out.row(y));
  return out;
}

Value rectValue(const graphics::Rect& r) {
  return Value::dictionary(
      {{"x", r.minX()}, {"y", r.minY()}, {"width", r.width()}, {"height", r.height()}});
}

}  // namespace

// The thumbnails, four to a row, in a scroll view. Only the rows on screen have
// tiles; a tile shows a grey square until its thumbnail has arrived.
class ImagePickerController::Grid : public ui::ViewController, public ui::ScrollViewDelegate {
 public:
  // The picture at an index was tapped.
  std::function<void(size_t index)> onTap;
  // The rows on screen changed: the items [first, end) are shown.
  std::function<void(size_t first, size_t end)> onVisibleRange;
  // The thumbnail for an index, when loaded.
  std::function<const graphics::Bitmap*(size_t index)> thumbnailAt;
  // What a screen reader says for the picture at an index: its file's name.
  std::function<std::string(size_t index)> nameAt;
  // What an empty grid says.
  std::string emptyTitle, emptyText;

  void loadView() override {
    auto root = std::make_shared<ui::View>(ui::Rect(0, 0, kScreenWidth, kScreenHeight));
    root->setBackgroundColor(ui::Color::whiteColor());
    scroll_ =
        std::make_shared<ui::ScrollView>(ui::Rect(0, kTop, kScreenWidth, kScreenHeight - kTop));
    scroll_->setAlwaysBounceVertical(true);
    scroll_->setDelegate(std::static_pointer_cast<Grid>(shared_from_this()));
    // The grid owns the scroll view, which holds this recognizer; a strong pointer in the closure
    // would close a cycle and keep the grid alive for good.
    std::weak_ptr<Grid> weak = std::static_pointer_cast<Grid>(shared_from_this());
    scroll_->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& tap) {
          if (auto self = weak.lock())
            self->tapped(tap.locationInView(self->scroll_.get()));
        }));
    root->addSubview(scroll_);
    setView(root);
  }

  ui::ScrollView& scrollView() {
    // scroll_ is null until loadView() has run, so the view is loaded before it is dereferenced.
    loadViewIfNeeded();
    return *scroll_;
  }

  // The grid starts where the bars end: 20 points higher while the status bar is hidden.
  void viewDidLayoutSubviews() override {
    ui::Rect b = view()->bounds();
    double top = topBarsLength();
    ui::Rect area(b.minX(), b.minY() + top, b.width(), std::max(0.0, b.height() - top));
    // Layout passes that leave the area as it was stop here. A new height can bring other rows on
    // screen, hence the layoutTiles() below.
    if (scroll_->frame() == area)
      return;
    scroll_->setFrame(area);
    layoutTiles();
  }

  // Rebuilds the grid for a list of `count` items. Old tiles go even where their index still
  // exists, because another picture may now stand at it. The owner must have its items and the
  // empty texts ready before the call: it asks for names, thumbnails and the visible range before
  // it returns.
  void show(size_t count) {
    loadViewIfNeeded();
    count_ = count;
    for (auto& [index, tile] : tiles_)
      tile->removeFromSuperview();
    tiles_.clear();
    for (auto& label : {empty_, emptyDetail_})
      if (label)
        label->removeFromSuperview();
    // The loop above ran over copies of the two pointers, so the members have to be cleared by
    // themselves.
    empty_.reset();
    emptyDetail_.reset();
    if (count == 0) {
      // What is missing, where the picker looked and what to do.
      empty_ = std::make_shared<ui::Label>(ui::Rect(20, 230, kScreenWidth - 40, 30));
      empty_->setText(emptyTitle);
      empty_->setFont(graphics::Font::boldSystemFontOfSize(20));
      empty_->setTextAlignment(graphics::TextAlignment::Center);
      empty_->setTextColor(ui::Color::grayColor());
      view()->addSubview(empty_);
      emptyDetail_ = std::make_shared<ui::Label>(ui::Rect(30, 270, kScreenWidth - 60, 120));
      emptyDetail_->setText(emptyText);
      emptyDetail_->setNumberOfLines(0);
      emptyDetail_->setFont(graphics::Font::systemFontOfSize(15));
      emptyDetail_->setTextAlignment(graphics::TextAlignment::Center);
      emptyDetail_->setTextColor(ui::Color::grayColor());
      emptyDetail_->sizeToFit();
      // sizeToFit() is used for the height alone; the full width is set again so that the centred
      // text stays in the middle of the screen.
      emptyDetail_->setFrame(ui::Rect(30, 270, kScreenWidth - 60, emptyDetail_->frame().height()));
      view()->addSubview(emptyDetail_);
    }
    // Rounds up to whole rows: 9 items need (9 + 3) / 4 = 3 rows, and the content is then 1 + 3 *
    // 94 = 283 points high.
    size_t rows = (count + kColumns - 1) / kColumns;
    scroll_->setContentSize(ui::Size{kScreenWidth, kGap + double(rows) * pitch()});
    // New items: the rows on screen want their thumbnails again, even where the range is the
    // same as before.
    shownFirst_ = shownEnd_ = std::numeric_limits<size_t>::max();
    layoutTiles();
  }

  // The thumbnail of an index arrived.
  void refresh(size_t index) {
    auto it = tiles_.find(index);
    // No tile means the index is off screen. Nothing is lost: when it scrolls in, layoutTiles()
    // makes the tile and calls this again.
    if (it == tiles_.end())
      return;
    if (const graphics::Bitmap* thumb = thumbnailAt ? thumbnailAt(index) : nullptr)
      it->second->setImage(graphics::Image::withBitmap(*thumb, 2));
  }

  void scrollViewDidScroll(ui::ScrollView&) override { layoutTiles(); }

  // (375 - 3 * 1) / 4 = 93 points, so tiles repeat every 94. kThumbnailPixels is twice this side
  // and has to change along with the columns, gap or width.
  static double side() { return (kScreenWidth - kGap * (kColumns - 1)) / kColumns; }
  static double pitch() { return side() + kGap; }

 private:
  // Makes the tiles match the scroll position: removes those outside the rows on screen, adds the
  // missing ones and leaves the rest alone. With a height of 603 and an offset of 200, the rows
  // run from floor(200 / 94) = 2 up to, not including, floor(803 / 94) + 1 = 9, which is items 8
  // to 35.
  void layoutTiles() {
    double top = scroll_->contentOffset().y, height = scroll_->bounds().size.height;
    // A bounce past the top gives a negative offset; without the clamp the cast to size_t would
    // turn the row into a huge number.
    long firstRow = std::max(0L, long(std::floor(top / pitch())));
    long endRow = std::max(0L, long(std::floor((top + height) / pitch())) + 1);
    size_t first = std::min(count_, size_t(firstRow) * kColumns);
    size_t end = std::min(count_, size_t(endRow) * kColumns);
    for (auto it = tiles_.begin(); it != tiles_.end();) {
      if (it->first < first || it->first >= end) {
        it->second->removeFromSuperview();
        it = tiles_.erase(it);
      } else {
        ++it;
      }
    }
    for (size_t i = first; i < end; ++i) {
      if (tiles_.count(i))
        continue;
      double x = double(i % kColumns) * pitch(), y = kGap + double(i / kColumns) * pitch();
      auto tile = std::make_shared<ui::ImageView>(ui::Rect(x, y, side(), side()));
      tile->setBackgroundColor(graphics::Color::white(0.9));
      if (nameAt)
        tile->setAccessibilityLabel(nameAt(i));
      scroll_->addSubview(tile);
      tiles_[i] = tile;
      // A thumbnail that is already cached appears at once; otherwise the grey background stays
      // until refresh() is called for this index.
      refresh(i);
    }
    // Scrolling within the same rows does not reach the owner, which would otherwise rebuild its
    // queue on each small movement.
    if (onVisibleRange && (first != shownFirst_ || end != shownEnd_)) {
      shownFirst_ = first;
      shownEnd_ = end;
      onVisibleRange(first, end);
    }
  }

  // The point is taken in content coordinates, as no scroll offset is added. For (200, 300) the
  // column is 200 / 94 = 2 and the row is 299 / 94 = 3, both well inside a tile, so the index is 3
  // * 4 + 2 = 14. At x = 93.5 the point is past the 93 points of column 0 and falls in the gap.
  void tapped(ui::Point p) {
    if (p.x < 0 || p.y < kGap)
      return;
    size_t column = size_t(p.x / pitch()), row = size_t((p.y - kGap) / pitch());
    // A tap in the gap between tiles picks nothing.
    if (column >= size_t(kColumns) || p.x - double(column) * pitch() > side() ||
        (p.y - kGap) - double(row) * pitch() > side())
      return;
    size_t index = row * kColumns + column;
    // The last row may be partly filled, so a position on the grid can lie beyond the last item.
    if (index < count_ && onTap)
      onTap(index);
  }

  std::shared_ptr<ui::ScrollView> scroll_;
  std::shared_ptr<ui::Label> empty_, emptyDetail_;
  // Keyed by item index and holding just the tiles on screen; the scroll view has them as subviews
  // too, so removing one takes both steps.
  std::map<size_t, std::shared_ptr<ui::ImageView>> tiles_;
  size_t count_ = 0;
  // The largest value stands for "nothing reported yet": a real range is capped at count_, so the
  // first layout after show() always differs from it.
  size_t shownFirst_ = SIZE_MAX, shownEnd_ = SIZE_MAX;
};

// The folders a user may take the library from: the one shown, its enclosing folder and the
// folders in it. A tap on a row opens that folder; "Use This Folder" takes the one shown.
class ImagePickerController::Folders : public ui::ViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate {
 public:
  // The folder taken.
  std::function<void(const std::string& folder)> onChoose;

  void loadView() override {
    table_ = std::make_shared<ui::TableView>(ui::Rect(0, 0, kScreenWidth, kScreenHeight));
    table_->setDataSource(std::static_pointer_cast<Folders>(shared_from_this()));
    table_->setDelegate(std::static_pointer_cast<Folders>(shared_from_this()));
    setView(table_);
  }

  void show(const std::string& folder) {
    folder_ = folder;
    rows_.clear();
    const std::filesystem::path path(folder);
    // The parent path of "/" is "/" itself; the comparison keeps the root from getting a row that
    // leads back to it.
    if (path.has_parent_path() && path.parent_path() != path)
      rows_.push_back(path.parent_path().string());
    for (auto& sub : subfolders(folder))
      rows_.push_back(std::move(sub));
    const std::string name = path.filename().string();
    setTitle(name.empty() ? shownFolder(folder) : name);
    loadViewIfNeeded();
    table_->reloadData();
  }
  const std::string& folder() const { return folder_; }
  const std::vector<std::string>& rows() const { return rows_; }

  int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return int(rows_.size()); }
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView&,
      const ui::IndexPath& path) override {
    auto cell = std::make_shared<ui::TableViewCell>();
    // There is no range check here: the table has to ask only for rows below the count it was
    // given.
    const std::string& row = rows_[size_t(path.row)];
    // Rows are plain paths with no mark for the enclosing folder. At the root there is none, so
    // row 0 is then an ordinary subfolder and has to show its own name.
    const bool up = path.row == 0 && isEnclosing(row);
    cell->textLabel()->setText(up ? "↑ " + systemText("Enclosing Folder")
                                  : std::filesystem::path(row).filename().string());
    return cell;
  }
  void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override {
    if (path.row >= 0 && size_t(path.row) < rows_.size())
      show(rows_[size_t(path.row)]);
  }

 private:
  bool isEnclosing(const std::string& row) const {
    const std::filesystem::path path(folder_);
    return path.has_parent_path() && row == path.parent_path().string();
  }
  std::shared_ptr<ui::TableView> table_;
  std::string folder_;
  std::vector<std::string> rows_;
};

// The chosen picture fitted to the screen with the square it keeps outlined.
class ImagePickerController::Editor : public ui::ViewController {
 public:
  void loadView() override {
    auto root = std::make_shared<ui::View>(ui::Rect(0, 0, kScreenWidth, kScreenHeight));
    root->setBackgroundColor(ui::Color::blackColor());
    image_ = std::make_shared<ui::ImageView>(ui::Rect(0, kTop, kScreenWidth, kScreenHeight - kTop));
    image_->setContentMode(ui::ContentMode::ScaleAspectFit);
    root->addSubview(image_);
    // Four thin views, one for each side of the crop square, added after the image so that they
    // lie above it. place() gives them their frames.
    for (auto& line : frame_) {
      line = std::make_shared<ui::View>(ui::Rect(0, 0, 0, 0));
      line->setBackgroundColor(ui::Color::whiteColor());
      root->addSubview(line);
    }
    setView(root);
  }

  void show(const graphics::Bitmap& picture, const graphics::Rect& crop) {
    loadViewIfNeeded();
    image_->setImage(graphics::Image::withBitmap(picture, 1));
    pictureSize_ = ui::Size{double(picture.width()), double(picture.height())};
    crop_ = crop;
    place();
  }

  // The picture area starts where the bars end, which moves with the status bar.
  void viewDidLayoutSubviews() override { place(); }

 private:
  // Fits the picture below the bars and maps the crop from picture pixels to screen points. With
  // top = 64, a 750 x 1000 picture gets scale min(375 / 750, 603 / 1000) = 0.5 and starts at y =
  // 64 + (603 - 500) / 2 = 115.5; its centred crop (0, 125, 750, 750) is outlined at (0, 178, 375,
  // 375).
  void place() {
    double top = topBarsLength();
    double areaH = kScreenHeight - top;
    image_->setFrame(ui::Rect(0, top, kScreenWidth, areaH));
    // Layout may come before show() has given a picture; a zero size must not reach the divisions
    // below.
    if (pictureSize_.width <= 0 || pictureSize_.height <= 0)
      return;
    // Where the picture lands when fitted, and the crop square on it.
    const graphics::Rect& crop = crop_;
    double scale = std::min(kScreenWidth / pictureSize_.width, areaH / pictureSize_.height);
    double ox = (kScreenWidth - pictureSize_.width * scale) / 2;
    double oy = top + (areaH - pictureSize_.height * scale) / 2;
    ui::Rect r(ox + crop.minX() * scale, oy + crop.minY() * scale, crop.width() * scale,
               crop.height() * scale);
    frame_[0]->setFrame(ui::Rect(r.minX(), r.minY(), r.width(), 1));
    // The bottom and right lines are moved in by their own thickness, so the outline stays within
    // the square.
    frame_[1]->setFrame(ui::Rect(r.minX(), r.maxY() - 1, r.width(), 1));
    frame_[2]->setFrame(ui::Rect(r.minX(), r.minY(), 1, r.height()));
    frame_[3]->setFrame(ui::Rect(r.maxX() - 1, r.minY(), 1, r.height()));
  }

  ui::Size pictureSize_;
  graphics::Rect crop_;
  std::shared_ptr<ui::ImageView> image_;
  std::shared_ptr<ui::View> frame_[4];
};

bool ImagePickerController::isSourceTypeAvailable(ImagePickerControllerSourceType type) {
  // A camera counts as available once its folder is set in the user defaults; whether that folder
  // can be read shows only when reload() lists it.
  if (type == ImagePickerControllerSourceType::Camera)
    return cameraFolder().has_value();
  return true;
}

// Wires the three screens to the picker. The callbacks must be in place before reload() at the
// end, because Grid::show() calls them straight away. The decodes started there reach the picker
// through owner_, since shared_from_this() cannot be used while the object is still being
// constructed.
ImagePickerController::ImagePickerController()
    : owner_(std::make_shared<ImagePickerController*>(this)),
      grid_(std::make_shared<Grid>()),
      editor_(std::make_shared<Editor>()),
      folders_(std::make_shared<Folders>()) {
  setViewControllers({grid_}, false);
  // The grid is owned by this controller, so it never outlives what these reach.
  grid_->onTap = [this](size_t index) { pickItemAtIndex(index); };
  grid_->onVisibleRange = [this](size_t first, size_t end) { loadThumbnails(first, end); };
  grid_->thumbnailAt = [this](size_t index) -> const graphics::Bitmap* {
    if (index >= items_.size())
      return nullptr;
    // Looked up by path, not by index, so a cached thumbnail stays valid when a dropped picture
    // makes the others move up.
    auto it = thumbnails_.find(items_[index].path);
    return it == thumbnails_.end() ? nullptr : &it->second;
  };
  grid_->nameAt = [this](size_t index) {
    return index < items_.size() ? std::filesystem::path(items_[index].path).filename().string()
                                 : std::string();
  };
  grid_->setTitle(systemText("Photos"));
  grid_->navigationItem()->setRightBarButtonItem(
      std::make_shared<ui::BarButtonItem>(systemText("Cancel"), ui::BarButtonItemStyle::Plain,
                                          [this](ui::BarButtonItem&) { cancel(); }));
  folders_->onChoose = [this](const std::string& folder) { chooseFolder(folder); };
  folders_->navigationItem()->setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(
      systemText("Use This Folder"), ui::BarButtonItemStyle::Done,
      [this](ui::BarButtonItem&) { chooseFolder(folders_->folder()); }));
  editor_->setTitle(systemText("Move and Scale"));
  editor_->navigationItem()->setRightBarButtonItem(
      std::make_shared<ui::BarButtonItem>(systemText("Choose"), ui::BarButtonItemStyle::Done,
                                          [this](ui::BarButtonItem&) { choose(); }));
  reload();
}

// Decodes under way hold the shared cell, find null in it and drop their result. They test it on
// the main queue with no lock, so the picker has to be destroyed on the main thread.
ImagePickerController::~ImagePickerController() {
  *owner_ = nullptr;
}

// Lists the folder again even when the type stays the same, so files added since then appear.
void ImagePickerController::setSourceType(ImagePickerControllerSourceType type) {
  sourceType_ = type;
  reload();
}

// Reads the current folder afresh and starts the grid over. A folder that cannot be listed gives
// an empty grid with its own text, not an error to the caller.
void ImagePickerController::reload() {
  const bool camera = sourceType_ == ImagePickerControllerSourceType::Camera;
  std::string folder = camera ? cameraFolder().value_or("") : libraryFolder();
  auto listed = folder.empty() ? Result<std::vector<LibraryItem>>(std::vector<LibraryItem>())
                               : listLibrary(folder);
  items_ = listed ? std::move(*listed) : std::vector<LibraryItem>();
  // The library's pictures may come from any folder the user chooses; a camera's are its own.
  grid_->navigationItem()->setLeftBarButtonItem(
      camera ? nullptr
             : std::make_shared<ui::BarButtonItem>(systemText("Folders"),
                                                   ui::BarButtonItemStyle::Plain,
                                                   [this](ui::BarButtonItem&) { showFolders(); }));
  if (folder.empty()) {
    grid_->emptyTitle = systemText("No Camera");
    grid_->emptyText = systemText(
        "There is no camera to take a photo with here. Choose a photo from a folder instead.");
  } else if (!listed) {
    grid_->emptyTitle = systemText("No Photos");
    grid_->emptyText =
        filled(systemText("%@ cannot be read. Tap Folders to choose another folder."),
               shownFolder(folder));
  } else {
    grid_->emptyTitle = systemText("No Photos");
    grid_->emptyText = filled(systemText("There are no JPEG or PNG pictures in %@. Put your photos "
                                         "there, or tap Folders to look in another folder."),
                              shownFolder(folder));
  }
  // Results of decodes still running carry the old number and are ignored. busy_ is deliberately
  // not reset: those decodes still occupy workers, and each gives its place back on arrival.
  ++generation_;
  thumbnails_.clear();
  queued_.clear();
  decoding_.clear();
  // Comes last, because it leads straight into loadThumbnails(), which reads the items and
  // containers set above.
  grid_->show(items_.size());
}

void ImagePickerController::showFolders() {
  // With the grid on top neither the chooser nor the editor is showing, so the same controller is
  // not pushed twice.
  if (finished_ || topViewController() != grid_)
    return;
  folders_->show(libraryFolder());
  pushViewController(folders_, false);
}

bool ImagePickerController::foldersShown() const {
  return topViewController() == folders_;
}

std::string ImagePickerController::folderShown() const {
  return folders_->folder();
}

std::vector<std::string> ImagePickerController::folderRows() const {
  return folders_->rows();
}

void ImagePickerController::openFolderRow(size_t row) {
  if (row < folders_->rows().size())
    folders_->show(folders_->rows()[row]);
}

std::pair<std::string, std::string> ImagePickerController::emptyTexts() const {
  return {grid_->emptyTitle, grid_->emptyText};
}

// The folder is stored first because reload() reads it back through libraryFolder(). The choice
// lives in the user defaults, so later pickers start with it too.
void ImagePickerController::chooseFolder(const std::string& folder) {
  setLibraryFolder(folder);
  if (topViewController() == folders_)
    popToRootViewControllerAnimated(false);
  reload();
}

ui::ScrollView& ImagePickerController::gridScrollView() {
  return grid_->scrollView();
}

// Decodes left behind by a reload are not counted here, although they still take up places in
// busy_.
size_t ImagePickerController::pendingThumbnails() const {
  return queued_.size() + decoding_.size();
}

namespace {

// Decodes at once: the cores this process may run on. More would only take
// turns on them and hold more pictures in memory.
unsigned decodeLanes() {
  // Worked out once per process, so a later change of the CPU affinity has no effect.
  // hardware_concurrency() may answer 0, and with 0 lanes startDecodes() would never start
  // anything; hence the minimum of 1.
  static const unsigned lanes = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    int n = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    return std::max(1u, n > 0 ? unsigned(n) : std::thread::hardware_concurrency());
  }();
  return lanes;
}

}  // namespace

// Called with the item range on screen whenever it changes. For items 100 to 127 (end = 128) the
// cached thumbnails of items 44 to 183 are kept and the others freed. The test on `first` avoids
// wrapping below zero near the top.
void ImagePickerController::loadThumbnails(size_t first, size_t end) {
  // Thumbnails far from the screen are let go; those on it are decoded off the main thread.
  size_t keepFirst = first > kThumbnailsKeptAround ? first - kThumbnailsKeptAround : 0;
  size_t keepEnd = end + kThumbnailsKeptAround;
  std::set<std::string> keep;
  for (size_t i = keepFirst; i < std::min(keepEnd, items_.size()); ++i)
    keep.insert(items_[i].path);
  std::erase_if(thumbnails_, [&](const auto& entry) { return !keep.count(entry.first); });

  // What waits is what is on screen now, top row first.
  visibleFirst_ = first;
  visibleEnd_ = end;
  // The queue is built anew, so pictures that scrolled away before their turn are forgotten.
  // Decodes already running are not stopped, and their paths in decoding_ keep them from being
  // queued twice.
  queued_.clear();
  for (size_t i = first; i < end && i < items_.size(); ++i) {
    const LibraryItem& item = items_[i];
    if (!thumbnails_.count(item.path) && !decoding_.count(item.path))
      queued_.push_back(item);
  }
  startDecodes();
}

// Fills the free lanes from the front of the queue. Each start adds one to busy_ and must lead to
// exactly one thumbnailLoaded(), which takes it off again and calls this for the next item.
void ImagePickerController::startDecodes() {
  while (busy_ < decodeLanes() && !queued_.empty()) {
    LibraryItem item = std::move(queued_.front());
    queued_.pop_front();
    decoding_.insert(item.path);
    ++busy_;
    // The worker gets copies of the item and generation. It passes the owner cell along without
    // looking into it; only the block on the main queue does that.
    DispatchQueue::global()->async([owner = owner_, item, generation = generation_] {
      auto thumb = loadLibraryThumbnail(item, kThumbnailPixels);
      DispatchQueue::main()->async([owner, path = item.path, generation, thumb = std::move(thumb)] {
        if (*owner)
          (*owner)->thumbnailLoaded(path, generation, thumb);
      });
    });
  }
}

void ImagePickerController::thumbnailLoaded(const std::string& path,
                                            std::uint64_t generation,
                                            const Result<graphics::Bitmap>& thumb) {
  // Comes before the generation test, because outdated results free a lane as well. If they did
  // not, a few reloads would use up the lanes and decoding would stop.
  --busy_;
  // The generation is tested first: the same path may be decoding again since a reload, and an old
  // result must not clear that newer mark.
  if (generation == generation_ && decoding_.erase(path)) {
    // The index may have shifted while the decode ran, so the item is found by its path; one
    // dropped in the meantime is not found and its result is ignored.
    auto at = std::find_if(items_.begin(), items_.end(),
                           [&](const LibraryItem& i) { return i.path == path; });
    if (at != items_.end() && !thumb) {
      // Damaged pictures show up only when decoded: they leave the grid then.
      dropItemAt(size_t(at - items_.begin()));
    } else if (at != items_.end()) {
      // Stored even if the picture has scrolled off screen by now; the next loadThumbnails()
      // decides whether it is near enough to keep.
      thumbnails_[path] = *thumb;
      grid_->refresh(size_t(at - items_.begin()));
    }
  }
  startDecodes();
}

// The index must be valid. Only the list entry goes, not the file, so a later reload may list the
// picture again: listing reads headers, not whole pictures. The stored range is clamped because
// the list is now one shorter.
void ImagePickerController::dropItemAt(size_t index) {
  items_.erase(items_.begin() + long(index));
  grid_->show(items_.size());
  loadThumbnails(std::min(visibleFirst_, items_.size()), std::min(visibleEnd_, items_.size()));
}

void ImagePickerController::pickItemAtIndex(size_t index) {
  if (finished_ || index >= items_.size())
    return;
  LibraryItem item = items_[index];
  // Decodes in full size on the calling thread, unlike the thumbnails, so a large picture holds up
  // the caller until it is done.
  auto picture = loadLibraryImage(item);
  if (!picture)
    return dropItemAt(index);
  if (!allowsEditing_)
    return finish(*picture, item);
  // Starts with the largest centred square: 1000 x 750 gives side 750 at (125, 0). This has to be
  // computed before the picture is moved into editing_.
  int side = std::min(picture->width(), picture->height());
  crop_ = graphics::Rect((picture->width() - side) / 2, (picture->height() - side) / 2, side, side);
  editing_ = std::move(*picture);
  editingItem_ = item;
  editor_->show(*editing_, crop_);
  pushViewController(editor_, false);
}

// Accepts any rectangle and makes it fit. In a 400 x 300 picture, (350, 10.5, 120, 100) becomes
// side 100, x is pulled back to 300 and y rounds down to 10. Rounding position and side down keeps
// the square inside the picture, and the side never falls below 1. Without a picture in the editor
// the call does nothing.
void ImagePickerController::setCropRect(graphics::Rect rect) {
  if (!editing_)
    return;
  // A square inside the picture, at least one pixel.
  double w = editing_->width(), h = editing_->height();
  double side = std::clamp(std::min(rect.width(), rect.height()), 1.0, std::min(w, h));
  double x = std::clamp(rect.minX(), 0.0, w - side), y = std::clamp(rect.minY(), 0.0, h - side);
  crop_ = graphics::Rect(std::floor(x), std::floor(y), std::floor(side), std::floor(side));
  editor_->show(*editing_, crop_);
}

void ImagePickerController::choose() {
  if (editing_ && editingItem_)
    finish(*editing_, *editingItem_);
}

void ImagePickerController::finish(const graphics::Bitmap& original, const LibraryItem& item) {
  if (finished_)
    return;
  // Set at once, not when the delegate is told, so a second tap or a Cancel in between does
  // nothing. It is never reset: a picker gives one answer in its life.
  finished_ = true;
  Value info = Value::dictionary(
      {{kImagePickerControllerMediaType, "public.image"},
       {kImagePickerControllerOriginalImage, graphics::Image::withBitmap(original)},
       {kImagePickerControllerReferenceURL, URL::fileURL(item.path).absoluteString()}});
  // The edited image is cut from the full-size original, not from the fitted view, so it keeps the
  // original's resolution.
  if (allowsEditing_ && editing_) {
    info.set(kImagePickerControllerEditedImage,
             graphics::Image::withBitmap(cropped(original, crop_)));
    info.set(kImagePickerControllerCropRect, rectValue(crop_));
  }
  // The delegate is told in a later turn of the main queue, not from within the tap. The weak
  // pointer means a picker released before then tells nobody; it also requires the picker to be
  // held by a shared_ptr.
  std::weak_ptr<ImagePickerController> weak =
      std::static_pointer_cast<ImagePickerController>(shared_from_this());
  DispatchQueue::main()->async([weak, info] {
    auto self = weak.lock();
    if (!self)
      return;
    if (auto d = self->pickerDelegate_.lock())
      d->imagePickerControllerDidFinishPickingMediaWithInfo(*self, info);
  });
}

// Shares finished_ with finish(), so whichever comes first wins and the delegate hears of one
// outcome, not both.
void ImagePickerController::cancel() {
  if (finished_)
    return;
  finished_ = true;
  std::weak_ptr<ImagePickerController> weak =
      std::static_pointer_cast<ImagePickerController>(shared_from_this());
  DispatchQueue::main()->async([weak] {
    auto self = weak.lock();
    if (!self)
      return;
    if (auto d = self->pickerDelegate_.lock())
      d->imagePickerControllerDidCancel(*self);
  });
}

}  // namespace platform::imagepicker
