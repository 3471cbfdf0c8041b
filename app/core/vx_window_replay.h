#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/notification_center.h"

namespace platform {
class GpxLocationSource;
struct TimedFix;
}  // namespace platform

// What the store holds of the end of a session left open by an earlier run.
struct VXStoredSessionEnd {
  std::int64_t startMs = 0;
  std::int32_t durationMs = 0;
  double lastSaved = 0;  // seconds since 1970 of the session module's last save
  struct Fix {
    double latitude = 0, longitude = 0;
    std::int64_t unixMs = 0;
    std::int32_t sessionDurationMs = 0;
    float sessionDistance = 0;
  };
  std::optional<Fix> lastFix;  // the last location stored
};

// Where such a session goes on in a replay of its track.
struct VXReplayResumePoint {
  // The recording's date it goes on at: where its stored records end, so no time is stored twice
  // and none of the time the app did not run enters it.
  double date = 0;
  // The track's fix it goes on from: the last one stored (played again, so the way from it
  // counts), or the track's first when the track holds no such fix.
  std::size_t fix = 0;
  // Track seconds run past that fix before the save.
  double into = 0;
};
VXReplayResumePoint VXReplayResumePointFor(const VXStoredSessionEnd& end,
                                           const std::vector<platform::TimedFix>& track);

// A GPX replay in the window behaves as a GPS the user starts with the session: it shows the
// track's first fix and holds there until a session starts, then plays; it holds while the user
// pauses and plays on at the resume, so the session gets the whole track. The first session
// from a chosen track is dated by it (its first time, as the headless recording dates it): the
// session's records, not the app's clock, which stays real. A session left open by an earlier
// run goes on where its stored path and times end. The track's end pauses the session as an
// athlete at the finish would, so the session holds the track's own duration. Main thread.
class VXWindowReplay {
 public:
  // The source is held from now on. datedByTrack: a track the user chose, whose times date the
  // recording; else the recording is dated so that the replay never runs ahead of the real time.
  VXWindowReplay(std::shared_ptr<platform::GpxLocationSource> source, bool datedByTrack);
  ~VXWindowReplay();
  VXWindowReplay(const VXWindowReplay&) = delete;
  VXWindowReplay& operator=(const VXWindowReplay&) = delete;

 private:
  void sessionWillStart();
  void sessionDidStart();
  void sessionDidResume(const platform::Notification& n);
  void oldSessionLoaded();
  void oldSessionResumed();
  void sessionDidReset();
  void trackEnded();

  std::shared_ptr<platform::GpxLocationSource> source_;
  bool datedByTrack_;
  // A session left open waits to be resumed; the track seconds past its fix to play at once then.
  std::optional<double> waitingOldSession_;
  std::vector<platform::ObserverToken> observers_;
};
