#include "platform/imagepicker/image_picker_controller.h"

#include <algorithm>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/url.h"
#include "platform/graphics/image.h"
#include "platform/ui/bar_items.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"

namespace platform::imagepicker {

namespace {

constexpr int kColumns = 4;
constexpr double kGap = 1;
constexpr double kScreenWidth = 375, kScreenHeight = 667, kTop = 64;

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

// The thumbnails, four to a row, as many as fit on the screen.
class ImagePickerController::Grid : public ui::ViewController {
 public:
  void loadView() override {
    auto root = std::make_shared<ui::View>(ui::Rect(0, 0, kScreenWidth, kScreenHeight));
    root->setBackgroundColor(ui::Color::whiteColor());
    setView(root);
  }

  void show(const std::vector<LibraryItem>& items, const std::vector<graphics::Bitmap>& thumbs) {
    loadViewIfNeeded();
    for (auto& v : tiles_)
      v->removeFromSuperview();
    tiles_.clear();
    double side = (kScreenWidth - kGap * (kColumns - 1)) / kColumns;
    if (items.empty()) {
      auto empty = std::make_shared<ui::Label>(ui::Rect(20, 280, kScreenWidth - 40, 40));
      empty->setText("No Photos");
      empty->setTextAlignment(graphics::TextAlignment::Center);
      empty->setTextColor(ui::Color::grayColor());
      view()->addSubview(empty);
      tiles_.push_back(empty);
      return;
    }
    for (size_t i = 0; i < thumbs.size(); ++i) {
      double x = (i % kColumns) * (side + kGap), y = kTop + kGap + (i / kColumns) * (side + kGap);
      auto tile = std::make_shared<ui::ImageView>(ui::Rect(x, y, side, side));
      tile->setImage(graphics::Image::withBitmap(thumbs[i], 2));
      view()->addSubview(tile);
      tiles_.push_back(tile);
    }
  }

  static size_t visibleCount() {
    double side = (kScreenWidth - kGap * (kColumns - 1)) / kColumns;
    int rows = int((kScreenHeight - kTop) / (side + kGap)) + 1;
    return size_t(rows * kColumns);
  }

 private:
  std::vector<std::shared_ptr<ui::View>> tiles_;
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
    // Where the picture lands when fitted, and the crop square on it.
    double areaH = kScreenHeight - kTop;
    double scale = std::min(kScreenWidth / picture.width(), areaH / picture.height());
    double ox = (kScreenWidth - picture.width() * scale) / 2;
    double oy = kTop + (areaH - picture.height() * scale) / 2;
    ui::Rect r(ox + crop.minX() * scale, oy + crop.minY() * scale, crop.width() * scale,
               crop.height() * scale);
    frame_[0]->setFrame(ui::Rect(r.minX(), r.minY(), r.width(), 1));
    frame_[1]->setFrame(ui::Rect(r.minX(), r.maxY() - 1, r.width(), 1));
    frame_[2]->setFrame(ui::Rect(r.minX(), r.minY(), 1, r.height()));
    frame_[3]->setFrame(ui::Rect(r.maxX() - 1, r.minY(), 1, r.height()));
  }

 private:
  std::shared_ptr<ui::ImageView> image_;
  std::shared_ptr<ui::View> frame_[4];
};

bool ImagePickerController::isSourceTypeAvailable(ImagePickerControllerSourceType type) {
  if (type == ImagePickerControllerSourceType::Camera)
    return cameraFolder().has_value();
  return true;
}

ImagePickerController::ImagePickerController()
    : grid_(std::make_shared<Grid>()), editor_(std::make_shared<Editor>()) {
  setViewControllers({grid_}, false);
  grid_->setTitle("Photos");
  grid_->navigationItem()->setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(
      "Cancel", ui::BarButtonItemStyle::Plain, [this](ui::BarButtonItem&) { cancel(); }));
  editor_->setTitle("Move and Scale");
  editor_->navigationItem()->setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(
      "Choose", ui::BarButtonItemStyle::Done, [this](ui::BarButtonItem&) { choose(); }));
  reload();
}

ImagePickerController::~ImagePickerController() = default;

void ImagePickerController::setSourceType(ImagePickerControllerSourceType type) {
  sourceType_ = type;
  reload();
}

void ImagePickerController::reload() {
  std::string folder = libraryFolder();
  if (sourceType_ == ImagePickerControllerSourceType::Camera)
    folder = cameraFolder().value_or("");
  auto listed = folder.empty() ? Result<std::vector<LibraryItem>>(std::vector<LibraryItem>())
                               : listLibrary(folder);
  items_ = listed ? std::move(*listed) : std::vector<LibraryItem>();
  // Damaged pictures show up only when decoded: they leave the grid then.
  std::vector<graphics::Bitmap> thumbs;
  for (size_t i = 0; i < items_.size() && thumbs.size() < Grid::visibleCount();) {
    auto picture = loadLibraryImage(items_[i]);
    if (!picture) {
      items_.erase(items_.begin() + long(i));
      continue;
    }
    thumbs.push_back(thumbnail(*picture, 186));
    ++i;
  }
  grid_->show(items_, thumbs);
}

void ImagePickerController::pickItemAtIndex(size_t index) {
  if (finished_ || index >= items_.size())
    return;
  LibraryItem item = items_[index];
  auto picture = loadLibraryImage(item);
  if (!picture) {
    items_.erase(items_.begin() + long(index));
    return;
  }
  if (!allowsEditing_)
    return finish(*picture, item);
  int side = std::min(picture->width(), picture->height());
  crop_ = graphics::Rect((picture->width() - side) / 2, (picture->height() - side) / 2, side, side);
  editing_ = std::move(*picture);
  editingItem_ = item;
  editor_->show(*editing_, crop_);
  pushViewController(editor_, false);
}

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
  finished_ = true;
  Value info = Value::dictionary({{kImagePickerControllerMediaType, "public.image"},
                                  {kImagePickerControllerOriginalImage, graphics::Image::withBitmap(original)},
                                  {kImagePickerControllerReferenceURL, URL::fileURL(item.path).absoluteString()}});
  if (allowsEditing_ && editing_) {
    info.set(kImagePickerControllerEditedImage, graphics::Image::withBitmap(cropped(original, crop_)));
    info.set(kImagePickerControllerCropRect, rectValue(crop_));
  }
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
