/*
 * Keeps process-wide weak references to three services, set and fetched under one shared mutex. A
 * getter turns its weak reference into a shared one, so the caller co-owns the service while using
 * it and gets a null pointer before registration or once the service is gone.
 */
#include "src/voice/screens/vx_music_screen_services.h"

#include <mutex>

namespace {

struct Registrations {
  std::mutex mutex;
  std::weak_ptr<VXMusicSessionStartChoices> choices;
  std::weak_ptr<VXModalPresenter> presenter;
  std::weak_ptr<VXStoryRunScreens> storyRuns;
};

Registrations& registrations() {
  // Allocated once and never deleted, so the mutex stays usable even while other static objects
  // are being destroyed at exit.
  static auto* r = new Registrations();
  return *r;
}

}  // namespace

std::shared_ptr<VXMusicSessionStartChoices> VXMusicScreenServices::sessionStartChoices() {
  std::lock_guard lock(registrations().mutex);
  return registrations().choices.lock();
}

void VXMusicScreenServices::setSessionStartChoices(
    std::weak_ptr<VXMusicSessionStartChoices> choices) {
  std::lock_guard lock(registrations().mutex);
  registrations().choices = std::move(choices);
}

std::shared_ptr<VXModalPresenter> VXMusicScreenServices::modalPresenter() {
  std::lock_guard lock(registrations().mutex);
  return registrations().presenter.lock();
}

void VXMusicScreenServices::setModalPresenter(std::weak_ptr<VXModalPresenter> presenter) {
  std::lock_guard lock(registrations().mutex);
  registrations().presenter = std::move(presenter);
}

std::shared_ptr<VXStoryRunScreens> VXMusicScreenServices::storyRunScreens() {
  std::lock_guard lock(registrations().mutex);
  return registrations().storyRuns.lock();
}

void VXMusicScreenServices::setStoryRunScreens(std::weak_ptr<VXStoryRunScreens> screens) {
  std::lock_guard lock(registrations().mutex);
  registrations().storyRuns = std::move(screens);
}
