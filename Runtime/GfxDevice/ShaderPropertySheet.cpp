/*
 * Stores shader properties of several kinds in one compact sheet that can be hashed, copied whole
 * and written as a flat image. Names and descriptors are parallel arrays grouped by kind, with
 * m_Starts marking where each group begins; a descriptor packs a byte offset into the shared value
 * buffer, an array size and flag bits. Setters find or add an entry, then overwrite its bytes.
 * Adding shifts the indices of later entries but appends the value, so byte offsets stay good
 * while indices don't. The setters leave both hashes alone, so ComputeHash has to run after a
 * batch of changes.
 */
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

// Sections: colour space, construction, lookups, adding and setting,
// textures, whole sheet, flat image.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/hash/XXHash.h"
#include "engine/core/log/LogReport.h"

namespace
{
// Null until a query is installed; the colour space then reads as -1.
int (*s_ColorSpaceQuery)() = nullptr;

const char* DimensionName(int32_t dimension)
{
    static const char* const kNames[] = {"NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray"};
    return dimension >= 0 && dimension < 7 ? kNames[dimension] : "NONE";
}

// Any answer other than 1, including the -1 given with no query, leaves gamma-flagged values
// unconverted in both directions.
bool LinearSpace()
{
    return QueryShaderColorSpace() == 1;
}

// The decode vector of a plain (usage mode 0) texture: no HDR decoding.
const float kDefaultDecode[4] = {1.0f, 1.0f, 0.0f, 0.0f};
const float kUnitTexelSize[4] = {1.0f, 1.0f, 1.0f, 1.0f};
// Scale 1, 1 in the first two components, offset 0, 0 in the last two.
const float kIdentityST[4] = {1.0f, 1.0f, 0.0f, 0.0f};
} // namespace

// ---------------------------------------------------------------- colour space

void SetShaderColorSpaceQuery(int (*query)())
{
    s_ColorSpaceQuery = query;
}

int QueryShaderColorSpace()
{
    return s_ColorSpaceQuery ? s_ColorSpaceQuery() : -1;
}

// Follows the sRGB curve up to 1 and a plain 1/2.2 power above it, so values over 1 are not
// clamped: 0.002 gives about 0.0258 on the linear segment, 0.5 about 0.735, and 4 about 1.88.
// Negative input gives 0.
float LinearToGammaSpace(float v)
{
    if (v <= 0.0f)
        return 0.0f;
    if (v <= 0.0031308f)
        return v * 12.92f;
    if (v < 1.0f)
        return 1.055f * std::pow(v, 0.4166667f) - 0.055f;
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 0.45454547f);
}

// ---------------------------------------------------------------- construction

ShaderPropertySheet::ShaderPropertySheet(MemoryLabel label)
    : ThreadSharedObject(label), m_Names(label), m_Descriptors(label), m_Values(label)
{
}

ShaderPropertySheet::ShaderPropertySheet(const ShaderPropertySheet& source, MemoryLabel label)
    : ShaderPropertySheet(label)
{
    CopyFrom(source);
}

ShaderPropertySheet::~ShaderPropertySheet() = default;

// Bytes of one array element of the kind; 0 for a kind out of range.
int32_t ShaderPropertySheet::KindSize(Kind kind)
{
    static const int32_t kSizes[kKindCount] = {4, 16, 64, 32, 4};
    return kind >= 0 && kind < kKindCount ? kSizes[kind] : 0;
}

// ---------------------------------------------------------------- lookups

int32_t ShaderPropertySheet::FindPropertyIndex(FastPropertyName name, Kind kind) const
{
    if (kind < 0 || kind >= kKindCount)
        return -1;
    // Scans just the kind's own group, so one name may exist under several kinds. New entries go
    // to the end of their group, so among duplicates made with kFlagAlwaysAdd the oldest is found.
    for (int32_t i = m_Starts[kind]; i < m_Starts[kind + 1]; ++i)
        if (m_Names[size_t(i)] == name.index)
            return i;
    return -1;
}

// Returns a byte offset into the values, not an entry index. The offset survives later additions,
// which is why the texture methods pass it around instead of an index.
int32_t ShaderPropertySheet::FindTextureProperty(FastPropertyName name) const
{
    const int32_t i = FindPropertyIndex(name, kTexture);
    return i < 0 ? -1 : int32_t(m_Descriptors[size_t(i)] & kOffsetMask);
}

