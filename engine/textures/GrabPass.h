#pragma once
// Grab passes: a pass that draws nothing but copies what the current camera
// has rendered so far into a temporary render texture and publishes it
// under a texture property, so that the following passes can sample the
// screen behind an object. Grabs under the default name take a fresh copy
// each time; a named grab is copied once per camera rendering and shared.
// Main thread only.
#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/memory/MemoryLabel.h"

class RenderTexture;
class ShaderLabPass;
struct RenderSurfaceBase;
struct ShaderPassContext;

// What a grab needs of the camera being rendered; the camera module installs
// the query (false: no current camera).
struct GrabPassCamera
{
    // The camera's screen viewport in pixels, rounded.
    RectInt viewport;
    // 1: both eyes side by side in one target.
    int32_t stereoMode = 0;
    bool renderingStereo = false;
    // The size of the camera's target texture (0 x 0 without one).
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
    bool hdr = false;
};
void SetGrabPassCameraQuery(bool (*query)(GrabPassCamera* camera));

struct GrabPassCacheEntry
{
    ShaderPropertySheet* sheet = nullptr;
    RenderSurfaceBase* surface = nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;
    // Bit 0: the default name is used; bit 1: already grabbed.
    uint32_t flags = 0;
};

// The grabs a render loop prepares before its draws.
class GrabPassCache
{
public:
    explicit GrabPassCache(MemoryLabel label) : m_Label(label) {}
    ~GrabPassCache();
    GrabPassCache(const GrabPassCache&) = delete;
    GrabPassCache& operator=(const GrabPassCache&) = delete;
    GrabPassCacheEntry* Find(int32_t nameID);
    GrabPassCacheEntry* Insert(int32_t nameID);
    MemoryLabel GetLabel() const { return m_Label; }

private:
    MemoryLabel m_Label;
    std::map<int32_t, GrabPassCacheEntry*> m_Entries;
};

void InitGrabPassStatics();
// The rectangle a grab copies.
RectInt GetGrabPassRect(const GrabPassCamera& camera);
// The texture of a grab: a fresh one for the default name, the one already
// taken this rendering for a named grab (`already` true). With `grabNow`
// the pixels are copied at once.
RenderTexture* GetGrabPassTexture(const GrabPassCamera& camera, int32_t nameID, bool defaultName, bool grabNow,
                                  bool& already);
// The grab of a pass applied on its own (`grabName` -1: the default name).
void ApplyGrabPassImmediate(int32_t grabName, ShaderPassContext& context);
// Prepared ahead by a render loop; 1 when the name is in the cache afterwards.
int PrepareGrabPass(GrabPassCache& cache, int32_t grabName, const GrabPassCamera& camera);
void ApplyGrabPassPrepared(int32_t grabName, ShaderPassContext& context, GrabPassCache& cache);
// What a grab pass does when applied: the prepared form with a render loop's
// cache, else the immediate one (installed into the shader module).
void ApplyGrabPass(int32_t grabName, ShaderPassContext& context, GrabPassCache* prepared);
// Returns every grab texture to the pool (a camera's render context ends).
void ReleaseGrabPassTextures();
void ResetGrabPassState();
