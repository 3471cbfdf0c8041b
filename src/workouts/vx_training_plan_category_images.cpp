/*
 * Loads category icons from a URL template whose size placeholders are filled in per request.
 * Loaders are looked up in a shared pool by the finished URL, so requests for the same icon and
 * size can join one loader. A small icon that yields no image starts a second load at 150, and
 * that load reports the final result, image or null, to the handler.
 */
#include "src/workouts/vx_training_plan_category_images.h"

#include <string>

#include "src/database/objects/vx_database_training_plan.h"
#include "src/framework/helpers/helper.h"

namespace {

// Searching resumes behind the inserted text, so a replacement that contains the searched text
// cannot loop. The searched text must not be empty.
void replaceAll(std::string& text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

}  // namespace

// The function-local static is built once, on first use, and lives until the process ends.
std::shared_ptr<VXResourceLoaderPool> VXTrainingPlanCategoryImages::pool() {
  static const auto shared = std::make_shared<VXResourceLoaderPool>();
  return shared;
}

std::shared_ptr<VXImageLoader> VXTrainingPlanCategoryImages::imageLoaderForIconSize(
    const VXDatabaseTrainingPlanCategory& category,
    int size) {
  return loaderForTemplate(category.imageRemoteUrl(), size);
}

// Size 60 turns "{image_width}x{image_height}" into "60x60" before the URL is parsed, so 60 and 86
// get different identifiers whenever the template holds a placeholder.
std::shared_ptr<VXImageLoader> VXTrainingPlanCategoryImages::loaderForTemplate(
    const std::string& urlTemplate,
    int size) {
  std::string url = VXHelper::processRemoteUrls(urlTemplate);
  replaceAll(url, "{image_width}", std::to_string(size));
  replaceAll(url, "{image_height}", std::to_string(size));
  auto remote = platform::URL::parse(url);
  // The whole URL names the loader: sizes in the query must not share one.
  const std::string identifier = VXImageLoader::identifierForFileURL(std::nullopt, remote);
  // Without an identifier the loader cannot be found again, so it is neither looked up nor pooled
  // and each call gets a fresh one.
  if (!identifier.empty())
    if (auto existing = std::dynamic_pointer_cast<VXImageLoader>(
            pool()->resourceLoaderForIdentifier(identifier)))
      return existing;
  auto loader = std::make_shared<VXImageLoader>(std::nullopt, remote);
  if (!identifier.empty())
    pool()->addResourceLoader(loader);
  return loader;
}

std::shared_ptr<VXImageLoader> VXTrainingPlanCategoryImages::loadSmall(
    const VXDatabaseTrainingPlanCategory& category,
    int size,
    VXResourceRequesterToken requester,
    Handler handler) {
  // The template travels, not the stored category: the block runs later on the main queue.
  const std::string urlTemplate = category.imageRemoteUrl();
  auto loader = loaderForTemplate(urlTemplate, size);
  loader->setUseDiskCache(false);
  // Added before start() so that a quick completion is not missed. The fallback runs under the
  // same requester, and its loader is not the one the caller got back from this method.
  loader->addCompletionBlock(
      [urlTemplate, requester, handler](VXResourceLoader& finished) {
        auto* image = dynamic_cast<VXImageLoader*>(&finished);
        if (image && image->image())
          handler(image->image());
        else
          loadLarge(urlTemplate, requester, handler);
      },
      requester);
  loader->start();
  return loader;
}

std::shared_ptr<VXImageLoader> VXTrainingPlanCategoryImages::loadImageWithSize60(
    const VXDatabaseTrainingPlanCategory& category,
    VXResourceRequesterToken requester,
    Handler handler) {
  return loadSmall(category, 60, requester, std::move(handler));
}

std::shared_ptr<VXImageLoader> VXTrainingPlanCategoryImages::loadImageWithSize86(
    const VXDatabaseTrainingPlanCategory& category,
    VXResourceRequesterToken requester,
    Handler handler) {
  return loadSmall(category, 86, requester, std::move(handler));
}

std::shared_ptr<VXImageLoader> VXTrainingPlanCategoryImages::loadImageWithSize150(
    const VXDatabaseTrainingPlanCategory& category,
    VXResourceRequesterToken requester,
    Handler handler) {
  return loadLarge(category.imageRemoteUrl(), requester, std::move(handler));
}

// Last step of the chain: a failed load hands nullptr to the handler instead of trying another
// size.
std::shared_ptr<VXImageLoader> VXTrainingPlanCategoryImages::loadLarge(
    const std::string& urlTemplate,
    VXResourceRequesterToken requester,
    Handler handler) {
  auto loader = loaderForTemplate(urlTemplate, 150);
  loader->addCompletionBlock(
      [handler](VXResourceLoader& finished) {
        auto* image = dynamic_cast<VXImageLoader*>(&finished);
        handler(image ? image->image() : nullptr);
      },
      requester);
  loader->start();
  return loader;
}