bool ShaderPropertySheet::HasProperty(FastPropertyName name) const
{
    for (size_t i = 0; i < m_Names.size(); ++i)
        if (m_Names[i] == name.index)
            return true;
    return false;
}

FastPropertyName ShaderPropertySheet::GetNameAt(int32_t index) const
{
    FastPropertyName n;
    n.index = m_Names[size_t(index)];
    return n;
}

float ShaderPropertySheet::GetFloatAt(int32_t index) const
{
    float v;
    std::memcpy(&v, GetValueBytesAt(index), sizeof v);
    // A gamma-flagged value is stored linear when set in linear space; converting back gives the
    // caller the colour as it was set.
    if ((GetDescriptorAt(index) & kGammaBit) && LinearSpace())
        v = LinearToGammaSpace(v);
    return v;
}

void ShaderPropertySheet::GetVectorAt(int32_t index, float out[4]) const
{
    std::memcpy(out, GetValueBytesAt(index), 16);
    // Only the first three components are colour; the fourth is stored and returned as it is.
    if ((GetDescriptorAt(index) & kGammaBit) && LinearSpace())
        for (int c = 0; c < 3; ++c)
            out[c] = LinearToGammaSpace(out[c]);
}

// Gives the stored values in place, without the gamma conversion GetFloatAt and GetVectorAt apply.
// The pointer reaches into the value buffer, so don't hold it across a call that may add a
// property. When null is returned, count is left unwritten.
const float* ShaderPropertySheet::GetValues(FastPropertyName name, Kind kind, int32_t* count) const
{
    if (kind != kFloat && kind != kVector && kind != kMatrix)
        return nullptr;
    const int32_t i = FindPropertyIndex(name, kind);
    if (i < 0)
        return nullptr;
    if (count)
        *count = GetArraySizeAt(i);
    // Offsets are multiples of four and the buffer is aligned: the bytes are floats.
    return reinterpret_cast<const float*>(GetValueBytesAt(i));
}

const ShaderTextureValue* ShaderPropertySheet::GetTextureValueAtOffset(int32_t offset) const
{
    // A negative offset is accepted so that the result of FindTextureProperty can be passed
    // straight in, with -1 turning into null.
    if (offset < 0 || size_t(offset) + sizeof(ShaderTextureValue) > m_Values.size())
        return nullptr;
    return reinterpret_cast<const ShaderTextureValue*>(m_Values.data() + offset);
}

bool ShaderPropertySheet::GetTexture(FastPropertyName name, TextureID* texture, int32_t* dimension) const
{
    const ShaderTextureValue* v = GetTextureValueAtOffset(FindTextureProperty(name));
    if (!v)
        return false;
    if (texture)
        texture->m_ID = v->textureID;
    if (dimension)
        *dimension = v->textureDimension;
    return true;
}

namespace
{
// Stored with release and loaded with acquire, so a thread that sees the lookup also sees
// everything written before it was installed.
std::atomic<DefaultTextureLookup> s_DefaultTextureLookup{nullptr};
}

void SetDefaultTextureLookup(DefaultTextureLookup lookup)
{
    s_DefaultTextureLookup.store(lookup, std::memory_order_release);
}

namespace
{
std::atomic<DimensionDefaultTextureLookup> s_DimensionDefaultLookup{nullptr};
} // namespace

void SetDimensionDefaultTextureLookup(DimensionDefaultTextureLookup lookup)
{
    s_DimensionDefaultLookup.store(lookup, std::memory_order_release);
}

TextureID GetDimensionDefaultTexture(int32_t dimension)
{
    const DimensionDefaultTextureLookup lookup = s_DimensionDefaultLookup.load(std::memory_order_acquire);
    return lookup ? lookup(dimension) : TextureID();
}

