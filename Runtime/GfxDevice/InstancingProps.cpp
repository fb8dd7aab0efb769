// Sections: the record, instance sheets, drawing render nodes, the scripted draw.
#include "Runtime/GfxDevice/InstancingProps.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"

namespace
{
// Equals the length of the stages array that Build takes; Build walks the stages in this order,
// which decides whose declaration of a repeated name is kept.
constexpr int kStageCount = 6;
// These numbers are the values stored in InstancedProperty::kind, so SheetKind, KindBytes and
// Build must all change together with them.
constexpr int32_t kKindFloat = 1;
constexpr int32_t kKindVector = 2;
constexpr int32_t kKindMatrix = 3;

// The builtin names, made into ids once.
struct InstancingNames
{
    FastPropertyName builtins[5];
    FastPropertyName baseInstanceId;
    InstancingNames()
    {
        // The order is a contract: entry b here is bit 1 << b of the builtin flags, and the sizes
        // in Build and the kinds in CreateInstanceSheet are listed in the same order. Moving one
        // name alone would bind the wrong array.
        const char* names[5] = {"orvex_LODFadeArray", "orvex_SpriteFlipArray", "orvex_SpriteRendererColorArray",
                                "orvex_ObjectToWorldArray", "orvex_WorldToObjectArray"};
        for (int i = 0; i < 5; ++i)
            builtins[i] = FastPropertyName(names[i]);
        baseInstanceId = FastPropertyName("orvex_BaseInstanceID");
    }
};
const InstancingNames& Names()
{
    // Built on the first call, and C++ makes that initialisation thread-safe, so later callers
    // share ids that no longer change.
    static const InstancingNames names;
    return names;
}

// Any value other than float or vector is taken as a matrix, the same rule KindBytes follows, so
// kind and element size agree.
ShaderPropertySheet::Kind SheetKind(int32_t kind)
{
    return kind == kKindFloat    ? ShaderPropertySheet::kFloat
           : kind == kKindVector ? ShaderPropertySheet::kVector
                                 : ShaderPropertySheet::kMatrix;
}

int32_t KindBytes(int32_t kind)
{
    return kind == kKindFloat ? 4 : kind == kKindVector ? 16 : 64;
}

// The value a property takes when nobody gives one: 0, a zero vector, the identity.
void WriteDefault(uint8_t* out, int32_t kind)
{
    if (kind == kKindMatrix)
        std::memcpy(out, Matrix4x4f::identity.m_Data, 64);
    else
        std::memset(out, 0, size_t(KindBytes(kind)));
}

// Writes `count` copies of the fallback sheet's value of a property (or its default).
void WriteFallback(uint8_t* out, int32_t count, FastPropertyName name, int32_t kind,
                   const ShaderPropertySheet* fallback)
{
    // The value is looked up once and then repeated, so filling a long array costs one search. The
    // 64-byte buffer fits the largest kind, a matrix. A fallback property of the same name but
    // another kind is not found, and the default is used instead.
    const int32_t bytes = KindBytes(kind);
    uint8_t value[64];
    const int32_t index = fallback ? fallback->FindPropertyIndex(name, SheetKind(kind)) : -1;
    if (index >= 0)
        std::memcpy(value, fallback->GetValueBytesAt(index), size_t(bytes));
    else
        WriteDefault(value, kind);
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(out + size_t(i) * size_t(bytes), value, size_t(bytes));
}

// Inverse of the affine part (rotation, scale, translation) of a world matrix.
Matrix4x4f InverseAffine(const Matrix4x4f& world)
{
    Matrix4x4f inverse;
    // A matrix that cannot be inverted gives the identity, so the array never receives an unset
    // result.
    if (!InvertAffine3x4(world, inverse))
        inverse = Matrix4x4f::identity;
    return inverse;
}
} // namespace

// ---------------------------------------------------------------- support flag

