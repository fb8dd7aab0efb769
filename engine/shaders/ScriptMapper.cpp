/*
 * Answers lookups of shaders by name from a table that is stored with the project. The table has
 * two halves: a list ascending by instance id, which is what gets stored, and a list ascending by
 * name bytes, which is derived from it. Find searches the second, so changes made with Add take
 * effect there after RebuildNameToObject. Reading builds a fresh map the same way, and FindShader
 * tries the given name before its legacy alias.
 */
#include "engine/shaders/ScriptMapper.h"

#include <algorithm>

#include "engine/objects/TypeRegistry.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/shaders/SerializedShader.h"
#include "engine/shaders/Shader.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(ScriptMapper, "ScriptMapper", "", kClassID_ScriptMapper, false, true)

namespace
{
struct StoredShaderName
{
    PPtr<Shader> first;
    CoreString second{kMemShader};
    static const char* GetTypeString() { return "pair"; }
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
        transfer.Align();
    }
};

// All of these hide flags make a shader one that a visible one found first
// is never replaced by.
constexpr uint32_t kHiddenShaderFlags = 0x3D;

struct NameMapRecord
{
    NameToObjectMap* map;
    static const char* GetTypeString() { return "NameToObjectMap"; }
    template <class TF> void Transfer(TF& transfer)
    {
        // The map is copied into a list of pairs because the transfer needs a "map" of "pair"
        // records with PPtr keys, which the in-memory entries are not.
        StoredShaderMap<StoredShaderName> stored;
        if constexpr (!TF::kIsReading)
            for (const NameToObjectMap::Entry& e : map->GetEntries())
            {
                StoredShaderName& s = stored.emplace_back();
                s.first = PPtr<Shader>(e.id);
                s.second = e.name;
            }
        transfer.Transfer(stored, "m_ObjectToName");
        if constexpr (TF::kKindID == kTransferKindReferenceRemap)
        {
            // The remapper may have replaced ids: keep its answers.
            NameToObjectMap remapped;
            // Replaced ids may no longer ascend, and two may have become equal; Add puts them in
            // order again and keeps the name of the first.
            for (const StoredShaderName& s : stored)
                remapped.Add(s.first.GetInstanceID(), s.second);
            remapped.RebuildNameToObject();
            *map = std::move(remapped);
        }
        if constexpr (TF::kIsReading)
        {
            // The converting read is the one that may find the field absent; the map then keeps
            // what it had instead of being emptied.
            bool found = true;
            if constexpr (kIsConvertingRead<TF>)
                found = transfer.DidReadLastField();
            if (found)
            {
                *map = NameToObjectMap();
                for (const StoredShaderName& s : stored)
                    map->Add(s.first.GetInstanceID(), s.second);
                map->RebuildNameToObject();
            }
        }
    }
};
} // namespace

void NameToObjectMap::Add(InstanceID id, const CoreString& name)
{
    auto at = std::lower_bound(m_ObjectToName.begin(), m_ObjectToName.end(), id,
                               [](const Entry& e, InstanceID i) { return e.id < i; });
    // One name per shader: the first one given stays.
    if (at != m_ObjectToName.end() && at->id == id)
        return;
    // Inserting at the lower bound keeps the ids ascending, which the binary search above relies
    // on: 5 goes between 3 and 9.
    m_ObjectToName.insert(at, Entry{id, CoreString(name, kMemShader)});
}

void NameToObjectMap::RebuildNameToObject()
{
    m_NameToObject.clear();
    for (const Entry& e : m_ObjectToName)
        m_NameToObject.emplace_back(e.name, e.id);
    std::stable_sort(m_NameToObject.begin(), m_NameToObject.end(),
                     [](const auto& a, const auto& b) { return ShaderNameLess(a.first, b.first); });
}

Shader* NameToObjectMap::Find(const CoreString& name) const
{
    Shader* result = nullptr;
    auto it = std::lower_bound(m_NameToObject.begin(), m_NameToObject.end(), name,
                               [](const auto& p, const CoreString& n) { return ShaderNameLess(p.first, n); });
    // Equal names lie next to each other in map order, so the walk covers each shader of that
    // name. With A visible, B visible and C hidden, B is returned; with C first, A replaces it and
    // B then replaces A.
    for (; it != m_NameToObject.end() && it->first == name; ++it)
    {
        Shader* candidate = dynamic_object_cast<Shader>(PPtrToObject(it->second));
        if (!candidate)
            continue;
        if (result && (candidate->GetHideFlags() & kHiddenShaderFlags) == kHiddenShaderFlags)
            continue;
        result = candidate;
    }
    return result;
}

template <class TF> void ScriptMapper::Transfer(TF& transfer)
{
    Super::Transfer(transfer);
    // Option 2 leaves the map out unless the shaders are to be preloaded.
    if (!(transfer.GetFlags() & 2) || m_PreloadShaders)
    {
        NameMapRecord record{&m_Shaders};
        transfer.Transfer(record, "m_Shaders");
    }
    transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
}
ORVEX_IMPLEMENT_TRANSFERS(ScriptMapper)

Shader* ScriptMapper::FindShader(const CoreString& name) const
{
    if (Shader* s = m_Shaders.Find(name))
        return s;
    // The alias is tried when the name itself gave no loadable shader, even if the table has an
    // entry for it.
    if (const char* current = FindLegacyShaderAlias(name))
        return m_Shaders.Find(CoreString(current, kMemShader));
    return nullptr;
}

void ScriptMapper::AddShader(const Shader& shader)
{
    m_Shaders.Add(shader.GetInstanceID(), shader.GetNameString());
    m_Shaders.RebuildNameToObject();
}

void ScriptMapper::RegisterClass()
{
    if (TypeRegistry::FindByClassID(kClassID_ScriptMapper) == &s_TypeRecord)
        return;
    TypeRegistry::RegisterType({&s_TypeRecord});
}

ScriptMapper* GetScriptMapperPtr()
{
    return dynamic_object_cast<ScriptMapper>(GetGameManager(kManagerScriptMapper));
}
