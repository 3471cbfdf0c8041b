#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/image_view.h"

class VXURLImageLoader;

// Web pictures shown in image views: kept in memory and on disk by URL. An image
// view shows its placeholder until its picture arrives; a view given another URL
// (a reused cell) never shows the answer for its previous one.
class VXWebImageCache : public platform::Object {
 public:
  // image (nullptr on failure), error (on failure), whether it came from the cache.
  using Completion = std::function<void(std::shared_ptr<platform::graphics::Image> image,
                                        std::optional<platform::Error> error,
                                        bool fromCache)>;
  static constexpr const char* kErrorDomain = "VXWebImageCacheErrorDomain";
  enum ErrorCode { kErrorBadURL = 1, kErrorNotLoaded = 2 };

  // Pictures in "WebImageCache" under Caches.
  static std::shared_ptr<VXWebImageCache> sharedCache();
  explicit VXWebImageCache(std::shared_ptr<VXURLImageLoader> loader);
  ~VXWebImageCache() override;

  // The placeholder at once, then the picture of the URL (http or https);
  // done is called on the main thread unless the view was given another URL
  // meanwhile. A URL that does not parse keeps the placeholder and reports an error.
  void setImageWithURL(const std::shared_ptr<platform::ui::ImageView>& view,
                       const std::optional<std::string>& url,
                       std::shared_ptr<const platform::graphics::Image> placeholder,
                       Completion done = {});
  // The view stops waiting for its picture.
  void cancelImageLoad(const platform::ui::ImageView& view);
  // Forgets the stored picture of the URL (memory and disk).
  void removeImageForURL(const std::string& url);

 private:
  struct Waiting {
    std::weak_ptr<platform::ui::ImageView> view;
    std::uint64_t generation = 0;
  };
  std::uint64_t nextGeneration(const std::shared_ptr<platform::ui::ImageView>& view);
  bool stillWanted(const std::shared_ptr<platform::ui::ImageView>& view,
                   std::uint64_t generation) const;

  std::shared_ptr<VXURLImageLoader> loader_;
  std::map<const platform::ui::ImageView*, Waiting> waiting_;
  std::uint64_t generation_ = 0;
};
