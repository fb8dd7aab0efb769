#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"

void ResetDeviceState(DeviceStateGLES& state, GLuint defaultFramebuffer, GLuint vertexArray, int textureUnits,
                      int vertexAttributes)
{
    for (DeviceTextureUnitGLES& unit : state.units)
        unit = DeviceTextureUnitGLES();
    state.unitsInUse = 0;
    state.activeUnit = -1;
    state.dirty = true;
    state.api.InvalidateState(defaultFramebuffer, vertexArray, textureUnits, vertexAttributes);
}

void SetProgramState(DeviceStateGLES& state, GLuint program, bool hasTessellation, int patchVertices,
                     uint32_t clipDistances)
{
    GLESApi& api = state.api;
    api.UseProgram(program, hasTessellation);
    if (hasTessellation && api.GetFeatures().tessellation)
        api.SetPatchVertices(patchVertices);
    api.SetClipDistances(clipDistances);
    state.dirty = true;
}

GLuint GetDeviceSampler(DeviceStateGLES& state, int key)
{
    if (key < 0 || key >= kGLESSamplerKeyCount)
        return 0;
    GLuint& sampler = state.samplers[key];
    if (sampler == 0)
        sampler = state.api.CreateSamplerObject(key & 3, (key >> 2) & 3, (key >> 4) & 3, (key >> 6) & 3, 0);
    return sampler;
}

void SetDeviceTexture(DeviceStateGLES& state, GLuint texture, GLenum target, int unit, int samplerKey)
{
    if (unit < 0 || unit >= 32)
        return;
    GLESApi& api = state.api;
    // Uploads and copies change the active unit behind the device's record:
    // the API's cache decides whether the switch reaches the driver.
    api.ActiveTexture(unit);
    state.activeUnit = unit;
    DeviceTextureUnitGLES& record = state.units[unit];
    if (record.samplerKey != samplerKey && api.GetFeatures().compute)
    {
        api.BindSampler(unit, GetDeviceSampler(state, samplerKey));
        record.samplerKey = samplerKey;
    }
    if (unit >= state.unitsInUse)
        state.unitsInUse = unit + 1;
    // The binding itself goes through the API's cache, which every other
    // binding of the unit (uploads, copies) keeps true as well.
    api.BindTextureOnActiveUnit(texture, target);
    record.texture = texture;
    record.target = target;
}

void ReleaseDeviceSamplers(DeviceStateGLES& state)
{
    for (GLuint& sampler : state.samplers)
        if (sampler != 0)
        {
            state.api.DeleteSamplerObject(&sampler);
            sampler = 0;
        }
}