namespace
{
constexpr uint32_t kShaderCapsInstancing = 1u << 11;
// Written on the main thread when the capabilities change; render jobs read it.
std::atomic<bool> s_InstancingSupported{false};

// Adapts the plain function to the void* signature that the registration object below is given;
// the argument is unused.
void InitializeInstancingSupportRecord(void*)
{
    InitializeInstancingSupport();
}
void CleanupInstancingSupportRecord(void*)
{
    CleanupInstancingSupport();
}
RegisterRuntimeInitializeAndCleanup s_InstancingSupportRecord(&InitializeInstancingSupportRecord,
                                                              &CleanupInstancingSupportRecord);
} // namespace

bool IsInstancingSupported()
{
    // Relaxed order is enough because the flag stands alone: no other data is published through
    // it, and a reader needs only an untorn value.
    return s_InstancingSupported.load(std::memory_order_relaxed);
}

void RefreshInstancingSupport()
{
    s_InstancingSupported.store((GetGfxCaps().shaderCaps & kShaderCapsInstancing) != 0, std::memory_order_relaxed);
}

void InitializeInstancingSupport()
{
    CallbackArray& list = GetGlobalCallbacks().instancingSupportChanged;
    // The check keeps the callback in the list once even if initialisation runs again.
    if (!list.Contains(&RefreshInstancingSupport))
        list.Register(&RefreshInstancingSupport);
    // The callback only reports later changes, so the present capabilities have to be read here
    // once.
    RefreshInstancingSupport();
}

void CleanupInstancingSupport()
{
    // Unregistering comes before clearing, so a change reported afterwards cannot set the flag
    // again.
    GetGlobalCallbacks().instancingSupportChanged.Unregister(&RefreshInstancingSupport);
    s_InstancingSupported.store(false, std::memory_order_relaxed);
}

// ---------------------------------------------------------------- the record

InstancingProps::InstancingProps() : m_Properties(kMemGfxDevice) {}

// Leaves fallbackSheet alone, so a record can be rebuilt without losing the sheet it falls back
// to.
void InstancingProps::Reset()
{
    m_MaxInstances = 0;
    m_BuiltinFlags = 0;
    m_Properties.clear();
    m_PropertyCount = 0;
    m_BytesPerInstance = 0;
}

