#pragma once

#include <memory>

class VXKestravonStyleSheet;

// What the app applies at start-up to look as it does: the Kestravon style sheet as
// the global sheet and the bars' appearance it sets. Reference pictures use it too,
// so they show what the window shows.
std::shared_ptr<VXKestravonStyleSheet> VXApplyAppAppearance();
