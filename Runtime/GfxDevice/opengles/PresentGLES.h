#pragma once
// The OpenGL ES final blit as the platform layer reaches it, without the
// GL headers of the device.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
struct RenderSurfaceBase;

// When `device` is the OpenGL ES device: the rendered surface is drawn over
// the current target through `blitTexture` by the presenting blitter
// (GfxDeviceGLES::PresentBlit). False when it is another device or nothing
// was drawn.
bool PresentBlitGLES(GfxDevice* device, RenderSurfaceBase* source, TextureID blitTexture);