// Gathers the instance arrays of the stages into one record in three steps: collect members and
// flag builtins, drop repeated names, then add up the per-instance size. A null stages pointer or
// a null stage counts as having no arrays.
void InstancingProps::Build(const GpuProgramParameters* const stages[6])
{
    Reset();
    const InstancingNames& names = Names();
    bool anyArray = false;
    for (int s = 0; s < kStageCount; ++s)
    {
        const GpuProgramParameters* params = stages ? stages[s] : nullptr;
        if (!params)
            continue;
        const auto& buffers = params->GetConstantBuffers();
        // The per-instance block's own member list.
        dynamic_array<const GpuProgramParameters::ValueParameter*> members(kMemTempAlloc);
        for (size_t k = 0; k < buffers.size(); ++k)
            if (buffers[k].kind == GpuProgramParameters::kConstantBufferPerInstance)
                for (const GpuProgramParameters::ValueParameter& v : buffers[k].values)
                    members.push_back(&v);
        for (const GpuProgramParameters::ValueParameter* member : members)
        {
            const GpuProgramParameters::ValueParameter& v = *member;
            // A member with no array size holds one value for the whole draw, so it neither limits
            // the batch nor becomes an instanced property.
            if (v.arraySize == 0)
                continue;
            // The smallest array of any stage sets the limit, builtins included, since one draw
            // indexes them all. Arrays of 500, 250 and 500 elements give 250. anyArray marks the
            // first array, for which the stored 0 must not be compared.
            if (!anyArray || v.arraySize < m_MaxInstances)
                m_MaxInstances = v.arraySize;
            anyArray = true;
            bool builtin = false;
            // Builtins become flag bits rather than list entries, because their values come from
            // fixed node fields instead of property sheets.
            for (int b = 0; b < 5; ++b)
                if (v.nameId == names.builtins[b].index)
                {
                    m_BuiltinFlags |= 1u << b;
                    builtin = true;
                }
            // Rows decide first: more than one row is a matrix; otherwise one column is a float
            // and any other width is a vector, which takes a full 16 bytes per instance.
            if (!builtin)
                m_Properties.push_back(InstancedProperty{v.nameId, v.rows > 1    ? kKindMatrix
                                                                   : v.cols == 1 ? kKindFloat
                                                                                 : kKindVector});
        }
    }
    // Without an array there is nothing to instance; a maximum of 0 is what the draw functions
    // test to return early.
    if (m_MaxInstances == 0)
    {
        Reset();
        return;
    }
    // One entry per name, the first one met kept.
    std::stable_sort(m_Properties.begin(), m_Properties.end(),
                     [](const InstancedProperty& a, const InstancedProperty& b) { return a.nameId < b.nameId; });
    auto last =
        std::unique(m_Properties.begin(), m_Properties.end(),
                    [](const InstancedProperty& a, const InstancedProperty& b) { return a.nameId == b.nameId; });
    m_Properties.resize_uninitialized(size_t(last - m_Properties.begin()));

    m_PropertyCount = int32_t(m_Properties.size());
    m_BytesPerInstance = 0;
    for (const InstancedProperty& p : m_Properties)
        m_BytesPerInstance += KindBytes(p.kind);
    // Flagged builtins are added to both totals. A float and a vector property with both matrix
    // builtins give 4 properties and 4 + 16 + 64 + 64 = 148 bytes per instance, the figures
    // CreateInstanceSheet reserves with.
    const int32_t builtinBytes[5] = {4, 16, 16, 64, 64};
    for (int b = 0; b < 5; ++b)
        if (m_BuiltinFlags & (1u << b))
        {
            ++m_PropertyCount;
            m_BytesPerInstance += builtinBytes[b];
        }
}

// A name the programs don't declare per instance passes whatever its kind; only a declared name
// with a different kind is refused. Arrays are refused even when undeclared, because each node
// supplies one element.
bool InstancingProps::ValuesFit(const ShaderPropertySheet& sheet) const
{
    const int32_t kinds[3] = {kKindFloat, kKindVector, kKindMatrix};
    for (int32_t kind : kinds)
    {
        const ShaderPropertySheet::Kind k = SheetKind(kind);
        for (int32_t i = sheet.GetKindStart(k); i < sheet.GetKindEnd(k); ++i)
        {
            if (sheet.GetArraySizeAt(i) > 1)
                return false;
            const int32_t name = sheet.GetNameAt(i).index;
            for (const InstancedProperty& p : m_Properties)
                if (p.nameId == name && p.kind != kind)
                    return false;
        }
    }
    return true;
}

bool InstancingProps::IsCompatible(const ShaderPropertySheet* sheet) const
{
    if (!sheet)
        return true;
    // Measures from the start of the textures to the end of the buffers, so one comparison catches
    // an entry of either kind.
    if (sheet->GetKindEnd(ShaderPropertySheet::kBuffer) > sheet->GetKindStart(ShaderPropertySheet::kTexture))
        return false;
    return ValuesFit(*sheet);
}

