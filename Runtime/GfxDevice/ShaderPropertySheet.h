#pragma once
// Named shader values that programs read: the defaults of a shader, the built
// properties of a material, per-draw overrides and the global values.
//
// One compact layout: a name array, a descriptor array and one byte buffer of
// values, with the entries of each kind kept together (kind k occupies
// entries [start[k], start[k+1])) so a lookup scans one kind only. Values stay
// at fixed offsets (appends only), so cached offsets and companion indices
// stay valid while a sheet grows. Sheets are shared between threads by
// reference count and copied on write by their owners.
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Color.h" // GammaToLinearSpace
#include "engine/core/threads/ThreadSharedObject.h"

// A texture property's value (32 bytes in the value buffer).
struct ShaderTextureValue
{
    int32_t textureID;          // 0: no texture
    int32_t textureDimension;   // of the bound texture, 0 when none
    int32_t declaredDimension;  // what the shader declared; 1 = any
    int32_t extra;              // the bound texture's extra value
    int32_t defaultTextureName; // builtin texture name id used while no texture is bound, -1 none
    int32_t stIndex;            // "_ST" vector, relative to the first vector; -1 not looked up yet
    int32_t texelSizeIndex;     // "_TexelSize" vector, likewise
    int32_t hdrIndex;           // "_HDR" vector, likewise
};
static_assert(sizeof(ShaderTextureValue) == 32);

// The textures shader properties name as their defaults, by name id
// ("white", "black", "bump" ...): answered by the textures module once it has
// made them (null before, and every lookup fails).
typedef bool (*DefaultTextureLookup)(int32_t nameId, TextureID* texture, int32_t* dimension);
void SetDefaultTextureLookup(DefaultTextureLookup lookup);
// The default texture of a dimension, which a program's texture parameter
// binds when no sheet or builtin slot gives it one: answered by the textures
// module once it has made them (id 0 before, and without a lookup).
typedef TextureID (*DimensionDefaultTextureLookup)(int32_t dimension);
void SetDimensionDefaultTextureLookup(DimensionDefaultTextureLookup lookup);
TextureID GetDimensionDefaultTexture(int32_t dimension);

// A texture property's name with its companions' names cached (-1: derived
// from the property's name and the suffix on first use).
struct ShaderTexturePropertyName
{
    FastPropertyName name;
    FastPropertyName st;
    FastPropertyName texelSize;
    FastPropertyName hdr;
    ShaderTexturePropertyName() = default;
    explicit ShaderTexturePropertyName(FastPropertyName n) : name(n) {}
};

// The project's active colour space: 1 linear, 0 gamma, -1 unknown. The
// player installs the query; gamma-flagged colours convert only when it
// answers 1.
void SetShaderColorSpaceQuery(int (*query)());
int QueryShaderColorSpace();
float LinearToGammaSpace(float v);

class ShaderPropertySheet : public ThreadSharedObject
{
public:
    enum Kind : int32_t
    {
        kFloat = 0,
        kVector = 1,
        kMatrix = 2,
        kTexture = 3,
        kBuffer = 4,
        kKindCount = 5,
    };
    // Setter flags.
    enum
    {
        kFlagGammaColor = 1, // the value is a colour given in gamma space
        kFlagAlwaysAdd = 2,  // skip the lookup: the caller knows the name is new
    };
    static constexpr uint32_t kOffsetMask = 0xFFFFF;
    static constexpr uint32_t kArraySizeShift = 20;
    static constexpr uint32_t kArraySizeMask = 0x3FF;
    static constexpr uint32_t kGammaBit = 1u << 30;
    static constexpr uint32_t kCompanionBit = 1u << 31;
    static constexpr int32_t kMaxArraySize = 1023;

