#pragma once

#include <string>
#include <vector>

#include "platform/ui/types.h"

namespace platform::ui {

// The view controllers whose views are on screen, outermost first and separated by
// spaces, by class name (for example "VXDrawerViewController VXMainViewController").
std::string describeVisibleControllers();

// When the environment variable KV_SCREEN_TRACE names a file, appends a line with
// describeVisibleControllers() whenever it changed since the last call. Window tests of
// the built app wait for the screens they click their way to by this file.
void traceVisibleControllers();

// Something a user can see and act on, as a window test finds it: kind ("button",
// "bar-button", "text-field", "switch", "slider", "segmented", "picker", "cell", "label",
// "tab", ...), label (the accessibility label, else title or text), the part of it in sight
// in window points, whether it takes input and whether it is selected.
struct ShownControl {
  std::string kind;
  std::string label;
  Rect frame;
  bool enabled = true;
  // The chosen one of its group (a tab shown, an option picked): a button's selected state.
  bool selected = false;
};
// The controls in sight in the shown windows, in drawing order; what lies under an opaque
// view drawn later, or outside a clipping ancestor, is left out.
std::vector<ShownControl> visibleControls();

// The host's side of the trace (KV_SCREEN_TRACE). The host reports each input it handled
// (a button lifted, a wheel notch, a key pressed) and the end of every step of its loop.
// When the loop has no work due, no animation runs, no drawing is outstanding and no frame is
// due (no timer due within 0.2 s while frames came within the last 0.2 s: a timer that fires
// without drawing does not count), it appends once per reaching rest
//   rest <framesPresented> <seq> <inputs> <wakeUps> <secondsToDelayedWork>
// (real seconds until the loop's next delayed work, timers apart, is due; -1 when none waits)
// and while it stays busy, four times a second,
//   busy <framesPresented> <seq> <inputs> <wakeUps> <why>; drawn: <view> x<frames> ...
// (the views that marked what the frames since the last line drew)
// each followed by the visible controls, a line each,
//   control <kind> <x> <y> <w> <h> <enabled 0|1> <label>
// and "end-controls". seq counts these lines, inputs the inputs handled, wakeUps the steps.
// Rest kept for 2 s earns one
//   still <framesPresented> <seq> <inputs> <wakeUpsMeanwhile> <seconds>
// (wake-ups of the loop during those seconds, the one that writes the line left out).
void traceInput();
void traceStep(int framesPresented, bool presented);
// Real seconds until the host should step again for the still line (infinity: no need).
double secondsToNextTraceCheck();
// Why the loop is not at rest now; empty when it is.
std::string busyReason();

}  // namespace platform::ui