// Like GetTexture, but an entry without a texture is answered with its named default. The sheet
// itself isn't changed: the substitution is made afresh on each call.
bool ShaderPropertySheet::GetTextureForDrawing(FastPropertyName name, TextureID* texture, int32_t* dimension) const
{
    const ShaderTextureValue* v = GetTextureValueAtOffset(FindTextureProperty(name));
    if (!v)
        return false;
    // With no lookup installed, or one that returns false, control falls through and the caller
    // gets true with texture ID 0.
    if (v->textureID == 0 && v->defaultTextureName != -1)
        if (DefaultTextureLookup lookup = s_DefaultTextureLookup.load(std::memory_order_acquire))
        {
            TextureID fallback;
            int32_t fallbackDimension = 0;
            if (lookup(v->defaultTextureName, &fallback, &fallbackDimension))
            {
                if (texture)
                    *texture = fallback;
                if (dimension)
                    *dimension = fallbackDimension;
                return true;
            }
        }
    if (texture)
        texture->m_ID = v->textureID;
    if (dimension)
        *dimension = v->textureDimension;
    return true;
}

// ---------------------------------------------------------------- adding and setting

int32_t ShaderPropertySheet::AddNewProperty(FastPropertyName name, Kind kind, int32_t arraySize)
{
    // The size is clamped silently here; SetArray and ReserveArrayProperty warn about an oversized
    // count before they call.
    if (arraySize < 1)
        arraySize = 1;
    if (arraySize > kMaxArraySize)
        arraySize = kMaxArraySize;
    // The entry goes to the end of its kind's group, and every group after it moves up by one.
    // With starts 0, 2, 3, 3, 3, 3, adding to kind 0 inserts at 2 and leaves 0, 3, 4, 4, 4, 4.
    const int32_t at = m_Starts[kind + 1];
    for (int k = kind + 1; k <= kKindCount; ++k)
        ++m_Starts[k];
    // Must be read before the resize below: the old end of the buffer is where the new value
    // begins.
    const uint32_t offset = uint32_t(m_Values.size());
    m_Names.insert(m_Names.begin() + at, name.index);
    m_Descriptors.insert(m_Descriptors.begin() + at, offset | (uint32_t(arraySize) << kArraySizeShift));
    // The new bytes are uninitialized, so the caller has to write them before anything reads or
    // hashes them.
    m_Values.resize_uninitialized(m_Values.size() + size_t(KindSize(kind)) * size_t(arraySize));
    return at;
}

// An entry that is found keeps the array size it was created with; arraySize counts only when one
// is added. kFlagAlwaysAdd skips the search and can therefore create duplicates.
int32_t ShaderPropertySheet::GetOrAddProperty(FastPropertyName name, Kind kind, int32_t arraySize, uint32_t flags)
{
    const int32_t found = (flags & kFlagAlwaysAdd) ? -1 : FindPropertyIndex(name, kind);
    return found >= 0 ? found : AddNewProperty(name, kind, arraySize);
}

void ShaderPropertySheet::SetFloat(FastPropertyName name, float value, uint32_t flags)
{
    const int32_t i = GetOrAddProperty(name, kFloat, 1, flags);
    // The bit is only ever added here, so once a property has been set as a gamma colour, later
    // calls without the flag are converted too.
    if (flags & kFlagGammaColor)
        m_Descriptors[size_t(i)] |= kGammaBit;
    if ((m_Descriptors[size_t(i)] & kGammaBit) && LinearSpace())
        value = GammaToLinearSpace(value);
    std::memcpy(ValueBytesAt(i), &value, sizeof value);
}

void ShaderPropertySheet::SetVector(FastPropertyName name, const float value[4], uint32_t flags)
{
    const int32_t i = GetOrAddProperty(name, kVector, 1, flags);
    if (flags & kFlagGammaColor)
        m_Descriptors[size_t(i)] |= kGammaBit;
    float v[4] = {value[0], value[1], value[2], value[3]};
    // The alpha component is not converted, matching GetVectorAt.
    if ((m_Descriptors[size_t(i)] & kGammaBit) && LinearSpace())
        for (int c = 0; c < 3; ++c)
            v[c] = GammaToLinearSpace(v[c]);
    std::memcpy(ValueBytesAt(i), v, 16);
}