bool InstancingProps::IsCompatibleSharingTextures(const ShaderPropertySheet* sheet,
                                                  const ShaderPropertySheet* shared) const
{
    if (!sheet)
        return true;
    if (sheet->GetKindEnd(ShaderPropertySheet::kBuffer) > sheet->GetKindStart(ShaderPropertySheet::kBuffer))
        return false;
    const int32_t start = sheet->GetKindStart(ShaderPropertySheet::kTexture);
    const int32_t end = sheet->GetKindEnd(ShaderPropertySheet::kTexture);
    // A sheet compared with itself needs no check, and one without textures passes whatever the
    // shared sheet holds.
    if (end > start && sheet != shared)
    {
        // Equal counts are required first: the loop below only proves that this sheet's textures
        // are in the shared one, and the count rules out extra ones there.
        if (!shared ||
            shared->GetKindEnd(ShaderPropertySheet::kTexture) - shared->GetKindStart(ShaderPropertySheet::kTexture) !=
                end - start)
            return false;
        for (int32_t i = start; i < end; ++i)
        {
            const FastPropertyName name = sheet->GetNameAt(i);
            TextureID mine, theirs;
            int32_t myDimension = 0, theirDimension = 0;
            if (!sheet->GetTexture(name, &mine, &myDimension) || !shared->GetTexture(name, &theirs, &theirDimension) ||
                !(mine == theirs) || myDimension != theirDimension)
                return false;
        }
    }
    return ValuesFit(*sheet);
}

float QuantizeInstanceLODFade(float fade)
{
    // Positive values are floored to sixteenths and capped at 15/16: 0.7 becomes floor(11.2) / 16
    // = 0.6875, 0.05 becomes 0, and 1 becomes 0.9375. Zero and negative values skip the rounding,
    // so -0.3 is stored as 0.3.
    if (fade <= 0.0f)
        return -fade;
    const float steps = std::floor(16.0f * fade);
    return std::min(steps, 15.0f) / 16.0f;
}

// ---------------------------------------------------------------- instance sheets

ShaderPropertySheet* InstancingProps::CreateInstanceSheet(int32_t count) const
{
    ShaderPropertySheet* sheet = NewWithLabel(ShaderPropertySheet, kMemTempJobAlloc, kMemTempJobAlloc);
    sheet->ReserveProperties(size_t(m_PropertyCount));
    // Both reservations use the totals from Build, so the arrays added below have their room set
    // aside in advance.
    sheet->ReserveValueBytes(size_t(count) * size_t(m_BytesPerInstance));
    for (const InstancedProperty& p : m_Properties)
    {
        FastPropertyName name;
        name.index = p.nameId;
        // The null source gives the array its shape only; the values are written later, at each
        // range's own offset, by FillInstanceProperties.
        sheet->SetArray(name, SheetKind(p.kind), nullptr, count);
    }
    const InstancingNames& names = Names();
    const ShaderPropertySheet::Kind builtinKinds[5] = {ShaderPropertySheet::kFloat, ShaderPropertySheet::kVector,
                                                       ShaderPropertySheet::kVector, ShaderPropertySheet::kMatrix,
                                                       ShaderPropertySheet::kMatrix};
    for (int b = 0; b < 5; ++b)
        if (m_BuiltinFlags & (1u << b))
            sheet->SetArray(names.builtins[b], builtinKinds[b], nullptr, count);
    return sheet;
}

