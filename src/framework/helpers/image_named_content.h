#pragma once

#include <memory>
#include <string>

#include "platform/graphics/image.h"

// The PNG resource of that name (without extension) from the main bundle, read
// from its file each time and kept in no image cache; nullptr when there is none.
std::shared_ptr<platform::graphics::Image> imageNamedContent(const std::string& name);