// Changes one component and keeps the other three, taken from the stored vector or, when the
// property is new, from defaultValue. A component outside 0 to 3 is ignored.
void ShaderPropertySheet::SetVectorComponent(FastPropertyName name, int component, const float defaultValue[4],
                                             uint32_t flags, float value)
{
    if (component < 0 || component > 3)
        return;
    float v[4];
    const int32_t existing = FindPropertyIndex(name, kVector);
    // These bytes are already in storage form. Reading them through GetVectorAt would convert them
    // to gamma, and they would then be written back unconverted.
    if (existing >= 0)
        std::memcpy(v, GetValueBytesAt(existing), 16);
    else
    {
        // The default arrives as the caller's colour, so for a gamma property it needs the same
        // conversion SetVector would give it.
        std::memcpy(v, defaultValue, 16);
        if ((flags & kFlagGammaColor) && LinearSpace())
            for (int c = 0; c < 3; ++c)
                v[c] = GammaToLinearSpace(v[c]);
    }
    const int32_t i = existing >= 0 ? existing : GetOrAddProperty(name, kVector, 1, flags);
    if (flags & kFlagGammaColor)
        m_Descriptors[size_t(i)] |= kGammaBit;
    // Tests the descriptor and not just the flags, so an entry marked as gamma by an earlier call
    // still converts the new component. Component 3 is alpha and stays as given.
    if (component < 3 && (m_Descriptors[size_t(i)] & kGammaBit) && LinearSpace())
        value = GammaToLinearSpace(value);
    v[component] = value;
    std::memcpy(ValueBytesAt(i), v, 16);
}

void ShaderPropertySheet::SetMatrix(FastPropertyName name, const float value[16], uint32_t flags)
{
    const int32_t i = GetOrAddProperty(name, kMatrix, 1, flags);
    std::memcpy(ValueBytesAt(i), value, 64);
}

void ShaderPropertySheet::SetBuffer(FastPropertyName name, uint32_t handle, uint32_t flags)
{
    const int32_t i = GetOrAddProperty(name, kBuffer, 1, flags);
    std::memcpy(ValueBytesAt(i), &handle, sizeof handle);
}

// Returns the entry's index, or -1 for an empty count or a bad kind. Values are copied as given,
// with no gamma conversion.
int32_t ShaderPropertySheet::SetArray(FastPropertyName name, Kind kind, const float* values, int32_t count)
{
    if (count <= 0 || kind < 0 || kind >= kKindCount)
        return -1;
    char message[256];
    if (count > kMaxArraySize)
    {
        std::snprintf(message, sizeof message, "Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).",
                      name.GetName(), count, kMaxArraySize);
        WarningString(message);
        count = kMaxArraySize;
    }
    const int32_t i = GetOrAddProperty(name, kind, count, 0);
    // The first size is final, because the next value in the buffer starts right behind this one.
    // An array created with 4 elements and then set with 10 takes the first 4 and warns.
    const int32_t stored = GetArraySizeAt(i);
    if (stored < count)
    {
        std::snprintf(message, sizeof message,
                      "Property (%s) exceeds previous array size (%d vs %d). Cap to previous size.", name.GetName(),
                      count, stored);
        WarningString(message);
        count = stored;
    }
    // Covers just the elements passed: setting 2 elements of a 4-element array leaves the last two
    // as they were.
    const size_t bytes = size_t(KindSize(kind)) * size_t(count);
    // Null values mean zero-fill, which gives the elements a defined content without a source
    // array.
    if (values)
        std::memcpy(ValueBytesAt(i), values, bytes);
    else
        std::memset(ValueBytesAt(i), 0, bytes);
    return i;
}

void ShaderPropertySheet::ReserveArrayProperty(FastPropertyName name, Kind kind, int32_t count)
{
    // An existing entry is left alone, whatever its size. For a new one this fixes the size that
    // later SetArray calls are capped to, and its bytes stay unwritten until such a call.
    if (count <= 0 || kind < 0 || kind >= kKindCount || FindPropertyIndex(name, kind) >= 0)
        return;
    if (count > kMaxArraySize)
    {
        char message[256];
        std::snprintf(message, sizeof message, "Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).",
                      name.GetName(), count, kMaxArraySize);
        WarningString(message);
        count = kMaxArraySize;
    }
    AddNewProperty(name, kind, count);
}

// ---------------------------------------------------------------- textures