    explicit ShaderPropertySheet(MemoryLabel label = kMemShader);
    ShaderPropertySheet(const ShaderPropertySheet& source, MemoryLabel label);
    ShaderPropertySheet(const ShaderPropertySheet&) = delete;
    ShaderPropertySheet& operator=(const ShaderPropertySheet&) = delete;
    ~ShaderPropertySheet() override;
    virtual bool HasDynamicProperties() const { return false; }

    static int32_t KindSize(Kind kind);

    // ---- lookups
    int32_t FindPropertyIndex(FastPropertyName name, Kind kind) const;
    // The value byte offset of a texture property, or -1.
    int32_t FindTextureProperty(FastPropertyName name) const;
    bool HasProperty(FastPropertyName name) const;
    float GetFloatAt(int32_t index) const;
    void GetVectorAt(int32_t index, float out[4]) const;
    int32_t GetEntryCount() const { return m_Starts[kKindCount]; }
    int32_t GetKindStart(Kind kind) const { return m_Starts[kind]; }
    int32_t GetKindEnd(Kind kind) const { return m_Starts[kind + 1]; }
    FastPropertyName GetNameAt(int32_t index) const;
    uint32_t GetDescriptorAt(int32_t index) const { return m_Descriptors[size_t(index)]; }
    int32_t GetArraySizeAt(int32_t index) const
    {
        return int32_t((m_Descriptors[size_t(index)] >> kArraySizeShift) & kArraySizeMask);
    }
    const uint8_t* GetValueBytesAt(int32_t index) const
    {
        return m_Values.data() + (GetDescriptorAt(index) & kOffsetMask);
    }
    // The value bytes of an entry, for a writer that fills an array in place
    // (the sheet's hash is not updated).
    uint8_t* GetValueBytesForWrite(int32_t index) { return ValueBytesAt(index); }
    // All value bytes, and the bytes at an offset into them (the caller checks the range).
    size_t GetValueByteCount() const { return m_Values.size(); }
    const uint8_t* GetValueBytesAtOffset(uint32_t offset) const { return m_Values.data() + offset; }
    // The floats of a float, vector or matrix property and its element count;
    // null when absent. What programs read.
    const float* GetValues(FastPropertyName name, Kind kind, int32_t* count) const;
    // The texture bound to a texture property (false when absent).
    bool GetTexture(FastPropertyName name, TextureID* texture, int32_t* dimension) const;
    // What draws sample for a texture property: its bound texture, or while
    // none is bound, the default texture its shader declared ("white" ...).
    bool GetTextureForDrawing(FastPropertyName name, TextureID* texture, int32_t* dimension) const;
    const ShaderTextureValue* GetTextureValueAtOffset(int32_t offset) const;

    // ---- adding and setting
    int32_t AddNewProperty(FastPropertyName name, Kind kind, int32_t arraySize);
    int32_t GetOrAddProperty(FastPropertyName name, Kind kind, int32_t arraySize, uint32_t flags);
    void SetFloat(FastPropertyName name, float value, uint32_t flags = 0);
    void SetVector(FastPropertyName name, const float value[4], uint32_t flags = 0);
    void SetVectorComponent(FastPropertyName name, int component, const float defaultValue[4], uint32_t flags,
                            float value);
    void SetMatrix(FastPropertyName name, const float value[16], uint32_t flags = 0);
    void SetBuffer(FastPropertyName name, uint32_t handle, uint32_t flags = 0);
    // `count` elements of the kind from `values` (zeros when null); the entry index or -1.
    int32_t SetArray(FastPropertyName name, Kind kind, const float* values, int32_t count);
    void ReserveArrayProperty(FastPropertyName name, Kind kind, int32_t count);

