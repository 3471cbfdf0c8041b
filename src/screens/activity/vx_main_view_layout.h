#pragma once

#include <cmath>

// The main page's layout values. The status strip, the live values and the tab area move
// together when the map grows and shrinks, so the page and its map read and write one copy.
struct VXMainViewLayout {
  // The values' height while the map fills the page.
  static constexpr double kMaximizedValuesHeight = 95;
  // The values' height: a third of a screen of at least 568 points, else 140.
  static double visibleValuesHeightForScreenHeight(double height) {
    return height >= 568 ? std::round(height / 3) : 140;
  }

  double visibleValuesViewHeightConstraint = 140;
  double statusBarHeightConstraint = 30;
  double slidingTabTopConstraint = 0;
  double topHeadlineViewConstraint = 0;
  double bottomAvailableSessionStatsCollectionViewConstraint = 0;
  // The map fills the page under compact values.
  bool showsMaximizedMap = false;
};
