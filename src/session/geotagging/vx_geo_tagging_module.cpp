/*
 * Uploads photos that have no server id yet, one at a time, and merges the photos of downloaded
 * sessions into the database. startUpload claims syncing_ and puts the first step on queue_; each
 * step picks one photo, sends it and lets the answer start the next step, until nothing is left or
 * a cancel is seen. The Chain object travels through these callbacks, so refused photos are
 * remembered for that one run. A chain that ends while the module lives must pass through finish,
 * because a set syncing_ blocks the next start.
 */
#include "src/session/geotagging/vx_geo_tagging_module.h"

#include <algorithm>

#include "platform/foundation/file_manager.h"
#include "src/database/objects/vx_database_geo_image.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/session/geotagging/vx_geo_image_files.h"
#include "src/session/vx_session_log.h"
#include "src/session/vx_session_module.h"

// One run of the upload chain: whose photos, and the ones the server refused in this run.
struct VXGeoTaggingModule::Chain {
  std::string userObjectId;
  std::set<std::string> failed;
};

VXGeoTaggingModule::VXGeoTaggingModule()
    : queue_(platform::DispatchQueue::createSerial(kQueueLabel)) {
  VXSettings::defaults()->set(settings::maxGeoImageSize, kDefaultMaxGeoImageSize);
}

VXGeoTaggingModule::~VXGeoTaggingModule() {
  // Either module may already be gone at teardown, so each is checked before this object takes
  // itself off its list.
  if (auto sync = syncModule.lock())
    sync->removeDelegate(this);
  if (auto module = sessionModule())
    module->removeSessionTransformer(this);
}

bool VXGeoTaggingModule::checkForCorrectConfiguration() {
  return networkEngine.lock() != nullptr;
}

void VXGeoTaggingModule::frameworkDidFinishStartup() {
  registerSelfAsTransformer();
  if (auto sync = syncModule.lock()) {
    // Removing first keeps a repeated startup call from registering the delegate twice.
    sync->removeDelegate(this);
    sync->addDelegate(sharedAs<VXGeoTaggingModule>());
  }
}

void VXGeoTaggingModule::finish() {
  syncing_ = false;
  shouldCancel_ = false;
}

void VXGeoTaggingModule::startUpload() {
  auto sync = syncModule.lock();
  // A cheap early exit; between two callers that both see syncing_ false here, the exchange below
  // decides.
  if (syncing_ || (sync && sync->isSyncing()))
    return;
  auto users = userModule.lock();
  auto user = users ? users->currentUser() : nullptr;
  auto chain = std::make_shared<Chain>();
  chain->userObjectId = user ? user->objectId() : std::string();
  // An empty id would match sessions whose own user id is empty, so no chain starts without a
  // user.
  if (chain->userObjectId.empty())
    return;
  bool expected = false;
  if (!syncing_.compare_exchange_strong(expected, true))
    return;
  // Cleared only after the claim, so that a caller who loses the race cannot undo a cancel meant
  // for the running chain.
  shouldCancel_ = false;
  std::weak_ptr<VXGeoTaggingModule> weak = sharedAs<VXGeoTaggingModule>();
  queue_->async([weak, chain] {
    if (auto self = weak.lock())
      self->uploadAndUpdateGeoImages(chain);
  });
}

VXNetworkGeoImage VXGeoTaggingModule::networkGeoImageForDatabaseGeoImage(
    VXDatabaseGeoImage& geoImage) {
  VXNetworkGeoImage network;
  if (auto url = geoImage.remoteUrl(); !url.empty())
    network.remoteUrl = url;
  if (auto location = geoImage.location()) {
    network.longitude = location->coordinate.longitude;
    network.latitude = location->coordinate.latitude;
  }
  network.recordingTimestamp = geoImage.unixTimestamp();
  network.sessionDistance = geoImage.sessionDistance();
  network.sessionDuration = geoImage.sessionDuration();
  if (auto note = geoImage.note(); !note.empty())
    network.note = note;
  network.globalSessionId = geoImage.globalSessionId();
  if (auto path = geoImage.filePath(); !path.empty()) {
    // The dimensions go out whenever a path is stored, even if the file can no longer be read; the
    // asset and its size need the bytes.
    network.width = geoImage.imageWidth();
    network.height = geoImage.imageHeight();
    // A file that vanished leaves the photo without its picture.
    if (auto expanded = geotagging::expandedPathInsideHome(path)) {
      if (auto bytes = platform::FileManager::defaultManager().contentsAtPath(*expanded)) {
        // The size is taken before the bytes are moved away.
        network.assetSize = static_cast<std::int64_t>(bytes->size());
        network.asset = std::move(*bytes);
      }
    }
  }
  return network;
}

