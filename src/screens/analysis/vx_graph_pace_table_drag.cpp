/*
 * Snaps a finished drag to a resting state and picks the notification, if any, for the state
 * reached.
 */
#include "src/screens/analysis/vx_graph_pace_table_drag.h"

#include "src/screens/analysis/vx_analysis_notifications.h"

const char* VXGraphPaceTableDrag::Move::notification() const {
  // Only the end state counts, so a drag that returns to its starting state still yields a name.
  if (to == VXPaceTableStateFullSize)
    return kNotifySessionDetailGraphViewedSplitsFullsize;
  if (to == VXPaceTableStateOptions)
    return kNotifySessionDetailGraphViewedOptions;
  return nullptr;
}

VXGraphPaceTableDrag::Move VXGraphPaceTableDrag::end(const VXPaceTableGeometry& geometry,
                                                     double containerHeight) {
  // Built before state_ is overwritten, so that from keeps the old state.
  Move move{state_, geometry.stateAfterDrag(startHeight_, containerHeight)};
  state_ = move.to;
  return move;
}
