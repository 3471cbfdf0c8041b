#pragma once

#include <cstdint>
#include <functional>

namespace platform::ui {

// Drawing that finishes later (tiles drawn on workers) registers here, so a
// screenshot can wait until the screen is complete. Main thread only.
// `pending` answers true while drawing is outstanding; it may queue work.
std::uint64_t addPendingDrawingCheck(std::function<bool()> pending);
void removePendingDrawingCheck(std::uint64_t token);
// True while a check reports drawing outstanding.
bool hasPendingDrawing();
// Runs the main run loop until no check reports pending drawing, for at most
// timeoutSeconds of real time; false on time-out.
bool waitForPendingDrawing(double timeoutSeconds = 5.0);

}  // namespace platform::ui
