#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/foundation/bundle.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_context.h"

namespace platform::graphics {

namespace {

// Icons are asked for again and again and stay; a large picture (a launch screen, a page's
// background) stays only while something shows it, as the phone lets such images go when
// memory runs short.
constexpr size_t kLargestKeptImageBytes = 256 * 1024;

struct NamedImage {
  std::shared_ptr<Image> kept;
  std::weak_ptr<Image> shown;
};

struct NamedImages {
  std::mutex mutex;
  std::unordered_map<std::string, NamedImage> images;
  std::set<std::string> reportedMissing;
};

NamedImages& named() {
  static NamedImages n;
  return n;
}

// The scales to try for a screen, best first: its own, then the sharper ones
// (scaled down), then the coarser ones.
std::vector<int> scalesFor(int screen) {
  std::vector<int> order{screen};
  for (int s = screen + 1; s <= 3; ++s)
    order.push_back(s);
  for (int s = screen - 1; s >= 1; --s)
    order.push_back(s);
  return order;
}

std::pair<std::string, std::string> splitType(const std::string& name) {
  for (const char* type : {".png", ".jpg", ".jpeg"}) {
    std::string t = type;
    if (name.size() > t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0)
      return {name.substr(0, name.size() - t.size()), t.substr(1)};
  }
  return {name, "png"};
}

std::shared_ptr<Image> load(const Bundle& bundle, const std::string& name, int screen) {
  auto [stem, type] = splitType(name);
  for (const char* folder : {"", "images"}) {
    for (int scale : scalesFor(screen)) {
      std::string file = scale == 1 ? stem : stem + "@" + std::to_string(scale) + "x";
      auto path = bundle.pathForResource(file, type, folder);
      if (!path)
        continue;
      if (auto image = Image::imageWithContentsOfFile(*path))
        return image;
    }
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<Image> Image::imageNamed(const std::string& name) {
  auto bundle = Bundle::mainBundle();
  if (name.empty() || !bundle)
    return nullptr;
  int screen = std::clamp(static_cast<int>(std::lround(mainScreenScale())), 1, 3);
  std::string key = bundle->bundlePath() + '\n' + name + '\n' + std::to_string(screen);
  auto& n = named();
  {
    std::lock_guard lock(n.mutex);
    if (auto it = n.images.find(key); it != n.images.end()) {
      if (it->second.kept)
        return it->second.kept;
      if (auto shown = it->second.shown.lock())
        return shown;
    }
  }
  auto image = load(*bundle, name, screen);
  std::lock_guard lock(n.mutex);
  if (!image) {
    // Screens ask for the same missing name on every row; one line is enough.
    if (n.reportedMissing.insert(name).second)
      std::fprintf(stderr, "No image named \"%s\" in the bundle\n", name.c_str());
    return nullptr;
  }
  NamedImage& entry = n.images[key];
  // Another thread may have loaded it meanwhile: everyone gets the same image.
  if (auto other = entry.kept ? entry.kept : entry.shown.lock())
    return other;
  const auto bytes =
      static_cast<size_t>(image->pixelWidth()) * static_cast<size_t>(image->bitmap().height()) * 4;
  entry.kept = bytes <= kLargestKeptImageBytes ? image : nullptr;
  entry.shown = image;
  return image;
}

void Image::clearNamedImageCache() {
  auto& n = named();
  std::lock_guard lock(n.mutex);
  n.images.clear();
  n.reportedMissing.clear();
}

}  // namespace platform::graphics
