#pragma once
// The GI meta pass: a system's renderers drawn in lightmap space with their
// materials' Meta passes, read back as the albedo (8-bit RGBA) or emission
// (half-float RGBA) the GI kit takes, dilated and downsampled on request.
// Main thread only; the GI runtime calls it for each system whose materials
// are to be rendered again.
#include <cstdint>

#include "engine/core/math/Vector4f.h"

class Material;

// One renderer of a system: its lightmap scale-offset in the system's
// texture, and a second scale and offset that only terrain entries would use.
struct GIMetaRendererEntry
{
    int32_t instanceID = 0;
    Vector4f lightmapST{1, 1, 0, 0};
    float terrainScale[2] = {1, 1};
    float terrainOffset[2] = {0, 0};
};
static_assert(sizeof(GIMetaRendererEntry) == 36, "meta-pass entries are 36 bytes");

enum GIMetaFlags : uint32_t
{
    kGIMetaAlbedo = 1,
    kGIMetaRealtimeEmissive = 2,
    kGIMetaBakedEmissive = 4,
    kGIMetaPrimaryLightmapUVs = 8,
};

enum GIMetaKind
{
    kGIMetaKindAlbedo,
    kGIMetaKindEmission,
};

// "m_LightmapFlags" & 5 == 1, and & 6 == 2.
bool IsRealtimeEmissive(const Material& material);
bool IsBakedEmissive(const Material& material);

// The control values the pass sets for a kind and flags: the vertex control
// picks the primary (x) or real-time (y) lightmap coordinates, the fragment
// control asks for albedo (x) and emission (y).
void GetGIMetaControls(GIMetaKind kind, uint32_t flags, Vector4f& vertexControl, Vector4f& fragmentControl);

// The index of the last Meta pass of the active sub-shader of the material's
// shader, or -1.
int32_t GetMetaPassIndex(const Material* material);

// Renders the entries into a width x height image and hands it over: as read
// (resample false: width x height texels of 4 bytes, or 8 for emission) or
// dilated `dilations` times and downsampled `downsamples` times (the chart
// map, when given, has the rendered size). False without a usable device or
// render texture, the output untouched.
bool RenderGIAlbedo(int32_t width, int32_t height, const GIMetaRendererEntry* entries, int32_t entryCount,
                    uint8_t* output, int32_t downsamples, int32_t dilations, uint32_t flags, bool resample,
                    const int32_t* charts);
bool RenderGIEmission(int32_t width, int32_t height, const GIMetaRendererEntry* entries, int32_t entryCount,
                      uint8_t* output, int32_t downsamples, int32_t dilations, uint32_t flags, bool resample,
                      const int32_t* charts);

// Where a slot without a Meta pass takes its material first: the active
// render pipeline's default material (GetDefaultMaterialFromPipeline unless
// set; null restores it). Tests stand in for a pipeline asset here.
class Material;
void SetGIMetaPipelineMaterialQuery(Material* (*query)(int32_t kind));

// What the last draw of the entries did: draws made and materials skipped
// (for the tests).
struct GIMetaDrawStats
{
    int32_t draws = 0;
    int32_t fallbackDraws = 0;
    int32_t skipped = 0;
};
const GIMetaDrawStats& GetLastGIMetaDrawStats();
