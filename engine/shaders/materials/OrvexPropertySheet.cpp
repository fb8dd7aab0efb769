/*
 * Merges, applies and serializes the texture, float and colour values a material saves, held in
 * three maps keyed by property-name id. AddShaderDefaults and AddMissingFrom fill gaps in the
 * maps, while AssignToSheet goes the other way and writes saved values into a sheet that already
 * has its layout. For storage, TransferMap turns a map into a list of pairs keyed by name and
 * turns such a list back into ids on reading. One template serves the three maps and picks its
 * branch at compile time from the transfer type.
 */
#include "engine/shaders/materials/OrvexPropertySheet.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/shaders/materials/StoredPairMap.h"
#include "engine/shaders/materials/TextureBinding.h"
#include "engine/transfer/AllTransfers.h"

// ---------------------------------------------------------------- combining with sheets

bool OrvexPropertySheet::AddShaderDefaults(const ShaderPropertySheet& defaults)
{
    bool added = false;
    // emplace leaves a saved value alone and reports whether it inserted; |= still evaluates the
    // call once added is true, so no default is skipped.
    for (int32_t i = defaults.GetKindStart(ShaderPropertySheet::kFloat);
         i < defaults.GetKindEnd(ShaderPropertySheet::kFloat); ++i)
        added |= m_Floats.emplace(defaults.GetNameAt(i).index, defaults.GetFloatAt(i)).second;

    for (int32_t i = defaults.GetKindStart(ShaderPropertySheet::kVector);
         i < defaults.GetKindEnd(ShaderPropertySheet::kVector); ++i)
    {
        // Texture companions are derived from the texture entry, not saved.
        if (defaults.GetDescriptorAt(i) & ShaderPropertySheet::kCompanionBit)
            continue;
        const int32_t id = defaults.GetNameAt(i).index;
        // A saved colour wins over the default, and testing first also spares reading the vector.
        if (m_Colors.count(id))
            continue;
        float v[4];
        defaults.GetVectorAt(i, v);
        m_Colors.emplace(id, ColorRGBAf(v[0], v[1], v[2], v[3]));
        added = true;
    }

    // stIndex counts from the first vector of the sheet, not from its first property: with vectors
    // starting at 10, stIndex 2 means entry 12.
    const int32_t firstVector = defaults.GetKindStart(ShaderPropertySheet::kVector);
    for (int32_t i = defaults.GetKindStart(ShaderPropertySheet::kTexture);
         i < defaults.GetKindEnd(ShaderPropertySheet::kTexture); ++i)
    {
        const int32_t id = defaults.GetNameAt(i).index;
        if (m_TexEnvs.count(id))
            continue;
        // Only scale and offset are taken from the defaults. The texture reference keeps instance
        // id 0, and without a usable stIndex the scale stays 1, 1 and the offset 0, 0.
        OrvexTexEnv env;
        const ShaderTextureValue* value =
            defaults.GetTextureValueAtOffset(int32_t(defaults.GetDescriptorAt(i) & ShaderPropertySheet::kOffsetMask));
        if (value && value->stIndex >= 0 &&
            firstVector + value->stIndex < defaults.GetKindEnd(ShaderPropertySheet::kVector))
        {
            float st[4];
            defaults.GetVectorAt(firstVector + value->stIndex, st);
            // The vector packs scale in its first two components and offset in the last two.
            env.m_Scale = Vector2f(st[0], st[1]);
            env.m_Offset = Vector2f(st[2], st[3]);
        }
        m_TexEnvs.emplace(id, env);
        added = true;
    }
    return added;
}

void OrvexPropertySheet::AssignToSheet(ShaderPropertySheet& target) const
{
    for (const auto& [id, value] : m_Floats)
    {
        FastPropertyName name;
        name.index = id;
        // The lookup includes the kind, so a value saved as a float is passed over when the sheet
        // holds that name as a vector.
        if (target.FindPropertyIndex(name, ShaderPropertySheet::kFloat) >= 0)
            target.SetFloat(name, value, 0);
    }
    for (const auto& [id, color] : m_Colors)
    {
        FastPropertyName name;
        name.index = id;
        if (target.FindPropertyIndex(name, ShaderPropertySheet::kVector) >= 0)
        {
            const float v[4] = {color.r, color.g, color.b, color.a};
            target.SetVector(name, v, 0);
        }
    }
    for (const auto& [id, env] : m_TexEnvs)
    {
        FastPropertyName name;
        name.index = id;
        if (target.FindPropertyIndex(name, ShaderPropertySheet::kTexture) < 0)
            continue;
        ShaderTexturePropertyName textureName(name);
        const float scale[2] = {env.m_Scale.x, env.m_Scale.y};
        const float offset[2] = {env.m_Offset.x, env.m_Offset.y};
        // The saved instance id is resolved to a device texture at this moment, and the companion
        // vectors are written along with it.
        SetTextureWithScaleOffset(target, textureName, env.m_Texture.instanceID, scale, offset);
    }
}

