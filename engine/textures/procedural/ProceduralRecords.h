#pragma once
// The records a procedural material shares with the system that generates
// its textures: the inputs of its graph with their values, the description
// of each output, the image inputs, and ProceduralMaterialData, the unit of
// work copied between the main thread and the generation worker.
//
// Sections: flags, values and inputs, outputs, material data.
#include <atomic>
#include <cstdint>
#include <set>
#include <vector>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/hash/Hash128.h"
#include "engine/core/strings/CoreString.h"
#include "engine/transfer/SerializeTraits.h"
#include "engine/transfer/SerializeValueTypes.h"

// ---------------------------------------------------------------- flags

// Flag bits of ProceduralMaterialData::flags.
enum : uint32_t
{
    kProcOldLoadingBehavior = 0x1, // stored by old data; moved into the loading behaviour on read
    kProcAnimated = 0x4,           // has a "$time" input
    kProcCloneTextures = 0x8,      // still uses the clone source's textures
    kProcConstantBuiltins = 0x20,  // "$outputsize" and "$randomseed" fixed in the binary
    kProcGenerateRequested = 0x40, // explicit request for behaviour 0 or 5
    kProcClone = 0x80,             // the binary is shared through the package
    kProcQualityReload = 0x200,
    kProcLinkFailed = 0x800, // never linked or computed again
    kProcReadable = 0x1000,  // keeps RGBA copies of its outputs; always recomputed
    kProcLinkedPending = 0x8000,
    kProcCacheWritten = 0x10000,
    kProcInputChanged = 0x20000, // the cache no longer matches; never stored
    kProcFrozen = 0x40000,
    kProcAllOutputsDirty = 0x80000,
};

// Loading behaviours (ProceduralMaterialData::loadingBehavior).
enum : int32_t
{
    kProcLoadNothing = 0,
    kProcLoadGenerate = 1,
    kProcLoadBaked = 2,
    kProcLoadBakeAndDiscard = 3,
    kProcLoadGenerateCached = 4,
    kProcLoadNothingCached = 5,
};

// Input flag bits.
enum : uint32_t
{
    kInputNoHint = 0x1,
    kInputChanged = 0x2,
    kInputHinted = 0x4,
    kInputDirty = 0x8,
    kInputClamp = 0x10,
};

// ---------------------------------------------------------------- values and inputs

struct Texture2DReference
{
    InstanceID instanceID = 0;
    static const char* GetTypeString() { return "PPtr<Texture2D>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(instanceID); }
    bool operator==(const Texture2DReference&) const = default;
};

struct SubstanceValue
{
    float scalar[4] = {0, 0, 0, 0};
    Texture2DReference texture;
    CoreString stringvalue{kMemSubstance};