// nodes points at the first node of the range, so nodes[0] lands at instance `first`. count must
// be at least 1, because the first node's sheet is read to find where the properties sit.
void FillInstanceProperties(const InstancingProps& props, ShaderPropertySheet& sheet, int32_t first,
                            const InstancedNodeValues* nodes, int32_t count)
{
    const uint32_t flags = props.GetBuiltinFlags();
    const InstancingNames& names = Names();
    auto node = [&](int32_t i) -> const InstancedNodeValues& { return nodes[i]; };
    // Finds the address of element `first` in an array, or null when the sheet lacks the array or
    // it is too short for the whole range; the caller then skips that array. For matrices and
    // first = 3 the offset is 3 * 64 = 192 bytes.
    auto target = [&](FastPropertyName name, ShaderPropertySheet::Kind kind, int32_t bytes) -> uint8_t*
    {
        const int32_t index = sheet.FindPropertyIndex(name, kind);
        if (index < 0 || first + count > sheet.GetArraySizeAt(index))
            return nullptr;
        return sheet.GetValueBytesForWrite(index) + size_t(first) * size_t(bytes);
    };

    if (flags & kInstancingLODFade)
        if (uint8_t* out = target(names.builtins[0], ShaderPropertySheet::kFloat, 4))
            for (int32_t i = 0; i < count; ++i)
            {
                const float v = QuantizeInstanceLODFade(node(i).lodFade);
                std::memcpy(out + size_t(i) * 4, &v, 4);
            }
    if (flags & kInstancingSpriteFlip)
        if (uint8_t* out = target(names.builtins[1], ShaderPropertySheet::kVector, 16))
            for (int32_t i = 0; i < count; ++i)
            {
                // The fourth component is left as it is.
                const float v[3] = {node(i).spriteFlipX ? -1.0f : 1.0f, node(i).spriteFlipY ? -1.0f : 1.0f, 0.0f};
                std::memcpy(out + size_t(i) * 16, v, 12);
            }
    if (flags & kInstancingSpriteColor)
        if (uint8_t* out = target(names.builtins[2], ShaderPropertySheet::kVector, 16))
            for (int32_t i = 0; i < count; ++i)
                std::memcpy(out + size_t(i) * 16, node(i).spriteColor, 16);
    // Both pointers are found before the loop because the way the inverse is computed depends on
    // whether the world array is written too.
    uint8_t* toWorld =
        (flags & kInstancingObjectToWorld) ? target(names.builtins[3], ShaderPropertySheet::kMatrix, 64) : nullptr;
    uint8_t* toObject =
        (flags & kInstancingWorldToObject) ? target(names.builtins[4], ShaderPropertySheet::kMatrix, 64) : nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        const Matrix4x4f& world = node(i).worldMatrix;
        if (toWorld)
            std::memcpy(toWorld + size_t(i) * 64, world.m_Data, 64);
        if (toObject)
        {
            // With both arrays the inverse is of the affine part; alone, of the whole matrix.
            Matrix4x4f inverse;
            if (toWorld)
                inverse = InverseAffine(world);
            else if (!Matrix4x4f::InvertGeneral(world, inverse))
                inverse = Matrix4x4f::identity;
            std::memcpy(toObject + size_t(i) * 64, inverse.m_Data, 64);
        }
    }

    // Only the first node's sheet is searched by name; the index found there is then used for the
    // whole range, which saves a search per node and property.
    const ShaderPropertySheet* own = node(0).properties;
    for (const InstancedProperty& p : props.GetProperties())
    {
        FastPropertyName name;
        name.index = p.nameId;
        const int32_t bytes = KindBytes(p.kind);
        uint8_t* out = target(name, SheetKind(p.kind), bytes);
        if (!out)
            continue;
        const int32_t place = own ? own->FindPropertyIndex(name, SheetKind(p.kind)) : -1;
        // When the first node has no such property the whole range takes the fallback value,
        // without looking at the other nodes' sheets.
        if (place < 0)
        {
            WriteFallback(out, count, name, p.kind, props.fallbackSheet);
            continue;
        }
        // The nodes of one range share their sheet's layout: the value sits
        // at the same place in each.
        for (int32_t i = 0; i < count; ++i)
        {
            const ShaderPropertySheet* theirs = node(i).properties;
            // The bound check covers a node with a shorter sheet. Such a node, or one without a
            // sheet, gets the plain default here and not the fallback sheet's value.
            if (theirs && place < theirs->GetEntryCount())
                std::memcpy(out + size_t(i) * size_t(bytes), theirs->GetValueBytesAt(place), size_t(bytes));
            else
                WriteDefault(out + size_t(i) * size_t(bytes), p.kind);
        }
    }
}

// ---------------------------------------------------------------- drawing render nodes

namespace
{
struct PropertyRange
{
    uint32_t firstEntry;
    uint32_t entryCount;
    uint32_t firstInstance;
};
struct DrawRange
{
    uint32_t firstEntry;
    uint32_t instanceCount;
    uint32_t instanceOffset;
    bool meshChanged;
};
} // namespace

