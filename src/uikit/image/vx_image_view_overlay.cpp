/*
 * Puts tinted icons into image views and draws a view back into a picture. setImageNamed goes by
 * the end of the name: a plain name gives one image, a statistic ending gives a base image plus a
 * marker view that constraints keep centred and in proportion. imageOfView needs those constraints
 * resolved, so it lays the view out before measuring and drawing it.
 */
#include "src/uikit/image/vx_image_view_overlay.h"

#include <algorithm>

#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/render.h"
#include "src/uikit/image/vx_image_extensions.h"

using platform::graphics::Color;
using platform::ui::LayoutAttribute;
using platform::ui::LayoutConstraint;
using platform::ui::LayoutRelation;

namespace {
// The length check comes first because the unsigned subtraction would wrap for a name shorter than
// the suffix.
bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

void setImageNamed(platform::ui::ImageView& view,
                   const std::string& name,
                   const Color& color,
                   bool overlayImageColored) {
  if (view.contentMode() != platform::ui::ContentMode::ScaleAspectFit)
    view.setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  std::string suffix;
  for (const char* s : {"_avg", "_max", "_min", "_asc", "_desc"})
    if (endsWith(name, s)) {
      suffix = s;
      break;
    }
  // Iterates over a copy, as each removal changes the view's own list. Without this step a reused
  // view would stack up markers.
  auto subviews = view.subviews();
  for (const auto& sub : subviews)
    sub->removeFromSuperview();
  if (suffix.empty()) {
    view.setImage(imageNamed(name, color));
    return;
  }
  // For "load_avg" the base is "load_overlay" and the marker "ic_overlay_avg". The base is set
  // even when null, so an earlier icon does not stay on show.
  auto base = imageNamed(name.substr(0, name.size() - suffix.size()) + "_overlay", color);
  view.setImage(base);
  std::string markerName = "ic_overlay" + suffix;
  std::shared_ptr<const platform::graphics::Image> marker =
      overlayImageColored ? platform::graphics::Image::imageNamed(markerName)
                          : imageNamed(markerName, color);
  // Without both pictures there is no size ratio; the base alone shows.
  if (!base || !marker || base->size().width <= 0 || base->size().height <= 0)
    return;
  auto markerView = std::make_shared<platform::ui::ImageView>(marker);
  markerView->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  markerView->setTranslatesAutoresizingMaskIntoConstraints(false);
  view.addSubview(markerView);
  auto* m = markerView.get();
  // The size is a share of the view, not a fixed one: a marker 12 wide on a base 48 wide gets 0.25
  // of the view's width.
  platform::ui::addConstraints(
      view, {LayoutConstraint::constraintWithItem(m, LayoutAttribute::Width, LayoutRelation::Equal,
                                                  &view, LayoutAttribute::Width,
                                                  marker->size().width / base->size().width, 0),
             LayoutConstraint::constraintWithItem(m, LayoutAttribute::Height,
                                                  LayoutRelation::Equal, &view,
                                                  LayoutAttribute::Height,
                                                  marker->size().height / base->size().height, 0),
             LayoutConstraint::constraintWithItem(m, LayoutAttribute::CenterX,
                                                  LayoutRelation::Equal, &view,
                                                  LayoutAttribute::CenterX, 1, 0),
             LayoutConstraint::constraintWithItem(m, LayoutAttribute::CenterY,
                                                  LayoutRelation::Equal, &view,
                                                  LayoutAttribute::CenterY, 1, 0)});
  view.setNeedsLayout();
}

std::shared_ptr<platform::graphics::Image> imageOfView(platform::ui::ImageView& view) {
  // A statistic icon's sign is placed by constraints: a view drawn before it was
  // ever shown gets its layout first.
  view.layoutIfNeeded();
  platform::graphics::Size size = view.bounds().size;
  // A larger subview enlarges the picture, side by side: a 40 by 40 view with a 50 by 30 subview
  // gives 50 by 40.
  for (const auto& sub : view.subviews()) {
    size.width = std::max(size.width, sub->bounds().size.width);
    size.height = std::max(size.height, sub->bounds().size.height);
  }
  auto ctx = VXImageContext(size, 0, false);
  if (!ctx)
    return nullptr;
  platform::ui::renderLayer(*ctx, *view.layer(), false);
  return ctx->makeImage();
}
