/*
 * Keeps the user's annotation in step with the last location fix. setShowing starts or stops the
 * observer, which calls update when a fix is delivered; update compares that fix with the one the
 * dot holds, then adds, places or removes the dot, and runs moved_ only when the fix differs.
 */
#include "platform/maps/map_user_location_tracker.h"

#include "platform/location/location_manager.h"
#include "platform/maps/map_annotation_layer.h"

namespace platform::maps {

MapUserLocationTracker::MapUserLocationTracker(MapAnnotationLayer& annotations,
                                               std::shared_ptr<UserLocation> user,
                                               std::function<void()> moved)
    : annotations_(annotations),
      user_(std::move(user)),
      moved_(std::move(moved)),
      alive_(std::make_shared<int>(0)) {}

MapUserLocationTracker::~MapUserLocationTracker() {
  if (observer_)
    LocationServices::shared().removeLastLocationObserver(observer_);
}

void MapUserLocationTracker::setShowing(bool shows, bool inWindow) {
  // Leaving the window while still showing only stops the observer: changed stays false and the
  // dot keeps its last fix.
  bool changed = shows != showing_;
  showing_ = shows;
  user_->updating_ = shows;
  auto& services = LocationServices::shared();
  if (shows && inWindow && !observer_) {
    std::weak_ptr<int> alive = alive_;
    observer_ = services.addLastLocationObserver([this, alive] {
      if (!alive.expired())
        update();
    });
    changed = true;  // what came while it was out of the window
  } else if ((!shows || !inWindow) && observer_) {
    services.removeLastLocationObserver(observer_);
    observer_ = 0;
  }
  if (changed)
    update();
}

void MapUserLocationTracker::update() {
  // Hidden counts as having no fix, so switching the dot off removes it by the same path.
  auto fix = showing_ ? LocationServices::shared().lastLocation() : std::nullopt;
  bool shown = annotations_.contains(user_);
  if (!fix) {
    user_->location_.reset();
    if (shown)
      annotations_.remove(user_);
    return;
  }
  // The same place with another timestamp still counts as moved.
  bool moved = !user_->location_ || user_->location_->coordinate != fix->coordinate ||
               user_->location_->timestamp != fix->timestamp;
  user_->location_ = fix;
  if (!shown)
    annotations_.add(user_);
  else if (moved)
    annotations_.place();
  if (moved)
    moved_();
}

}  // namespace platform::maps
