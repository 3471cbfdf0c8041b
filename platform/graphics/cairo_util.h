#pragma once

// Internal to the graphics library: only its .cpp files include this.

#include <cairo.h>

#include <functional>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/context.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/path.h"

namespace platform::graphics {

void setMatrix(cairo_t* cr, const AffineTransform& t);
AffineTransform getMatrix(cairo_t* cr);
// Appends the move/line/curve elements (not stroked parts) in the current user space.
void appendPathElements(cairo_t* cr, const Path& path);
void applyStrokeStyle(cairo_t* cr, const StrokeStyle& style);
// A cheap box that holds everything the path paints: stroked parts grown by their
// widest possible reach. Limits drawing work; not the path's own box.
Rect coverBounds(const Path& path);
cairo_operator_t toCairo(BlendMode mode);
cairo_filter_t toCairo(InterpolationQuality q);

// A cairo surface reading the bitmap's pixels in place (the bitmap must outlive it).
cairo_surface_t* surfaceForBitmap(const Bitmap& bitmap);

// Draws with a callback that sets its own source (text), through the context's
// alpha, blend mode and mask clips.
void drawWithOwnSource(Context& ctx, const std::function<void(cairo_t*)>& draw);

}  // namespace platform::graphics
