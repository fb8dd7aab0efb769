#pragma once
// TagManager: the project's names for tags, layers and sorting layers (a
// global manager, table entry 2).
//
// Tags: ids below kFirstUserTag are built in (0 "Untagged", 5 "MainCamera");
// user tags take kFirstUserTag + their index in the stored list. Game objects
// store the 16-bit id, so at most kMaxUserTags user tags exist.
//
// Sorting layers: an ordered list of (name, unique id). The layer with unique
// id 0 is the default layer and is always present. A layer's value is its
// position relative to the default layer, so layers listed before the default
// draw first with negative values. Renderers store unique ids (they survive
// reordering) and sort by values.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/objects/GameManager.h"

constexpr uint32_t kUntaggedTag = 0;
constexpr uint32_t kFirstUserTag = 10000;
constexpr uint32_t kMaxUserTags = 0x10000u - kFirstUserTag;
constexpr int32_t kLayerCount = 32;

struct SortingLayerEntry
{
    CoreString name{kMemTagManager};
    uint32_t uniqueID = 0;
    bool locked = false;

    static const char* GetTypeString() { return "SortingLayerEntry"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name", StoredLayout::kAlignAfter);
        transfer.Transfer(uniqueID, "uniqueID");
        transfer.Transfer(locked, "locked", StoredLayout::kAlignAfter);
        transfer.Align();
    }
};

class TagManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    TagManager(MemoryLabel label, ObjectCreationMode mode);

    // No user tags, layer 0 named "Default", the default sorting layer only.
    void Reset() override;
    // Repairs stored data: a missing default sorting layer is put first, later
    // duplicates of a unique id are dropped.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    // --- tags ---
    // Empty for an undefined id.
    const char* TagToString(uint32_t tag) const;
    // -1 when no tag has that name (the empty name included).
    int32_t StringToTag(const char* name) const;
    // The id of the user tag with that name, added when new; -1 for an empty
    // name or when the id space is full.
    int32_t AddTag(const char* name);

    // --- layers ---
    const char* LayerToName(int32_t layer) const; // empty outside 0-31 or unnamed
    int32_t NameToLayer(const char* name) const;  // -1 when unknown or empty
    void SetLayerName(int32_t layer, const char* name);

    // --- sorting layers ---
    // Appends a layer; refused (false) for a unique id already listed.
    bool AddSortingLayer(const char* name, uint32_t uniqueID);
    size_t GetSortingLayerCount() const { return m_SortingLayers.size(); }
    const SortingLayerEntry& GetSortingLayer(size_t index) const { return m_SortingLayers[index]; }
    // Index of the default layer (unique id 0) in the list.
    int32_t GetDefaultSortingLayerIndex() const;

    // 0 is always valid; any other id must be listed.
    bool IsValidSortingLayerID(int32_t id) const;
    bool IsSortingLayerIDValid(int32_t id) const { return IsValidSortingLayerID(id); }
    // Index of the layer minus index of the default layer; 0 for 0 or unknown ids.
    int32_t GetSortingLayerValueFromID(int32_t id) const;
    // Unique id of the layer at default index + value; 0 outside the list.
    int32_t GetSortingLayerIDFromValue(int32_t value) const;
    // Unique id of the first layer with that name; 0 for an empty or unknown name.
    int32_t GetSortingLayerIDFromName(const char* name) const;

private:
    int32_t FindSortingLayerIndex(uint32_t uniqueID) const; // -1 when absent

    dynamic_array<CoreString> m_UserTags;
    CoreString m_LayerNames[kLayerCount];
    dynamic_array<SortingLayerEntry> m_SortingLayers;
};

// The project's tag manager; one with the defaults is made when none was loaded.
TagManager& GetTagManager();
