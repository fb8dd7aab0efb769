/*
 * Turns shader property names into integer ids and back again. A builtin name resolves through a
 * sorted table to an index tagged with kind bits; another name takes the next counter value, which
 * is also its position in the id-to-name list. Registration looks in the map under the read lock,
 * resolves and copies the name with no lock held, then looks again and inserts under the write
 * lock. Ids are given out only between InitFastPropertyNames and CleanupFastPropertyNames, and
 * requests made earlier are queued and replayed at start-up.
 */
#include "Runtime/GfxDevice/FastPropertyName.h"

// Sections: builtin tables, registry, FastPropertyName, hashes.
#include <algorithm>
#include <cstring>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/hash/Crc32.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/core/threads/ReadWriteSpinLock.h"

namespace
{
// ---------------------------------------------------------------- builtin tables

// Canonical names, index = position. Ids and stored data depend on these
// positions: entries are only ever appended.
const char* const kVectorNames[kBuiltinVectorParamCount] = {
    "orvex_LightColor0",
    "orvex_LightColor1",
    "orvex_LightColor2",
    "orvex_LightColor3",
    "orvex_LightColor4",
    "orvex_LightColor5",
    "orvex_LightColor6",
    "orvex_LightColor7",
    "orvex_LightPosition0",
    "orvex_LightPosition1",
    "orvex_LightPosition2",
    "orvex_LightPosition3",
    "orvex_LightPosition4",
    "orvex_LightPosition5",
    "orvex_LightPosition6",
    "orvex_LightPosition7",
    "orvex_SpotDirection0",
    "orvex_SpotDirection1",
    "orvex_SpotDirection2",
    "orvex_SpotDirection3",
    "orvex_SpotDirection4",
    "orvex_SpotDirection5",
    "orvex_SpotDirection6",
    "orvex_SpotDirection7",
    "orvex_LightAtten0",
    "orvex_LightAtten1",
    "orvex_LightAtten2",
    "orvex_LightAtten3",
    "orvex_LightAtten4",
    "orvex_LightAtten5",
    "orvex_LightAtten6",
    "orvex_LightAtten7",
    "orvex_VertexLightParams",
    "glstate_lightmodel_ambient",
    "_WorldSpaceLightPos0",
    "_LightColor0",
    "_WorldSpaceCameraPos",
    "orvex_WorldTransformParams",
    "_ProjectionParams",
    "_ScreenParams",
    "_ZBufferParams",
    "orvex_OrthoParams",
    "_LightPositionRange",
    "orvex_Ambient",
    "orvex_LightmapFade",
    "orvex_OcclusionMaskSelector",
    "orvex_ProbesOcclusion",
    "_ShadowOffsets0",
    "_ShadowOffsets1",
    "_ShadowOffsets2",
    "_ShadowOffsets3",
    "_LightShadowData",
    "orvex_LightShadowBias",
    "_LightSplitsNear",
    "_LightSplitsFar",
    "orvex_ShadowSplitSpheres0",
    "orvex_ShadowSplitSpheres1",
    "orvex_ShadowSplitSpheres2",
    "orvex_ShadowSplitSpheres3",
    "orvex_ShadowSplitSqRadii",
    "orvex_ShadowCascadeScales",
    "orvex_ShadowFadeCenterAndType",
    "orvex_ShadowColor",
    "orvex_LODFade",
    "orvex_LightmapST",
    "orvex_DynamicLightmapST",
    "orvex_SHAr",
    "orvex_SHAg",
    "orvex_SHAb",
    "orvex_SHBr",
    "orvex_SHBg",
    "orvex_SHBb",
    "orvex_SHC",
    "_Time",
    "_SinTime",
    "_CosTime",
    "_PiTime",
    "orvex_DeltaTime",
    "orvex_4LightPosX0",
    "orvex_4LightPosY0",
    "orvex_4LightPosZ0",
    "orvex_4LightAtten0",
    "orvex_FogStart",
    "orvex_FogEnd",
    "orvex_FogDensity",
    "orvex_FogColor",
    "orvex_FogParams",
    "orvex_CameraWorldClipPlanes0",
    "orvex_CameraWorldClipPlanes1",
    "orvex_CameraWorldClipPlanes2",
    "orvex_CameraWorldClipPlanes3",
    "orvex_CameraWorldClipPlanes4",
    "orvex_CameraWorldClipPlanes5",
    "orvex_AmbientSky",
    "orvex_AmbientEquator",
    "orvex_AmbientGround",
    "orvex_IndirectSpecColor",
    "orvex_SpecCube0_HDR",
    "orvex_SpecCube0_BoxMax",
    "orvex_SpecCube0_BoxMin",
    "orvex_SpecCube0_ProbePosition",
    "orvex_SpecCube1_HDR",
    "orvex_SpecCube1_BoxMax",
    "orvex_SpecCube1_BoxMin",
    "orvex_SpecCube1_ProbePosition",
    "orvex_BillboardNormal",
    "orvex_BillboardTangent",
    "orvex_BillboardCameraParams",
    "orvex_ProbeVolumeMin",
    "orvex_ProbeVolumeSizeInv",
    "orvex_ProbeVolumeParams",
    "orvex_StereoEyeIndex",
    "orvex_LightIndicesOffsetAndCount",
    "orvex_MotionVectorsParams",
};

// The list must fill the declared count: a missing row would be a null pointer that Build passes
// to strcmp. Rows are also the targets of kMatrixAliases. One row inserted near the top would move
// orvex_CameraToWorld from 5 to 6, and _World2Shadow, which points at 6, would then resolve to it.
const char* const kMatrixNames[kBuiltinMatrixParamCount] = {
    "glstate_matrix_projection",
    "orvex_MatrixV",
    "orvex_MatrixInvV",
    "orvex_MatrixVP",
    "orvex_WorldToCamera",
    "orvex_CameraToWorld",
    "orvex_WorldToShadow0",
    "orvex_WorldToShadow1",
    "orvex_WorldToShadow2",
    "orvex_WorldToShadow3",
    "orvex_LightmapMatrix",
    "orvex_Projector",
    "orvex_ProjectorDistance",
    "orvex_ProjectorClip",
    "orvex_GUIClipTextureMatrix",
    "orvex_WorldToLight",
    "orvex_CameraProjection",
    "orvex_CameraInvProjection",
    "orvex_ProbeVolumeWorldToObject",
    "orvex_MatrixPreviousM",
    "orvex_MatrixPreviousVP",
    "orvex_MatrixNonJitteredVP",
};

// gray and grey are separate rows, 3 and 4, not aliases of each other, so the two spellings yield
// different ids.
const char* const kTextureNames[kBuiltinTextureNameCount] = {
    "white",
    "black",
    "red",
    "gray",
    "grey",
    "grayscaleRamp",
    "greyscaleRamp",
    "bump",
    "blackCube",
    "lightmap",
    "orvex_Lightmap",
    "orvex_LightmapInd",
    "orvex_ShadowMask",
    "orvex_DynamicLightmap",
    "orvex_DynamicDirectionality",
    "orvex_DynamicNormal",
    "_DitherMaskLOD",
    "_DitherMaskLOD2D",
    "orvex_RandomRotation16",
    "orvex_NHxRoughness",
    "orvex_SpecCube0",
    "orvex_SpecCube1",
    "orvex_ProbeVolumeSH",
};

struct NameAlias
{
    const char* name;
    // Build uses this to index arraySizes without a range check, so it has to be below the count
    // of the table it belongs to.
    int32_t index;
    int32_t arraySize; // 0: the alias leaves the index's array size alone
};

// A bare array name points at the first element's row and carries the element count:
// orvex_SpotDirection gives 16 with size 8, covering rows 16 to 23 of kVectorNames.
const NameAlias kVectorAliases[] = {
    {"glstate_light0_diffuse", 0, 0},
    {"glstate_light1_diffuse", 1, 0},
    {"glstate_light2_diffuse", 2, 0},
    {"glstate_light3_diffuse", 3, 0},
    {"glstate_light0_position", 8, 0},
    {"glstate_light1_position", 9, 0},
    {"glstate_light2_position", 10, 0},
    {"glstate_light3_position", 11, 0},
    {"glstate_light0_attenuation", 24, 0},
    {"glstate_light1_attenuation", 25, 0},
    {"glstate_light2_attenuation", 26, 0},
    {"glstate_light3_attenuation", 27, 0},
    {"glstate_light0_spotDirection", 16, 0},
    {"glstate_light1_spotDirection", 17, 0},
    {"glstate_light2_spotDirection", 18, 0},
    {"glstate_light3_spotDirection", 19, 0},
    {"orvex_LightColor", 0, 8},
    {"orvex_LightPosition", 8, 8},
    {"orvex_SpotDirection", 16, 8},
    {"orvex_LightAtten", 24, 8},
    {"_ShadowOffsets", 47, 4},
    {"orvex_ShadowSplitSpheres", 55, 4},
    {"orvex_CameraWorldClipPlanes", 87, 6},
};

// An alias does not survive a round trip through an id. Init with _World2Shadow yields matrix
// index 6, and GetName then answers with the canonical orvex_WorldToShadow0.
const NameAlias kMatrixAliases[] = {
    {"_World2Shadow", 6, 0},          {"_World2Shadow0", 6, 0},      {"_World2Shadow1", 7, 0},
    {"_World2Shadow2", 8, 0},         {"_World2Shadow3", 9, 0},      {"orvex_World2Shadow", 6, 0},
    {"orvex_World2Shadow0", 6, 0},    {"orvex_World2Shadow1", 7, 0}, {"orvex_World2Shadow2", 8, 0},
    {"orvex_World2Shadow3", 9, 0},    {"_WorldToCamera", 4, 0},      {"_CameraToWorld", 5, 0},
    {"_GUIClipTextureMatrix", 14, 0}, {"_LightMatrix0", 15, 0},      {"_Projector", 11, 0},
    {"_ProjectorDistance", 12, 0},    {"_ProjectorClip", 13, 0},     {"orvex_WorldToShadow", 6, 4},
};

// These positions form their own index space: orvex_MatrixV is 2 here but 1 in kMatrixNames. They
// have to agree with constants such as kBuiltinObjectToWorld, which the aliases use directly.
// FastPropertyName::Init does not consult this table, so orvex_ObjectToWorld gets an ordinary id
// there.
const char* const kMatrixSlotNames[kBuiltinMatrixSlotCount] = {
    "orvex_ObjectToWorld", "orvex_WorldToObject",       "orvex_MatrixV",
    "orvex_MatrixInvV",    "glstate_matrix_projection", "orvex_MatrixVP",
};

struct TableEntry
{
    const char* name;
    int32_t index;
};

// One table: (name, index) sorted by strcmp for binary search, plus the
// array size per index. Built once at start-up, read-only afterwards.
struct BuiltinTable
{
    dynamic_array<TableEntry> entries = dynamic_array<TableEntry>(kMemShader);
    dynamic_array<uint16_t> arraySizes = dynamic_array<uint16_t>(kMemShader);

