#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

class VXHairlineView;

using VXTabImage = std::shared_ptr<const platform::graphics::Image>;
using VXTabColor = std::optional<platform::graphics::Color>;

// One tab of a sliding-tab controller: the page it shows and how its strip
// entry looks. Titles are black in both looks unless a factory sets them.
class VXSlidingTab : public platform::Object {
 public:
  std::string className() const override { return "VXSlidingTab"; }

  static std::shared_ptr<VXSlidingTab> tabWithImage(VXTabImage image, VXTabImage selectedImage);
  static std::shared_ptr<VXSlidingTab> tabWithViewController(
      std::shared_ptr<platform::ui::ViewController> viewController,
      VXTabImage image,
      VXTabImage selectedImage);
  static std::shared_ptr<VXSlidingTab> tabWithViewController(
      std::shared_ptr<platform::ui::ViewController> viewController,
      VXTabImage image,
      VXTabImage selectedImage,
      VXTabColor backgroundColor,
      VXTabColor selectedBackgroundColor);
  static std::shared_ptr<VXSlidingTab> tabWithViewController(
      std::shared_ptr<platform::ui::ViewController> viewController,
      VXTabImage image,
      VXTabImage selectedImage,
      std::optional<std::string> title,
      VXTabColor titleColor);
  static std::shared_ptr<VXSlidingTab> tabWithViewController(
      std::shared_ptr<platform::ui::ViewController> viewController,
      VXTabImage image,
      VXTabImage selectedImage,
      std::optional<std::string> title,
      VXTabColor titleColor,
      VXTabColor selectedTitleColor);
  static std::shared_ptr<VXSlidingTab> tabWithViewController(
      std::shared_ptr<platform::ui::ViewController> viewController,
      VXTabImage image,
      VXTabImage selectedImage,
      std::optional<std::string> title,
      VXTabColor titleColor,
      VXTabColor backgroundColor,
      VXTabColor selectedBackgroundColor);
  static std::shared_ptr<VXSlidingTab> tabWithViewController(
      std::shared_ptr<platform::ui::ViewController> viewController,
      VXTabImage image,
      VXTabImage selectedImage,
      std::optional<std::string> title,
      VXTabColor titleColor,
      VXTabColor selectedTitleColor,
      VXTabColor backgroundColor,
      VXTabColor selectedBackgroundColor);
  static std::shared_ptr<VXSlidingTab> tabWithViewController(
      std::shared_ptr<platform::ui::ViewController> viewController,
      std::optional<std::string> title);

  std::shared_ptr<platform::ui::ViewController> viewController;
  VXTabImage image;
  VXTabImage selectedImage;
  std::optional<std::string> title;
  // What a screen reader says for a tab shown as a picture; the title stands for a worded one.
  std::string accessibilityLabel;
  std::optional<platform::graphics::Font> titleFont;
  VXTabColor titleColor = platform::graphics::Color::blackColor();
  VXTabColor selectedTitleColor = platform::graphics::Color::blackColor();
  VXTabColor backgroundColor;
  VXTabColor selectedBackgroundColor;
};

// One entry of the tab strip showing an icon at its own size, in a normal and a
// selected look, with a separator along its right edge. Built from the nib
// named after its class; make it with create().
class VXSlidingTabImageTabView : public platform::ui::View {
 public:
  static std::shared_ptr<VXSlidingTabImageTabView> create(const platform::graphics::Rect& frame);
  std::string className() const override { return "VXSlidingTabImageTabView"; }

  std::weak_ptr<platform::ui::View> contentView;
  std::weak_ptr<platform::ui::ImageView> imageView;
  std::weak_ptr<VXHairlineView> separatorView;
  std::weak_ptr<platform::ui::LayoutConstraint> imageViewWidthConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> imageViewHeightConstraint;

  VXTabImage normalImage() const { return normalImage_; }
  void setNormalImage(VXTabImage image);
  VXTabImage selectedImage() const { return selectedImage_; }
  void setSelectedImage(VXTabImage image);
  VXTabColor normalBackgroundColor() const { return normalBackground_; }
  void setNormalBackgroundColor(VXTabColor c);
  VXTabColor selectedBackgroundColor() const { return selectedBackground_; }
  void setSelectedBackgroundColor(VXTabColor c);
  VXTabColor separatorColor() const { return separatorColor_; }
  void setSeparatorColor(VXTabColor c);
  bool separatorHidden() const { return separatorHidden_; }
  void setSeparatorHidden(bool hidden);
  bool selected() const { return selected_; }
  virtual void setSelected(bool selected);
  // Colours the view and its content view.
  void setBackgroundColor(VXTabColor c);
  // Internal (create calls it): loads the nib of the class with this view as
  // owner and places its content.
  void setUp();

 protected:
  explicit VXSlidingTabImageTabView(const platform::graphics::Rect& frame);

 private:
  void showImage(const VXTabImage& image);

  VXTabImage normalImage_;
  VXTabImage selectedImage_;
  VXTabColor normalBackground_;
  VXTabColor selectedBackground_;
  VXTabColor separatorColor_;
  bool separatorHidden_ = false;
  bool selected_ = false;
};

// An icon above a title; the title's colour follows the look.
class VXSlidingTabTextImageTabView : public VXSlidingTabImageTabView {
 public:
  static std::shared_ptr<VXSlidingTabTextImageTabView> create(
      const platform::graphics::Rect& frame);
  std::string className() const override { return "VXSlidingTabTextImageTabView"; }

  std::weak_ptr<platform::ui::Label> titleView;

  VXTabColor normalTitleColor() const { return normalTitleColor_; }
  void setNormalTitleColor(VXTabColor c);
  VXTabColor selectedTitleColor() const { return selectedTitleColor_; }
  void setSelectedTitleColor(VXTabColor c);
  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title);
  void setSelected(bool selected) override;

 protected:
  using VXSlidingTabImageTabView::VXSlidingTabImageTabView;

 private:
  VXTabColor normalTitleColor_;
  VXTabColor selectedTitleColor_;
  std::optional<std::string> title_;
};

// A title alone, centred.
class VXSlidingTabTextTabView : public VXSlidingTabTextImageTabView {
 public:
  static std::shared_ptr<VXSlidingTabTextTabView> create(const platform::graphics::Rect& frame);
  std::string className() const override { return "VXSlidingTabTextTabView"; }

 protected:
  using VXSlidingTabTextImageTabView::VXSlidingTabTextImageTabView;
};
