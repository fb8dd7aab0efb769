#pragma once
// Property instancing: the programs of a pass declare per-instance values as
// arrays in their per-instance uniform block; render nodes that share a mesh
// and a material are drawn in one instanced draw, with a temporary sheet
// holding those arrays filled from each node's own values (or the
// material's). The scripted draw of one mesh N times with a sheet of arrays
// uses the same record.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Matrix4x4.h"

class GfxDevice;
class GpuProgramParameters;
class ShaderPropertySheet;
class VertexDeclaration;

// The builtin per-instance arrays, as bits of InstancingProps::GetBuiltinFlags.
enum InstancingBuiltin : uint32_t
{
    kInstancingLODFade = 1u << 0,       // "orvex_LODFadeArray", floats
    kInstancingSpriteFlip = 1u << 1,    // "orvex_SpriteFlipArray", vectors
    kInstancingSpriteColor = 1u << 2,   // "orvex_SpriteRendererColorArray", vectors
    kInstancingObjectToWorld = 1u << 3, // "orvex_ObjectToWorldArray", matrices
    kInstancingWorldToObject = 1u << 4, // "orvex_WorldToObjectArray", matrices
};

// A non-builtin per-instance property; kind 1 float, 2 vector, 3 matrix.
struct InstancedProperty
{
    int32_t nameId;
    int32_t kind;
};

// What a node's mesh is drawn with, as the per-node setup fills it.
struct InstancedMeshDraw
{
    GfxBuffer* indexBuffer = nullptr;
    VertexStreamSource streams[4];
    int streamCount = 0;
    DrawBuffersRange range;
    VertexDeclaration* declaration = nullptr;
};

class InstancingProps
{
public:
    InstancingProps();
    // From the per-instance blocks of the six stages' parameters (any may be null).
    void Build(const GpuProgramParameters* const stages[6]);
    void Reset();
    // Whether a renderer's own sheet can feed the instance arrays: no
    // textures or buffers, single values only, each of the kind the
    // programs declare for its name. An empty (or no) sheet is compatible.
    bool IsCompatible(const ShaderPropertySheet* sheet) const;
    // The same, but with textures allowed where they are those of `shared`
    // (a run binds them once, from that sheet): renderers of one sprite
    // carry the sprite's texture in their own sheets.
    bool IsCompatibleSharingTextures(const ShaderPropertySheet* sheet, const ShaderPropertySheet* shared) const;

    int32_t GetMaxInstances() const { return m_MaxInstances; }
    uint32_t GetBuiltinFlags() const { return m_BuiltinFlags; }
    const dynamic_array<InstancedProperty>& GetProperties() const { return m_Properties; }
    int32_t GetPropertyCount() const { return m_PropertyCount; }
    int32_t GetBytesPerInstance() const { return m_BytesPerInstance; }

    // A sheet of `count`-element arrays for every per-instance property,
    // then the flagged builtins; one reference, the caller's. The render
    // nodes' values go in with FillInstanceProperties (below).
    ShaderPropertySheet* CreateInstanceSheet(int32_t count) const;

    // Where a value comes from when a renderer has none (the material's properties).
    const ShaderPropertySheet* fallbackSheet = nullptr;

private:
    bool ValuesFit(const ShaderPropertySheet& sheet) const;

    int32_t m_MaxInstances = 0;
    uint32_t m_BuiltinFlags = 0;
    dynamic_array<InstancedProperty> m_Properties;
    int32_t m_PropertyCount = 0;
    int32_t m_BytesPerInstance = 0;
};

// Whether the device draws instanced, as last refreshed from bit 11 of the
// capabilities' shader flag word; the render loops read it. The module
// refreshes it from a callback in the engine's instancing-support list,
// registered at runtime initialisation (which refreshes it once as well)
// and removed at clean-up (which clears it).
bool IsInstancingSupported();
void RefreshInstancingSupport();
void InitializeInstancingSupport();
void CleanupInstancingSupport();

// The stored LOD fade of a node's fade value: a negative one as its
// magnitude, a positive one in steps of 1/16 below 1.
float QuantizeInstanceLODFade(float fade);

// One node of a property-instanced run as its owner describes it: what the
// instance arrays read of it, and what splits the run (a change of sheet
// version or instancing key starts a new property range, a change of mesh
// key or sub-mesh a new draw).
struct InstancedNodeValues
{
    Matrix4x4f worldMatrix = Matrix4x4f::identity;
    bool mirrored = false;
    const ShaderPropertySheet* properties = nullptr;
    uint32_t propertySheetVersion = 0;
    uint32_t instancingKey = 0;
    uint64_t meshKey = 0;
    uint32_t subMesh = 0;
    float lodFade = 0.0f;
    float spriteColor[4] = {1, 1, 1, 1};
    bool spriteFlipX = false;
    bool spriteFlipY = false;
};
// The names and places of a sheet's values as one number (0 for no
// sheet): a property range reads every node's values at the places they
// have in its first node's sheet, so owners give this as the nodes' sheet
// version and nodes share a range only when laid out alike.
uint32_t InstancingSheetLayoutKey(const ShaderPropertySheet* sheet);
// Describes node `index` of the run.
using InstancedNodeValuesFill = void (*)(const void* user, uint32_t index, InstancedNodeValues& out);
// Binds the mesh of node `index` for a pass reading `channelMask`; false
// when it cannot be drawn (its draw range is skipped).
using InstancedNodeMeshSetup = bool (*)(const void* user, uint32_t index, uint32_t channelMask, InstancedMeshDraw& out);
// Writes `count` nodes of one property range at instances [first, first +
// count) of an instance sheet's arrays.
void FillInstanceProperties(const InstancingProps& props, ShaderPropertySheet& sheet, int32_t first,
                            const InstancedNodeValues* nodes, int32_t count);
// Draws `count` nodes described through `fill` instanced with `props`: one
// draw per run of the same mesh and sub-mesh, at most max-instances per
// draw, each new batch with an instance sheet filled from the nodes;
// `setup` binds a node's mesh when the mesh changes. Answers the draws made.
uint32_t DrawInstancedNodeValues(GfxDevice& device, const InstancingProps& props, uint32_t count, uint32_t channelMask,
                                 InstancedNodeValuesFill fill, InstancedNodeMeshSetup setup, const void* user);

// The scripted draw: `mesh` drawn once per element of the sheet's
// "orvex_ObjectToWorldArray", with the sheet's arrays (and the fallback
// values for what it lacks), in batches of at most max-instances.
void DrawMeshInstancedWithMatrices(GfxDevice& device, const InstancingProps& props, const InstancedMeshDraw& mesh,
                                   const ShaderPropertySheet& sheet);
