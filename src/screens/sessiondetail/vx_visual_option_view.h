#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/lists/collection_view.h"
#include "src/uikit/views/vx_small_views.h"

class VXVisualOptionView;

class VisualOptionViewDelegate {
 public:
  virtual ~VisualOptionViewDelegate() = default;
  // The index after the change, -1 for none; for taps and for calls from code.
  virtual void visualOptionViewDidSelectIndex(VXVisualOptionView& view, std::int32_t index) = 0;
};

// A row of equally wide option images of which at most one is selected. Option i
// is an image view tagged 100 + i under a button tagged 1000 + i; a tap selects
// with a bounce, a tap on the selected option clears the selection.
class VXVisualOptionView : public platform::ui::View {
 public:
  static constexpr int kImageTagBase = 100;
  static constexpr int kButtonTagBase = 1000;

  explicit VXVisualOptionView(const platform::graphics::Rect& frame = {});
  std::string className() const override { return "VXVisualOptionView"; }

  const std::vector<std::string>& normalOptionImageNames() const { return normalNames_; }
  const std::vector<std::string>& selectedOptionImageNames() const { return selectedNames_; }
  // Builds the options over what is there: a reused view is cleared first. `labels` name the
  // options for a screen reader.
  void setNormalOptionImageNames(std::vector<std::string> normal,
                                 std::vector<std::string> selected,
                                 const std::vector<std::string>& labels = {});
  void clearVisualOptionView();

  std::int32_t selectedIndex() const { return selectedIndex_; }
  void setSelectedIndex(std::int32_t index);
  bool optionWasClicked() const { return optionWasClicked_; }

  std::shared_ptr<VisualOptionViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VisualOptionViewDelegate> d) { delegate_ = std::move(d); }

  void onOptionClicked(platform::ui::View& button);

 private:
  void showOptionImage(std::int32_t index, bool selected);

  std::vector<std::string> normalNames_;
  std::vector<std::string> selectedNames_;
  std::int32_t selectedIndex_ = -1;
  bool optionWasClicked_ = false;
  std::weak_ptr<VisualOptionViewDelegate> delegate_;
};

// The after-session screen's row of one option view over a hairline.
class VXVisualOptionViewCell : public platform::ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "VXVisualOptionViewCell";
  explicit VXVisualOptionViewCell(
      const platform::graphics::Rect& frame = platform::graphics::Rect(0, 0, 320, 75));
  std::string className() const override { return "VXVisualOptionViewCell"; }
  const std::shared_ptr<VXVisualOptionView>& visualOptionView() const { return optionView_; }
  const std::shared_ptr<VXHairlineView>& separatorView() const { return separatorView_; }
  void prepareForReuse() override;
  void layoutSubviews() override;

 private:
  std::shared_ptr<VXVisualOptionView> optionView_;
  std::shared_ptr<VXHairlineView> separatorView_;
};

// The half-width two-line value cell of the after-session screen (heart rate,
// weather and temperature): an icon and two description/value lines.
class VXAfterSessionSmallCell : public platform::ui::CollectionViewCell {
 public:
  static constexpr const char* kNibName = "VXAfterSessionSmallCell";
  VXAfterSessionSmallCell() = default;
  std::string className() const override { return kNibName; }
  std::weak_ptr<platform::ui::ImageView> imageView;
  std::weak_ptr<platform::ui::Label> firstLineDescriptionLabel;
  std::weak_ptr<platform::ui::Label> firstLineValueLabel;
  std::weak_ptr<platform::ui::Label> secondLineDescriptionLabel;
  std::weak_ptr<platform::ui::Label> secondLineValueLabel;
  std::weak_ptr<VXHairlineView> separatorView;
  void awakeFromNib() override;
  void prepareForReuse() override;
  // The value column starts after the wider description, so both lines align and
  // longer (translated) descriptions are not cut.
  void layoutSubviews() override;

 private:
  void initializeUI();
};

void VXRegisterVisualOptionNibs();
