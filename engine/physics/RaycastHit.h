#pragma once
// The hit record lives with the scene-query interface, which modules without
// 3D physics include too.
#include "engine/core/registration/IRaycast.h"
