#pragma once

// Keeps the Facebook like control usable although the app runs the kit in platform-
// compatibility mode: while the kit decides whether the control is disabled, the mode reads NO
// on that thread; everywhere else it reads as set. Installed once when the library loads.
class VXSLikeControlOverride {
 public:
  static void install();
  // The kit's like-control check, with the override around it.
  static bool likeControlIsDisabled();
};

// Whether the like control may be offered: reachable internet, never tapped before, the
// server's switch on and the kit's like dialog available (tested in this order).
bool isFBLikeControlAllowed();
