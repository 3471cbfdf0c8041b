#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/image.h"
#include "src/framework/resources/vx_image_loader.h"
#include "src/framework/resources/vx_resource_loader_pool.h"

class VXDatabaseTrainingPlanCategory;

// The square icons of a plan category at 60, 86 and 150 px, loaded through one process-wide
// pool; a missing small icon falls back to the 150 px one. Called on the main thread; the
// handler runs once, on the main queue, with the image or nullptr.
class VXTrainingPlanCategoryImages {
 public:
  using Handler = std::function<void(std::shared_ptr<platform::graphics::Image>)>;

  static std::shared_ptr<VXResourceLoaderPool> pool();
  // The loader for the icon size, not started; one loader per whole URL while it is in flight.
  static std::shared_ptr<VXImageLoader> imageLoaderForIconSize(
      const VXDatabaseTrainingPlanCategory& category,
      int size);
  static std::shared_ptr<VXImageLoader> loadImageWithSize60(
      const VXDatabaseTrainingPlanCategory& category,
      VXResourceRequesterToken requester,
      Handler handler);
  static std::shared_ptr<VXImageLoader> loadImageWithSize86(
      const VXDatabaseTrainingPlanCategory& category,
      VXResourceRequesterToken requester,
      Handler handler);
  static std::shared_ptr<VXImageLoader> loadImageWithSize150(
      const VXDatabaseTrainingPlanCategory& category,
      VXResourceRequesterToken requester,
      Handler handler);

 private:
  static std::shared_ptr<VXImageLoader> loaderForTemplate(const std::string& urlTemplate, int size);
  static std::shared_ptr<VXImageLoader> loadLarge(const std::string& urlTemplate,
                                                  VXResourceRequesterToken requester,
                                                  Handler handler);
  static std::shared_ptr<VXImageLoader> loadSmall(const VXDatabaseTrainingPlanCategory& category,
                                                  int size,
                                                  VXResourceRequesterToken requester,
                                                  Handler handler);
};
