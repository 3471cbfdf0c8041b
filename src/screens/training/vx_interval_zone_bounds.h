#pragma once

// The speeds (m/s) that part the interval zones, as the settings keep them: too fast above
// fastHigh, fast down to fastLow (= mediumHigh), steady down to mediumLow (= slowHigh), slow
// down to slowLow, too slow below. Bounds are numbered 1 fast-high, 2 fast-low, 3 slow-high,
// 4 slow-low.
struct VXIntervalZoneBounds {
  float fastHigh = 0, fastLow = 0, mediumHigh = 0, mediumLow = 0, slowHigh = 0, slowLow = 0;

  static VXIntervalZoneBounds fromSettings();
  // One km/h or one mph in m/s.
  static float unitSpeed(bool metric);
  // The stored bound; 0 for a number that is none.
  static float storedBound(int bound);
  // Sets and stores the bound, its neighbours pushed one unit of the user's away.
  static void update(int bound, float speed);

  // Sets the bound and pushes its neighbours to keep `unit` between them, never below 0.
  void set(int bound, float speed, float unit);
  // Stores the bound set first, then each neighbour that changed.
  void store(int bound) const;
};
