/*
 * Moves the user's choices between an annotation struct and a session's records. Reading copies
 * the addition info and the heart-rate info into the struct; writing puts them back, has
 * dehydration worked out anew where needed, then marks the session for upload. The session's save
 * comes after every change made to it here.
 */
#include "src/screens/sessiondetail/vx_after_session_annotation.h"

#include <cstdio>

#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/metrics/hydration/vx_hydration_module.h"
#include "src/user/vx_user_module.h"

using platform::Value;

namespace {

void afterSessionAnnotationLog(const std::string& message) {
  std::fprintf(stderr, "after-session: %s\n", message.c_str());
}

}  // namespace

void VXAfterSessionAnnotation::readFromSession(VXDatabaseSession& session) {
  if (auto info = session.additionInfo()) {
    feeling = info->feeling();
    surface = info->surface();
    weather = info->weather();
    const Value t = info->temperature();
    // Without a numeric temperature or a non-empty note, the optional field keeps what it held, so
    // a missing temperature stays distinct from zero degrees.
    if (t.isNumber())
      temperature = t.doubleValue();
    const std::string text = info->note();
    if (!text.empty())
      note = text;
  }
  if (auto heart = session.heartRateInfo()) {
    avgHeartRate = heart->avgHeartRate();
    maxHeartRate = heart->maxHeartRate();
  }
}

bool VXAfterSessionAnnotation::writeToSession(
    const std::shared_ptr<VXDatabaseSession>& session) const {
  auto info = session->additionInfo();
  auto heart = session->heartRateInfo();
  // Both records must be there before the first setter runs, so the values are not left half
  // written.
  if (!info || !heart) {
    afterSessionAnnotationLog(
        "the session's annotation records could not be read; nothing was written");
    return false;
  }
  info->setFeeling(feeling);
  info->setSurface(surface);
  info->setWeather(weather);
  info->setTemperature(temperature ? Value(*temperature) : Value());
  info->setNote(note.value_or(""));
  heart->setAvgHeartRate(static_cast<float>(avgHeartRate));
  heart->setMaxHeartRate(static_cast<std::int32_t>(maxHeartRate));
  // The addition info already carries the new temperature when dehydration is worked out, and this
  // comes before the save.
  if (session->dehydration().isNull() || shouldRecalculateDehydration) {
    if (auto hydration = VXHydrationModule::sharedModule())
      hydration->updateDehydrationForSession(session);
  }
  session->markForReUpload();
  if (auto st = session->save(); !st) {
    afterSessionAnnotationLog("the session could not be saved: " +
                              st.error().localizedDescription());
    return false;
  }
  // By now the session is stored, so a failed save of the user's list is logged and the method
  // still returns true.
  if (session->manuallyEntered()) {
    auto users = VXUserModule::sharedModule();
    if (auto user = users ? users->currentUser() : nullptr) {
      user->sessionInfo()->addSession(*session);
      if (auto st = user->save(); !st)
        afterSessionAnnotationLog("the user's session list could not be saved: " +
                                  st.error().localizedDescription());
    }
  }
  return true;
}
