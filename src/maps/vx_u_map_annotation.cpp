/*
 * Builds a visible marker that belongs to no trace yet.
 */
#include "src/maps/vx_u_map_annotation.h"

VXUMapAnnotation::VXUMapAnnotation(int type, platform::Coordinate2D coordinate)
    : coordinate_(coordinate), type_(type) {}

VXUMapAnnotation::~VXUMapAnnotation() = default;
