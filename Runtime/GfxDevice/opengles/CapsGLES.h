#pragma once
// Fills the capabilities record from the context: the level clamped to what
// the driver reports, the driver strings, the GPU families and their
// workarounds, features from the level and the extension list, limits, and
// the per-format usage bits.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

// `level` is lowered to what the context provides.
void FillGraphicsCapsGLES(GLESApi& api, int* level, GraphicsCaps& caps);
