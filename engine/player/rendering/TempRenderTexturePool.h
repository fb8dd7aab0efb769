#pragma once
// The player creates, ticks and destroys the textures module's pool of
// temporary render textures.
#include "engine/textures/TempRenderTexturePool.h"
