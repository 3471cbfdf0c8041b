#pragma once

// Internal to the graphics library: only its .cpp files include this.

#include <pango/pangocairo.h>

#include <mutex>

#include "platform/graphics/font.h"

namespace platform::graphics {

// Pango objects are not thread safe; every use holds this lock.
std::recursive_mutex& pangoMutex();
PangoFontMap* fontMap();
// A context for measuring, with unhinted metrics and unrounded positions.
PangoContext* measureContext();
// Applies the same settings to a context made for drawing.
void configureContext(PangoContext* ctx);
// Caller frees with pango_font_description_free.
PangoFontDescription* describe(const Font& font);

}  // namespace platform::graphics
