#pragma once

#include "src/screens/analysis/vx_analysis_rules.h"

// Where the graph page's pace table rests: under the chart, over it at full size or shrunk to
// its header over the split choice. The user drags it by its header; it snaps to a state.
class VXGraphPaceTableDrag {
 public:
  // A finished drag: the state it left and the one it snapped to.
  struct Move {
    unsigned from = VXPaceTableStateNormal;
    unsigned to = VXPaceTableStateNormal;
    // What the page tells the hints about; nullptr for nothing worth telling.
    const char* notification() const;
  };

  unsigned state() const { return state_; }
  void setState(unsigned state) { state_ = state; }

  // The container's height when the finger went down.
  void begin(double containerHeight) { startHeight_ = containerHeight; }
  // The container's height with the finger moved by translationY (down is positive).
  double heightDuring(double translationY) const { return startHeight_ - translationY; }
  // Snaps a drag let go at containerHeight; the snapped state becomes the table's.
  Move end(const VXPaceTableGeometry& geometry, double containerHeight);

 private:
  unsigned state_ = VXPaceTableStateNormal;
  double startHeight_ = 0;
};
