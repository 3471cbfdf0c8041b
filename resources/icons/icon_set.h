#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/context.h"
#include "platform/graphics/geometry.h"

namespace kv::icons {

// One picture of the app's own artwork: its image name (a ".jpg" ending makes it a
// JPEG), its size in points and how it draws into a context of that size.
struct Icon {
  std::string name;
  platform::graphics::Size size;
  std::function<void(platform::graphics::Context&)> draw;
};

// Every image the app asks for by a fixed name, in a consistent line style:
// single-colour icons in black (screens tint them), "_multi" icons in colour.
std::vector<Icon> iconSet();

}  // namespace kv::icons
