#pragma once
// A recorded sequence of device commands that runs again with fresh shader
// values: while the client records, every value that came from a property
// sheet or from the builtin state is noted with where it lies in the
// recorded bytes (a patch); each call fetches those values anew from the
// caller's sheet and the device's builtins and writes them over the old
// ones before the commands run.
#include <atomic>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"

class GfxDeviceClient;
class ShaderPropertySheet;
class ThreadedStreamBuffer;
struct BuiltinShaderValues;

// Where one group of values lies in the recorded bytes and where it comes
// from. Source (low word L, high word H): a builtin when L is not -1 and its
// top two bits are not both 0 (01 vectors, 10 matrices, 11 textures; the
// low 30 bits index the table); by name when H's sign bit is set (L is the
// property name id, looked up at call time); otherwise by offset (H is the
// byte offset of the values in the sheet's value bytes).
struct DisplayListPatch
{
    int64_t offset = 0;
    uint32_t sourceLow = 0;
    uint32_t sourceHigh = 0;
    // Texture patches: the binding's first and second words.
    int32_t textureWordA = 0;
    int16_t textureWordB = 0;
    // Values the sheet holds at a fixed offset (float, vector and matrix patches).
    uint16_t arraySize = 0;
    // Values the recorded command holds at the offset.
    uint16_t valueCount = 0;
};
static_assert(sizeof(DisplayListPatch) == 32);

enum DisplayListPatchKind : int32_t
{
    kPatchFloat = 0,
    kPatchVector = 1,
    kPatchMatrix = 2,
    kPatchTexture = 3,
    kPatchBuffer = 4,
    kPatchKindCount = 5,
};

// What the client collects while it records: the patches of each kind and
// the value totals of the first three.
struct DisplayListPatchInfo
{
    DisplayListPatchInfo();
    dynamic_array<DisplayListPatch> patches[kPatchKindCount];
    uint64_t valueTotals[3] = {};
    void Add(DisplayListPatchKind kind, const DisplayListPatch& patch);
    void Clear();
};

// Fresh values of one patch: C = its value count. Values the source does
// not give are defaults (0, zero vectors, identity matrices). Sheets may be
// null.
void FetchFloatPatch(const DisplayListPatch& patch, const ShaderPropertySheet* sheet,
                     const BuiltinShaderValues& builtins, float* out);
void FetchVectorPatch(const DisplayListPatch& patch, const ShaderPropertySheet* sheet,
                      const BuiltinShaderValues& builtins, float* out);
void FetchMatrixPatch(const DisplayListPatch& patch, const ShaderPropertySheet* sheet,
                      const BuiltinShaderValues& builtins, float* out);
// A 12-byte texture binding of the value stream {word A (the index), word B
// (the sampler index), texture id} (all 0 by name).
void FetchTexturePatch(const DisplayListPatch& patch, const ShaderPropertySheet* sheet,
                       const BuiltinShaderValues& builtins, uint8_t out[12]);
// A 32-bit buffer value (0 when not found).
void FetchBufferPatch(const DisplayListPatch& patch, const ShaderPropertySheet* sheet, uint8_t out[4]);

class ThreadedDisplayList
{
public:
    // The recorded bytes (ending with the end-of-list command) and what the
    // recording context held at its end.
    ThreadedDisplayList(const void* bytes, uint32_t size);
    void Init(const DisplayListPatchInfo& patches, bool shadersSet, const bool stageActive[6], int stencilRef);

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The release that reaches zero frees the list.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    const uint8_t* GetData() const { return m_Bytes.data(); }
    uint32_t GetSize() const { return uint32_t(m_Bytes.size()); }
    const dynamic_array<DisplayListPatch>& GetPatches(DisplayListPatchKind kind) const { return m_Patches[kind]; }
    uint64_t GetValueTotal(DisplayListPatchKind kind) const { return kind < 3 ? m_ValueTotals[kind] : 0; }
    bool GetShadersSet() const { return m_ShadersSet; }
    bool GetStageActive(int stage) const { return stage >= 0 && stage < 6 && m_StageActive[stage]; }
    int GetStencilRef() const { return m_StencilRef; }

    // Runs the list once through `client` with values fetched from
    // `properties` (null: the recorded values) and the client's builtins.
    void Call(GfxDeviceClient& client, const ShaderPropertySheet* properties);
    // The same through the engine's current device (a client).
    void Call(const ShaderPropertySheet* properties);

    // The value blocks that follow the call command in the stream, kind by
    // kind (floats, vectors, matrices, textures, buffers), each present only
    // when its kind has patches.
    void WritePatchValues(ThreadedStreamBuffer& stream, const ShaderPropertySheet* properties,
                          const BuiltinShaderValues& builtins) const;
    // Worker side: copies those blocks into the recorded bytes.
    void ApplyStreamPatches(ThreadedStreamBuffer& stream);
    // Caller side, when nothing runs the list elsewhere: fetches straight
    // into the recorded bytes.
    void PatchInPlace(const ShaderPropertySheet* properties, const BuiltinShaderValues& builtins);

    // Destroyed by the release that reaches zero.
    ~ThreadedDisplayList() = default;

private:
    // One patch's fresh bytes (its value count of its kind's size).
    void Fetch(DisplayListPatchKind kind, const DisplayListPatch& patch, const ShaderPropertySheet* properties,
               const BuiltinShaderValues& builtins, uint8_t* out) const;

    dynamic_array<uint8_t> m_Bytes;
    dynamic_array<DisplayListPatch> m_Patches[kPatchKindCount];
    uint64_t m_ValueTotals[3] = {};
    std::atomic<int32_t> m_RefCount{1};
    bool m_ShadersSet = false;
    bool m_StageActive[6] = {};
    int m_StencilRef = 0;
};
