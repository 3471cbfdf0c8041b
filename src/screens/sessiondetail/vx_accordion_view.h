#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/views/vx_small_views.h"

using VXAccordionImage = std::shared_ptr<const platform::graphics::Image>;
using VXFadeCompletion = std::function<void(bool finished)>;

// One fact of the accordion.
class VXAccordionItem : public platform::Object {
 public:
  VXAccordionItem(VXAccordionImage icon, std::string title)
      : icon(std::move(icon)), title(std::move(title)) {}
  std::string className() const override { return "VXAccordionItem"; }
  VXAccordionImage icon;
  std::string title;
};

// Fades the given views' opacity to the value, then calls the completion.
void fadeAccordionContent(std::vector<std::shared_ptr<platform::ui::View>> views,
                          double alpha,
                          float duration,
                          VXFadeCompletion completion);

// An icon cell at the right of the bar: the icon centred at its own size, a line
// along the right edge.
class VXAccordionIconView : public platform::ui::View {
 public:
  explicit VXAccordionIconView(const platform::graphics::Rect& frame);
  std::string className() const override { return "VXAccordionIconView"; }

  VXAccordionImage icon() const { return icon_; }
  void setIcon(VXAccordionImage icon);
  void setSeparatorColor(std::optional<platform::graphics::Color> color);
  void setSeparatorHidden(bool hidden);
  void fadeContentInWithDuration(float duration, VXFadeCompletion completion = {});
  void fadeContentOutWithDuration(float duration, VXFadeCompletion completion = {});

  const std::shared_ptr<platform::ui::ImageView>& iconView() const { return iconView_; }
  const std::shared_ptr<VXHairlineView>& separatorView() const { return separatorView_; }

 private:
  VXAccordionImage icon_;
  std::shared_ptr<platform::ui::ImageView> iconView_;
  std::shared_ptr<VXHairlineView> separatorView_;
};

// The main item: icon and title at the left, a line along the right edge.
class VXAccordionIconTitleView : public platform::ui::View {
 public:
  explicit VXAccordionIconTitleView(const platform::graphics::Rect& frame);
  std::string className() const override { return "VXAccordionIconTitleView"; }

  bool isSeparatorHidden() const { return separatorHidden_; }
  void setSeparatorHidden(bool hidden);
  VXAccordionImage icon() const { return icon_; }
  void setIcon(VXAccordionImage icon);
  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const std::optional<VXStyleSheetFont>& titleFont() const { return titleFont_; }
  void setTitleFont(std::optional<VXStyleSheetFont> font);
  std::optional<platform::graphics::Color> separatorColor() const { return separatorColor_; }
  void setSeparatorColor(std::optional<platform::graphics::Color> color);
  void fadeContentInWithDuration(float duration, VXFadeCompletion completion = {});
  void fadeContentOutWithDuration(float duration, VXFadeCompletion completion = {});
  void layoutSubviews() override;

  const std::shared_ptr<platform::ui::ImageView>& iconView() const { return iconView_; }
  const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<VXHairlineView>& separatorView() const { return separatorView_; }

 private:
  void initializeSeparatorView();
  void initializeIconView();
  void initializeTitleLabel();
  bool separatorHidden_ = false;
  VXAccordionImage icon_;
  std::string title_;
  std::optional<VXStyleSheetFont> titleFont_;
  std::optional<platform::graphics::Color> separatorColor_;
  std::shared_ptr<platform::ui::ImageView> iconView_;
  std::shared_ptr<platform::ui::Label> titleLabel_;
  std::shared_ptr<VXHairlineView> separatorView_;
};

// A one-line bar of session facts: the main item with its title at the left, the
// others as 45-point icon cells from the right. A tap on a cell swaps its item
// into the main item (0.3 s fade-out, 0.2 s fade-in); taps meanwhile are ignored.
class VXAccordionView : public platform::ui::View {
 public:
  static constexpr double kIconCellWidth = 45;

  explicit VXAccordionView(const platform::graphics::Rect& frame);
  std::string className() const override { return "VXAccordionView"; }

  const std::vector<std::shared_ptr<VXAccordionItem>>& datasource() const { return datasource_; }
  void setDatasource(std::vector<std::shared_ptr<VXAccordionItem>> items);
  platform::graphics::Color separatorColor() const { return separatorColor_; }
  void setSeparatorColor(platform::graphics::Color color);
  void reloadItemViews();
  void initializeHorizontalSeparators();
  // The tap recogniser of an icon cell.
  void itemTapped(platform::ui::GestureRecognizer& recognizer);

  bool animationInProgress() const { return animationInProgress_; }
  // Null while the list is empty.
  const std::shared_ptr<VXAccordionIconTitleView>& mainItem() const { return mainItem_; }
  const std::shared_ptr<platform::ui::View>& itemViewContainer() const {
    return itemViewContainer_;
  }
  const std::shared_ptr<VXBlurView>& blurView() const { return blurView_; }
  const std::shared_ptr<VXHairlineView>& topSeparator() const { return topSeparator_; }
  const std::shared_ptr<VXHairlineView>& bottomSeparator() const { return bottomSeparator_; }
  // The icon cells, left to right.
  std::vector<std::shared_ptr<VXAccordionIconView>> iconCells() const;

 private:
  std::vector<std::shared_ptr<VXAccordionItem>> datasource_;
  platform::graphics::Color separatorColor_;
  std::shared_ptr<VXBlurView> blurView_;
  std::shared_ptr<platform::ui::View> itemViewContainer_;
  std::shared_ptr<VXHairlineView> topSeparator_;
  std::shared_ptr<VXHairlineView> bottomSeparator_;
  std::shared_ptr<VXAccordionIconTitleView> mainItem_;
  bool animationInProgress_ = false;
};
