#pragma once
// The objects of the engine's own resource file by class and file name
// ("Internal-ErrorShader.shader", "Cube.fbx", "Arial.ttf" ...). Created at
// runtime initialisation, filled once by the graphics start-up, emptied at
// graphics shut-down. Entries are kept sorted by (name, class id) and found
// by binary search; names point at constant text and are never copied.
#include <cstdint>
#include <vector>

#include "engine/objects/Object.h"

struct TypeRecord;

struct BuiltinResourceEntry
{
    const char* name;
    int32_t classID;
    const TypeRecord* type;
    int64_t localID;
    InstanceID instanceID;
};

class BuiltinResourceTable
{
public:
    static constexpr const char* kResourcePath = "Library/orvex default resources";

    // Registers every builtin row and sorts the table.
    void RegisterAll();
    // The id the persistent manager gives (resource file, localID).
    InstanceID Register(int64_t localID, const char* name, int32_t classID);
    // 0 when absent.
    InstanceID FindInstanceID(const TypeRecord* type, const char* name) const;
    // The object, or null with the error "The resource <name> could not be
    // loaded from the resource file!" when it is missing or of another
    // class. Before the table is filled: null without a message.
    Object* Find(const TypeRecord* type, const char* name) const;
    // Destroys the loaded builtin objects and empties the table; later
    // lookups report the missing resource.
    void DestroyAll();

    bool IsInitialized() const { return m_Initialized; }
    const std::vector<BuiltinResourceEntry>& GetEntries() const { return m_Entries; }

private:
    void Sort();
    const BuiltinResourceEntry* Lookup(const TypeRecord* type, const char* name) const;
    std::vector<BuiltinResourceEntry> m_Entries;
    bool m_Initialized = false;
};

// Null before runtime initialisation.
BuiltinResourceTable* GetBuiltinResourceTable();
void CreateBuiltinResourceTable();
void DestroyBuiltinResourceTable();
