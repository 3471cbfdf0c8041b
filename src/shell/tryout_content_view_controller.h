#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/view_controller.h"

// A page that carries an analytics label: the login sends the label of the page seen last.
class VXLoginTrackingProtocol {
 public:
  virtual ~VXLoginTrackingProtocol() = default;
  virtual std::string trackLabel() const = 0;
};

// The keys of an advantage.
inline constexpr const char* kTryoutContentKeyText = "textKey";
inline constexpr const char* kTryoutContentKeyImage = "imageKey";
inline constexpr const char* kTryoutContentKeyGATracking = "GATrackingKey";

// One advantage of signing up: the localized text, the picture with rounded corners and
// the analytics label.
struct VXTryoutAdvantage {
  std::string text;
  std::shared_ptr<const platform::graphics::Image> image;
  std::string trackingLabel;
};

// An advantage page of the try-out pager: a picture with rounded corners, an upper line
// and a lower text.
class TryoutContentViewController : public platform::ui::ViewController,
                                    public VXLoginTrackingProtocol {
 public:
  static constexpr const char* kNibName = "TryoutContentViewController";
  TryoutContentViewController();
  std::string className() const override { return "TryoutContentViewController"; }

  // The three advantages, always in the same order.
  static std::vector<VXTryoutAdvantage> randomAdvantagesArray();
  // The image clipped to a rounded rectangle at the main screen's scale; nullptr for none.
  static std::shared_ptr<const platform::graphics::Image> imageWithRoundedCornerRadius(
      double radius,
      const std::shared_ptr<const platform::graphics::Image>& image);
  // The three pages, filled (their views load later).
  static std::vector<std::shared_ptr<TryoutContentViewController>> makeAdvantagePages();

  // The upper line and the advantage's text, picture and label, through the setters.
  void fillWithAdvantage(const VXTryoutAdvantage& advantage);
  // The setters also fill the outlets, so a page can be filled before or after it loads.
  const std::shared_ptr<const platform::graphics::Image>& imageViewImage() const {
    return imageViewImage_;
  }
  void setImageViewImage(std::shared_ptr<const platform::graphics::Image> image);
  const std::string& upperLabelText() const { return upperLabelText_; }
  void setUpperLabelText(std::string text);
  const std::string& lowerLabelText() const { return lowerLabelText_; }
  void setLowerLabelText(std::string text);
  std::string trackLabel() const override { return trackLabel_; }
  void setTrackLabel(std::string label) { trackLabel_ = std::move(label); }

  void viewDidLoad() override;

  // Outlets.
  std::weak_ptr<platform::ui::ImageView> imageView;
  std::weak_ptr<platform::ui::Label> upperLabel;
  std::weak_ptr<platform::ui::Label> lowerLabel;

 private:
  std::shared_ptr<const platform::graphics::Image> imageViewImage_;
  std::string upperLabelText_;
  std::string lowerLabelText_;
  std::string trackLabel_;
};