std::optional<std::pair<VXNetworkGeoImage, std::string>>
VXGeoTaggingModule::notUploadedNetworkGeoImageWithCoreDataObjectId(const Chain& chain) {
  // Records of older databases may hold no server id at all, which reads as 0 too.
  auto waiting = VXDatabaseGeoImage::findAll();
  if (!waiting) {
    VXSessionLogError("photo upload: " + waiting.error().localizedDescription());
    return std::nullopt;
  }
  std::erase_if(*waiting, [](const auto& photo) { return photo->globalGeoImageId() != 0; });
  // Oldest first.
  std::stable_sort(waiting->begin(), waiting->end(), [](const auto& a, const auto& b) {
    return a->unixTimestamp() < b->unixTimestamp();
  });
  for (const auto& photo : *waiting) {
    const std::string objectId = photo->objectId();
    // A refused photo still has the id 0, so without this check the oldest one would be picked
    // again at each step.
    if (chain.failed.count(objectId))
      continue;
    auto session = photo->session();
    if (!session) {
      // -1 is not 0, so the filter above drops this photo from later searches.
      photo->setGlobalGeoImageId(-1);
      (void)photo->save();
      continue;
    }
    // Photos of another user or of a session not yet uploaded are passed over unmarked and stay
    // candidates for a later chain.
    if (session->isUploadedToServer() && session->userObjectId() == chain.userObjectId)
      return std::make_pair(networkGeoImageForDatabaseGeoImage(*photo), objectId);
  }
  return std::nullopt;
}

// One step of the chain. The search runs afresh each time, so a photo that got its id in the step
// before is no longer found.
void VXGeoTaggingModule::uploadAndUpdateGeoImages(const std::shared_ptr<Chain>& chain) {
  auto next = notUploadedNetworkGeoImageWithCoreDataObjectId(*chain);
  auto engine = networkEngine.lock();
  if (!next || !engine) {
    finish();
    return;
  }
  const std::string objectId = next->second;
  if (auto d = delegate())
    d->willStartUploadingGeoImageWithObjectId(objectId);
  std::weak_ptr<VXGeoTaggingModule> weak = sharedAs<VXGeoTaggingModule>();
  auto goOn = [weak, chain] {
    auto self = weak.lock();
    if (!self)
      return;
    // A cancel is looked at only between photos, so the one in flight still gets its result
    // stored.
    if (self->shouldCancel_)
      self->finish();
    else
      self->uploadAndUpdateGeoImages(chain);
  };
  engine->uploadGeoImage(
      next->first,
      [weak, objectId, goOn](const std::shared_ptr<VXNUploadAssetSuccessResponse>& response) {
        auto self = weak.lock();
        if (!self)
          return;
        // Fetched again by id, as the record may have been deleted during the upload.
        auto found = VXDatabaseGeoImage::findByObjectId(objectId);
        if (found && *found && response && response->assetId) {
          (*found)->setGlobalGeoImageId(*response->assetId);
          (void)(*found)->save();
        }
        if (auto d = self->delegate())
          d->didUploadGeoImageWithObjectId(objectId);
        goOn();
      },
      [weak, objectId, chain, goOn](const std::shared_ptr<VXNErrorResponse>& error) {
        auto self = weak.lock();
        if (!self)
          return;
        // Skipped for the rest of this chain; the next sync's chain tries it again.
        chain->failed.insert(objectId);
        if (auto d = self->delegate())
          d->failedUploadingGeoImageWithObjectId(
              objectId, error && error->error ? *error->error : platform::Error());
        goOn();
      },
      queue_);
}

void VXGeoTaggingModule::writeNetworkObject(const VXNetworkSession& network,
                                            const std::shared_ptr<VXDatabaseSession>& database) {
  if (!database || !network.geoImages)
    return;
  // Local photos that the list does not name are left alone; nothing is deleted for being absent.
  for (const auto& photo : *network.geoImages) {
    // A photo without a server id cannot be matched and would look like one never uploaded.
    if (!photo.globalImageId || *photo.globalImageId <= 0)
      continue;
    std::shared_ptr<VXDatabaseGeoImage> local;
    auto found = VXDatabaseGeoImage::findAllByProperty("globalGeoImageId",
                                                       platform::Value(*photo.globalImageId));
    if (found) {
      // Only a photo of the same server session is the same photo.
      for (const auto& candidate : *found) {
        if (candidate->globalSessionId() == static_cast<std::int64_t>(network.globalSessionId)) {
          local = candidate;
          break;
        }
      }
    }
    if (local) {
      // The known photo loses its file and path but keeps its record, so the update below
      // refreshes that record instead of adding a second one.
      geotagging::removeSavedImage(*local);
    } else {
      local = VXDatabaseGeoImage::createObject();
      if (!local)
        continue;
      // Only a new record needs to be attached to the session.
      if (auto info = database->geoImageInfo())
        info->addGeoImage(*local);
    }
    geotagging::updateFromNetworkObject(*local, photo);
  }
}
