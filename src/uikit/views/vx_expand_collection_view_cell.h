#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/dynamics.h"
#include "platform/ui/lists/collection_view.h"

class VXExpandCollectionViewCell;
class VXHairlineView;

class VXExpandCollectionViewCellDelegate {
 public:
  virtual ~VXExpandCollectionViewCellDelegate() = default;
  // The chosen position, -1 for no choice.
  virtual void collectionViewCellDidSelectPosition(VXExpandCollectionViewCell& cell,
                                                   long position) = 0;
};

// A collection cell that picks one of a short row of pictures. Collapsed it
// shows the current choice; a tap asks the screen (through the collection
// view's delegate) to make the cell wide, the other pictures spring out of the
// chosen one into a row, and a tap on one picks it, folds the row back and
// reports the position to the cell's delegate.
class VXExpandCollectionViewCell : public platform::ui::CollectionViewCell {
 public:
  // Normal picture first, then the selected (and highlighted) one.
  using ImagePair = std::vector<std::shared_ptr<const platform::graphics::Image>>;

  explicit VXExpandCollectionViewCell(
      const platform::graphics::Rect& frame = platform::graphics::Rect(0, 0, 50, 50));
  std::string className() const override { return "VXExpandCollectionViewCell"; }

  // Fills the cell; -1 (or a position outside the pictures) chooses nothing and
  // shows the middle picture. `labels` name the options for a screen reader.
  void setImages(const std::vector<ImagePair>& images,
                 long selectedPosition,
                 const std::vector<std::string>& labels = {});
  // Shown folded instead of the middle picture while nothing is chosen (set before the
  // pictures): nothing chosen is not drawn as a choice.
  void setUnsetImage(std::shared_ptr<const platform::graphics::Image> image) {
    unsetImage_ = std::move(image);
  }
  std::optional<platform::graphics::Color> seperatorColor() const { return seperatorColor_; }
  // Shows the separator in the colour; none hides it.
  void setSeperatorColor(std::optional<platform::graphics::Color> color);
  bool deselectable() const { return deselectable_; }
  void setDeselectable(bool d) { deselectable_ = d; }
  // Held weakly: the screen that owns the cell is usually its delegate.
  std::shared_ptr<VXExpandCollectionViewCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VXExpandCollectionViewCellDelegate> d) {
    delegate_ = std::move(d);
  }
  bool isPositionSelected(long position) const;
  // True when the first option is not selected (or there are none).
  bool isDeselected() const;

  const std::vector<std::shared_ptr<platform::ui::Button>>& options() const { return options_; }
  const std::vector<platform::graphics::Point>& coordinates() const { return coordinates_; }
  long selectedPosition() const { return selectedPosition_; }
  bool initialSelectionIsEmpty() const { return initialSelectionIsEmpty_; }
  bool isExpanded() const { return expanded_; }
  bool animationMode() const { return animationMode_; }
  platform::graphics::Rect initRect() const { return initRect_; }
  platform::graphics::Point initCenterPoint() const { return initCenter_; }
  platform::graphics::Point deltaCenterPoint() const { return deltaCenter_; }
  const std::shared_ptr<platform::ui::DynamicAnimator>& animator() const { return animator_; }
  std::shared_ptr<VXHairlineView> seperatorView() const { return seperatorView_; }

  // The button action of an option.
  void optionSelected(platform::ui::Button& button);
  void layoutSubviews() override;
  void prepareForReuse() override;

 private:
  std::shared_ptr<const platform::graphics::Image> unsetImage_;
  std::vector<std::shared_ptr<const platform::graphics::Image>> normalImages_;
  std::shared_ptr<platform::ui::Button> createOptionButton(int tag,
                                                           const ImagePair& images,
                                                           platform::graphics::Size size);
  platform::graphics::Size sizeOfOption() const;
  void updateOptionButtonSize();
  void setupCoordinates();
  void animateOptions(bool reverse);
  void showOrHideSeperator(bool show);
  void removeOptions();
  std::weak_ptr<VXExpandCollectionViewCell> weakSelf();

  std::vector<std::shared_ptr<platform::ui::Button>> options_;
  std::vector<platform::graphics::Point> coordinates_;
  long selectedPosition_ = 0;
  bool initialSelectionIsEmpty_ = false;
  bool deselectable_ = true;
  bool expanded_ = false;
  bool animationMode_ = false;
  platform::graphics::Rect initRect_;
  platform::graphics::Point initCenter_;
  platform::graphics::Point deltaCenter_;
  std::shared_ptr<platform::ui::DynamicAnimator> animator_;
  std::optional<platform::graphics::Color> seperatorColor_;
  std::shared_ptr<VXHairlineView> seperatorView_;
  std::weak_ptr<VXExpandCollectionViewCellDelegate> delegate_;
};