    static const char* GetTypeString() { return "SubstanceValue"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct SubstanceEnumItem
{
    int32_t value = 0;
    CoreString text{kMemSubstance};

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// An ascending set of uids, stored as a "set" of "unsigned int".
struct SubstanceUIDSet : dynamic_array<uint32_t>
{
    SubstanceUIDSet() : dynamic_array<uint32_t>(kMemSubstance) {}
    bool Contains(uint32_t uid) const;
    void Insert(uint32_t uid);
    // Sorts and drops repeats (after a read of outside data).
    void Normalize();
};
template <> struct SerializeTraits<SubstanceUIDSet>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kArray;
    static const char* GetTypeString() { return "set"; }
    typedef uint32_t value_type;
};

// Kinds of values as the kit sees them.
enum : int32_t
{
    kSubstanceFloat1 = 0,
    kSubstanceFloat4 = 3,
    kSubstanceInt1 = 4,
    kSubstanceImage = 5,
    kSubstanceString = 6,
    kSubstanceUnsupported = 7,
    kSubstanceInt2 = 8,
    kSubstanceInt4 = 10,
};
// Components of a value by internal type; -1 for kinds that are not numeric.
int32_t SubstanceComponentCount(int32_t internalType);
bool IsSubstanceIntegerType(int32_t internalType);

struct SubstanceInput
{
    CoreString name{kMemSubstance};
    CoreString label{kMemSubstance};
    CoreString group{kMemSubstance};
    CoreString visibleIf{kMemSubstance};
    int32_t type = 1; // 7 enumeration, 8 texture, 9 string, others numeric
    SubstanceValue value;
    int32_t internalType = 0;
    uint32_t internalIndex = 0;
    uint32_t internalIdentifier = 0;
    uint32_t linkedIdentifier = 0;     // not stored
    std::vector<uint8_t> stringBuffer; // the bytes last handed to the kit (not stored)
    std::vector<CoreString> componentLabels;
    float minimum = -3.40282347e38f;
    float maximum = 3.40282347e38f;
    float step = 0;
    std::vector<SubstanceEnumItem> enumValues;
    uint32_t flags = kInputDirty;
    SubstanceUIDSet alteredTexturesUID;

    static const char* GetTypeString() { return "SubstanceInput"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    bool IsBuiltinFixedInput() const { return name == "$outputsize" || name == "$randomseed"; }
    // Enumerations snap to an item; integer kinds round; clamped kinds keep
    // to [minimum, maximum].
    void ClampValue(SubstanceValue& v) const;
};

// ---------------------------------------------------------------- outputs

// Texture formats an output uploads as, from its stored format.
int32_t SubstanceUploadFormat(int32_t format);

struct TextureOutputRecord
{
    InstanceID texture = 0;
    int32_t type = 0;
    uint32_t textureFlags = 0; // in the texture's copy: 0x2 device texture created, 0x4 rebind pending
    int32_t alphaSource = 0;
    uint32_t selectedUID = 0;
    int32_t uploadFormat = 0;
    int32_t format = 0;
    bool alphaSourceIsGrayscale = true;
    bool alphaSourceIsInverted = false;
    int32_t mipmaps = 0;
    uint64_t substanceTextureUID = 0; // low: linked uid, high: graph uid
    uint64_t alphaSourceUID = 0;
    int32_t uploadState = 0; // 0 nothing, 1 placeholder, 3 baked, 4 generated
    bool hasContent = false;
    int32_t usage = 0;

    uint32_t GraphUID() const { return uint32_t(substanceTextureUID >> 32); }
    uint32_t LinkedUID() const { return uint32_t(substanceTextureUID); }
    void SetLinkedUID(uint32_t uid) { substanceTextureUID = (substanceTextureUID & ~0xFFFFFFFFull) | uid; }
    uint32_t AlphaGraphUID() const { return uint32_t(alphaSourceUID >> 32); }
    uint32_t AlphaLinkedUID() const { return uint32_t(alphaSourceUID); }
    void SetAlphaLinkedUID(uint32_t uid) { alphaSourceUID = (alphaSourceUID & ~0xFFFFFFFFull) | uid; }
};

// An image input: the source texture and the pixels handed to the kit.
struct ImageInputRecord
{
    InstanceID texture = 0;
    std::vector<uint8_t> pixels; // RGBA8 rows of the source, bottom row first
    int32_t width = 0;
    int32_t height = 0;
};

// ---------------------------------------------------------------- material data

struct LinkedSubstance;
struct SubstancePackageData;

// The generation state of one material. The material embeds one; every
// request travels as a copy owned by the command that carries it.
struct ProceduralMaterialData
{
    ProceduralMaterialData() = default;
    ProceduralMaterialData(const ProceduralMaterialData& other) { *this = other; }
    ProceduralMaterialData& operator=(const ProceduralMaterialData& other);
    ~ProceduralMaterialData();

    // Drops the counted references (linked binary, package data).
    void ReleaseLinked();
    void SetPackage(SubstancePackageData* package);

    InstanceID materialID = 0;
    LinkedSubstance* linked = nullptr;
    SubstancePackageData* package = nullptr;
    CoreString prototypeName{kMemSubstance};
    uint32_t flags = 0;
    std::vector<SubstanceInput> inputs;
    std::vector<ImageInputRecord> imageInputs;
    std::vector<TextureOutputRecord> outputs;
    Hash128 hash;
    int32_t loadingBehavior = kProcLoadGenerate;
};
