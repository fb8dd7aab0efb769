#pragma once
// Whether a piece of a collider outline makes a usable convex solver polygon
// (at most 8 vertices) once points closer than the weld distance are merged.
#include "engine/core/math/Vector2f.h"

bool IsValidPolygon2D(const Vector2f* points, int count, float weldDistanceSquared);
