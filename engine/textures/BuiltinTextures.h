#pragma once
// The builtin textures shaders sample when no asset provides one: white,
// black, grey, red, a flat normal map, ramps, halo and attenuation, a random
// rotation table, dither masks, a specular lookup and the default texture of
// each dimension. Built once when the graphics start and kept for the run.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture;
class Texture2D;
struct ShaderTextureValue;

// Creates every builtin texture the device supports (later calls do nothing)
// and binds them under their builtin names in the global pass context.
void InitBuiltinTextures();
// Destroys them (graphics shut-down and tests).
void CleanupBuiltinTextures();

Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
Texture2D* GetAttenuationTexture();
Texture2D* GetHaloTexture();
// "Soft.psd", the spot cookie of spot lights without one of their own (and
// of scenes that name none): alpha 1 within 0.7 of its radius, then
// SpotCookieFalloff's linear fall to 0 at the rim.
Texture2D* GetDefaultSpotCookie();
float SpotCookieFalloff(float radius);
Texture2D* FindBuiltinTexture(const char* name);
// Any builtin by name, two-dimensional or layered ("OrvexDefault3D" ...).
Texture* FindBuiltinTextureOfAnyKind(const char* name);
TextureID GetBlackTextureID();
// "OrvexBlackCube": a 1 x 1 cube map, every face (0, 0, 0, 0).
Texture2D* GetBlackCubeTexture();
// The default texture id of a texture dimension (0 where none was made).
TextureID GetDefaultTextureID(int32_t dimension);
// The default texture property value of a dimension, for unset texture
// properties: the id the dimension had when the values were made.
const ShaderTextureValue& GetDefaultTextureIDSlot(int32_t dimension);

typedef void (*BuiltinPixelFill)(Texture2D* texture, uint8_t* pixel, int32_t x, int32_t y, int32_t width,
                                 int32_t height);
Texture2D* CreateBuiltinTexture2D(const char* name, int32_t width, int32_t height, int32_t format,
                                  BuiltinPixelFill fill, bool sRGB, bool mips);
