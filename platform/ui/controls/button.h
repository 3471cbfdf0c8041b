#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/control.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"

namespace platform::ui {

enum class ButtonType { Custom, System, DetailDisclosure, InfoLight, InfoDark, ContactAdd };
enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

// A control with a title, an image and a background image per state. Values not
// set for a state fall back to the normal state's (selected+highlighted falls back
// to selected first). The title and image sit side by side, centred in the content
// rectangle (bounds less contentEdgeInsets), each moved by its own insets.
class Button : public Control {
 public:
  Button();
  explicit Button(const Rect& frame, ButtonType type = ButtonType::Custom);
  static std::shared_ptr<Button> buttonWithType(ButtonType type);
  ButtonType buttonType() const { return type_; }

  void setTitle(std::optional<std::string> title, unsigned state);
  std::optional<std::string> titleForState(unsigned state) const;
  void setAttributedTitle(std::optional<AttributedString> title, unsigned state);
  std::optional<AttributedString> attributedTitleForState(unsigned state) const;
  void setTitleColor(std::optional<Color> color, unsigned state);
  Color titleColorForState(unsigned state) const;
  void setImage(std::shared_ptr<const Image> image, unsigned state);
  std::shared_ptr<const Image> imageForState(unsigned state) const;
  void setBackgroundImage(std::shared_ptr<const Image> image, unsigned state);
  std::shared_ptr<const Image> backgroundImageForState(unsigned state) const;

  std::string currentTitle() const { return titleForState(state()).value_or(""); }
  Color currentTitleColor() const { return titleColorForState(state()); }
  std::shared_ptr<const Image> currentImage() const { return imageForState(state()); }
  std::shared_ptr<const Image> currentBackgroundImage() const {
    return backgroundImageForState(state());
  }

  // The subviews that show title and image (font, alignment, content mode).
  const LabelPtr& titleLabel() const { return titleLabel_; }
  const ImageViewPtr& imageView() const { return imageView_; }

  EdgeInsets contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(EdgeInsets i);
  EdgeInsets titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(EdgeInsets i);
  EdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(EdgeInsets i);
  ContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
  void setContentHorizontalAlignment(ContentHorizontalAlignment a);
  ContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
  void setContentVerticalAlignment(ContentVerticalAlignment a);
  bool adjustsImageWhenHighlighted() const { return adjustsHighlighted_; }
  void setAdjustsImageWhenHighlighted(bool a) { adjustsHighlighted_ = a; }
  bool adjustsImageWhenDisabled() const { return adjustsDisabled_; }
  void setAdjustsImageWhenDisabled(bool a) { adjustsDisabled_ = a; }
  bool showsTouchWhenHighlighted() const { return showsTouch_; }
  void setShowsTouchWhenHighlighted(bool s) { showsTouch_ = s; }

  Rect contentRectForBounds(const Rect& bounds) const;
  virtual Rect titleRectForContentRect(const Rect& contentRect) const;
  virtual Rect imageRectForContentRect(const Rect& contentRect) const;

  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;
  void subviewIntrinsicContentSizeDidChange(View& subview) override;
  void layoutSubviews() override;
  void drawRect(const Rect& rect) override;
  void stateDidChange() override;
  void tintColorDidChange() override;

 private:
  struct StateValues {
    std::optional<std::string> title;
    std::optional<AttributedString> attributedTitle;
    std::optional<Color> titleColor;
    std::shared_ptr<const Image> image;
    std::shared_ptr<const Image> background;
  };
  // What the size and the drawing were last refreshed for.
  struct Look {
    std::string title;
    std::optional<AttributedString> attributedTitle;
    std::shared_ptr<const Image> image;
    std::shared_ptr<const Image> background;
    EdgeInsets contentInsets;
    bool backgroundDarkened = false;
    bool operator==(const Look&) const = default;
  };
  // The first state in the fallback order for which `pick` has a value.
  template <typename F>
  auto lookup(unsigned state, F pick) const -> decltype(pick(StateValues{}));
  // Stores a value of a state; false when it holds that value already.
  template <typename T>
  bool storeStateValue(unsigned state, T StateValues::*field, T value);
  void setUp();
  void refresh();
  // Pressed without a background of its own for the state: the normal one drawn darker.
  bool backgroundDarkened() const;
  Size titleSize() const;
  Size imageSize() const;

  ButtonType type_ = ButtonType::Custom;
  std::map<unsigned, StateValues> states_;
  LabelPtr titleLabel_;
  ImageViewPtr imageView_;
  EdgeInsets contentInsets_;
  EdgeInsets titleInsets_;
  EdgeInsets imageInsets_;
  ContentHorizontalAlignment hAlign_ = ContentHorizontalAlignment::Center;
  ContentVerticalAlignment vAlign_ = ContentVerticalAlignment::Center;
  bool adjustsHighlighted_ = true;
  bool adjustsDisabled_ = true;
  bool showsTouch_ = false;
  std::optional<Look> shown_;
};

using ButtonPtr = std::shared_ptr<Button>;

}  // namespace platform::ui
