/*
 * Plain data for one pager page: the helper fills it from a property list, the page view reads it,
 * and the pager replaces backgroundImage with a blurred version when its view loads.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "platform/graphics/color.h"
#include "platform/graphics/image.h"

// One page of the "What's new?" pager.
class VXFeatureDetailItem : public platform::Object {
 public:
  std::string featureIdentifier;
  std::string featureTitle;
  std::string featureDescription;
  std::shared_ptr<platform::graphics::Image> featureImage;
  std::shared_ptr<platform::graphics::Image> iconImage;
  std::shared_ptr<platform::graphics::Image> backgroundImage;
  std::optional<platform::graphics::Color> tintColor;
  std::optional<platform::graphics::Color> titleColor;
  std::optional<platform::graphics::Color> backgroundColor;
  // A page shows its button only when this and actionButtonHandler are both set.
  std::optional<std::string> buttonTitle;
  std::function<void()> actionButtonHandler;

  std::string description() const { return featureTitle; }
};