void ShaderPropertySheet::SetTexturePropertyChecked(ShaderTextureValue& value, TextureID texture, int32_t dimension,
                                                    int32_t extra, FastPropertyName name)
{
    // The texture is stored before the check, so a dimension mismatch is reported but the
    // assignment still stands.
    value.textureID = texture.m_ID;
    value.textureDimension = dimension;
    // Clearing (no texture and dimension 0) is exempt from the check, and a declared dimension of
    // 1, "any", accepts everything.
    if ((texture.IsValid() || dimension != 0) && value.declaredDimension != 1 && value.declaredDimension != dimension)
    {
        char message[256];
        std::snprintf(message, sizeof message,
                      "Error assigning %s texture to %s texture property '%s': Dimensions must match",
                      DimensionName(dimension), DimensionName(value.declaredDimension), name.GetName());
        ErrorString(message);
    }
    value.extra = extra;
}

// Sets the texture alone: a new entry gets no companion vectors here, and an existing entry's
// companions keep their values.
void ShaderPropertySheet::SetTexture(FastPropertyName name, TextureID texture, int32_t dimension, int32_t extra)
{
    int32_t offset = FindTextureProperty(name);
    if (offset < 0)
    {
        const int32_t i = AddNewProperty(name, kTexture, 1);
        offset = int32_t(m_Descriptors[size_t(i)] & kOffsetMask);
        // The added bytes are uninitialized, and the check below reads the declared dimension from
        // them, so the whole record is written first.
        TextureValueAt(offset) = ShaderTextureValue{0, 0, 1, 0, -1, -1, -1, -1};
    }
    SetTexturePropertyChecked(TextureValueAt(offset), texture, dimension, extra, name);
}

int32_t ShaderPropertySheet::GetOrAddCompanionVector(FastPropertyName textureName, FastPropertyName& cached,
                                                     const char* suffix)
{
    // The composed name is kept in the caller's name record, so it is built once per record:
    // "_MainTex" with "_ST" gives "_MainTex_ST".
    if (cached.index == -1)
    {
        char composed[256];
        std::snprintf(composed, sizeof composed, "%s%s", textureName.GetName(), suffix);
        cached.Init(composed);
    }
    const int32_t i = GetOrAddProperty(cached, kVector, 1, 0);
    m_Descriptors[size_t(i)] |= kCompanionBit;
    // Counted from the start of the vector group, because adding an entry of an earlier kind
    // shifts the whole group. Index 5 with vectors starting at 3 gives 2; after such an addition
    // the entry is at 6, the start at 4, and the result is still 2.
    return i - m_Starts[kVector];
}

// which: 0 "_ST", 1 "_TexelSize", 2 "_HDR".
void ShaderPropertySheet::SetCompanion(int32_t offset, ShaderTexturePropertyName& name, int which, const float value[4])
{
    // The texture value remembers where each companion sits, so the search by name happens only
    // while the stored index is negative.
    int32_t cachedIndex = which == 0   ? TextureValueAt(offset).stIndex
                          : which == 1 ? TextureValueAt(offset).texelSizeIndex
                                       : TextureValueAt(offset).hdrIndex;
    if (cachedIndex < 0)
    {
        static const char* const kSuffixes[] = {"_ST", "_TexelSize", "_HDR"};
        FastPropertyName& cached = which == 0 ? name.st : which == 1 ? name.texelSize : name.hdr;
        // This can grow the value buffer and move its storage, so a reference to the texture value
        // is taken only afterwards, from the offset.
        cachedIndex = GetOrAddCompanionVector(name.name, cached, kSuffixes[which]);
        // Adding a vector never moves the texture's bytes (values only append).
        ShaderTextureValue& v = TextureValueAt(offset);
        (which == 0 ? v.stIndex : which == 1 ? v.texelSizeIndex : v.hdrIndex) = cachedIndex;
    }
    // Written directly and not through SetVector, so companions never go through a gamma
    // conversion.
    std::memcpy(ValueBytesAt(m_Starts[kVector] + cachedIndex), value, 16);
}

// Adds without searching, so the caller must know the name has no texture entry yet;
// GetOrAddTextureProperty makes that check. All three companions are created at once with neutral
// values.
int32_t ShaderPropertySheet::AddTextureProperty(ShaderTexturePropertyName& name, int32_t declaredDimension,
                                                const char* defaultTextureName)
{
    const int32_t i = AddNewProperty(name.name, kTexture, 1);
    const int32_t offset = int32_t(m_Descriptors[size_t(i)] & kOffsetMask);
    ShaderTextureValue v{0, 0, 1, 0, -1, -1, -1, -1};
    v.declaredDimension = declaredDimension;
    // Without a name the field stays -1, and GetTextureForDrawing then makes no substitution.
    if (defaultTextureName)
        v.defaultTextureName = FastPropertyName(defaultTextureName).index;
    TextureValueAt(offset) = v;
    SetCompanion(offset, name, 0, kIdentityST);
    SetCompanion(offset, name, 1, kUnitTexelSize);
    SetCompanion(offset, name, 2, kDefaultDecode);
    return offset;
}

