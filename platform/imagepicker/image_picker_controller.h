#pragma once

// The image picker, a screen of our own: a grid of square thumbnails of the
// library (or camera) folder under a bar with Cancel; with editing allowed, a
// square crop editor follows the choice. The result holds the original image,
// the edited one and the crop rectangle.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/value.h"
#include "platform/graphics/geometry.h"
#include "platform/imagepicker/photo_library.h"
#include "platform/ui/navigation_controller.h"

namespace platform::graphics {
class Image;
}

namespace platform::ui {
class ScrollView;
}

namespace platform::imagepicker {

enum class ImagePickerControllerSourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

// Keys of the result.
inline constexpr const char* kImagePickerControllerMediaType = "UIImagePickerControllerMediaType";
inline constexpr const char* kImagePickerControllerOriginalImage =
    "UIImagePickerControllerOriginalImage";
inline constexpr const char* kImagePickerControllerEditedImage =
    "UIImagePickerControllerEditedImage";
// {"x", "y", "width", "height"} in pixels of the original.
inline constexpr const char* kImagePickerControllerCropRect = "UIImagePickerControllerCropRect";
inline constexpr const char* kImagePickerControllerReferenceURL =
    "UIImagePickerControllerReferenceURL";

class ImagePickerController;

class ImagePickerControllerDelegate {
 public:
  virtual ~ImagePickerControllerDelegate() = default;
  virtual void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController&,
                                                                  const Value& info) {}
  virtual void imagePickerControllerDidCancel(ImagePickerController&) {}
};

class ImagePickerController : public ui::NavigationController {
 public:
  static bool isSourceTypeAvailable(ImagePickerControllerSourceType type);

  ImagePickerController();
  ~ImagePickerController() override;

  // The picker is full screen: it hides the status bar itself, whatever screen it shows.
  bool prefersStatusBarHidden() const override { return true; }
  ui::ViewController* childViewControllerForStatusBarHidden() const override { return nullptr; }

  ImagePickerControllerSourceType sourceType() const { return sourceType_; }
  void setSourceType(ImagePickerControllerSourceType type);
  bool allowsEditing() const { return allowsEditing_; }
  void setAllowsEditing(bool allows) { allowsEditing_ = allows; }
  void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> delegate) {
    pickerDelegate_ = std::move(delegate);
  }

  // What the grid shows (read when the source is set).
  const std::vector<LibraryItem>& items() const { return items_; }
  // Thumbnails of the rows on screen still being decoded on worker threads.
  size_t pendingThumbnails() const;
  // The grid's scroll view (a drag moves it; a tap on a thumbnail picks it).
  ui::ScrollView& gridScrollView();
  // A tap on a thumbnail: finishes, or opens the editor when editing is allowed.
  // A picture that turns out damaged is dropped from the grid and nothing is picked.
  void pickItemAtIndex(size_t index);
  // The editor: the square to keep, in pixels of the original (clamped to it),
  // then Choose.
  void setCropRect(graphics::Rect rect);
  graphics::Rect cropRect() const { return crop_; }
  void choose();
  void cancel();
  // The library's folder chooser (its Folders button): the folder shown and its rows, the
  // enclosing folder first; opening a row, and taking a folder, which the grid then shows.
  void showFolders();
  bool foldersShown() const;
  std::string folderShown() const;
  std::vector<std::string> folderRows() const;
  void openFolderRow(size_t row);
  void chooseFolder(const std::string& folder);
  // What the grid says while it is empty: headline and text.
  std::pair<std::string, std::string> emptyTexts() const;

 private:
  class Grid;
  class Editor;
  class Folders;
  void reload();
  void loadThumbnails(size_t first, size_t end);
  void startDecodes();
  // A picture left the grid: the others move up, and those now on screen are asked for.
  void dropItemAt(size_t index);
  void thumbnailLoaded(const std::string& path,
                       std::uint64_t generation,
                       const Result<graphics::Bitmap>& thumb);
  void finish(const graphics::Bitmap& original, const LibraryItem& item);
  ImagePickerControllerSourceType sourceType_ = ImagePickerControllerSourceType::PhotoLibrary;
  bool allowsEditing_ = false;
  std::weak_ptr<ImagePickerControllerDelegate> pickerDelegate_;
  // Decodes finish on the main queue through this; the destructor clears it.
  std::shared_ptr<ImagePickerController*> owner_;
  std::vector<LibraryItem> items_;
  std::uint64_t generation_ = 0;  // a reload leaves the decodes under way behind
  std::map<std::string, graphics::Bitmap> thumbnails_;  // by path
  // Thumbnails on screen waiting for a worker, in screen order. At most one decode
  // per usable core runs at once, so one that leaves the screen before its turn is
  // never decoded.
  std::deque<LibraryItem> queued_;
  std::set<std::string> decoding_;            // under way for this generation
  unsigned busy_ = 0;                         // under way, earlier generations' included
  size_t visibleFirst_ = 0, visibleEnd_ = 0;  // the items on screen
  std::shared_ptr<Grid> grid_;
  std::shared_ptr<Editor> editor_;
  std::shared_ptr<Folders> folders_;
  std::optional<graphics::Bitmap> editing_;
  std::optional<LibraryItem> editingItem_;
  graphics::Rect crop_;
  bool finished_ = false;
};

}  // namespace platform::imagepicker
