#pragma once
// The OpenGL ES device's own binding records above the API's state cache:
// per texture unit the texture, its target and the sampler key last
// applied, the count of units in use, and the cache of sampler objects by
// sampler key. The device resets them with the API's cache and binds
// programs and textures through them.
#include <cstdint>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"

// Sampler keys: bits 0-1 filter, 2-3 wrap U, 4-5 wrap V, 6-7 wrap W, bit 8
// carried along. Larger keys select no sampler object (the texture's own
// parameters apply).
constexpr int kGLESSamplerKeyCount = 512;
constexpr int kGLESNoSamplerKey = kGLESSamplerKeyCount;

struct DeviceTextureUnitGLES
{
    GLuint texture = GLuint(-1);
    int samplerKey = -1;
    GLenum target = 0;
};

struct DeviceStateGLES
{
    explicit DeviceStateGLES(GLESApi& api) : api(api) {}

    GLESApi& api;
    DeviceTextureUnitGLES units[32];
    int activeUnit = -1;
    int unitsInUse = 0;
    GLuint samplers[kGLESSamplerKeyCount] = {}; // 0: not made yet
    // Raised by program and element-array binds, world-matrix changes and
    // invalidation; the next draw sends the object's matrices and clears it.
    bool dirty = true;
};

// Forgets every unit record and resynchronises the API's cache (binding
// `defaultFramebuffer` and `vertexArray`).
void ResetDeviceState(DeviceStateGLES& state, GLuint defaultFramebuffer, GLuint vertexArray, int textureUnits,
                      int vertexAttributes);
// Binds the program (with its tessellation flag), its patch vertex count
// where tessellation exists, and its clip distances; raises `dirty`.
void SetProgramState(DeviceStateGLES& state, GLuint program, bool hasTessellation, int patchVertices,
                     uint32_t clipDistances);
// Binds a texture and the sampler object of `samplerKey` on a unit.
// Sampler objects are bound only on devices with compute shaders.
void SetDeviceTexture(DeviceStateGLES& state, GLuint texture, GLenum target, int unit, int samplerKey);
// The sampler object of a key below 512, made on first use; 0 for others.
GLuint GetDeviceSampler(DeviceStateGLES& state, int samplerKey);
// Deletes the cached sampler objects (while the context is current).
void ReleaseDeviceSamplers(DeviceStateGLES& state);