int32_t ShaderPropertySheet::GetOrAddTextureProperty(ShaderTexturePropertyName& name)
{
    const int32_t offset = FindTextureProperty(name.name);
    return offset >= 0 ? offset : AddTextureProperty(name);
}

// Sets a 2D texture with its texel size and resets the decode vector. The scale and offset are not
// touched, so they carry over from one texture to the next.
void ShaderPropertySheet::SetTextureById(ShaderTexturePropertyName& name, TextureID texture, float width, float height,
                                         float texelWidth, float texelHeight)
{
    const int32_t offset = GetOrAddTextureProperty(name);
    if (texture.IsValid())
    {
        SetTexturePropertyChecked(TextureValueAt(offset), texture, kTexDim2D, 0, name.name);
        const float texel[4] = {texelWidth, texelHeight, width, height};
        SetCompanion(offset, name, 1, texel);
    }
    else
    {
        // Storing dimension 0 along with the empty ID marks this as clearing, which the dimension
        // check lets pass.
        SetTexturePropertyChecked(TextureValueAt(offset), TextureID(), 0, 0, name.name);
        SetCompanion(offset, name, 1, kUnitTexelSize);
    }
    SetCompanion(offset, name, 2, kDefaultDecode);
}

void ShaderPropertySheet::SetTextureWithCompanions(ShaderTexturePropertyName& name, TextureID texture,
                                                   int32_t dimension, int32_t extra, const float texelSize[4],
                                                   const float hdr[4])
{
    const int32_t offset = GetOrAddTextureProperty(name);
    // A nonzero dimension counts as a texture even when the ID is empty. With neither, the
    // caller's texelSize is ignored in favour of the unit one, while hdr is still stored.
    if (texture.IsValid() || dimension != 0)
    {
        SetTexturePropertyChecked(TextureValueAt(offset), texture, dimension, extra, name.name);
        SetCompanion(offset, name, 1, texelSize);
    }
    else
    {
        SetTexturePropertyChecked(TextureValueAt(offset), TextureID(), 0, 0, name.name);
        SetCompanion(offset, name, 1, kUnitTexelSize);
    }
    SetCompanion(offset, name, 2, hdr);
}

void ShaderPropertySheet::SetTextureScaleOffset(ShaderTexturePropertyName& name, const float scale[2],
                                                const float offset[2])
{
    const int32_t at = GetOrAddTextureProperty(name);
    float st[4] = {scale[0], scale[1], offset[0], offset[1]};
    // Snap values within rounding of the identity so sheets that mean the
    // same thing hash the same.
    if (std::fabs(st[0] - 1.0f) <= 1e-6f && std::fabs(st[1] - 1.0f) <= 1e-6f)
        st[0] = st[1] = 1.0f;
    // Scale and offset are each snapped as a pair, only if both members are close: a scale of
    // 1.0000005, 2 is stored unchanged.
    if (std::fabs(st[2]) <= 1e-6f && std::fabs(st[3]) <= 1e-6f)
        st[2] = st[3] = 0.0f;
    SetCompanion(at, name, 0, st);
}

