/*
 * Keeps the name tables for tags, layers and sorting layers and translates between names, ids and
 * sort values. Reset fills in the defaults, AwakeAfterLoad repairs loaded lists, and the lookups
 * rely on the result: unique sorting ids with id 0 among them. Lookups are linear searches in
 * which the first match wins, and unknown input gives a neutral answer (an empty name, -1 or 0)
 * without an error. GetTagManager creates the manager on first need.
 */
#include "engine/objects/TagManager.h"

#include <cstring>

ORVEX_DEFINE_OBJECT_CLASS(TagManager, "TagManager", "", kClassID_TagManager, false, true)

namespace
{
struct BuiltinTag
{
    uint32_t id;
    const char* name;
};
// Engine code looks these ids up directly (5: the main-camera search).
constexpr BuiltinTag kBuiltinTags[] = {{kUntaggedTag, "Untagged"}, {5, "MainCamera"}};

constexpr const char* kDefaultLayerName = "Default";

// Name lookups test this first. Unnamed layers hold an empty string, so searching for one would
// otherwise return the first unnamed layer as a match.
bool IsEmpty(const char* s)
{
    return s == nullptr || s[0] == 0;
}
} // namespace

TagManager::TagManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_UserTags(kMemTagManager), m_SortingLayers(kMemTagManager)
{
    // The array elements are default-constructed, so their memory label is set here, before any
    // name is assigned.
    for (CoreString& name : m_LayerNames)
        name.set_memory_label(kMemTagManager);
}

void TagManager::Reset()
{
    Super::Reset();
    m_UserTags.clear();
    for (CoreString& name : m_LayerNames)
        name.clear();
    m_LayerNames[0].assign(kDefaultLayerName);
    // Cleared first, because AddSortingLayer refuses an id that is still listed and would keep the
    // old entry.
    m_SortingLayers.clear();
    AddSortingLayer(kDefaultLayerName, 0);
}

void TagManager::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // A unique id listed twice would give one id two values: keep the first.
    for (size_t i = 1; i < m_SortingLayers.size();)
    {
        // The search returns the first holder of the id, so a smaller index means an earlier entry
        // has it. With ids 0, 7, 7, 3 the entry at 2 finds index 1 and is erased; i stays at 2 and
        // tests the 3 that moved up.
        if (FindSortingLayerIndex(m_SortingLayers[i].uniqueID) < static_cast<int32_t>(i))
            m_SortingLayers.erase(m_SortingLayers.begin() + i);
        else
            ++i;
    }
    // Values are measured from the default layer, so it must exist.
    if (FindSortingLayerIndex(0) < 0)
    {
        // The entry's unique id is 0 by default. Put in front of 7 and 3, it gives them the values
        // 1 and 2.
        SortingLayerEntry entry;
        entry.name.assign(kDefaultLayerName);
        m_SortingLayers.insert(m_SortingLayers.begin(), entry);
    }
    // Ids beyond the 16-bit tag field can never be stored on a game object.
    if (m_UserTags.size() > kMaxUserTags)
        m_UserTags.resize_uninitialized(kMaxUserTags);
}

// --- tags ----------------------------------------------------------------------

const char* TagManager::TagToString(uint32_t tag) const
{
    for (const BuiltinTag& b : kBuiltinTags)
        if (b.id == tag)
            return b.name;
    // The lower bound is tested first because the unsigned subtraction would wrap for smaller ids.
    // With two user tags, 10001 reads index 1 and 10002 gives the empty name.
    if (tag >= kFirstUserTag && tag - kFirstUserTag < m_UserTags.size())
        return m_UserTags[tag - kFirstUserTag].c_str();
    return "";
}

int32_t TagManager::StringToTag(const char* name) const
{
    if (IsEmpty(name))
        return -1;
    // Built-in names are compared first, so a stored user tag with the same name is not found by
    // name.
    for (const BuiltinTag& b : kBuiltinTags)
        if (std::strcmp(b.name, name) == 0)
            return static_cast<int32_t>(b.id);
    for (size_t i = 0; i < m_UserTags.size(); ++i)
        if (std::strcmp(m_UserTags[i].c_str(), name) == 0)
            return static_cast<int32_t>(kFirstUserTag + i);
    return -1;
}