void OrvexPropertySheet::AddMissingFrom(const OrvexPropertySheet& other)
{
    // map::insert does nothing for a key already present, which is what keeps this sheet's own
    // values.
    for (const auto& entry : other.m_Floats)
        m_Floats.insert(entry);
    for (const auto& entry : other.m_Colors)
        m_Colors.insert(entry);
    for (const auto& entry : other.m_TexEnvs)
        m_TexEnvs.insert(entry);
}

void OrvexPropertySheet::Clear()
{
    m_TexEnvs.clear();
    m_Floats.clear();
    m_Colors.clear();
}

// ---------------------------------------------------------------- stored form
//
// Maps are stored by property name, not id: ids are handed out per run in
// whatever order names are first met, names are stable. Writing sorts by the
// name's bytes so the same material always gives the same bytes.

namespace
{
// Layouts of version 2 and older kept the key as a record with one string.
struct StoredLegacyName
{
    CoreString name;
    static const char* GetTypeString() { return "FastPropertyName"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(name, "name"); }
};

// Here the key sits one level deeper than in StoredNamedPair: first is a record holding name, not
// the string itself. The field names must match the old layout.
template <typename Value> struct LegacyEntry
{
    StoredLegacyName first;
    Value second{};
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

} // namespace

namespace
{

template <typename Value>
void FillSortedByName(const std::map<int32_t, Value>& source, StoredPairMap<StoredNamedPair<Value>>& out)
{
    // Sorting moves these small records instead of whole values. They point into the source map,
    // which must not change until the copy below is done.
    struct Keyed
    {
        const char* name;
        const Value* value;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(source.size());
    for (const auto& [id, value] : source)
    {
        FastPropertyName name;
        name.index = id;
        keyed.push_back({name.GetName(), &value});
    }
    // strcmp orders by byte value, so "_Zoom" comes before "_alpha" because 'Z' (90) is below 'a'
    // (97).
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed& a, const Keyed& b) { return std::strcmp(a.name, b.name) < 0; });
    out.resize(keyed.size());
    for (size_t i = 0; i < keyed.size(); ++i)
    {
        out[i].first = keyed[i].name;
        out[i].second = *keyed[i].value;
    }
}

template <typename Value> int32_t IdOf(const StoredNamedPair<Value>& e)
{
    // Building the name from its text yields the id valid in this run, whatever id the writer had.
    return FastPropertyName(e.first.c_str()).index;
}
template <typename Value> int32_t IdOf(const LegacyEntry<Value>& e)
{
    return FastPropertyName(e.first.name.c_str()).index;
}

// Of two elements with the same name the first one stays.
template <typename Entry, typename Value>
void InsertAll(const StoredPairMap<Entry>& stored, std::map<int32_t, Value>& target)
{
    // Reading replaces the map as a whole; entries absent from the stored list do not survive.
    target.clear();
    for (const Entry& e : stored)
        target.emplace(IdOf(e), e.second);
}

template <class TransferFunction, typename Value>
void TransferMap(TransferFunction& transfer, std::map<int32_t, Value>& map, const char* name)
{
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        // Remapping touches only texture references and edits them in place, so float and colour
        // maps have nothing to do and no list of names is built.
        if constexpr (std::is_same_v<Value, OrvexTexEnv>)
            for (auto& entry : map)
                transfer.Transfer(entry.second.m_Texture, "m_Texture");
    }
    else if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        // An absent map leaves the entries in memory as they are.
        if (transfer.IsStoredVersionAtMost(2))
        {
            StoredPairMap<LegacyEntry<Value>> stored;
            transfer.Transfer(stored, name);
            // InsertAll clears its target, so calling it for a field that was not found would wipe
            // the values in memory.
            if (transfer.DidReadLastField())
                InsertAll(stored, map);
        }
        else
        {
            StoredPairMap<StoredNamedPair<Value>> stored;
            transfer.Transfer(stored, name);
            if (transfer.DidReadLastField())
                InsertAll(stored, map);
        }
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        StoredPairMap<StoredNamedPair<Value>> stored;
        transfer.Transfer(stored, name);
        // This branch has no test for an absent field: what was read, even an empty list, replaces
        // the map.
        InsertAll(stored, map);
    }
    else
    {
        StoredPairMap<StoredNamedPair<Value>> stored;
        FillSortedByName(map, stored);
        transfer.Transfer(stored, name);
    }
}
} // namespace

template <class TransferFunction> void OrvexPropertySheet::Transfer(TransferFunction& transfer)
{
    // Version 3 has plain strings as keys; TransferMap handles 2 and older through LegacyEntry. A
    // further layout change needs a new number and a branch there.
    transfer.SetVersion(kStoredVersion);
    // Reading and writing share these three calls, so their order is also the order of the stored
    // fields.
    TransferMap(transfer, m_TexEnvs, "m_TexEnvs");
    TransferMap(transfer, m_Floats, "m_Floats");
    TransferMap(transfer, m_Colors, "m_Colors");
}

// The template's body is visible only in this source file, so its instantiations have to be made
// here.
ORVEX_INSTANTIATE_TRANSFER_ROUTINE(OrvexPropertySheet)