    // Names are kept by pointer, not copied, so they must outlive the table; the string literals
    // passed in this file do. Spellings should be unique across names and aliases, because Find
    // returns whichever equal entry it probes first.
    void Build(const char* const* names, int32_t count, const NameAlias* aliases, size_t aliasCount)
    {
        entries.clear();
        arraySizes.clear();
        arraySizes.resize_initialized(size_t(count), uint16_t(1));
        for (int32_t i = 0; i < count; ++i)
            entries.push_back(TableEntry{names[i], i});
        for (size_t i = 0; i < aliasCount; ++i)
        {
            entries.push_back(TableEntry{aliases[i].name, aliases[i].index});
            // Only the first element's row receives the array size. _ShadowOffsets sets row 47 to
            // 4, while rows 48 to 50 keep the default of 1.
            if (aliases[i].arraySize > 0)
                arraySizes[size_t(aliases[i].index)] = uint16_t(aliases[i].arraySize);
        }
        std::sort(entries.begin(), entries.end(),
                  [](const TableEntry& a, const TableEntry& b) { return std::strcmp(a.name, b.name) < 0; });
    }

    // Halves the range [lo, hi) until a probe matches. In the matrix slot table, 8 entries with
    // its aliases, orvex_MatrixVP is found by probing 4 (orvex_MatrixV, too small), 6
    // (orvex_ObjectToWorld, too large), then 5, which returns index 5. The result is the entry's
    // stored index, not its sorted position.
    int32_t Find(const char* name) const
    {
        size_t lo = 0, hi = entries.size();
        while (lo < hi)
        {
            const size_t mid = (lo + hi) / 2;
            const int c = std::strcmp(entries[mid].name, name);
            if (c == 0)
                return entries[mid].index;
            if (c < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return -1;
    }
};

// ---------------------------------------------------------------- registry

struct RegistryEntry
{
    char* name; // owned copy, label Shader
    int32_t id;
};

// The names the device supplies values for, apart from the property-name
// map: it is built first and outlives the map.
struct BuiltinShaderParamNames
{
    BuiltinTable matrixSlots;
    BuiltinTable vectors;
    BuiltinTable matrices;
    BuiltinTable textures;
};

BuiltinShaderParamNames* s_BuiltinNames = nullptr;

struct PropertyNameRegistry
{
    // Ordered by strcmp; every name ever given to Init, builtin ones included.
    dynamic_array<RegistryEntry> map = dynamic_array<RegistryEntry>(kMemShader);
    // Ordinary id -> name; shares the copies the map owns.
    dynamic_array<const char*> names = dynamic_array<const char*>(kMemDynamicArray);
    // Next ordinary id. It equals names.size(), because Init advances both together under the
    // write lock. Builtin names leave it alone, so ordinary ids have no gaps.
    int32_t counter = 0;
    // Covers map, names and counter. The s_Registry pointer is read without it, so start-up and
    // shutdown need to run while no other thread is using property names.
    ReadWriteSpinLock lock;
};

PropertyNameRegistry* s_Registry = nullptr;

struct DeferredRequest
{
    // Both pointers are held as given until start-up. The target must still live at the same
    // address by then, and the name's characters must still be there.
    FastPropertyName* target;
    const char* name;
};
// A plain array of pointers needs no constructor to run, so static initialisers in other
// translation units can queue requests whatever order they run in.
DeferredRequest s_Deferred[kPropertyNameDeferredMax];
int32_t s_DeferredCount = 0;

// Position of the first entry not less than `name`.
size_t LowerBound(const dynamic_array<RegistryEntry>& map, const char* name)
{
    size_t lo = 0, hi = map.size();
    while (lo < hi)
    {
        const size_t mid = (lo + hi) / 2;
        if (std::strcmp(map[mid].name, name) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Equals map.size() when every name is smaller, so callers check the range before comparing.
    // With "a" and "c" in the map, "b" gives 1: no match there, and inserting at 1 keeps the
    // order.
    return lo;
}

RegisterRuntimeInitializeAndCleanup s_RegisterPropertyNames(InitFastPropertyNames, CleanupFastPropertyNames, 0);
} // namespace

// ---------------------------------------------------------------- builtin lookups

void InitBuiltinShaderParamNames()
{
    if (s_BuiltinNames)
        return;
    static const NameAlias kMatrixSlotAliases[] = {
        {"_Object2World", kBuiltinObjectToWorld, 0},
        {"_World2Object", kBuiltinWorldToObject, 0},
    };
    BuiltinShaderParamNames* names = NewWithLabel(BuiltinShaderParamNames, kMemShader);
    names->matrixSlots.Build(kMatrixSlotNames, kBuiltinMatrixSlotCount, kMatrixSlotAliases,
                             std::size(kMatrixSlotAliases));
    names->vectors.Build(kVectorNames, kBuiltinVectorParamCount, kVectorAliases, std::size(kVectorAliases));
    names->matrices.Build(kMatrixNames, kBuiltinMatrixParamCount, kMatrixAliases, std::size(kMatrixAliases));
    names->textures.Build(kTextureNames, kBuiltinTextureNameCount, nullptr, 0);
    // Lookups test only this pointer, so it is set once all four tables are complete.
    s_BuiltinNames = names;
}

void CleanupBuiltinShaderParamNames()
{
    BuiltinShaderParamNames* names = s_BuiltinNames;
    s_BuiltinNames = nullptr;
    if (names)
        DeleteWithLabel(names, kMemShader);
}

namespace
{
// Returns -1 for a null name, an unknown name and tables not yet built alike; a caller cannot tell
// these apart.
int32_t FindIn(BuiltinTable BuiltinShaderParamNames::*table, const char* name)
{
    return s_BuiltinNames && name ? (s_BuiltinNames->*table).Find(name) : -1;
}

// Writes *index only on a hit, so the caller's previous value survives a miss.
bool FindIn(BuiltinTable BuiltinShaderParamNames::*table, const char* name, int32_t* index)
{
    const int32_t found = FindIn(table, name);
    if (found < 0)
        return false;
    *index = found;
    return true;
}
} // namespace

int32_t FindBuiltinVectorParam(const char* name)
{
    return FindIn(&BuiltinShaderParamNames::vectors, name);
}
int32_t FindBuiltinMatrixParam(const char* name)
{
    return FindIn(&BuiltinShaderParamNames::matrices, name);
}
int32_t FindBuiltinTextureName(const char* name)
{
    return FindIn(&BuiltinShaderParamNames::textures, name);
}
bool FindBuiltinVectorParam(const char* name, int32_t* index)
{
    return FindIn(&BuiltinShaderParamNames::vectors, name, index);
}
bool FindBuiltinMatrixParam(const char* name, int32_t* index)
{
    return FindIn(&BuiltinShaderParamNames::matrices, name, index);
}
bool FindBuiltinTextureParam(const char* name, int32_t* index)
{
    return FindIn(&BuiltinShaderParamNames::textures, name, index);
}
// Gives 4 for index 47, the start of _ShadowOffsets, and 1 for a plain vector. An index out of
// range, or a call before the tables exist, gives 0.
int32_t GetBuiltinVectorArraySize(int32_t index)
{
    return s_BuiltinNames && index >= 0 && index < kBuiltinVectorParamCount
               ? s_BuiltinNames->vectors.arraySizes[size_t(index)]
               : 0;
}
int32_t GetBuiltinMatrixArraySize(int32_t index)
{
    return s_BuiltinNames && index >= 0 && index < kBuiltinMatrixParamCount
               ? s_BuiltinNames->matrices.arraySizes[size_t(index)]
               : 0;
}

bool FindBuiltinMatrixSlot(const char* name, int32_t* slot)
{
    if (s_BuiltinNames)
        return FindIn(&BuiltinShaderParamNames::matrixSlots, name, slot);
    // A program reflected before start-up (a device made on its own) still
    // finds the six by their fixed names.
    if (!name)
        return false;
    for (int32_t i = 0; i < kBuiltinMatrixSlotCount; ++i)
        if (std::strcmp(name, kMatrixSlotNames[i]) == 0)
            return (*slot = i), true;
    // These two comparisons mirror kMatrixSlotAliases. An alias added only there would be found
    // after start-up but not before.
    if (std::strcmp(name, "_Object2World") == 0)
        return (*slot = kBuiltinObjectToWorld), true;
    if (std::strcmp(name, "_World2Object") == 0)
        return (*slot = kBuiltinWorldToObject), true;
    return false;
}

void InitFastPropertyNames(void*)
{
    if (s_Registry)
        return;
    // Has to precede the Init calls below. Without the tables, a queued name such as _Time would
    // be taken for an ordinary one, and the map would keep that id for later calls too.
    InitBuiltinShaderParamNames();
    PropertyNameRegistry* r = NewWithLabel(PropertyNameRegistry, kMemShader);
    // Set before the first Init: with s_Registry still null, Init would queue the request instead,
    // leaving a pointer to the local `empty` in the list.
    s_Registry = r;

    // Registered ahead of the queued names, so its id does not depend on how many of them there
    // are.
    FastPropertyName empty;
    empty.Init("");
    const int32_t deferred = s_DeferredCount;
    // Emptied so that a later start-up after a cleanup does not replay these targets again.
    s_DeferredCount = 0;
    for (int32_t i = 0; i < deferred; ++i)
        s_Deferred[i].target->Init(s_Deferred[i].name);
}

void CleanupFastPropertyNames(void*)
{
    PropertyNameRegistry* r = s_Registry;
    if (!r)
        return;
    // From here on Init queues requests again, and GetName answers "<noninit>" for ordinary ids.
    s_Registry = nullptr;
    // The names array holds the same pointers, so freeing through the map alone releases each copy
    // exactly once.
    for (RegistryEntry& e : r->map)
        ORVEX_FREE(kMemShader, e.name);
    DeleteWithLabel(r, kMemShader);
    CleanupBuiltinShaderParamNames();
}

bool AreFastPropertyNamesInitialized()
{
    return s_Registry != nullptr;
}

// ---------------------------------------------------------------- FastPropertyName

void FastPropertyName::Init(const char* name)
{
    if (!name)
    {
        index = -1;
        return;
    }
    PropertyNameRegistry* r = s_Registry;
    if (!r)
    {
        // Static initialisers run before the engine starts; their names are
        // resolved at start-up. Past the fixed list the registry must exist.
        if (s_DeferredCount < kPropertyNameDeferredMax)
            s_Deferred[s_DeferredCount++] = DeferredRequest{this, name};
        return;
    }
    // GetName returns this text for an unset index; turning it back into -1 keeps the round trip
    // intact instead of registering it as a property.
    if (std::strcmp(name, "<noninit>") == 0)
    {
        index = -1;
        return;
    }
    {
        // The enclosing braces drop the read lock before the write lock is requested further down,
        // so this thread does not wait on itself as a reader.
        ReadWriteSpinLock::ReadGuard guard(r->lock);
        const size_t at = LowerBound(r->map, name);
        if (at < r->map.size() && std::strcmp(r->map[at].name, name) == 0)
        {
            index = r->map[at].id;
            return;
        }
    }

    // Stays -1 unless a builtin table knows the name. _Time, for example, is row 73 of the vectors
    // and becomes kPropertyNameVectorBit | 73.
    int32_t id = -1;
    int32_t builtin = FindBuiltinVectorParam(name);
    if (builtin >= 0)
        id = int32_t(kPropertyNameVectorBit | uint32_t(builtin));
    else if ((builtin = FindBuiltinMatrixParam(name)) >= 0)
        id = int32_t(kPropertyNameMatrixBit | uint32_t(builtin));
    else if ((builtin = FindBuiltinTextureName(name)) >= 0)
        id = int32_t(kPropertyNameTextureBits | uint32_t(builtin));

    // Allocating before the write lock keeps the time under the spin lock short. Builtin names are
    // copied as well, since cleanup frees every name in the map.
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(ORVEX_MALLOC(kMemShader, length + 1));
    std::memcpy(copy, name, length + 1);

    ReadWriteSpinLock::WriteGuard guard(r->lock);
    // The check must be false for the -1 of a name found in no table, as that is what sends it to
    // the counter below.
    const bool isBuiltin = IsBuiltinPropertyNameId(id);
    // Another thread may have registered the same name since the read above.
    const size_t at = LowerBound(r->map, name);
    if (at < r->map.size() && std::strcmp(r->map[at].name, name) == 0)
    {
        // The entry already present decides the id. Taking a second one would give equal names
        // different ids.
        ORVEX_FREE(kMemShader, copy);
        index = r->map[at].id;
        return;
    }
    if (!isBuiltin)
    {
        id = r->counter++;
        r->names.push_back(copy);
    }
    // Insertion shifts later map positions, but ids are stored inside the entries, so those
    // already handed out stay valid.
    r->map.insert(r->map.begin() + at, RegistryEntry{copy, id});
    index = id;
}

const char* GetBuiltinMatrixParamName(int32_t index)
{
    // The unsigned cast folds both bounds into one test: -1 becomes 4294967295 and fails it.
    return uint32_t(index) < uint32_t(kBuiltinMatrixParamCount) ? kMatrixNames[index] : "<noninit>";
}

const char* GetBuiltinVectorParamName(int32_t index)
{
    return uint32_t(index) < uint32_t(kBuiltinVectorParamCount) ? kVectorNames[index] : "<noninit>";
}

const char* GetBuiltinTextureParamName(int32_t index)
{
    return uint32_t(index) < uint32_t(kBuiltinTextureNameCount) ? kTextureNames[index] : "<noninit>";
}

const char* FastPropertyName::GetName() const
{
    // Tested before the kind bits, because -1 has every bit set, those included.
    if (index == -1)
        return "<noninit>";
    const uint32_t bits = uint32_t(index) & kPropertyNameKindMask;
    const int32_t low = int32_t(uint32_t(index) & ~kPropertyNameKindMask);
    if (bits == kPropertyNameMatrixBit)
        return GetBuiltinMatrixParamName(low);
    if (bits == kPropertyNameTextureBits)
        return GetBuiltinTextureParamName(low);
    if (bits == kPropertyNameVectorBit)
        return GetBuiltinVectorParamName(low);
    PropertyNameRegistry* r = s_Registry;
    if (!r)
        return "<noninit>";
    // Needed because a push_back in Init can move the array during the read. The returned pointer
    // is the registry's own copy and is valid until CleanupFastPropertyNames; builtin names are
    // literals and last for the whole run.
    ReadWriteSpinLock::ReadGuard guard(r->lock);
    return size_t(index) < r->names.size() ? r->names[size_t(index)] : "<noninit>";
}

// ---------------------------------------------------------------- hashes

uint32_t ComputePropertyNameHash(const char* name)
{
    if (!name)
        return 0;
    // The inversion applies before the mask, which keeps the low 28 bits. A hash with any of its
    // top four bits set therefore matches no name in InitFromHash.
    return ~Crc32Update(0xFFFFFFFFu, name, std::strlen(name)) & 0x0FFFFFFFu;
}

void FastPropertyName::InitFromHash(uint32_t hash)
{
    // Remains -1 when nothing matches. Unlike Init, a call before start-up is not queued.
    index = -1;
    PropertyNameRegistry* r = s_Registry;
    if (!r)
        return;
    ReadWriteSpinLock::ReadGuard guard(r->lock);
    // Hashes each registered name in turn, so the cost grows with the map. A builtin name is found
    // only if Init has seen it before. There is no early exit: if two names share a hash, the one
    // later in strcmp order wins.
    for (const RegistryEntry& e : r->map)
        if (ComputePropertyNameHash(e.name) == hash)
            index = e.id;
}
