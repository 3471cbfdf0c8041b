#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/graphics/image.h"
#include "src/framework/resources/vx_resource_loader_pool.h"

class VXDatabaseSession;

// Loads a session's stored photos, one image loader of the pool per photo: from
// its file when that is there, else from its remote URL. A photo that came from
// the network without error has its size, cache path and file size written back.
// The detail pages and the after-session photo cell share it.
class VXSessionGeoImagesLoader : public platform::Object {
 public:
  using ImageHandler = std::function<void(const std::string& geoImageObjectId,
                                          std::shared_ptr<platform::graphics::Image> image)>;

  explicit VXSessionGeoImagesLoader(
      std::shared_ptr<VXResourceLoaderPool> pool = std::make_shared<VXResourceLoaderPool>());
  ~VXSessionGeoImagesLoader() override;
  std::string className() const override { return "VXSessionGeoImagesLoader"; }

  const std::shared_ptr<VXResourceLoaderPool>& resourceLoaderPool() const { return pool_; }

  // Main thread. Answers the object ids of the session's photos in their order.
  // The loaders are asked for on a global queue (the session looked up again
  // there); `allStarted` and every `onImage` run on the main queue. A load that
  // fails calls nothing. Loads of an earlier call report nothing any more.
  std::vector<std::string> loadSessionImages(const std::shared_ptr<VXDatabaseSession>& session,
                                             ImageHandler onImage,
                                             std::function<void()> allStarted);
  // Forgets the running loads: their results are not reported.
  void cancel();

 private:
  std::shared_ptr<VXResourceLoaderPool> pool_;
  // A new generation per call: loads of an older one are ignored.
  std::shared_ptr<std::uint64_t> generation_ = std::make_shared<std::uint64_t>(0);
};
