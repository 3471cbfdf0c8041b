/*
 * Loads web images into image views and makes sure only the latest request for a view may change
 * it. Each request gets a number in waiting_, keyed by the view's address, and an answer is used
 * only if stillWanted() finds that number unchanged. An answer that counts removes its entry, then
 * sets the image if there is one and calls the completion; outdated or cancelled requests end
 * without a call.
 */
#include "src/uikit/readymade/vx_web_image_cache.h"

#include "platform/foundation/run_loop.h"
#include "platform/foundation/url.h"
#include "src/framework/resources/vx_url_image_loader.h"

std::shared_ptr<VXWebImageCache> VXWebImageCache::sharedCache() {
  // Kept to the end of the process: its loader's workers must not be torn down
  // while other static objects go.
  static const auto* shared = new std::shared_ptr<VXWebImageCache>(
      std::make_shared<VXWebImageCache>(VXURLImageLoader::withRelativeCachePath("WebImageCache")));
  return *shared;
}

VXWebImageCache::VXWebImageCache(std::shared_ptr<VXURLImageLoader> loader)
    : loader_(std::move(loader)) {}

VXWebImageCache::~VXWebImageCache() = default;

std::uint64_t VXWebImageCache::nextGeneration(const std::shared_ptr<platform::ui::ImageView>& view) {
  // Views that are gone leave their entries behind; drop them.
  for (auto it = waiting_.begin(); it != waiting_.end();)
    it = it->second.view.expired() ? waiting_.erase(it) : std::next(it);
  // Overwriting the entry outdates the view's earlier request: if the first got 1 and the second
  // 2, the first answer finds 2 and is dropped.
  auto& entry = waiting_[view.get()];
  entry.view = view;
  entry.generation = ++generation_;
  return entry.generation;
}

bool VXWebImageCache::stillWanted(const std::shared_ptr<platform::ui::ImageView>& view,
                                  std::uint64_t generation) const {
  // The address alone is not enough, since a new view can be created where a destroyed one was;
  // the weak pointer tells them apart.
  auto it = waiting_.find(view.get());
  return it != waiting_.end() && it->second.generation == generation &&
         it->second.view.lock() == view;
}

// The load itself is not stopped; its answer finds no entry and is ignored.
void VXWebImageCache::cancelImageLoad(const platform::ui::ImageView& view) {
  waiting_.erase(&view);
}

void VXWebImageCache::setImageWithURL(const std::shared_ptr<platform::ui::ImageView>& view,
                                      const std::optional<std::string>& url,
                                      std::shared_ptr<const platform::graphics::Image> placeholder,
                                      Completion done) {
  if (!view)
    return;
  // Taken before the address is checked, so even an unusable address replaces a load under way.
  std::uint64_t generation = nextGeneration(view);
  view->setImage(std::move(placeholder));
  std::optional<platform::URL> parsed = url ? platform::URL::parse(*url) : std::nullopt;
  // Only web addresses: a server-given text never reads a local file.
  bool usable = parsed && (parsed->scheme() == "http" || parsed->scheme() == "https");
  std::weak_ptr<VXWebImageCache> weakSelf = sharedAs<VXWebImageCache>();
  std::weak_ptr<platform::ui::ImageView> weakView = view;
  if (!usable || !loader_) {
    // Reported later, as a load would be, so callers see one order.
    platform::RunLoop::main().post([weakSelf, weakView, generation, done] {
      auto self = weakSelf.lock();
      auto v = weakView.lock();
      if (!self || !v || !self->stillWanted(v, generation))
        return;
      // Removed before the completion runs, so a new load that the completion starts for this view
      // keeps its own entry.
      self->waiting_.erase(v.get());
      if (done)
        done(nullptr, platform::Error(kErrorDomain, kErrorBadURL, "The image address is not valid."),
             false);
    });
    return;
  }
  // Asked before loading starts, because afterwards a freshly fetched image could look like a
  // stored one.
  bool cached = loader_->imageStoredInMemoryOrLocallyAtPath(loader_->imagePathFromURL(*parsed));
  loader_->loadImageWithURL(
      parsed, [weakSelf, weakView, generation, done, cached](
                  std::shared_ptr<platform::graphics::Image> image) {
        auto self = weakSelf.lock();
        auto v = weakView.lock();
        // A late answer for a view that now shows another URL is dropped.
        if (!self || !v || !self->stillWanted(v, generation))
          return;
        self->waiting_.erase(v.get());
        if (image) {
          v->setImage(image);
          if (done)
            done(image, std::nullopt, cached);
        } else if (done) {
          done(nullptr,
               platform::Error(kErrorDomain, kErrorNotLoaded, "The image could not be loaded."),
               false);
        }
      });
}

void VXWebImageCache::removeImageForURL(const std::string& url) {
  if (!loader_)
    return;
  // An address that cannot be parsed is ignored.
  if (auto parsed = platform::URL::parse(url))
    loader_->invalidateImageWithURL(*parsed);
}