    // ---- textures
    void SetTexture(FastPropertyName name, TextureID texture, int32_t dimension = kTexDim2D, int32_t extra = 0);
    void SetTextureById(ShaderTexturePropertyName& name, TextureID texture, float width, float height, float texelWidth,
                        float texelHeight);
    void SetTextureScaleOffset(ShaderTexturePropertyName& name, const float scale[2], const float offset[2]);
    int32_t GetOrAddTextureProperty(ShaderTexturePropertyName& name);
    // Binds a texture object's device id with its companions: "_TexelSize" =
    // `texelSize` (texel width, texel height, width, height), "_HDR" = `hdr`.
    // A null texture stores (0, 0, extra 0) and the unit texel size.
    void SetTextureWithCompanions(ShaderTexturePropertyName& name, TextureID texture, int32_t dimension, int32_t extra,
                                  const float texelSize[4], const float hdr[4]);
    // `declaredDimension` and `defaultTextureName` from the shader's property (1 and null: none).
    int32_t AddTextureProperty(ShaderTexturePropertyName& name, int32_t declaredDimension = 1,
                               const char* defaultTextureName = nullptr);
    // Copies a texture property of `source` (binding, both dimensions, extra,
    // default texture name) and each companion vector it has; the copied
    // value's companion indices are dropped, since they are relative to the
    // source's vectors. False and nothing changed when the source lacks it.
    bool CopyTexturePropertyFrom(FastPropertyName name, const ShaderPropertySheet& source);
    // Every texture value with that id becomes id 0 (the texture was destroyed).
    void ClearTextureReferences(TextureID texture);

    // ---- whole sheet
    void CopyFrom(const ShaderPropertySheet& source);
    void Clear(bool keepMemory = false);
    void ReserveProperties(size_t count);
    void ReserveValueBytes(size_t bytes);
    void CopyVectorEntryFrom(const ShaderPropertySheet& source, int32_t sourceIndex);
    void ComputeHash();
    // The flat image the sheet crosses threads in: the six kind starts, the
    // names, the descriptors, the value bytes, then the full and the layout
    // hash, each word 4 bytes.
    size_t GetFlatSize() const { return m_Values.size() + 8 * m_Names.size() + 32; }
    // `buffer` holds GetFlatSize() bytes, 4-byte aligned.
    void WriteFlat(void* buffer) const;
    // Makes this sheet a view of an image (4-byte aligned) without copying or
    // owning it: the image must outlive the view, and the view is read only.
    // An image that does not hold a whole, consistent sheet is refused with
    // false and leaves this sheet empty.
    bool ReadFlatView(void* buffer, size_t size);
    uint32_t GetHash() const { return m_Hash; }
    uint32_t GetLayoutHash() const { return m_LayoutHash; }
    // Asks for what a render node takes from the sheet: the reference count's
    // line, for writing, and the hashes beside it (on the next line only when
    // the sheet starts late in one).
    void PrefetchForNode() const
    {
        __builtin_prefetch(this, 1);
        __builtin_prefetch(&m_LayoutHash);
    }

protected:
    // Writes through the companion vector of a texture; `cached` is the
    // record's cached name, `slot` the value's cached index.
    int32_t GetOrAddCompanionVector(FastPropertyName textureName, FastPropertyName& cached, const char* suffix);
    void SetCompanion(int32_t offset, ShaderTexturePropertyName& name, int which, const float value[4]);
    void SetTexturePropertyChecked(ShaderTextureValue& value, TextureID texture, int32_t dimension, int32_t extra,
                                   FastPropertyName name);
    ShaderTextureValue& TextureValueAt(int32_t offset)
    {
        return *reinterpret_cast<ShaderTextureValue*>(m_Values.data() + offset);
    }
    uint8_t* ValueBytesAt(int32_t index) { return m_Values.data() + (m_Descriptors[size_t(index)] & kOffsetMask); }

    // Beside the reference count: a render node takes a reference and both
    // hashes, which then come in one line.
    uint32_t m_Hash = 0;
    uint32_t m_LayoutHash = 0;
    int32_t m_Starts[kKindCount + 1] = {};
    dynamic_array<int32_t> m_Names;
    dynamic_array<uint32_t> m_Descriptors;
    dynamic_array<uint8_t> m_Values;
};
