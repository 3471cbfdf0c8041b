/*
 * Holds one process-wide set of links behind a mutex; until setCurrent replaces it, current gives
 * the struct's default values.
 */
#include "src/screens/settings/vx_settings_links.h"

#include <mutex>

namespace {
std::mutex gMutex;
VXSettingsLinks& stored() {
  static VXSettingsLinks links;
  return links;
}
}  // namespace

const VXSettingsLinks& VXSettingsLinks::current() {
  std::lock_guard lock(gMutex);
  return stored();
}

void VXSettingsLinks::setCurrent(VXSettingsLinks links) {
  std::lock_guard lock(gMutex);
  stored() = std::move(links);
}
