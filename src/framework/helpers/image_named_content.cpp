/*
 * Looks the name up as a PNG resource in the main bundle and loads the image from the path found.
 */
#include "src/framework/helpers/image_named_content.h"

#include "platform/foundation/bundle.h"

std::shared_ptr<platform::graphics::Image> imageNamedContent(const std::string& name) {
  auto bundle = platform::Bundle::mainBundle();
  if (!bundle)
    return nullptr;
  auto path = bundle->pathForResource(name, "png");
  if (!path)
    return nullptr;
  return platform::graphics::Image::imageWithContentsOfFile(*path);
}