int32_t TagManager::AddTag(const char* name)
{
    if (IsEmpty(name))
        return -1;
    // Covers built-in names too: adding "MainCamera" returns 5 and stores nothing.
    int32_t existing = StringToTag(name);
    if (existing >= 0)
        return existing;
    // The limit is 65536 - 10000 = 55536 tags, which makes 65535 the highest id.
    if (m_UserTags.size() >= kMaxUserTags)
        return -1;
    m_UserTags.push_back(CoreString(name, kMemTagManager));
    return static_cast<int32_t>(kFirstUserTag + m_UserTags.size() - 1);
}

// --- layers --------------------------------------------------------------------

const char* TagManager::LayerToName(int32_t layer) const
{
    return layer >= 0 && layer < kLayerCount ? m_LayerNames[layer].c_str() : "";
}

int32_t TagManager::NameToLayer(const char* name) const
{
    if (IsEmpty(name))
        return -1;
    for (int32_t i = 0; i < kLayerCount; ++i)
        if (std::strcmp(m_LayerNames[i].c_str(), name) == 0)
            return i;
    return -1;
}

void TagManager::SetLayerName(int32_t layer, const char* name)
{
    // A layer out of range is ignored; a null name clears the layer's name.
    if (layer >= 0 && layer < kLayerCount)
        m_LayerNames[layer].assign(name ? name : "");
}

// --- sorting layers --------------------------------------------------------------

bool TagManager::AddSortingLayer(const char* name, uint32_t uniqueID)
{
    // Only the id must be unique; names may repeat.
    if (FindSortingLayerIndex(uniqueID) >= 0)
        return false;
    SortingLayerEntry entry;
    entry.name.assign(name ? name : "");
    entry.uniqueID = uniqueID;
    m_SortingLayers.push_back(entry);
    return true;
}

int32_t TagManager::FindSortingLayerIndex(uint32_t uniqueID) const
{
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].uniqueID == uniqueID)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t TagManager::GetDefaultSortingLayerIndex() const
{
    int32_t index = FindSortingLayerIndex(0);
    // The fallback covers a list without the default layer, as loaded data can be before
    // AwakeAfterLoad repairs it.
    return index < 0 ? 0 : index;
}

bool TagManager::IsValidSortingLayerID(int32_t id) const
{
    // Ids are passed signed but stored unsigned. The cast keeps the bits, so -1 looks for
    // 4294967295.
    return id == 0 || FindSortingLayerIndex(static_cast<uint32_t>(id)) >= 0;
}

int32_t TagManager::GetSortingLayerValueFromID(int32_t id) const
{
    if (id == 0)
        return 0;
    int32_t index = FindSortingLayerIndex(static_cast<uint32_t>(id));
    // With ids listed as 7, 0, 3 the default index is 1, so id 7 gives 0 - 1 = -1 and id 3 gives 2
    // - 1 = 1.
    return index < 0 ? 0 : index - GetDefaultSortingLayerIndex();
}

int32_t TagManager::GetSortingLayerIDFromValue(int32_t value) const
{
    // 64-bit sum: a value from a file may be anything.
    int64_t index = int64_t(GetDefaultSortingLayerIndex()) + value;
    if (index < 0 || index >= static_cast<int64_t>(m_SortingLayers.size()))
        return 0;
    // The inverse of the id lookup: with ids 7, 0, 3 the value -1 reads index 0 and returns 7,
    // while the value 5 falls outside the list and returns 0.
    return static_cast<int32_t>(m_SortingLayers[static_cast<size_t>(index)].uniqueID);
}

int32_t TagManager::GetSortingLayerIDFromName(const char* name) const
{
    if (IsEmpty(name))
        return 0;
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (std::strcmp(entry.name.c_str(), name) == 0)
            return static_cast<int32_t>(entry.uniqueID);
    return 0;
}

TagManager& GetTagManager()
{
    // The cast is unchecked, so this table slot must hold nothing but a TagManager.
    auto* m = static_cast<TagManager*>(GetGameManagerByIndex(kManagerTagManager));
    if (m == nullptr)
    {
        m = CreateObjectFromCode<TagManager>(kMemTagManager);
        SetGameManager(kManagerTagManager, m);
    }
    return *m;
}