uint32_t InstancingSheetLayoutKey(const ShaderPropertySheet* sheet)
{
    if (!sheet)
        return 0;
    // An FNV-1a style hash fed with whole words. Only the entry count, names and descriptors go
    // in, never the values, so nodes with different values but the same layout can share a
    // property range.
    uint32_t key = 2166136261u;
    auto mix = [&key](uint32_t v)
    {
        key ^= v;
        key *= 16777619u;
    };
    const int32_t count = sheet->GetEntryCount();
    mix(uint32_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        mix(uint32_t(sheet->GetNameAt(i).index));
        mix(sheet->GetDescriptorAt(i));
    }
    // Setting the lowest bit keeps the key of a real sheet, even an empty one, from being 0, which
    // stands for no sheet.
    return key | 1u;
}

// Works in two passes: the nodes are first described and cut into property ranges and draw ranges,
// then each draw range is issued, with a new instance sheet at the start of each batch. Node order
// is kept, so callers should place nodes with equal meshes next to each other to get fewer draws.
uint32_t DrawInstancedNodeValues(GfxDevice& device, const InstancingProps& props, uint32_t count, uint32_t channelMask,
                                 InstancedNodeValuesFill fill, InstancedNodeMeshSetup setup, const void* user)
{
    const uint32_t maxInstances = uint32_t(props.GetMaxInstances());
    if (count == 0 || maxInstances == 0 || !fill || !setup)
        return 0;
    dynamic_array<InstancedNodeValues> nodes(kMemTempAlloc);
    nodes.resize_initialized(count);
    for (uint32_t i = 0; i < count; ++i)
        fill(user, i, nodes[i]);
    // The front face is set once from the first node, so all nodes of a run must agree on being
    // mirrored.
    device.SetMirroredFrontFace(nodes[0].mirrored);

    // Property ranges split where a node's sheet version or instancing key
    // changes, draw ranges where its mesh or sub-mesh does; both restart
    // when a batch is full.
    dynamic_array<PropertyRange> propertyRanges(kMemTempAlloc);
    dynamic_array<DrawRange> drawRanges(kMemTempAlloc);
    uint32_t instance = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const InstancedNodeValues& node = nodes[i];
        // Fullness is tested before a node is placed, so a new batch starts only when there is a
        // node for it. With a maximum of 4 and six nodes of meshes A A A B B B with equal sheets,
        // the property ranges cover 4 and 2 nodes, and the draws cover 3, 1 and 2, at offsets 0, 3
        // and 0.
        const bool full = instance == maxInstances;
        if (full)
            instance = 0;
        const InstancedNodeValues* previous = i > 0 ? &nodes[i - 1] : nullptr;
        if (!previous || full || node.propertySheetVersion != previous->propertySheetVersion ||
            node.instancingKey != previous->instancingKey)
            propertyRanges.push_back(PropertyRange{i, 0, instance});
        ++propertyRanges.back().entryCount;
        // A batch that restarts within the same mesh leaves this false, so the mesh already set up
        // is used again.
        const bool meshChanged = !previous || node.meshKey != previous->meshKey || node.subMesh != previous->subMesh;
        if (full || meshChanged)
            drawRanges.push_back(DrawRange{i, 0, instance, meshChanged});
        ++drawRanges.back().instanceCount;
        ++instance;
    }
    // The first draw always binds its mesh.
    drawRanges[0].meshChanged = true;

    const InstancingNames& names = Names();
    ShaderPropertySheet base(kMemTempAlloc);
    base.SetFloat(names.baseInstanceId, 0.0f);
    size_t nextPropertyRange = 0;
    InstancedMeshDraw mesh;
    bool meshReady = false;
    uint32_t draws = 0;
    for (const DrawRange& draw : drawRanges)
    {
        // Offset 0 occurs only at the start of a batch, since the counter is reset nowhere else.
        // Later draws of the batch read the same instance sheet at their own offset.
        if (draw.instanceOffset == 0)
        {
            const uint32_t left = count - draw.firstEntry;
            const uint32_t instances = std::min(maxInstances, left);
            ShaderPropertySheet* sheet = props.CreateInstanceSheet(int32_t(instances));
            uint32_t covered = 0;
            // Property ranges also restart when a batch is full, so their counts add up exactly to
            // this batch and the next batch begins with an unused range.
            while (covered < instances && nextPropertyRange < propertyRanges.size())
            {
                const PropertyRange& range = propertyRanges[nextPropertyRange++];
                FillInstanceProperties(props, *sheet, int32_t(range.firstInstance), nodes.data() + range.firstEntry,
                                       int32_t(range.entryCount));
                covered += range.entryCount;
            }
            device.SetShaderProperties(*sheet);
            // Drops the reference CreateInstanceSheet handed over; nothing below uses this sheet
            // pointer again.
            sheet->Release();
        }
        if (draw.meshChanged)
        {
            // Cleared first so that streams or a declaration of the previous mesh cannot remain
            // where setup writes nothing.
            mesh = InstancedMeshDraw();
            meshReady = setup(user, draw.firstEntry, channelMask, mesh);
        }
        // The result of setup stays in force until the mesh changes, so a failed mesh is also
        // skipped in the batches it continues into. The sheet above is bound before this test
        // because other draws of the batch may still need it.
        if (!meshReady)
            continue;
        // The half puts the value mid-way between whole numbers: offset 3 is sent as 3.5, which
        // still truncates to 3 if the float is slightly off.
        base.SetFloat(names.baseInstanceId, float(draw.instanceOffset) + 0.5f);
        device.ApplyShaderProperties(base);
        // A copy, because the mesh may serve several draws with different instance counts.
        DrawBuffersRange range = mesh.range;
        range.instanceCount = draw.instanceCount;
        device.DrawBuffers(mesh.indexBuffer, mesh.streams, mesh.streamCount, &range, 1, mesh.declaration);
        ++draws;
    }
    return draws;
}