// Copies the texture record and, by name, the companion vectors it refers to. Returns false and
// changes nothing when the source has no such texture.
bool ShaderPropertySheet::CopyTexturePropertyFrom(FastPropertyName name, const ShaderPropertySheet& source)
{
    const ShaderTextureValue* from = source.GetTextureValueAtOffset(source.FindTextureProperty(name));
    if (!from)
        return false;
    // Read everything first: the source may be this sheet.
    const ShaderTextureValue copied = *from;
    ShaderTexturePropertyName record(name);
    const int32_t offset = GetOrAddTextureProperty(record);
    ShaderTextureValue& to = TextureValueAt(offset);
    to.textureID = copied.textureID;
    to.textureDimension = copied.textureDimension;
    to.declaredDimension = copied.declaredDimension;
    to.extra = copied.extra;
    to.defaultTextureName = copied.defaultTextureName;
    // The copied indices count within the source's vector group and may mean other vectors here.
    // With -1, the next SetCompanion finds the right entry by name.
    to.stIndex = to.texelSizeIndex = to.hdrIndex = -1;
    const int32_t sourceVectors = source.GetKindStart(kVector);
    const int32_t sourceVectorEnd = source.GetKindEnd(kVector);
    // The reference above isn't used past this point, since copying a vector may add one and move
    // the value buffer.
    for (const int32_t relative : {copied.stIndex, copied.texelSizeIndex, copied.hdrIndex})
        if (relative >= 0 && sourceVectors + relative < sourceVectorEnd)
            CopyVectorEntryFrom(source, sourceVectors + relative);
    return true;
}

// Only the ID is reset. Dimension, companions and default name remain, so drawing falls back to
// the named default where there is one.
void ShaderPropertySheet::ClearTextureReferences(TextureID texture)
{
    for (int32_t i = m_Starts[kTexture]; i < m_Starts[kTexture + 1]; ++i)
    {
        ShaderTextureValue& v = TextureValueAt(int32_t(m_Descriptors[size_t(i)] & kOffsetMask));
        if (v.textureID == texture.m_ID)
            v.textureID = 0;
    }
}

// ---------------------------------------------------------------- whole sheet

void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& source)
{
    // Copying onto itself would have each array assign from its own storage.
    if (&source == this)
        return;
    // Descriptors hold offsets, not pointers, so the arrays can be taken over as they are. The
    // hashes come along and are as current as the source's were.
    std::memcpy(m_Starts, source.m_Starts, sizeof m_Starts);
    m_Names.assign(source.m_Names.begin(), source.m_Names.end());
    m_Descriptors.assign(source.m_Descriptors.begin(), source.m_Descriptors.end());
    m_Values.assign(source.m_Values.begin(), source.m_Values.end());
    m_Hash = source.m_Hash;
    m_LayoutHash = source.m_LayoutHash;
}

void ShaderPropertySheet::Clear(bool keepMemory)
{
    std::memset(m_Starts, 0, sizeof m_Starts);
    m_Hash = m_LayoutHash = 0;
    // Keeping the memory suits a sheet that is refilled soon; only the sizes drop to 0.
    if (keepMemory)
    {
        m_Names.resize_uninitialized(0);
        m_Descriptors.resize_uninitialized(0);
        m_Values.resize_uninitialized(0);
    }
    else
    {
        m_Names.clear_dealloc();
        m_Descriptors.clear_dealloc();
        m_Values.clear_dealloc();
    }
}

void ShaderPropertySheet::ReserveProperties(size_t count)
{
    m_Names.reserve(count);
    m_Descriptors.reserve(count);
}

void ShaderPropertySheet::ReserveValueBytes(size_t bytes)
{
    m_Values.reserve(bytes);
}

// sourceIndex is an entry index in the source, not one relative to its vector group.
void ShaderPropertySheet::CopyVectorEntryFrom(const ShaderPropertySheet& source, int32_t sourceIndex)
{
    float v[4];
    std::memcpy(v, source.GetValueBytesAt(sourceIndex), 16);
    const FastPropertyName name = source.GetNameAt(sourceIndex);
    // Flags are 0 because the bytes are already in storage form. The gamma bit is added after the
    // write, so a newly added entry doesn't convert them a second time.
    SetVector(name, v, 0);
    const int32_t i = FindPropertyIndex(name, kVector);
    m_Descriptors[size_t(i)] |= source.GetDescriptorAt(sourceIndex) & (kGammaBit | kCompanionBit);
}

// Each hash seeds the next: names, then descriptors, then values. Changing just a value changes
// m_Hash and leaves m_LayoutHash. The arrays are hashed in storage order, so adding the same
// properties in another order normally gives other hashes.
void ShaderPropertySheet::ComputeHash()
{
    if (m_Names.empty())
    {
        m_Hash = m_LayoutHash = 0;
        return;
    }
    uint32_t layout = XXH32(m_Names.data(), m_Names.size() * sizeof(int32_t), kEngineHashSeed);
    layout = XXH32(m_Descriptors.data(), m_Descriptors.size() * sizeof(uint32_t), layout);
    m_LayoutHash = layout;
    m_Hash = XXH32(m_Values.data(), m_Values.size(), layout);
}

