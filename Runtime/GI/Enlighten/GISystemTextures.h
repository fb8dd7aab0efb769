#pragma once
// Engine textures for GI systems: the atlases the kit's irradiance and
// directionality land in, and textures for inspecting other GI data.
#include <cstdint>

class Texture2D;

enum GITextureKind : int32_t
{
    kGITextureCharting = 0,
    kGITextureAlbedo = 1,
    kGITextureEmissive = 2,
    kGITextureIrradiance = 3,
    kGITextureDirectionality = 4,
    kGITextureBaked = 5,
    kGITextureBakedDirectional = 6,
    kGITextureInputWorkspace = 7,
    kGITextureBakedAlbedo = 9,
    kGITextureBakedEmissive = 10,
    kGITextureBakedCharting = 11,
    kGITextureBakedTexelValidity = 12,
};

// A width x height texture of the kind, named "Orvex GI (WxH)" and the kind's
// suffix, clamped, zero-filled and uploaded when there is a device; the
// irradiance is RGB9e5 when the device takes that format, else RGBM. An
// unknown kind is reported and made as plain 8-bit RGBA. Null when the
// texture cannot be made at that size or format.
Texture2D* BuildSystemTexture(int32_t width, int32_t height, int32_t kind);
