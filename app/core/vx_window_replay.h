#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/notification_center.h"

namespace platform {
class GpxLocationSource;
class ScaledClock;
}  // namespace platform

// A GPX replay in the window behaves as a GPS the user starts with the session: it shows the
// track's first fix and holds there until a session starts, then plays; it holds while the user
// pauses and plays on at the resume, so the session gets the whole track. The first session
// from a chosen track is dated by it (its first time, as the headless recording dates it); the
// track's end pauses the session as an athlete at the finish would, so the session holds the
// track's own duration. Main thread.
class VXWindowReplay {
 public:
  // The source is held from now on; the clock (may be null) is the app's, re-dated at the start:
  // by the track's times when datedByTrack (a track the user chose), else so that the replay
  // never runs ahead of the real time.
  VXWindowReplay(std::shared_ptr<platform::GpxLocationSource> source,
                 std::shared_ptr<platform::ScaledClock> clock,
                 bool datedByTrack);
  ~VXWindowReplay();
  VXWindowReplay(const VXWindowReplay&) = delete;
  VXWindowReplay& operator=(const VXWindowReplay&) = delete;

 private:
  void sessionWillStart();
  void sessionDidStart();
  void trackEnded();

  std::shared_ptr<platform::GpxLocationSource> source_;
  std::shared_ptr<platform::ScaledClock> clock_;
  bool datedByTrack_;
  std::vector<platform::ObserverToken> observers_;
};
