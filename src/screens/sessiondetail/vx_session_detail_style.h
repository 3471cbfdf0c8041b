#pragma once

#include <memory>
#include <optional>

#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"

// The app's sheet when it is installed; the session detail values live on it only.
std::shared_ptr<VXKestravonStyleSheet> sessionDetailStyleSheet();
