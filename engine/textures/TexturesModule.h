#pragma once
#include <cstdint>

// The texture module's registration: its stored classes join the native
// class list, and the builtin textures are made once the graphics are up.
void RegisterTextureClasses();
void RegisterTexturesModule();

// What materials bind for a texture's instance id (TextureBinding.h): the
// texture module installs it with the module; tests install it themselves.
struct TextureBindingInfo;
bool ResolveTextureBindingForMaterials(int32_t textureInstanceID, TextureBindingInfo* info);
// Whether the texture registered under a device id has a memoryless colour
// buffer (TextureBinding.h; compute kernels bind nothing for it).
struct TextureID;
bool IsMemorylessTextureForShaders(TextureID texture);