// ---------------------------------------------------------------- flat image

void ShaderPropertySheet::WriteFlat(void* buffer) const
{
    // The image is 24 bytes of starts, 4 per name, 4 per descriptor, the value bytes and 8 bytes
    // of hashes. A sheet with one float takes 24 + 4 + 4 + 4 + 8 = 44 bytes, and the buffer must
    // have room for all of it.
    uint8_t* out = static_cast<uint8_t*>(buffer);
    std::memcpy(out, m_Starts, sizeof m_Starts);
    out += sizeof m_Starts;
    // An empty sheet's arrays have no storage: nothing is copied from them.
    if (!m_Names.empty())
        std::memcpy(out, m_Names.data(), m_Names.size() * sizeof(int32_t));
    out += m_Names.size() * sizeof(int32_t);
    if (!m_Descriptors.empty())
        std::memcpy(out, m_Descriptors.data(), m_Descriptors.size() * sizeof(uint32_t));
    out += m_Descriptors.size() * sizeof(uint32_t);
    if (!m_Values.empty())
        std::memcpy(out, m_Values.data(), m_Values.size());
    out += m_Values.size();
    // The hashes are written as last computed, so ComputeHash belongs before this call.
    std::memcpy(out, &m_Hash, 4);
    std::memcpy(out + 4, &m_LayoutHash, 4);
}

// Makes the sheet a view of an image laid out by WriteFlat: the arrays point into the buffer
// instead of copying it, so it must outlive the view. The sheet is cleared first, and a rejected
// image leaves it empty.
bool ShaderPropertySheet::ReadFlatView(void* buffer, size_t size)
{
    Clear(false);
    uint8_t* in = static_cast<uint8_t*>(buffer);
    // Names and descriptors are used in place as 32-bit words, hence the alignment. 32 bytes is
    // the image of an empty sheet: starts and hashes alone.
    if (!in || (reinterpret_cast<uintptr_t>(in) & 3) != 0 || size < 32 || (size & 3) != 0)
        return false;
    int32_t starts[kKindCount + 1];
    std::memcpy(starts, in, sizeof starts);
    if (starts[0] != 0)
        return false;
    // Starting at 0 and never falling, the starts can't be negative, so the last one is a usable
    // entry count.
    for (int k = 0; k < kKindCount; ++k)
        if (starts[k + 1] < starts[k])
            return false;
    const size_t count = size_t(starts[kKindCount]);
    // Dividing keeps a huge count from overflowing 8 * count. A size of 44 allows (44 - 32) / 8 =
    // 1 entry, which leaves 4 value bytes.
    if (count > (size - 32) / 8)
        return false;
    const size_t valueBytes = size - 32 - 8 * count;
    if (valueBytes > kOffsetMask + 1)
        return false;
    int32_t* names = reinterpret_cast<int32_t*>(in + sizeof starts);
    uint32_t* descriptors = reinterpret_cast<uint32_t*>(names + count);
    uint8_t* values = reinterpret_cast<uint8_t*>(descriptors + count);
    // Every entry's value must lie inside the image's value bytes.
    for (int k = 0; k < kKindCount; ++k)
        for (int32_t i = starts[k]; i < starts[k + 1]; ++i)
        {
            const uint32_t d = descriptors[i];
            const size_t elements = (d >> kArraySizeShift) & kArraySizeMask;
            const size_t offset = d & kOffsetMask;
            // For example, a two-element vector at offset 8 needs 8 + 2 * 16 = 40 value bytes.
            if (elements == 0 || (offset & 3) != 0 || offset + elements * size_t(KindSize(Kind(k))) > valueBytes)
                return false;
        }
    // Members are assigned only once every check has passed, so a failure can't leave a half-built
    // view.
    std::memcpy(m_Starts, starts, sizeof starts);
    m_Names.assign_external(names, count, count);
    m_Descriptors.assign_external(descriptors, count, count);
    m_Values.assign_external(values, valueBytes, valueBytes);
    // The hashes are taken from the image and not recomputed.
    std::memcpy(&m_Hash, values + valueBytes, 4);
    std::memcpy(&m_LayoutHash, values + valueBytes + 4, 4);
    return true;
}
