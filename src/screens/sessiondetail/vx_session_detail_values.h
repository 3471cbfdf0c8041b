#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

class VXAccordionItem;
class VXDatabaseSession;
class VXSessionDetailData;
class VXSplitCalculator;

// What the map and values page shows of a session, worked out without the page.

// The Max. Elevation of a stored session, worked out from its 100 m splits. Runs on any
// thread: the session is read again by its id in a context of the calling thread, so no
// object of another thread's context is touched. nullopt when the session cannot be read.
struct VXDetailSplits {
  std::shared_ptr<VXSplitCalculator> calculator;
  // nullopt when no split has an elevation (no locations).
  std::optional<float> maxElevation;
};
std::optional<VXDetailSplits> VXCalculateDetailSplits(const std::string& sessionObjectId);

// Whether the session may be challenged as a ghost run: recorded, at least 1000 m.
bool VXIsValidSessionForGhostRun(VXDatabaseSession& session);

// The value rows of the page: the top values (section 0) and the list (section 1).
// The Max. Elevation row shows "-" until the splits are known.
struct VXSessionDetailValueRows {
  std::vector<std::shared_ptr<VXSessionDetailData>> top;
  std::vector<std::shared_ptr<VXSessionDetailData>> list;
  std::shared_ptr<VXSessionDetailData> maxElevation;
};
VXSessionDetailValueRows VXSessionDetailValueRowsForSession(VXDatabaseSession& session);

// What the session was, for the accordion: story run, workout, route, sport type, each
// only when present (the sport type always).
std::vector<std::shared_ptr<VXAccordionItem>> VXSessionInfoAccordionItems(
    VXDatabaseSession& session);
