#pragma once

#include <string>

// The label a screen reader says for a control that shows only an image (the drawer button, a
// share icon), in the app's language. Keys are the English label.
std::string VXAccessibilityText(const std::string& key);
