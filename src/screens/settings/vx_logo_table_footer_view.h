#pragma once

#include <memory>
#include <string>

#include "platform/ui/controls/image_view.h"
#include "platform/ui/view.h"

// The product logo, 150 × 40 points, centred at the top of the view: the settings list's
// table footer.
class VXLogoTableFooterView : public platform::ui::View {
 public:
  explicit VXLogoTableFooterView(const platform::graphics::Rect& frame);
  std::string className() const override { return "VXLogoTableFooterView"; }

  std::shared_ptr<platform::ui::ImageView> kestravonLogoImageView;

  void layoutSubviews() override;

 private:
  void initVXLogoTableFooterView();
  platform::graphics::Rect logoFrame() const;
};