// ---------------------------------------------------------------- the scripted draw

void DrawMeshInstancedWithMatrices(GfxDevice& device, const InstancingProps& props, const InstancedMeshDraw& mesh,
                                   const ShaderPropertySheet& sheet)
{
    const InstancingNames& names = Names();
    const FastPropertyName objectToWorld = names.builtins[3];
    const int32_t worldIndex = sheet.FindPropertyIndex(objectToWorld, ShaderPropertySheet::kMatrix);
    // The number of world matrices alone decides how many instances are drawn; without that array
    // nothing is drawn. Past the return below, worldIndex is therefore valid.
    const int32_t total = worldIndex >= 0 ? sheet.GetArraySizeAt(worldIndex) : 0;
    const int32_t maxInstances = props.GetMaxInstances();
    if (total == 0 || maxInstances == 0)
        return;
    ShaderPropertySheet base(kMemTempAlloc);
    // Set once for all batches: each one is drawn from element 0 of the arrays bound for it.
    base.SetFloat(names.baseInstanceId, 0.0f);
    device.ApplyShaderProperties(base);

    // The properties the given sheet holds, and a sheet of fallback arrays for the rest.
    struct Held
    {
        InstancedProperty property;
        int32_t index;
    };
    dynamic_array<Held> held(kMemTempAlloc);
    ShaderPropertySheet lacking(kMemTempAlloc);
    // No batch is larger than this, so one set of fallback arrays, bound before the loop, serves
    // them all.
    const int32_t fallbackCount = std::min(total, maxInstances);
    for (const InstancedProperty& p : props.GetProperties())
    {
        FastPropertyName name;
        name.index = p.nameId;
        const int32_t index = sheet.FindPropertyIndex(name, SheetKind(p.kind));
        if (index >= 0)
        {
            held.push_back(Held{p, index});
            continue;
        }
        const int32_t at = lacking.SetArray(name, SheetKind(p.kind), nullptr, fallbackCount);
        if (at >= 0)
            WriteFallback(lacking.GetValueBytesForWrite(at), fallbackCount, name, p.kind, props.fallbackSheet);
    }
    if (lacking.GetEntryCount() > 0)
        device.SetShaderProperties(lacking);

    const bool toWorld = (props.GetBuiltinFlags() & kInstancingObjectToWorld) != 0;
    const bool toObject = (props.GetBuiltinFlags() & kInstancingWorldToObject) != 0;
    const uint8_t* worlds = sheet.GetValueBytesAt(worldIndex);
    // With 10 matrices and a maximum of 4 the batches start at 0, 4 and 8 and draw 4, 4 and 2
    // instances.
    for (int32_t start = 0; start < total; start += maxInstances)
    {
        const int32_t m = std::min(maxInstances, total - start);
        // The caller's sheet can be bound without copying only for the first batch, whose elements
        // start at 0, when no inverse matrices have to be computed and each held array reaches the
        // end of the batch. Otherwise a slice is built.
        bool asGiven = start == 0 && !toObject;
        for (const Held& h : held)
            asGiven = asGiven && sheet.GetArraySizeAt(h.index) >= m;
        if (asGiven)
            device.SetShaderProperties(sheet);
        else
        {
            ShaderPropertySheet* slice = NewWithLabel(ShaderPropertySheet, kMemTempJobAlloc, kMemTempJobAlloc);
            for (const Held& h : held)
            {
                FastPropertyName name;
                name.index = h.property.nameId;
                const int32_t bytes = KindBytes(h.property.kind);
                const int32_t at = slice->SetArray(name, SheetKind(h.property.kind), nullptr, m);
                if (at < 0)
                    continue;
                uint8_t* out = slice->GetValueBytesForWrite(at);
                // The elements the given array still has for this batch, between 0 and m. An array
                // of 6 in a batch starting at 4 with m = 4 gives 2, and the last two take the
                // fallback; at start 8 the difference is -2 and is raised to 0.
                const int32_t have = std::max(0, std::min(m, sheet.GetArraySizeAt(h.index) - start));
                if (have > 0)
                    std::memcpy(out, sheet.GetValueBytesAt(h.index) + size_t(start) * size_t(bytes),
                                size_t(have) * size_t(bytes));
                if (have < m)
                    WriteFallback(out + size_t(have) * size_t(bytes), m - have, name, h.property.kind,
                                  props.fallbackSheet);
            }
            // World matrices are added separately because Build keeps builtins out of the property
            // list, so they are never among the held entries.
            if (toWorld)
                slice->SetArray(objectToWorld, ShaderPropertySheet::kMatrix,
                                reinterpret_cast<const float*>(worlds + size_t(start) * 64), m);
            if (toObject)
            {
                const int32_t at = slice->SetArray(names.builtins[4], ShaderPropertySheet::kMatrix, nullptr, m);
                uint8_t* out = slice->GetValueBytesForWrite(at);
                for (int32_t i = 0; i < m; ++i)
                {
                    Matrix4x4f world, inverse;
                    std::memcpy(world.m_Data, worlds + size_t(start + i) * 64, 64);
                    // The inverse is of the whole matrix here whether or not the world array is
                    // bound as well, unlike in FillInstanceProperties.
                    if (!Matrix4x4f::InvertGeneral(world, inverse))
                        inverse = Matrix4x4f::identity;
                    std::memcpy(out + size_t(i) * 64, inverse.m_Data, 64);
                }
            }
            device.SetShaderProperties(*slice);
            slice->Release();
        }
        DrawBuffersRange range = mesh.range;
        range.instanceCount = uint32_t(m);
        device.DrawBuffers(mesh.indexBuffer, mesh.streams, mesh.streamCount, &range, 1, mesh.declaration);
    }
}
